// The small INT 21h functions: version, InDOS address, vectors, DTA, PSP, break flag,
// date and time, extended error, unknown functions; INT 25h/26h.
#include <gtest/gtest.h>

#include "pc/dos/dos.h"
#include "pc/dos/dos_data_layout.h"
#include "tests/support/dos_machine.h"
#include "tests/support/test_names.h"

namespace pc::dos {
namespace {

using pc::testing::DosMachine;
using pc::testing::WithVersion;

struct VersionCase {
  DosVersion version;
  uint8_t major, minor;
  // Where a resident program finds the critical-error byte, from InDOS's offset.
  int critical_delta;
  bool in_dos_at_019c;
};

class VersionTable : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionTable, ReportsTheVersionAndPlacesInDosAndTheCriticalErrorByte) {
  const VersionCase& v = GetParam();
  DosMachine d(WithVersion(v.version));
  Registers& r = d.Int21(0x3000);
  EXPECT_EQ(r.al(), v.major);
  EXPECT_EQ(r.ah(), v.minor);

  d.Int21(0x3400);
  const FarPtr in_dos(r.es, r.bx);
  EXPECT_EQ(in_dos, d.dos().in_dos_address());
  if (v.in_dos_at_019c) {
    EXPECT_EQ(in_dos.offset(), 0x019C);
  }
  if (v.version == DosVersion::k3_00Other) {
    EXPECT_GE(in_dos.offset(), 0x01AA);
  }
  EXPECT_EQ(d.dos().critical_error_address(),
            FarPtr(in_dos.segment(), static_cast<uint16_t>(in_dos.offset() + v.critical_delta)));
  EXPECT_EQ(d.mem().Peek(in_dos.Linear()), 0) << "no call in progress";

