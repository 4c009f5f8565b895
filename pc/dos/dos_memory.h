// The memory control block chain: one 16-byte MCB before each block, 'M' for every block
// but the last ('Z'), the owner's PSP segment (0 = free) and the size in paragraphs. The
// chain lives in PC memory and is read back from there on every operation, so whatever a
// program writes into it is what DOS sees (a broken chain is error 7, as in DOS).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "pc/memory.h"

namespace pc::dos {

struct MemoryBlock {
  uint16_t mcb;    // segment of the control block
  uint16_t owner;  // PSP segment, 0 when free
  uint16_t size;   // paragraphs
  bool last;
  uint16_t segment() const { return static_cast<uint16_t>(mcb + 1); }
  uint16_t end() const { return static_cast<uint16_t>(mcb + 1 + size); }  // first after
};

struct AllocResult {
  uint8_t error = 0;     // 0, or a DOS error code (7 or 8)
  uint16_t segment = 0;  // the block's first paragraph
  uint16_t largest = 0;  // with error 8: the largest block there is
};

class MemoryArena {
 public:
  explicit MemoryArena(Memory& memory) : mem_(memory) {}

  // Makes one free block of everything from `first_mcb` up to (not including) `top`.
  void Initialize(uint16_t first_mcb, uint16_t top);
  uint16_t first_mcb() const { return first_; }

  // The chain from the first block; nullopt when it is broken (a bad signature, or a block
  // that runs past the top of memory).
  std::optional<std::vector<MemoryBlock>> Walk() const;

  // First fit; adjacent free blocks are merged on the way.
  AllocResult Allocate(uint16_t owner, uint16_t paragraphs);
  // The largest free block (after merging), 0 when none; error 7 in `error` if broken.
  AllocResult Largest();
  // Function 49h: 0, 7 (chain broken) or 9 (not a block of the chain).
  uint8_t Free(uint16_t segment);
  // Function 4Ah: 0, 7, 9, or 8 with `largest` the most this block can become.
  AllocResult Resize(uint16_t segment, uint16_t paragraphs);
  // Frees every block the owner has (a process that ended); returns false if broken.
  bool FreeOwnedBy(uint16_t owner);
  void SetOwner(uint16_t segment, uint16_t owner);
  // The 8-byte name field (from DOS 4.00 on): the name padded with zeros.
  void SetName(uint16_t segment, std::string_view name);

 private:
  MemoryBlock Read(uint16_t mcb) const;
  void Write(const MemoryBlock& b);
  void MergeFree();
  std::optional<MemoryBlock> Find(const std::vector<MemoryBlock>& chain, uint16_t segment) const;

  Memory& mem_;
  uint16_t first_ = 0;
  uint16_t top_ = 0;
};

}  // namespace pc::dos
