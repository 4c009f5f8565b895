// The heap: blocks come from the first free block that is large enough, else from
// HeapTop upward. Freed blocks below HeapTop go into the free-block list at the end of the
// program's block: 8-byte entries (the block's first address, then the address just past
// it, both normalised far pointers) from FreeListPtr up to (FreeListPtr's segment +
// 1000h):0000h. Adjacent free blocks are merged, and a block freed at HeapTop lowers it.
#include <algorithm>
#include <optional>

#include "pc/fault.h"
#include "pc/machine.h"
#include "pc/runtime/runtime.h"
#include "pc/runtime/runtime_errors.h"

namespace pc::runtime {

namespace {
constexpr uint32_t kGranule = 8;
// Sizes from FFF9h up round to 10000h, which exceeds this, so GetMem skips the search for them and
// goes straight to HeapError.
constexpr uint32_t kLargestBlock = 0xFFF8;
constexpr uint16_t kEntrySize = 8;
constexpr uint16_t kEndPtrOffset = 4;
constexpr uint32_t kSegmentSpan = 0x10000;
constexpr uint32_t kParagraph = 16;

uint32_t Linear(FarPtr p) {
  return p.Linear().value();
}
// The offset comes out as 0 to 15: 12348h becomes 1234:0008.
FarPtr FromLinear(uint32_t linear) {
  return FarPtr(static_cast<uint16_t>(linear / kParagraph),
                static_cast<uint16_t>(linear % kParagraph));
}
// The mask works because the granule is a power of two: 13 + 7 is 20, which masks down to 16.
uint32_t RoundUpToGranule(uint32_t bytes) {
  return (bytes + kGranule - 1) & ~(kGranule - 1);
}

struct FreeBlock {
  uint32_t begin;
  uint32_t end;
};
}  // namespace

uint32_t Runtime::FreeListStart() const {
  // With offset 0 read as 10000h, 8000:0000 is an empty list at 90000h, while 8000:FFF0 starts at
  // 8FFF0h and holds two entries.
  const uint32_t offset = FreeListPtr.offset() == 0 ? kSegmentSpan : FreeListPtr.offset();
  return (uint32_t{FreeListPtr.segment()} * kParagraph + offset) & kAddressMask;
}

uint16_t Runtime::FreeEntryCount() const {
  if (FreeListPtr.offset() % kEntrySize != 0) {
    Fault("the heap's free-list pointer " + FreeListPtr.ToString() +
          " is not on an entry boundary");
  }
  // Without this test the formula below would turn offset 0 into 8192 entries instead of none.
  if (FreeListPtr.offset() == 0) return 0;
  return static_cast<uint16_t>((kSegmentSpan - FreeListPtr.offset()) / kEntrySize);
}

FarPtr Runtime::FreeEntryAt(uint16_t index) const {
  return FarPtr(FreeListPtr.segment(),
                static_cast<uint16_t>(FreeListPtr.offset() + index * kEntrySize));
}

namespace {
FreeBlock ReadEntry(Memory& mem, FarPtr at) {
  return {Linear(mem.ReadFarPtr(at)), Linear(mem.ReadFarPtr(at + kEndPtrOffset))};
}
void WriteEntry(Memory& mem, FarPtr at, FreeBlock block) {
  mem.WriteFarPtr(at, FromLinear(block.begin));
  mem.WriteFarPtr(at + kEndPtrOffset, FromLinear(block.end));
}
}  // namespace

// The lowest entry moves into the freed slot, and the list shrinks by one from below.
void Runtime::RemoveFreeEntry(uint16_t index) {
  Memory& mem = machine().memory();
  // The order of entries carries no meaning, so entry 0 can fill the gap. Indexes found before
  // this call no longer match the list after it.
  if (index != 0) WriteEntry(mem, FreeEntryAt(index), ReadEntry(mem, FreeEntryAt(0)));
  FreeListPtr =
      FarPtr(FreeListPtr.segment(), static_cast<uint16_t>(FreeListPtr.offset() + kEntrySize));
}

bool Runtime::AddFreeEntry(uint32_t begin, uint32_t end) {
  const uint16_t count = FreeEntryCount();
  // An 8192nd entry is refused because it would bring the offset back to 0, which reads as an
  // empty list.
  if (uint32_t{count} + 1 >= kSegmentSpan / kEntrySize) return false;
  if (FreeListStart() < Linear(HeapTop) + kEntrySize) return false;  // would reach the heap
  // On an empty list the subtraction wraps from 0 to FFF8h, the slot of the first entry.
  FreeListPtr =
      FarPtr(FreeListPtr.segment(), static_cast<uint16_t>(FreeListPtr.offset() - kEntrySize));
  WriteEntry(machine().memory(), FreeListPtr, {begin, end});
  return true;
}

FarPtr Runtime::TryGetMem(uint32_t bytes) {
  Memory& mem = machine().memory();
  const uint16_t count = FreeEntryCount();
  for (uint16_t i = 0; i < count; ++i) {
    const FarPtr at = FreeEntryAt(i);
    FreeBlock block = ReadEntry(mem, at);
    if (block.end - block.begin < bytes) continue;
    const uint32_t begin = block.begin;
    if (block.end - block.begin == bytes) {
      RemoveFreeEntry(i);
    } else {
      // The request is cut from the low end and the rest keeps its entry: 16 bytes from
      // 20000h-20020h return 20000h and leave 20010h-20020h.
      block.begin += bytes;
      WriteEntry(mem, at, block);
    }
    return FromLinear(begin);
  }
  const uint32_t top = Linear(HeapTop);
  // The ceiling is the start of the free list, not the end of the program's block, so it sinks as
  // entries are added.
  if (top + bytes > FreeListStart()) return FarPtr();
  HeapTop = FromLinear(top + bytes);
  return FromLinear(top);
}

FarPtr Runtime::GetMem(uint16_t size) {
  if (size == 0) return FarPtr();
  const uint32_t bytes = RoundUpToGranule(size);
  for (;;) {
    if (bytes <= kLargestBlock) {
      const FarPtr block = TryGetMem(bytes);
      if (!block.IsNil()) return block;
    }
    // The handler gets the size as asked, not rounded. After kRetry the search starts again, so a
    // handler should give that answer only when it has made room, or the loop goes on.
    const HeapErrorAnswer answer = HeapError ? HeapError(size) : HeapErrorAnswer::kRunError;
    if (answer == HeapErrorAnswer::kReturnNil) return FarPtr();
    if (answer != HeapErrorAnswer::kRetry) RunError(rterr::kHeapOverflow);
  }
}

void Runtime::FreeMem(FarPtr block, uint16_t size) {
  if (size == 0) return;
  const uint32_t begin = Linear(block);
  // The size must be the one given to GetMem, so that rounding yields the same end; a smaller one
  // would leave the tail of the block allocated.
  const uint32_t end = begin + RoundUpToGranule(size);
  if (block.IsNil() || begin < Linear(HeapOrg) || end > Linear(HeapTop)) {
    RunError(rterr::kInvalidPointer);
  }
  Memory& mem = machine().memory();
  const uint16_t count = FreeEntryCount();
  std::optional<uint16_t> below;  // a free block that ends where this one begins
  std::optional<uint16_t> above;  // one that begins where this one ends
  for (uint16_t i = 0; i < count; ++i) {
    const FreeBlock b = ReadEntry(mem, FreeEntryAt(i));
    if (begin < b.end && b.begin < end) RunError(rterr::kInvalidPointer);  // freed twice
    if (b.end == begin) below = i;
    if (b.begin == end) above = i;
  }

  // No free block can lie above this one here, so at most the one below has to be absorbed. One
  // step is enough because neighbouring free blocks have already been merged.
  if (end == Linear(HeapTop)) {
    HeapTop = FromLinear(begin);
    if (below) {
      HeapTop = FromLinear(ReadEntry(mem, FreeEntryAt(*below)).begin);
      RemoveFreeEntry(*below);
    }
    return;
  }
  if (below && above) {
    FreeBlock merged = ReadEntry(mem, FreeEntryAt(*below));
    merged.end = ReadEntry(mem, FreeEntryAt(*above)).end;
    // The merged block is written before the removal, because RemoveFreeEntry may move it: with
    // below at 0 and above at 3, entry 0 is copied into slot 3 and then dropped from the bottom.
    WriteEntry(mem, FreeEntryAt(*below), merged);
    RemoveFreeEntry(*above);
    return;
  }
  if (below) {
    FreeBlock b = ReadEntry(mem, FreeEntryAt(*below));
    b.end = end;
    WriteEntry(mem, FreeEntryAt(*below), b);
    return;
  }
  if (above) {
    FreeBlock b = ReadEntry(mem, FreeEntryAt(*above));
    b.begin = begin;
    WriteEntry(mem, FreeEntryAt(*above), b);
    return;
  }
  // Only a block with no free neighbour needs a new entry, so freeing can itself run out of room
  // and end in a heap overflow.
  if (!AddFreeEntry(begin, end)) RunError(rterr::kHeapOverflow);
}

uint32_t Runtime::MaxAvail() {
  Memory& mem = machine().memory();
  // The min keeps the unsigned difference at 0 should HeapTop lie above the list.
  uint32_t largest = FreeListStart() - std::min(FreeListStart(), Linear(HeapTop));
  const uint16_t count = FreeEntryCount();
  for (uint16_t i = 0; i < count; ++i) {
    const FreeBlock b = ReadEntry(mem, FreeEntryAt(i));
    largest = std::max(largest, b.end - b.begin);
  }
  return largest;
}

uint32_t Runtime::MemAvail() {
  Memory& mem = machine().memory();
  // A new list entry takes its 8 bytes out of this gap, so freeing an isolated 16-byte block
  // raises the total by only 8.
  uint32_t total = FreeListStart() - std::min(FreeListStart(), Linear(HeapTop));
  const uint16_t count = FreeEntryCount();
  for (uint16_t i = 0; i < count; ++i) {
    const FreeBlock b = ReadEntry(mem, FreeEntryAt(i));
    total += b.end - b.begin;
  }
  return total;
}

}  // namespace pc::runtime