  // The byte really counts calls: a teletype hook called from inside function 02h sees 1.
  uint8_t seen = 0xEE;
  d.Hook(vec::kVideo, "peek InDOS", [&](Machine& m) { seen = m.memory().Peek(in_dos.Linear()); });
  d.r().dx = 'x';
  d.Int21(0x0200);
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(d.mem().Peek(in_dos.Linear()), 0);
}

INSTANTIATE_TEST_SUITE_P(Dos, VersionTable,
                         ::testing::Values(VersionCase{DosVersion::k2_11, 2, 11, +1, false},
                                           VersionCase{DosVersion::k3_00, 3, 0, -1, true},
                                           VersionCase{DosVersion::k3_00Other, 3, 0, -0x01AA,
                                                       false},
                                           VersionCase{DosVersion::k3_30, 3, 30, -1, false},
                                           VersionCase{DosVersion::k4_01, 4, 1, -1, false},
                                           VersionCase{DosVersion::k5_00, 5, 0, -1, false},
                                           VersionCase{DosVersion::k6_22, 6, 22, -1, false}),
                         [](const auto& info) {
                           // 3.00 comes twice, with InDOS in two places: the index tells them.
                           return pc::testing::CaseName(std::to_string(info.index) + " Dos" +
                                                        VersionName(info.param.version));
                         });

TEST(DosCalls, VectorsDtaAndPspRoundTrip) {
  DosMachine d;
  d.r().ds = 0x1234;
  d.r().dx = 0x5678;
  d.Int21(0x2560);
  EXPECT_EQ(d.mem().ReadFarPtr(VectorAddress(0x60)), FarPtr(0x1234, 0x5678));
  Registers& r = d.Int21(0x3560);
  EXPECT_EQ(FarPtr(r.es, r.bx), FarPtr(0x1234, 0x5678));

  d.Int21(0x2F00);
  EXPECT_EQ(FarPtr(r.es, r.bx), FarPtr(d.root(), 0x0080)) << "default DTA at PSP:0080h";
  r.ds = 0x2222;
  r.dx = 0x0010;
  d.Int21(0x1A00);
  d.Int21(0x2F00);
  EXPECT_EQ(FarPtr(r.es, r.bx), FarPtr(0x2222, 0x0010));

  d.Int21(0x5100);
  EXPECT_EQ(r.bx, d.root());
  d.Int21(0x6200);
  EXPECT_EQ(r.bx, d.root());
  r.bx = 0x4321;
  d.Int21(0x5000);
  d.Int21(0x5100);
  EXPECT_EQ(r.bx, 0x4321);
  EXPECT_EQ(d.dos().current_psp(), 0x4321);
}

struct BreakCase {
  DosVersion version;
  uint8_t al, dl;
  uint8_t want_al, want_dl;
  bool checking_after;
};

class BreakFlagTable : public ::testing::TestWithParam<BreakCase> {};

TEST_P(BreakFlagTable, GetsAndSetsAsTheVersionAllows) {
  const BreakCase& c = GetParam();
  DosMachine d(WithVersion(c.version));
  d.r().dx = 1;
  d.Int21(0x3301);  // BREAK ON first
  d.r().dx = c.dl;
  Registers& r = d.Int21(static_cast<uint16_t>(0x3300 | c.al));
  EXPECT_EQ(r.al(), c.want_al);
  EXPECT_EQ(r.dl(), c.want_dl);
  EXPECT_EQ(d.dos().break_checking(), c.checking_after);
}

INSTANTIATE_TEST_SUITE_P(
    Dos, BreakFlagTable,
    ::testing::Values(BreakCase{DosVersion::k6_22, 0x00, 0, 0x00, 1, true},   // get
                      BreakCase{DosVersion::k6_22, 0x01, 0, 0x01, 0, false},  // set off
                      BreakCase{DosVersion::k3_30, 0x02, 0, 0x02, 1, false},  // exchange
                      BreakCase{DosVersion::k2_11, 0x02, 0, 0xFF, 0, true},   // not in 2.x
                      BreakCase{DosVersion::k4_01, 0x05, 0, 0x05, 3, true},   // boot drive C:
                      BreakCase{DosVersion::k3_30, 0x05, 0, 0xFF, 0, true},   // not in 3.x
                      BreakCase{DosVersion::k6_22, 0x07, 0, 0xFF, 0, true}),  // unknown
    [](const auto& info) {
      return pc::testing::CaseName("Dos" + VersionName(info.param.version) + " AL " +
                                   HexByte(info.param.al));
    });

TEST(DosCalls, TrueVersionFromFiveOn) {
  DosMachine d(WithVersion(DosVersion::k6_22));
  Registers& r = d.Int21(0x3306);
  EXPECT_EQ(r.bl(), 6);
  EXPECT_EQ(r.bh(), 22);
}

struct UnknownCase {
  DosVersion version;
  uint16_t ax;
  // The note the call leaves, once however often it is made; empty for a function that
  // the version predates (that answer is the version's own).
  std::string_view note;
};

class UnknownFunctions : public ::testing::TestWithParam<UnknownCase> {};

TEST_P(UnknownFunctions, AnswerAlZeroWithCarryAndNoFault) {
  DosMachine d(WithVersion(GetParam().version));
  d.r().bx = 0xBEEF;
  Registers& r = d.Int21(GetParam().ax);
  EXPECT_EQ(r.al(), 0);
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.bx, 0xBEEF) << "registers other than AL untouched";
  EXPECT_EQ(d.dos().last_error().code, error::kInvalidFunction);
  d.Int21(GetParam().ax);
  if (GetParam().note.empty()) {
    EXPECT_TRUE(d.dos().notes().empty());
  } else {
    ASSERT_EQ(d.dos().notes().size(), 1u);
    EXPECT_EQ(d.dos().notes()[0], GetParam().note);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Dos, UnknownFunctions,
    ::testing::Values(
        UnknownCase{DosVersion::k6_22, 0x6F00, "INT 21h function 6Fh is not a DOS function"},
        UnknownCase{DosVersion::k6_22, 0xFF00, "INT 21h function FFh is not a DOS function"},
        UnknownCase{DosVersion::k3_30, 0x6C00, ""},   // 4.00+
        UnknownCase{DosVersion::k3_30, 0x6300, ""},   // 4.00+
        UnknownCase{DosVersion::k3_00, 0x5E00, ""},   // 3.10+
        UnknownCase{DosVersion::k2_11, 0x5C00, ""},   // 3.00+
        UnknownCase{DosVersion::k2_11, 0x6200, ""},   // 3.00+
        UnknownCase{DosVersion::k2_11, 0x5900, ""},   // 3.00+
        UnknownCase{DosVersion::k2_11, 0x5A00, ""},   // 3.00+
        UnknownCase{DosVersion::k2_11, 0x6000, ""},   // 3.00+
        UnknownCase{DosVersion::k3_00, 0x6501, ""},   // 3.30+
        UnknownCase{DosVersion::k3_00, 0x6601, ""},   // 3.30+
        UnknownCase{DosVersion::k3_00, 0x6700, ""},   // 3.30+
        UnknownCase{DosVersion::k3_00, 0x6800, ""}),  // 3.30+
    [](const auto& info) {
      return pc::testing::CaseName("Dos" + VersionName(info.param.version) + " AX " +
                                   HexWord(info.param.ax));
    });

TEST(DosCalls, ExtendedErrorDescribesTheLastFailure) {
  DosMachine d;
  d.PutPath("Z:\\NOSUCH.TXT");
  Registers& r = d.Int21(0x3D00);
  ASSERT_TRUE(r.carry());
  EXPECT_EQ(r.ax, error::kFileNotFound);
  d.Int21(0x5900);
  EXPECT_EQ(r.ax, error::kFileNotFound);
  EXPECT_EQ(r.bh(), 0x08);  // not found
  EXPECT_EQ(r.bl(), 0x03);  // ask the user
  EXPECT_EQ(r.ch(), 0x02);  // block device
}

TEST(DosCalls, TimeComesFromTheBiosTickCount) {
  DosMachine d;
  // 12:34:56.00 is 45296 s after midnight: 45296 * 1573040 / 86400 ticks.
  const uint32_t ticks = static_cast<uint32_t>(45296ull * 0x1800B0 / 86400);
  d.r().ax = 0x0100;  // INT 1Ah: set the tick count
  d.r().cx = static_cast<uint16_t>(ticks >> 16);
  d.r().dx = static_cast<uint16_t>(ticks);
  d.Int(0x1A);
  Registers& r = d.Int21(0x2C00);
  EXPECT_EQ(r.ch(), 12);
  EXPECT_EQ(r.cl(), 34);
  EXPECT_EQ(r.dh(), 55);  // the tick just before 56 s
  EXPECT_GT(r.dl(), 90);
}

TEST(DosCalls, DateStartsAtBootAndRollsOverAtMidnight) {
  DosMachine d;
  Registers& r = d.Int21(0x2A00);
  EXPECT_EQ(r.cx, 1980);
  EXPECT_EQ(r.dh(), 1);
  EXPECT_EQ(r.dl(), 1);
  EXPECT_EQ(r.al(), 2) << "1 January 1980 was a Tuesday";
  // The BIOS reports midnight once; DOS counts the day.
  d.mem().WriteByte(bda::At(bda::kMidnight), 1);
  d.Int21(0x2A00);
  EXPECT_EQ(r.dl(), 2);
  EXPECT_EQ(r.al(), 3);
  d.Int21(0x2A00);
  EXPECT_EQ(r.dl(), 2) << "the flag was consumed";
  for (int i = 0; i < 30; ++i) {
    d.mem().WriteByte(bda::At(bda::kMidnight), 1);
    d.Int21(0x2C00);  // the time call sees midnight too
  }
  d.Int21(0x2A00);
  EXPECT_EQ(r.dh(), 2);
  EXPECT_EQ(r.dl(), 1);
}

// INT 25h/26h return with RETF and leave the flags on the stack; the drives have no
// sectors, so after a disk-like delay (interrupts enabled) they fail as an absent drive.
TEST(DosCalls, AbsoluteDiskCallsFailAfterADelayLeavingTheFlags) {
  for (uint8_t vector : {uint8_t{0x25}, uint8_t{0x26}}) {
    MachineConfig mc;
    mc.disk_call_time = TicksFromMilliseconds(200);
    DosMachine d({}, mc);
    const uint32_t ticks_before = d.mem().ReadFarPtr(bda::At(bda::kTickCount)).ToDword();
    const PitTicks start = d.m.now();
    const uint16_t sp = d.r().sp;
    d.m.cpu().InterruptLeavingFlags(vector);  // faults unless exactly the flags word is left
    EXPECT_EQ(d.r().sp, sp);
    EXPECT_TRUE(d.r().carry());
    EXPECT_EQ(d.r().ax, 0x8002);
    EXPECT_GE(d.m.now() - start, mc.disk_call_time);
    EXPECT_GE(d.mem().ReadFarPtr(bda::At(bda::kTickCount)).ToDword() - ticks_before, 3u)
        << "timer ticks arrive during the call";
  }
}

TEST(DosCalls, IdleInterruptDefaultsToAnIret) {
  DosMachine d;
  const Registers before = d.r();
  d.Int(0x28);
  EXPECT_EQ(d.r().ax, before.ax);
  EXPECT_EQ(d.r().sp, before.sp);
}

TEST(DosCalls, DefaultCriticalErrorHandlerAnswersPerVersion) {
  for (auto [version, answer] : {std::pair{DosVersion::k2_11, 2}, std::pair{DosVersion::k3_00, 3},
                                 std::pair{DosVersion::k6_22, 3}}) {
    DosMachine d(WithVersion(version));
    d.r().ax = 0;
    EXPECT_EQ(d.Int(0x24).al(), answer) << VersionName(version);
  }
}

TEST(DosCalls, PathsLongerThan128BytesAreRefused) {
  DosMachine d;
  d.PutPath(std::string(129, 'A'));
  Registers& r = d.Int21(0x3D00);
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax, error::kPathNotFound);
  // A path with no terminator anywhere near is the same.
  d.PutBytes(std::string(300, 'B'));
  d.r().ds = d.Scratch().segment();
  d.r().dx = d.Scratch().offset();
  d.Int21(0x4100);
  EXPECT_EQ(r.ax, error::kPathNotFound);
}

}  // namespace
}  // namespace pc::dos

