// The heap in the program's block: HeapTop, the free-block list at the block's end in its
// pointer form, reuse of freed blocks, and exhaustion.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pc/runtime/runtime_errors.h"
#include "tests/runtime/runtime_machine.h"

namespace pc::runtime {
namespace {

using testing::RuntimeMachine;

uint32_t Linear(FarPtr p) {
  return p.Linear().value();
}

// A program with a declared stack inside its image and a block of known size.
dos::ProgramInfo SmallProgram() {
  dos::ProgramInfo info;
  info.code_bytes = 0x200;
  info.data_paragraphs = 0x10;
  info.stack_bytes = 0x400;
  info.min_paragraphs = 0x200;
  info.max_paragraphs = 0x200;  // 8 KiB of heap and free list beyond the image
  return info;
}

struct Entry {
  FarPtr org, end;
};

Entry EntryAt(Runtime& rt, uint16_t index) {
  Memory& mem = rt.machine().memory();
  const FarPtr at(rt.FreeListPtr.segment(),
                  static_cast<uint16_t>(rt.FreeListPtr.offset() + 8 * index));
  return {mem.ReadFarPtr(at), mem.ReadFarPtr(at + 4)};
}

TEST(HeapTest, TheHeapLiesAboveTheImageAndTheEmptyListAtTheBlockEnd) {
  RuntimeMachine m;
  m.RunProgram(
      [&](Runtime& rt, dos::Process& p) {
        // Above the image and the run time's data area, below the block end.
        EXPECT_GE(Linear(rt.HeapOrg), uint32_t{p.image_end()} * 16);
        EXPECT_EQ(rt.HeapOrg.offset(), 0);
        EXPECT_EQ(rt.HeapTop, rt.HeapOrg);
        const uint16_t block_end = p.memory().ReadWord(FarPtr(p.psp(), 0x0002));
        EXPECT_EQ(rt.FreeListPtr, FarPtr(static_cast<uint16_t>(block_end - 0x1000), 0));
        EXPECT_EQ(rt.MemAvail(), uint32_t{block_end} * 16 - Linear(rt.HeapOrg));
        EXPECT_EQ(rt.MaxAvail(), rt.MemAvail());
      },
      "", SmallProgram());

  // A .COM-style program: its stack at the top of the first 64 KiB, the heap above it.
  m.RunProgram([&](Runtime& rt, dos::Process& p) {
    EXPECT_EQ(rt.HeapOrg, FarPtr(static_cast<uint16_t>(p.psp() + 0x1000), 0));
  });
}

TEST(HeapTest, GetMemMovesHeapTopInWholeEightBytesAndFreeMemReusesFirstFit) {
  RuntimeMachine m;
  m.RunProgram(
      [&](Runtime& rt, dos::Process&) {
        const uint32_t org = Linear(rt.HeapOrg);
        const FarPtr a = rt.GetMem(4000);
        const FarPtr b = rt.GetMem(1);
        const FarPtr c = rt.GetMem(20);
        EXPECT_EQ(a, rt.HeapOrg);
        EXPECT_EQ(Linear(b), org + 4000);
        EXPECT_EQ(Linear(c), org + 4008);
        EXPECT_EQ(Linear(rt.HeapTop), org + 4032);
        EXPECT_LT(rt.HeapTop.offset(), 16) << "pointers are normalised";

        // Freeing below the top puts one entry at the very end of the block.
        const FarPtr empty = rt.FreeListPtr;
        rt.FreeMem(a, 4000);
        EXPECT_EQ(rt.FreeListPtr, FarPtr(empty.segment(), 0xFFF8));
        const Entry e = EntryAt(rt, 0);
        EXPECT_EQ(e.org, a);
        EXPECT_EQ(Linear(e.end), org + 4000);
        EXPECT_LT(e.end.offset(), 16);
        const uint32_t above_top = Linear(rt.FreeListPtr) - Linear(rt.HeapTop);
        EXPECT_EQ(rt.MaxAvail(), std::max<uint32_t>(above_top, 4000));
        EXPECT_EQ(rt.MemAvail(), above_top + 4000);

        // A smaller block comes from the start of the free one, the rest stays listed.
        const FarPtr d = rt.GetMem(1000);
        EXPECT_EQ(d, a);
        EXPECT_EQ(Linear(EntryAt(rt, 0).org), org + 1000);
        // The exact rest empties the list again; HeapTop never moved.
        const FarPtr e2 = rt.GetMem(3000);
        EXPECT_EQ(Linear(e2), org + 1000);
        EXPECT_EQ(rt.FreeListPtr, empty);
        EXPECT_EQ(Linear(rt.HeapTop), org + 4032);
      },
      "", SmallProgram());
}

TEST(HeapTest, FreedNeighboursMergeAndAFreeBlockAtTheTopLowersHeapTop) {
  RuntimeMachine m;
  m.RunProgram(
      [&](Runtime& rt, dos::Process&) {
        const FarPtr empty = rt.FreeListPtr;
        const FarPtr a = rt.GetMem(64);
        const FarPtr b = rt.GetMem(64);
        const FarPtr c = rt.GetMem(64);
        const FarPtr d = rt.GetMem(64);
        rt.FreeMem(a, 64);
        rt.FreeMem(c, 64);
        EXPECT_EQ(rt.FreeListPtr, FarPtr(empty.segment(), 0xFFF0));  // two entries
        rt.FreeMem(b, 64);                                           // joins a and c into one block
        EXPECT_EQ(rt.FreeListPtr, FarPtr(empty.segment(), 0xFFF8));
        EXPECT_EQ(EntryAt(rt, 0).org, a);
        EXPECT_EQ(EntryAt(rt, 0).end, d);
        rt.FreeMem(d, 64);  // at the top: HeapTop falls to the start of the merged block
        EXPECT_EQ(rt.HeapTop, rt.HeapOrg);
        EXPECT_EQ(rt.FreeListPtr, empty);
      },
      "", SmallProgram());
}

TEST(HeapTest, TheListIsFoundThroughFreeListPtrAfterItMoves) {
  RuntimeMachine m;
  m.RunProgram(
      [&](Runtime& rt, dos::Process& p) {
        const FarPtr a = rt.GetMem(256);
        rt.GetMem(16);
        rt.FreeMem(a, 256);
        // Move the list down by 100h paragraphs, keeping its offset, as a program that
        // shrinks its block does before it goes resident.
        Memory& mem = p.memory();
        const FarPtr old = rt.FreeListPtr;
        const FarPtr moved(static_cast<uint16_t>(old.segment() - 0x100), old.offset());
        mem.WriteBlock(moved, mem.ReadBytes(old, 8));
        mem.WriteBlock(old, std::vector<uint8_t>(8, 0xAA));
        rt.FreeListPtr = moved;
        EXPECT_EQ(rt.GetMem(256), a);
        EXPECT_EQ(rt.FreeListPtr, FarPtr(moved.segment(), 0));
      },
      "", SmallProgram());
}

TEST(HeapTest, ExhaustionIsRunTimeError203UnlessHeapErrorAnswersNil) {
  RuntimeMachine m;
  const uint16_t fatal = m.RunProgram(
      [&](Runtime& rt, dos::Process&) {
        rt.GetMem(static_cast<uint16_t>(rt.MaxAvail() + 8));
        ADD_FAILURE() << "GetMem came back";
      },
      "", SmallProgram());
  EXPECT_EQ(fatal, rterr::kHeapOverflow);
  EXPECT_EQ(m.screen(), "Runtime error 203 at 0000:0004.\r\n");

  RuntimeMachine n;
  std::vector<uint16_t> asked;
  const uint16_t ok = n.RunProgram(
      [&](Runtime& rt, dos::Process&) {
        rt.HeapError = [&](uint16_t size) {
          asked.push_back(size);
          return HeapErrorAnswer::kReturnNil;
        };
        const FarPtr top = rt.HeapTop;
        const uint32_t all = rt.MaxAvail();
        EXPECT_TRUE(rt.GetMem(static_cast<uint16_t>(all + 1)).IsNil());
        EXPECT_EQ(rt.HeapTop, top);
        EXPECT_FALSE(rt.GetMem(static_cast<uint16_t>(all)).IsNil());
        EXPECT_TRUE(rt.GetMem(8).IsNil());
      },
      "", SmallProgram());
  EXPECT_EQ(ok, 0);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1], 8);
}

TEST(HeapTest, FreeingWhatIsNotAllocatedIsRunTimeError204) {
  struct Case {
    const char* name;
    std::function<void(Runtime&)> misuse;
  };
  const Case cases[] = {
      {"nil", [](Runtime& rt) { rt.FreeMem(FarPtr(), 8); }},
      {"above HeapTop", [](Runtime& rt) { rt.FreeMem(rt.HeapTop, 8); }},
      {"twice",
       [](Runtime& rt) {
         const FarPtr a = rt.GetMem(32);
         rt.GetMem(8);
         rt.FreeMem(a, 32);
         rt.FreeMem(a, 32);
       }},
  };
  for (const Case& c : cases) {
    RuntimeMachine m;
    const uint16_t result =
        m.RunProgram([&](Runtime& rt, dos::Process&) { c.misuse(rt); }, "", SmallProgram());
    EXPECT_EQ(result, rterr::kInvalidPointer) << c.name;
  }
}

}  // namespace
}  // namespace pc::runtime
