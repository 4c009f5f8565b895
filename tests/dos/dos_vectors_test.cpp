// The vectors around INT 21h that programs take for granted: INT 29h (CON's fast output,
// which DOS's own console output goes through), INT 2Ah (no network), INT 2Fh (the
// multiplex chain with no resident program on it) and the drivers a bare PC lacks
// (INT 33h mouse, INT 67h expanded memory).
#include <gtest/gtest.h>

#include <string>

#include "pc/bios/bios_data_area.h"
#include "pc/dos/dos.h"
#include "tests/support/dos_machine.h"
#include "tests/support/test_names.h"

namespace pc::dos {
namespace {

using pc::testing::DosMachine;
using pc::testing::WithVersion;

void SetSentinels(Registers& r) {
  r.bx = 0xB0B0;
  r.cx = 0xC0C0;
  r.dx = 0xD0D0;
  r.si = 0x5151;
  r.di = 0xD1D1;
  r.bp = 0xBBBB;
  r.es = 0x1234;
}

TEST(DosFastConsole, Int29hWritesAlThroughTheVideoBiosAndKeepsEveryRegister) {
  DosMachine d;
  std::string& screen = d.RecordScreen();
  Registers& r = d.r();
  SetSentinels(r);
  const uint16_t ds = r.ds;
  r.ax = 0x7751;  // AL 'Q'
  d.Int(dosvec::kFastConsole);
  EXPECT_EQ(screen, "Q");
  EXPECT_EQ(r.ax, 0x7751);
  EXPECT_EQ(r.bx, 0xB0B0);
  EXPECT_EQ(r.cx, 0xC0C0);
  EXPECT_EQ(r.dx, 0xD0D0);
  EXPECT_EQ(r.si, 0x5151);
  EXPECT_EQ(r.di, 0xD1D1);
  EXPECT_EQ(r.bp, 0xBBBB);
  EXPECT_EQ(r.es, 0x1234);
  EXPECT_EQ(r.ds, ds);
}

TEST(DosFastConsole, DosWritesTheConsoleThroughInt29hSoAHookSeesIt) {
  DosMachine d;
  std::string& screen = d.RecordScreen();
  std::string hooked;
  d.Hook(dosvec::kFastConsole, "test INT 29h",
         [&](Machine& m) { hooked.push_back(static_cast<char>(m.regs().al())); });
  d.PutBytes("ab\tc$");
  d.r().dx = d.Scratch().offset();
  d.Int21(0x0900);
  d.r().dx = 'd';
  d.Int21(0x0200);
  d.PutBytes("ef");
  d.r().bx = 1;  // standard output, CON
  d.r().cx = 2;
  d.r().dx = d.Scratch().offset();
  d.Int21(0x4000);
  EXPECT_EQ(hooked, "ab      cdef") << "the tab comes expanded";
  EXPECT_EQ(screen, "") << "the hook did not pass the characters on";
}

struct MultiplexCase {
  DosVersion version;
  uint16_t ax;
  uint16_t want_ax;
  bool hma_answer = false;  // BX 0000h, ES:DI FFFF:FFFF
};

class Multiplex : public ::testing::TestWithParam<MultiplexCase> {};

TEST_P(Multiplex, AnswersAsDosWithNoResidentProgramLoaded) {
  const MultiplexCase& c = GetParam();
  DosMachine d(WithVersion(c.version));
  Registers& r = d.r();
  SetSentinels(r);
  r.ax = c.ax;
  d.Int(dosvec::kMultiplex);
  EXPECT_EQ(r.ax, c.want_ax);
  if (c.hma_answer) {
    EXPECT_EQ(r.bx, 0x0000);
    EXPECT_EQ(r.es, 0xFFFF);
    EXPECT_EQ(r.di, 0xFFFF);
  } else {
    EXPECT_EQ(r.bx, 0xB0B0);
    EXPECT_EQ(r.es, 0x1234);
    EXPECT_EQ(r.di, 0xD1D1);
  }
  EXPECT_EQ(r.cx, 0xC0C0);
  EXPECT_EQ(r.dx, 0xD0D0);
  EXPECT_TRUE(d.dos().notes().empty());
}

constexpr DosVersion k6 = DosVersion::k6_22;
constexpr DosVersion k5 = DosVersion::k5_00;
constexpr DosVersion k4 = DosVersion::k4_01;
constexpr DosVersion k3 = DosVersion::k3_30;
constexpr DosVersion k2 = DosVersion::k2_11;

INSTANTIATE_TEST_SUITE_P(
    Dos, Multiplex,
    ::testing::Values(MultiplexCase{k6, 0x0100, 0x0100},  // PRINT
                      MultiplexCase{k6, 0x0600, 0x0600},  // ASSIGN
                      MultiplexCase{k6, 0x1000, 0x1000},  // SHARE
                      MultiplexCase{k6, 0x1100, 0x1100},  // network redirector
                      MultiplexCase{k3, 0x1100, 0x1100},
                      MultiplexCase{k6, 0x1200, 0x12FF},  // DOS's internal services
                      MultiplexCase{k3, 0x1200, 0x12FF},
                      MultiplexCase{k2, 0x1200, 0x1200},  // 2.x has no multiplex
                      MultiplexCase{k6, 0x1600, 0x1600},  // no Windows
                      MultiplexCase{k6, 0x1680, 0x1680},  // idle call not supported
                      MultiplexCase{k3, 0x1680, 0x1680},
                      MultiplexCase{k6, 0x1A00, 0x1A00},        // ANSI.SYS
                      MultiplexCase{k6, 0x4300, 0x4300},        // XMS
                      MultiplexCase{k5, 0x4800, 0x4800},        // DOSKEY
                      MultiplexCase{k6, 0x4A01, 0x4A01, true},  // DOS not in the HMA
                      MultiplexCase{k5, 0x4A02, 0x4A02, true},
                      MultiplexCase{k4, 0x4A01, 0x4A01},   // before 5.0: no HMA query
                      MultiplexCase{k6, 0xB700, 0xB700}),  // APPEND
    [](const auto& info) {
      return pc::testing::CaseName("Dos" + VersionName(info.param.version) + " AX " +
                                   HexWord(info.param.ax));
    });

TEST(DosMultiplex, DosInternalServicesBeyondTheCheckAreNamedOnceInANote) {
  DosMachine d;
  EXPECT_EQ(d.m.memory().ReadFarPtr(VectorAddress(dosvec::kMultiplex)).segment(),
            layout::kDosSegment);
  Registers& r = d.r();
  for (int i = 0; i < 2; ++i) {
    SetSentinels(r);
    r.ax = 0x1216;
    d.Int(dosvec::kMultiplex);
    EXPECT_EQ(r.ax, 0x1216);
    EXPECT_EQ(r.es, 0x1234);
  }
  ASSERT_EQ(d.dos().notes().size(), 1u);
  EXPECT_EQ(d.dos().notes()[0], "INT 2Fh function 1216h (DOS internal service) is not provided");
}

TEST(DosNoDrivers, NetworkMouseAndExpandedMemoryChecksFindNothing) {
  DosMachine d;
  Registers& r = d.r();
  r.ax = 0x0000;  // INT 2Ah: network installed?
  EXPECT_EQ(d.Int(dosvec::kNetwork).ah(), 0x00);
  EXPECT_EQ(d.m.memory().ReadFarPtr(VectorAddress(dosvec::kNetwork)).segment(),
            layout::kDosSegment);
  r.ax = 0x0000;  // INT 33h: reset the mouse driver
  EXPECT_EQ(d.Int(0x33).ax, 0x0000) << "no mouse";
  r.ax = 0x4000;  // INT 67h: the expanded memory manager's status
  EXPECT_NE(d.Int(0x67).ah(), 0x00) << "no expanded memory";
}

}  // namespace
}  // namespace pc::dos