namespace pc::dos {
namespace {

// Programs that walk the memory chain find its first block in the word before the list
// of lists.
TEST(DosCalls, ListOfListsNamesTheFirstMemoryBlock) {
  DosMachine d;
  const Registers& r = d.Int21(0x5200);
  const uint16_t first = d.mem().ReadWord(FarPtr(r.es, static_cast<uint16_t>(r.bx - 2)));
  EXPECT_EQ(first, layout::kFirstMcbSegment);
  EXPECT_EQ(d.mem().ReadByte(FarPtr(first, mcb::kSignature)), mcb::kMiddle);
}

// A program's near CALL 0005h with the function in CL, as CP/M programs ported to DOS
// call it; back at the instruction after the call, in the program's own segment.
TEST(DosCalls, TheCpmStyleEntryAtPsp0005ServesFunctionsUpTo24h) {
  DosMachine d;
  const uint16_t drive = d.Int21(0x1900).al();
  // mov cl, 19h / call 0005h / retf, in the first process's own segment.
  const uint16_t at = DosMachine::kScratch + 0x0E00;
  const std::vector<uint8_t> code{0xB1, 0x19, 0xE8, 0x00, 0x00, 0xCB};
  d.mem().WriteBlock(FarPtr(d.root(), at), code);
  const uint16_t rel = static_cast<uint16_t>(psp::kCallDos - (at + 5));
  d.mem().WriteWord(FarPtr(d.root(), static_cast<uint16_t>(at + 3)), rel);
  d.r().ax = 0xEEEE;
  d.m.cpu().CallFar(FarPtr(d.root(), at));
  EXPECT_EQ(d.r().al(), drive);
  EXPECT_EQ(d.r().sp, DosMachine::kRootParagraphs * 16 - 2) << "the stack is as before";
}

}  // namespace
}  // namespace pc::dos
