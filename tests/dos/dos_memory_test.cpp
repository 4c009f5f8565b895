// Memory blocks: functions 48h, 49h and 4Ah over the MCB chain in PC memory.
#include <gtest/gtest.h>

#include "pc/dos/dos.h"
#include "pc/dos/dos_data_layout.h"
#include "tests/support/dos_machine.h"

namespace pc::dos {
namespace {

using pc::testing::DosMachine;

// Wraps the three memory functions and reads MCB fields straight from PC memory. Segments passed
// in are those DOS hands out, which point behind the MCB. The MCB itself is the paragraph before:
// signature at 0, owner at 1, size at 3. Sizes are in paragraphs and leave the MCB out.
struct Mem {
  DosMachine d;
  Registers& Allocate(uint16_t paragraphs) {
    d.r().bx = paragraphs;
    return d.Int21(0x4800);
  }
  Registers& Free(uint16_t seg) {
    d.r().es = seg;
    return d.Int21(0x4900);
  }
  Registers& Resize(uint16_t seg, uint16_t paragraphs) {
    d.r().es = seg;
    d.r().bx = paragraphs;
    return d.Int21(0x4A00);
  }
  uint8_t Signature(uint16_t seg) {
    return d.mem().ReadByte(FarPtr(static_cast<uint16_t>(seg - 1), 0));
  }
  uint16_t Owner(uint16_t seg) {
    return d.mem().ReadWord(FarPtr(static_cast<uint16_t>(seg - 1), 1));
  }
  uint16_t Size(uint16_t seg) {
    return d.mem().ReadWord(FarPtr(static_cast<uint16_t>(seg - 1), 3));
  }
};

TEST(MemoryBlocks, TheChainRunsFromDosToTheMemorySizeInTheBiosData) {
  MachineConfig mc;
  mc.memory_kb = 512;
  DosMachine d({}, mc);
  const auto chain = d.Chain();
  ASSERT_FALSE(chain.empty());
  EXPECT_EQ(chain.front().mcb, layout::kFirstMcbSegment);
  EXPECT_TRUE(chain.back().last);
  // One KiB is 64 paragraphs, so 512 KiB end at segment 8000h. The end of a block is the first
  // segment after it, which is where the next MCB stands.
  EXPECT_EQ(chain.back().end(), 512 * 64);
  EXPECT_EQ(chain.back().owner, 0) << "the rest is free";
  for (size_t i = 0; i + 1 < chain.size(); ++i) {
    EXPECT_FALSE(chain[i].last);
    EXPECT_EQ(chain[i].end(), chain[i + 1].mcb) << "blocks follow each other";
  }
}

TEST(MemoryBlocks, AllocateOwnsAndSplits) {
  Mem m;
  const uint16_t free_before = m.d.Chain().back().size;
  Registers& r = m.Allocate(0x100);
  ASSERT_FALSE(r.carry());
  const uint16_t a = r.ax;
  EXPECT_EQ(m.Signature(a), 'M');
  EXPECT_EQ(m.Owner(a), m.d.root());
  EXPECT_EQ(m.Size(a), 0x100);
  // The split costs one paragraph more than was asked for, as the remaining free block needs an
  // MCB of its own. That MCB stands directly behind the new block, at a + 100h.
  EXPECT_EQ(m.d.Chain().back().size, free_before - 0x101);
  EXPECT_EQ(m.d.Chain().back().mcb, a + 0x100);
}

TEST(MemoryBlocks, TooLargeARequestReportsTheLargestBlock) {
  Mem m;
  const uint16_t largest = m.d.Chain().back().size;
  // FFFFh paragraphs are almost 1 MiB, more than there can be, so the call serves as the usual way
  // to ask for the largest free block.
  Registers& r = m.Allocate(0xFFFF);
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax, 8);
  EXPECT_EQ(r.bx, largest);
  // Exactly the largest fits.
  EXPECT_FALSE(m.Allocate(largest).carry());
  // With the largest block taken, nothing is free and the size reported is 0.
  EXPECT_EQ(m.Allocate(1).bx, 0);
}

TEST(MemoryBlocks, FreedNeighboursMergeAndAreFoundAgain) {
  Mem m;
  const uint16_t a = m.Allocate(0x10).ax;
  const uint16_t b = m.Allocate(0x20).ax;
  const uint16_t c = m.Allocate(0x30).ax;
  // b is freed before a, so the free block that a has to merge with lies behind it. 10h + 1 + 20h
  // gives the 31h paragraphs asked for next.
  EXPECT_FALSE(m.Free(b).carry());
  EXPECT_FALSE(m.Free(a).carry());
  // a and b with b's MCB between them make one block of 0x31 paragraphs, first fit.
  Registers& r = m.Allocate(0x31);
  EXPECT_EQ(r.ax, a);
  EXPECT_EQ(m.Signature(c), 'M');
  EXPECT_FALSE(m.Free(c).carry());
  EXPECT_FALSE(m.Free(a).carry());
  EXPECT_EQ(m.d.Chain().back().mcb, a - 1) << "everything after the root is one free block";
}

TEST(MemoryBlocks, ResizeGrowsIntoFreeSpaceShrinksAndReportsTheMost) {
  Mem m;
  const uint16_t a = m.Allocate(0x10).ax;
  const uint16_t b = m.Allocate(0x10).ax;
  m.Free(b);
  EXPECT_FALSE(m.Resize(a, 0x18).carry());
  EXPECT_EQ(m.Size(a), 0x18);
  const uint16_t c = m.Allocate(0x08).ax;
  // a now ends at a + 18h, where the MCB of c stands, so c starts one paragraph later.
  EXPECT_EQ(c, a + 0x19);
  Registers& r = m.Resize(a, 0x20);
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax, 8);
  EXPECT_EQ(r.bx, 0x18) << "the block cannot grow over its neighbour";
  EXPECT_FALSE(m.Resize(a, 0x04).carry());
  EXPECT_EQ(m.Size(a), 0x04);
  // The shrunk block ends at a + 4. The MCB for the rest goes there and its memory begins at a +
  // 5, with 18h - 4 - 1 = 13h paragraphs.
  EXPECT_EQ(m.Owner(a + 5), 0) << "the rest is a free block";
  EXPECT_EQ(m.Size(a + 5), 0x18 - 0x04 - 1);
  // The last block can take everything up to the top.
  const uint16_t top_free = m.d.Chain().back().size;
  r = m.Resize(c, 0xFFFF);
  // Growing over the free neighbour wins its MCB paragraph too, hence the 1 between the two sizes.
  EXPECT_EQ(r.bx, 0x08 + 1 + top_free);
  EXPECT_FALSE(m.Resize(c, r.bx).carry());
  EXPECT_TRUE(m.d.Chain().back().last);
}

