/*
 * Allocates, resizes and frees paragraphs by editing the chain of control blocks in PC memory.
 * Those operations take a snapshot with Walk, change copies of its blocks and store them with
 * Write; if the walk fails they change nothing. Allocate merges free neighbours before it
 * searches, while Free, Resize and FreeOwnedBy merge after their change. Initialize has to come
 * first, since it sets the bounds that Walk checks.
 */
#include "pc/dos/dos_memory.h"

#include <algorithm>

#include "pc/dos/dos_data_layout.h"
#include "pc/dos/file_system.h"

namespace pc::dos {

namespace {
// Room for the blocks of a usual chain (DOS's own, the shell's, a program's, the free
// rest), so that a walk allocates once.
constexpr size_t kUsualChainLength = 16;

FarPtr McbField(uint16_t mcb_segment, uint16_t field) {
  return FarPtr(mcb_segment, field);
}
}  // namespace

// Any signature but kLast reads as a middle block here, so Walk checks the signature before
// calling this.
MemoryBlock MemoryArena::Read(uint16_t at) const {
  MemoryBlock b{};
  b.mcb = at;
  b.owner = mem_.ReadWord(McbField(at, mcb::kOwner));
  b.size = mem_.ReadWord(McbField(at, mcb::kSize));
  b.last = mem_.ReadByte(McbField(at, mcb::kSignature)) == mcb::kLast;
  return b;
}

// Leaves the name bytes alone, so a block keeps its name when its size or owner changes.
void MemoryArena::Write(const MemoryBlock& b) {
  mem_.WriteByte(McbField(b.mcb, mcb::kSignature), b.last ? mcb::kLast : mcb::kMiddle);
  mem_.WriteWord(McbField(b.mcb, mcb::kOwner), b.owner);
  mem_.WriteWord(McbField(b.mcb, mcb::kSize), b.size);
}

void MemoryArena::Initialize(uint16_t first_mcb, uint16_t top) {
  first_ = first_mcb;
  top_ = top;
  // The control block itself takes one paragraph: from 1000h up to A000h the size is 8FFFh, and
  // 1001h + 8FFFh ends exactly at the top.
  const MemoryBlock all{first_mcb, mcb::kFree, static_cast<uint16_t>(top - first_mcb - 1), true};
  Write(all);
  SetName(all.segment(), "");
}

std::optional<std::vector<MemoryBlock>> MemoryArena::Walk() const {
  std::vector<MemoryBlock> chain;
  chain.reserve(kUsualChainLength);
  uint32_t at = first_;
  for (;;) {
    if (at >= top_) return std::nullopt;
    const uint8_t signature = mem_.ReadByte(McbField(static_cast<uint16_t>(at), mcb::kSignature));
    if (signature != mcb::kMiddle && signature != mcb::kLast) return std::nullopt;
    const MemoryBlock b = Read(static_cast<uint16_t>(at));
    // Held in 32 bits so that a huge size cannot wrap round and pass the check. Each step advances
    // by at least one paragraph, so even a damaged chain ends the walk.
    const uint32_t end = at + 1 + b.size;
    if (end > top_) return std::nullopt;
    chain.push_back(b);
    if (b.last) return chain;
    at = end;
  }
}

void MemoryArena::MergeFree() {
  auto chain = Walk();
  if (!chain) return;
  for (size_t i = 0; i + 1 < chain->size();) {
    MemoryBlock& b = (*chain)[i];
    const MemoryBlock& next = (*chain)[i + 1];
    if (b.owner == mcb::kFree && next.owner == mcb::kFree) {
      // The absorbed control block becomes usable space too: free blocks of 4 and 5 paragraphs
      // make one of 10. The index then stays put, so a run of three or more folds into the first.
      b.size = static_cast<uint16_t>(b.size + 1 + next.size);
      b.last = next.last;
      Write(b);
      chain->erase(chain->begin() + static_cast<std::ptrdiff_t>(i + 1));
    } else {
      ++i;
    }
  }
}

std::optional<MemoryBlock> MemoryArena::Find(const std::vector<MemoryBlock>& chain,
                                             uint16_t segment) const {
  for (const MemoryBlock& b : chain) {
    if (b.segment() == segment) return b;
  }
  return std::nullopt;
}

AllocResult MemoryArena::Largest() {
  MergeFree();
  const auto chain = Walk();
  if (!chain) return {error::kMcbDestroyed, 0, 0};
  uint16_t largest = 0;
  for (const MemoryBlock& b : *chain) {
    if (b.owner == mcb::kFree) largest = std::max(largest, b.size);
  }
  return {error::kNone, 0, largest};
}

AllocResult MemoryArena::Allocate(uint16_t owner, uint16_t paragraphs) {
  MergeFree();
  const auto chain = Walk();
  if (!chain) return {error::kMcbDestroyed, 0, 0};
  uint16_t largest = 0;
  for (MemoryBlock b : *chain) {
    if (b.owner != mcb::kFree) continue;
    largest = std::max(largest, b.size);
    if (b.size < paragraphs) continue;
    if (b.size > paragraphs) {
      // Splitting costs a paragraph for the new control block. Taking 40h from a block of 100h at
      // 2000h leaves BFh free with its control block at 2041h. An exact fit skips this, and a
      // request one short of the size leaves a free block of size 0.
      const MemoryBlock rest{static_cast<uint16_t>(b.mcb + 1 + paragraphs), mcb::kFree,
                             static_cast<uint16_t>(b.size - paragraphs - 1), b.last};
      Write(rest);
      b.last = false;
      b.size = paragraphs;
    }
    b.owner = owner;
    Write(b);
    return {error::kNone, b.segment(), 0};
  }
  // Reached only after the whole chain was seen, so this is the largest of all the free blocks.
  return {error::kInsufficientMemory, 0, largest};
}

uint8_t MemoryArena::Free(uint16_t segment) {
  const auto chain = Walk();
  if (!chain) return error::kMcbDestroyed;
  auto b = Find(*chain, segment);
  if (!b) return error::kInvalidBlock;
  // This is a copy from the snapshot; the chain changes only with the Write below.
  b->owner = mcb::kFree;
  Write(*b);
  MergeFree();
  return error::kNone;
}

// Growing and shrinking take the same path: the block first absorbs the free blocks behind it,
// then the surplus is split off again. With 10h paragraphs and 20h free after them the room is
// 31h; asking for 18h leaves 18h free. The block never moves.
AllocResult MemoryArena::Resize(uint16_t segment, uint16_t paragraphs) {
  const auto chain = Walk();
  if (!chain) return {error::kMcbDestroyed, 0, 0};
  auto found = std::find_if(chain->begin(), chain->end(),
                            [&](const MemoryBlock& b) { return b.segment() == segment; });
  if (found == chain->end()) return {error::kInvalidBlock, 0, 0};
  MemoryBlock b = *found;
  // What the block can grow into: the free blocks right after it.
  uint32_t room = b.size;
  bool last = b.last;
  for (auto next = found + 1; next != chain->end() && next->owner == mcb::kFree; ++next) {
    room += 1u + next->size;
    last = next->last;
  }
  room = std::min<uint32_t>(room, 0xFFFF);
  // Nothing has been written yet, so a refused request leaves the chain as it was.
  if (paragraphs > room) return {error::kInsufficientMemory, 0, static_cast<uint16_t>(room)};
  b.size = static_cast<uint16_t>(room);
  b.last = last;
  if (room > paragraphs) {
    const MemoryBlock rest{static_cast<uint16_t>(b.mcb + 1 + paragraphs), mcb::kFree,
                           static_cast<uint16_t>(room - paragraphs - 1), last};
    Write(rest);
    b.last = false;
    b.size = paragraphs;
  }
  Write(b);
  MergeFree();
  return {error::kNone, segment, 0};
}

bool MemoryArena::FreeOwnedBy(uint16_t owner) {
  const auto chain = Walk();
  if (!chain) return false;
  for (MemoryBlock b : *chain) {
    if (b.owner == owner) {
      b.owner = mcb::kFree;
      Write(b);
    }
  }
  // Merging waits for the loop to end, because it would absorb control blocks that the snapshot
  // still lists.
  MergeFree();
  return true;
}

// Takes the block's first paragraph, not its control block, and does not walk the chain, so the
// caller must pass a real block's segment.
void MemoryArena::SetOwner(uint16_t segment, uint16_t owner) {
  mem_.WriteWord(McbField(static_cast<uint16_t>(segment - 1), mcb::kOwner), owner);
}

void MemoryArena::SetName(uint16_t segment, std::string_view name) {
  const uint16_t at = static_cast<uint16_t>(segment - 1);
  for (uint16_t i = 0; i < mcb::kNameLength; ++i) {
    // A name that fills the field has no terminating zero, and a longer one is cut.
    const uint8_t c = i < name.size() ? static_cast<uint8_t>(name[i]) : 0;
    mem_.WriteByte(McbField(at, static_cast<uint16_t>(mcb::kName + i)), c);
  }
}

}  // namespace pc::dos
