/*
 * Checks the simulated machine's BIOS as a program would see it: vectors, ROM tables and data area
 * at power-on, then the timer, disk and print-screen interrupts. Each test builds fresh machines,
 * so no state carries over between tests. Int issues an interrupt and leaves its results in the
 * registers, while RunFor lets virtual time pass so that timer ticks arrive. Two tests hook INT
 * 1Ch with a callback to sample machine state while a BIOS routine is still at work.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "pc/bios/bios.h"
#include "pc/bios/bios_data_area.h"
#include "pc/devices/pic8259.h"
#include "tests/support/bios_machine.h"

namespace pc {
namespace {

using testing::BiosMachine;

constexpr FarPtr kTestCode{0x1000, 0x0000};

// Collects by count, not up to a terminator, so zero bytes stay in the result and tables can be
// compared whole.
std::string Bytes(Machine& m, FarPtr at, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(m.memory().Peek((at + i).Linear())));
  return s;
}

TEST(PowerOn, EveryVectorPointsAtCodeOrIsATablePointer) {
  BiosMachine pc;
  // These vectors point at data, so the opcode check below would be meaningless for them.
  const std::set<int> tables{vec::kVideoParams, 0x1E, vec::kGraphicsChars, 0x41, 0x46,
                             vec::kEgaFont};
  for (int v = 0; v < 256; ++v) {
    const FarPtr target = pc.m.memory().ReadFarPtr(VectorAddress(v));
    if (tables.count(v)) continue;
    const uint8_t first = pc.m.memory().Peek(target.Linear());
    const uint8_t second = pc.m.memory().Peek((target + 1).Linear());
    // A vector counts as code when it leads to the two-byte stub opcode or to a bare IRET.
    const bool stub = first == kStubOpcode && second == kStubOpcode2;
    EXPECT_TRUE(stub || first == opcode::kIret)
        << "vector " << HexByte(uint8_t(v)) << " -> " << target.ToString();
  }
}

TEST(PowerOn, TheVideoAndDisketteParameterTablesAreWhereTheirVectorsPoint) {
  BiosMachine pc;
  Memory& mem = pc.m.memory();
  const FarPtr video = mem.ReadFarPtr(VectorAddress(vec::kVideoParams));
  const FarPtr diskette = mem.ReadFarPtr(VectorAddress(vec::kDisketteParams));
  EXPECT_EQ(video.segment(), rom::kSegment);
  EXPECT_EQ(diskette.segment(), rom::kSegment);
  // 58h bytes reach exactly to the end of the last group compared, 8 bytes from 50h.
  const std::string table = Bytes(pc.m, video, 0x58);
  EXPECT_EQ(table.substr(0x00, 12), "\x38\x28\x2D\x0A\x1F\x06\x19\x1C\x02\x07\x06\x07");
  EXPECT_EQ(table.substr(0x10, 12), "\x71\x50\x5A\x0A\x1F\x06\x19\x1C\x02\x07\x06\x07");
  EXPECT_EQ(table.substr(0x20, 12), "\x38\x28\x2D\x0A\x7F\x06\x64\x70\x02\x01\x06\x07");
  EXPECT_EQ(table.substr(0x30, 12), "\x61\x50\x52\x0F\x19\x06\x19\x19\x02\x0D\x0B\x0C");
  // The explicit length is needed because the data starts with a zero byte; as a plain C string it
  // would compare as empty.
  EXPECT_EQ(table.substr(0x40, 8), std::string("\x00\x08\x00\x10\x00\x40\x00\x40", 8))
      << "video memory of each group of modes";
  EXPECT_EQ(table.substr(0x48, 8), "\x28\x28\x50\x50\x28\x28\x50\x50") << "columns";
  EXPECT_EQ(table.substr(0x50, 8), "\x2C\x28\x2D\x29\x2A\x2E\x1E\x29") << "mode control";
  const std::string disk = Bytes(pc.m, diskette, 11);
  EXPECT_EQ(disk[3], 0x02) << "512-byte sectors";
  EXPECT_EQ(disk[4], 0x09) << "9 sectors a track";
}

TEST(PowerOn, DataAreaHoldsThePowerOnState) {
  struct Case {
    AdapterType adapter;
    // Bits 4 and 5 give the initial video mode: both set (30h) for monochrome, only bit 5 (20h)
    // for 80-column colour.
    uint16_t equipment;
  };
  for (const Case c : {Case{AdapterType::kMda, 0x0031}, Case{AdapterType::kCga, 0x0021},
                       Case{AdapterType::kEgaMono, 0x0031}, Case{AdapterType::kVga, 0x0021}}) {
    SCOPED_TRACE(AdapterName(c.adapter));
    BiosMachine pc(MachineConfig{.adapter = c.adapter});
    EXPECT_EQ(pc.BdaWord(bda::kEquipment), c.equipment);
    EXPECT_EQ(pc.BdaWord(bda::kMemorySizeKb), 640);
    // Head equal to tail means an empty keyboard buffer.
    EXPECT_EQ(pc.BdaWord(bda::kKeyboardHead), bda::kKeyboardBuffer);
    EXPECT_EQ(pc.BdaWord(bda::kKeyboardTail), bda::kKeyboardBuffer);
    EXPECT_EQ(pc.BdaWord(bda::kKeyboardBufferStart), bda::kKeyboardBuffer);
    EXPECT_EQ(pc.BdaWord(bda::kKeyboardBufferLimit), bda::kKeyboardBufferEnd);
    EXPECT_EQ(pc.Bda(bda::kShiftFlags), 0);
    EXPECT_EQ(pc.Bda(bda::kShiftFlags2), 0);
    EXPECT_EQ(pc.BdaWord(bda::kTickCount), 0);
    EXPECT_EQ(pc.Bda(bda::kMidnight), 0);
    // INT 11h and INT 12h must report the same words the data area holds.
    EXPECT_EQ(pc.Int(vec::kEquipment).ax, c.equipment);
    EXPECT_EQ(pc.Int(vec::kMemorySize).ax, 640);
  }
}

TEST(PowerOn, RomIdentifiesTheMachineAsConfigured) {
  struct Case {
    RomType rom;
    bool compaq;
    bool zenith;
  };
  for (const Case c : {Case{RomType::kPlain, false, false}, Case{RomType::kCompaq, true, false},
                       Case{RomType::kZenith, false, true}}) {
    BiosMachine pc(MachineConfig{.rom = c.rom});
    EXPECT_EQ(Bytes(pc.m, rom::kCompaqId, 6) == "COMPAQ", c.compaq);
    // The same bytes through the segment a program uses for them.
    EXPECT_EQ(Bytes(pc.m, FarPtr(0xFFFE, 0x000A), 6) == "COMPAQ", c.compaq);
    EXPECT_EQ(Bytes(pc.m, rom::kZenithId, 6) == "Zenith", c.zenith);
    EXPECT_EQ(pc.m.memory().Peek(rom::kModelByte.Linear()), rom::kModelAt);
    // ROM ignores writes.
    pc.m.memory().WriteByte(rom::kCompaqId, 'X');
    // With the Compaq ROM, a write that got through would leave X here instead of C.
    EXPECT_EQ(Bytes(pc.m, rom::kCompaqId, 1) == "C", c.compaq);
  }
}

TEST(TimerTick, CountsTicksAndRollsOverAtMidnight) {
  BiosMachine pc;
  pc.RunFor(TicksFromSeconds(10));
  // The BIOS tick runs at about 18.2 Hz, so ten seconds give 182 whole ticks.
  EXPECT_EQ(pc.BdaWord(bda::kTickCount), 182);

  // A day has 1800B0h ticks, so 1800AFh is the last count before midnight and one more tick must
  // wrap it to 0. The far-pointer access serves only to move 32 bits at once.
  pc.m.memory().WriteFarPtr(bda::At(bda::kTickCount), FarPtr::FromDword(0x1800AF));
  pc.RunFor(kTicksPerBiosTick);
  EXPECT_EQ(pc.m.memory().ReadFarPtr(bda::At(bda::kTickCount)).ToDword(), 0u);
  EXPECT_EQ(pc.Bda(bda::kMidnight), 1);
  // INT 1Ah reports the roll-over once.
  pc.r().set_ah(0);
  pc.Int(vec::kTimeOfDay);
  EXPECT_EQ(pc.r().al(), 1);
  EXPECT_EQ(pc.r().cx, 0);
  pc.Int(vec::kTimeOfDay);
  // The first read cleared the midnight flag, so a second one must not report the same day change
  // again.
  EXPECT_EQ(pc.r().al(), 0);
}

TEST(TimerTick, UserTickRunsBeforeTheEndOfInterrupt) {
  BiosMachine pc;
  CodeArea code(pc.m, kTestCode, 0x100);
  int calls = 0;
  uint8_t in_service = 0;
  pc.m.memory().WriteFarPtr(VectorAddress(vec::kUserTick), code.Bind("1Ch", [&](Machine& m) {
    ++calls;
    // Sampled inside the hook: bit 0 is IRQ 0, still in service because the timer handler has not
    // yet sent its end of interrupt.
    in_service = m.pic().isr();
  }));
  pc.RunFor(TicksFromSeconds(1));
  EXPECT_EQ(calls, 18);
  EXPECT_EQ(in_service, 0x01);
  // Zero once the ticks are done, which shows that the end of interrupt does follow the hook.
  EXPECT_EQ(pc.m.pic().isr(), 0);
}

TEST(DiskBios, ACallTakesItsTimeWithTicksArrivingMeanwhile) {
  MachineConfig config;
  config.disk_call_time = TicksFromMilliseconds(200);
  BiosMachine pc(config);
  const PitTicks start = pc.m.now();
  pc.m.cpu().Cli();    // the caller's IF does not matter: the disk BIOS enables interrupts
  pc.r().ax = 0x0201;  // read one sector
  pc.Int(vec::kDisk);
  EXPECT_GE(pc.m.now() - start, TicksFromMilliseconds(200));
  // 200 ms is about 3.6 tick periods, so at least three ticks must be counted during the call.
  EXPECT_GE(pc.BdaWord(bda::kTickCount), 3);
  EXPECT_TRUE(pc.r().carry());
  // Status 80h is the disk BIOS's timeout code, reported together with carry.
  EXPECT_EQ(pc.r().ah(), 0x80);
  // The handler's own enabling of interrupts must not leak out: the caller had them off and gets
  // them back off.
  EXPECT_FALSE(pc.r().interrupts_enabled());

  pc.r().ax = 0x0000;  // reset
  pc.Int(vec::kDisk);
  EXPECT_FALSE(pc.r().carry());
  EXPECT_EQ(pc.r().ah(), 0);
}

TEST(PrintScreen, PrintsTheTextPageAndSaysSoWhileItRuns) {
  BiosMachine pc;
  const char text[] = "HELLO, PRINTER";
  for (size_t i = 0; i < std::strlen(text); ++i) {
    // Offset 160 is the start of the second 80-column row at two bytes a cell, hence log[1] below;
    // 07h in the high byte is the attribute.
    pc.m.memory().WriteWord(FarPtr(0xB800, uint16_t(160 + 2 * i)), uint16_t(0x0700 | text[i]));
  }
  CodeArea code(pc.m, kTestCode, 0x100);
  std::set<uint8_t> status_seen;
  pc.m.memory().WriteFarPtr(VectorAddress(vec::kUserTick), code.Bind("1Ch", [&](Machine& m) {
    // Ticks arriving during the print let this hook read the status byte at 0050:0000, which is 1
    // while printing and 0 after success.
    status_seen.insert(m.memory().Peek(LinearAddress(0x500)));
  }));
  pc.Int(vec::kPrintScreen);
  const auto& log = BiosOf(pc.m).printer_log();
  // Stops the test here if fewer lines were printed, since log[1] would be out of range.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[1], "HELLO, PRINTER");
  EXPECT_TRUE(status_seen.count(1));
  EXPECT_EQ(pc.m.memory().Peek(LinearAddress(0x500)), 0);
}

}  // namespace
}  // namespace pc