TEST(MemoryBlocks, BadBlocksAndABrokenChain) {
  Mem m;
  const uint16_t a = m.Allocate(0x10).ax;
  // Three segments that no block starts at: the middle of a block, an address far up in free
  // memory and one below the chain. Each must give error 9, invalid block, for both free and
  // resize.
  for (uint16_t bogus : {uint16_t(a + 3), uint16_t(0x9000), uint16_t(0x0001)}) {
    Registers& r = m.Free(bogus);
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(r.ax, 9) << HexWord(bogus);
    EXPECT_EQ(m.Resize(bogus, 1).ax, 9);
  }
  // A program that scribbles over an MCB breaks the chain for everyone.
  m.d.mem().WriteByte(FarPtr(static_cast<uint16_t>(a - 1), 0), 'X');
  // An MCB signature has to be 'M', or 'Z' for the last block. Anything else makes a walk of the
  // chain fail with error 7.
  EXPECT_EQ(m.Allocate(1).ax, 7);
  EXPECT_EQ(m.Free(a).ax, 7);
  EXPECT_EQ(m.Resize(a, 1).ax, 7);
  EXPECT_TRUE(m.d.r().carry());
  // Putting the one byte back makes the chain usable again, so the three refused calls changed
  // nothing else in this MCB that matters.
  m.d.mem().WriteByte(FarPtr(static_cast<uint16_t>(a - 1), 0), 'M');
  EXPECT_FALSE(m.Free(a).carry());
}

TEST(MemoryBlocks, ExecRunsOutOfMemoryWhenAProgramHoldsItAll) {
  // A .COM-style program gets the largest block; a second one then cannot load.
  DosMachine d;
  uint16_t error = 0;
  d.programs().AddFunction("INNER.COM", [](Process&) {});
  d.Run([&](Process& p) {
    const std::string path = "Z:\\INNER.COM";
    // The path and the parameter block go into the program's own segment, behind its 256-byte PSP.
    // The size + 1 copies the terminating zero that DOS needs.
    p.memory().WriteBlock(
        FarPtr(p.psp(), 0x200),
        std::span(reinterpret_cast<const uint8_t*>(path.c_str()), path.size() + 1));
    p.memory().WriteWord(FarPtr(p.psp(), 0x280), 0);
    p.memory().WriteFarPtr(FarPtr(p.psp(), 0x282), FarPtr());
    p.r().ds = p.psp();
    p.r().dx = 0x200;
    p.r().es = p.psp();
    p.r().bx = 0x280;
    p.r().ax = 0x4B00;
    p.Int(dosvec::kDos);
    // AX is an error code when carry is set, so it is read in that case and 0 stands for success.
    error = p.r().carry() ? p.r().ax : 0;
  });
  EXPECT_EQ(error, 8);
}

}  // namespace
}  // namespace pc::dos
