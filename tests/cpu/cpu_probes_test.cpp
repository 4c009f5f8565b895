// Assembled probes (tests/cpu/probes/*.asm, built with nasm) for what the recorded
// single-instruction tests leave out: string moves, interrupts during repeated string
// instructions, POP CS, HLT and WAIT, single-stepping, the division error's return
// address, interrupts held after MOV SS, word accesses that wrap, and repeated string
// instructions in bulk against the element loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pc/driver.h"
#include "tests/support/bios_machine.h"

namespace pc {
namespace {

using testing::BiosMachine;

// Probes are loaded like .COM programs: code from offset 0100h, results below it.
constexpr uint16_t kProbeSegment = 0x5000;
constexpr uint16_t kProbeOrigin = 0x0100;

std::vector<uint8_t> ProbeBytes(const std::string& name) {
  std::ifstream in(std::string(PC_CPU_PROBE_DIR) + "/" + name + ".bin", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void LoadProbe(Machine& m, const std::string& name) {
  const std::vector<uint8_t> bytes = ProbeBytes(name);
  ASSERT_FALSE(bytes.empty()) << name;
  m.memory().PokeBlock(FarPtr(kProbeSegment, kProbeOrigin).Linear(), bytes);
}

class CpuProbe : public ::testing::Test {
 protected:
  // Runs a probe to its RETF.
  void Run(const std::string& name) {
    LoadProbe(pc.m, name);
    pc.m.cpu().CallFar(FarPtr(kProbeSegment, kProbeOrigin));
  }
  uint16_t Result(uint16_t offset) {
    return pc.m.memory().PeekWord(FarPtr(kProbeSegment, offset).Linear());
  }
  uint8_t Byte(uint16_t segment, uint16_t offset) {
    return pc.m.memory().Peek(FarPtr(segment, offset).Linear());
  }

  BiosMachine pc;
};

TEST_F(CpuProbe, StringMovesOnceRepeatedBackwardsAndOverridden) {
  Run("movs");
  const uint16_t src = Result(0x00) - 1;  // SI after one MOVSB
  const uint16_t dest = kProbeSegment + 0x1000;
  const struct {
    const char* what;
    uint16_t offset, expected;
  } registers[] = {
      {"DI after MOVSB", 0x02, 1},
      {"CX after REP MOVSW", 0x04, 0},
      {"SI after REP MOVSW", 0x06, static_cast<uint16_t>(src + 8)},
      {"DI after REP MOVSW", 0x08, 0x18},
      {"SI after STD REP MOVSB", 0x0A, static_cast<uint16_t>(src - 1)},
      {"DI after STD REP MOVSB", 0x0C, 0x1F},
      {"SI after REP ES: MOVSW", 0x0E, 0x16},
      {"DI after REP ES: MOVSW", 0x10, 0x46},
      {"SI after REP with CX=0", 0x12, src},
      {"DI after REP with CX=0", 0x14, 0x60},
      {"SI after CS: MOVSW", 0x16, static_cast<uint16_t>(src + 2)},
      {"DI after CS: MOVSW", 0x18, 0x72},
  };
  for (const auto& r : registers) EXPECT_EQ(Result(r.offset), r.expected) << r.what;
  const std::vector<std::pair<uint16_t, uint8_t>> bytes = {
      {0x00, 0x11}, {0x10, 0x11}, {0x17, 0x88}, {0x18, 0x00}, {0x20, 0x11},
      {0x24, 0x55}, {0x1F, 0x00}, {0x40, 0x11}, {0x45, 0x66}, {0x46, 0x00},
      {0x60, 0x00}, {0x70, 0x11}, {0x71, 0x22}};
  for (const auto& [offset, value] : bytes) {
    EXPECT_EQ(Byte(dest, offset), value) << "destination offset " << offset;
  }
}

TEST_F(CpuProbe, RepeatedStringInstructionsResumeAfterInterrupts) {
  Run("rep_interrupted");
  EXPECT_GE(Result(0x00), 2) << "timer interrupts taken during the fill and the copy";
  EXPECT_EQ(Result(0x02), 0);
  EXPECT_EQ(Result(0x04), 0);
  EXPECT_EQ(Result(0x06), 0x0000);  // 1000h + 7800h words, wrapped in the segment
  const uint16_t dest = kProbeSegment + 0x2000;
  for (uint32_t offset = 0x1000; offset < 0x10000; offset += 2) {
    ASSERT_EQ(pc.m.memory().PeekWord(FarPtr(dest, static_cast<uint16_t>(offset)).Linear()), 0xA55A)
        << "copied word at " << offset;
  }
}

// The interpreter runs repeated string instructions over plain RAM in bulk and over
// watched video memory element by element: the probe's runs (long ones the timer
// interrupts, overlapping, backwards, wrapping, stopped by compares) must leave the same
// registers, memory, clock and instruction count either way.
TEST(CpuRepeatedStrings, RunOverPlainRamAsOverWatchedMemory) {
  constexpr uint16_t kDataSegment = kProbeSegment + 0x1000;
  constexpr uint32_t kSegmentBytes = 0x10000;
  constexpr uint32_t kDataBytes = 2 * kSegmentBytes;
  struct Outcome {
    std::vector<uint8_t> data, results;
    PitTicks ticks = 0;
    uint64_t instructions = 0;
  };
  auto run = [&](PageKind data_kind) {
    BiosMachine pc;
    const LinearAddress data = FarPtr(kDataSegment, 0).Linear();
    std::vector<uint8_t> noise(kDataBytes);
    uint32_t x = 12345;
    for (uint8_t& b : noise) {
      x = x * 1103515245u + 12345u;
      b = static_cast<uint8_t>(x >> 16);
    }
    pc.m.memory().PokeBlock(data, noise);
    pc.m.memory().SetKind(data, kDataBytes, data_kind);
    LoadProbe(pc.m, "rep_runs");
    const PitTicks start = pc.m.now();
    const uint64_t instructions = pc.m.cpu().instructions();
    pc.m.cpu().CallFar(FarPtr(kProbeSegment, kProbeOrigin));
    Outcome o;
    o.ticks = pc.m.now() - start;
    o.instructions = pc.m.cpu().instructions() - instructions;
    o.data.resize(kDataBytes);
    pc.m.memory().PeekBlock(data, o.data);
    o.results.resize(kSegmentBytes);  // the records, and the interrupts' log in the code
    pc.m.memory().PeekBlock(FarPtr(kProbeSegment, 0).Linear(), o.results);
    return o;
  };
  const Outcome plain = run(PageKind::kRam);
  const Outcome watched = run(PageKind::kVideo);
  auto word = [](const Outcome& o, uint32_t at) {
    return static_cast<uint16_t>(o.results[at] | (o.results[at + 1] << 8));
  };
  constexpr uint32_t kRecords = 20;
  ASSERT_EQ(word(plain, 0x02), kRecords);
  ASSERT_EQ(word(watched, 0x02), kRecords);
  EXPECT_GE(word(plain, 0x00), 3) << "timer interrupts during the long runs";
  EXPECT_EQ(word(plain, 0x00), word(watched, 0x00));
  const char* kFields[] = {"CX", "SI", "DI", "AX", "flags"};
  for (uint32_t i = 0; i < kRecords; ++i) {
    for (uint32_t f = 0; f < 5; ++f) {
      const uint32_t at = 0x10 + 10 * i + 2 * f;
      EXPECT_EQ(word(plain, at), word(watched, at)) << kFields[f] << " after run " << i;
    }
  }
  auto first_difference = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    return static_cast<size_t>(std::mismatch(a.begin(), a.end(), b.begin()).first - a.begin());
  };
  EXPECT_EQ(first_difference(plain.data, watched.data), kDataBytes) << "data differs there";
  EXPECT_EQ(first_difference(plain.results, watched.results), kSegmentBytes)
      << "records or the interrupts' log (CX and DI where each came) differ there";
  EXPECT_EQ(plain.ticks, watched.ticks);
  EXPECT_EQ(plain.instructions, watched.instructions);

  // What the chip's element order gives, checked directly on a few runs.
  auto data = [&](uint16_t offset) { return plain.data[offset]; };
  for (uint16_t offset = 0x2001; offset <= 0x2300; ++offset) {
    ASSERT_EQ(data(offset), data(0x2000)) << "forward overlap at " << offset;
  }
  for (uint16_t offset = 0x4200; offset < 0x43FF; ++offset) {
    ASSERT_EQ(data(offset), data(0x4400)) << "backward overlap at " << offset;
  }
  const uint32_t repe_cmpsb = 0x10 + 10 * 13;  // stopped at the changed byte, 5A5h in
  EXPECT_EQ(word(plain, repe_cmpsb), 0x0800 - 0x05A6);
  EXPECT_EQ(word(plain, repe_cmpsb + 4), 0xB5A6);
  EXPECT_EQ(word(plain, repe_cmpsb + 8) & flag::kZero, 0);
  const uint32_t repne_scasb = 0x10 + 10 * 16;  // found at 9234h
  EXPECT_EQ(word(plain, repne_scasb + 4), 0x9235);
  EXPECT_NE(word(plain, repne_scasb + 8) & flag::kZero, 0);
}

TEST_F(CpuProbe, PopCsContinuesAtTheSameOffsetOfTheNewSegment) {
  Run("pop_cs");
  EXPECT_EQ(pc.m.memory().PeekWord(FarPtr(kProbeSegment, 0x0000).Linear()), 0x1234);
}

TEST_F(CpuProbe, WaitGoesOnAndHltWaitsForTheTimer) {
  Run("hlt_wait");
  EXPECT_EQ(Result(0x02), Result(0x00) + 1);
}

TEST_F(CpuProbe, SingleStepTrapsAfterEachInstructionButNotAfterMovSs) {
  const std::vector<uint8_t> bytes = ProbeBytes("single_step");
  Run("single_step");
  // Offsets of step1..step9 in the probe: the code after POPF, found by its bytes.
  auto find = [&](std::vector<uint8_t> pattern) {
    auto at = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
    return static_cast<uint16_t>(kProbeOrigin + (at - bytes.begin()));
  };
  const uint16_t step1 = find({0x9D, 0x90, 0x8E, 0xD0}) + 1;  // POPF; NOP; MOV SS,AX
  const std::vector<uint16_t> expected = {
      static_cast<uint16_t>(step1 + 1),   // after NOP
      static_cast<uint16_t>(step1 + 5),   // after MOV SS,AX and MOV SP,BX together
      static_cast<uint16_t>(step1 + 6),   // after INC DX
      static_cast<uint16_t>(step1 + 7),   // after PUSHF
      static_cast<uint16_t>(step1 + 8),   // after POP CX
      static_cast<uint16_t>(step1 + 12),  // after AND CX,FEFFh
      static_cast<uint16_t>(step1 + 13),  // after PUSH CX
      static_cast<uint16_t>(step1 + 14),  // after POPF, which cleared TF
  };
  ASSERT_EQ(Result(0x00), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(Result(static_cast<uint16_t>(0x02 + 2 * i)), expected[i]) << "trap " << i;
  }
}

TEST_F(CpuProbe, DivisionErrorReturnsAfterTheDivision) {
  Run("divide_error");
  EXPECT_EQ(Result(0x00), Result(0x02));
  EXPECT_EQ(Result(0x04), kProbeSegment);
}

TEST_F(CpuProbe, StiAndMovSsHoldAPendingInterruptForAnInstructionEach) {
  Run("mov_ss_hold");
  EXPECT_EQ(Result(0x00), Result(0x02));
}

TEST_F(CpuProbe, WordAccessesWrapInTheSegmentAndAtOneMegabyte) {
  const uint16_t vector0 = pc.m.memory().PeekWord(LinearAddress(0));
  Run("address_wrap");
  EXPECT_EQ(Result(0x00), 0xBEEF);
  EXPECT_EQ(Byte(kProbeSegment + 0x1000, 0xFFFF), 0xEF);
  EXPECT_EQ(Byte(kProbeSegment + 0x1000, 0x0000), 0xBE);
  EXPECT_EQ(Result(0x02), 0xCAFE);
  const Memory& mem = pc.m.memory();
  // The high byte is the low byte of 0CAFEh, just written at 0000:0000h.
  EXPECT_EQ(Result(0x04), mem.Peek(LinearAddress(kAddressMask)) | 0xFE << 8);
  EXPECT_EQ(mem.PeekWord(LinearAddress(0)), vector0);  // put back
}

TEST(CpuHalt, HltWithInterruptsDisabledStopsTheMachineButTimeGoesOn) {
  MachineConfig config;
  config.boot = [](Machine& m) {
    LoadProbe(m, "halt_forever");
    m.cpu().CallFar(FarPtr(kProbeSegment, kProbeOrigin));
  };
  Driver d(config);
  d.RunFor(TicksFromMilliseconds(100));
  EXPECT_TRUE(d.machine().cpu().halted());
  const PitTicks before = d.now();
  d.RunFor(TicksFromSeconds(1));  // a headless wait still ends
  EXPECT_GE(d.now(), before + TicksFromSeconds(1));
  EXPECT_TRUE(d.machine().cpu().halted());
  EXPECT_NE(d.machine().memory().PeekWord(FarPtr(kProbeSegment, 0).Linear()), 0x0BAD);
}

}  // namespace
}  // namespace pc
