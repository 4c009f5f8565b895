// Re-entering DOS: a call made while another is in progress is a machine fault, except
// where real DOS survives it.
#include <gtest/gtest.h>

#include "pc/dos/dos.h"
#include "pc/fault.h"
#include "tests/support/dos_machine.h"

namespace pc::dos {
namespace {

using pc::testing::DosMachine;
using pc::testing::TempFolder;

enum class Context {
  kInsideCall,  // from a teletype hook while function 02h writes a character
  kIdle,        // from INT 28h while function 08h waits for a key
  kCritical,    // from the INT 24h handler while function 3Dh meets a drive not ready
};

struct ReentryCase {
  const char* name;
  Context context;
  DosVersion version;
  uint8_t function;
  bool allowed;
  uint8_t critical_byte = 0;  // what the nested caller sets the critical-error byte to
};

// Makes the nested call from the given context; true if it came back, false if DOS
// faulted with its re-entry report.
bool NestedCallReturns(const ReentryCase& c, std::string* report = nullptr) {
  TempFolder folder("reentry");
  TempFolder absent("reentry_absent");
  DosConfig config;
  config.version = c.version;
  DriveConfig drive = pc::testing::HostDrive('D', absent.path());
  drive.not_ready = true;
  config.drives = {pc::testing::HostDrive('C', folder.path()), drive};
  DosMachine d(config);
  bool returned = false;
  auto nested = [&](Machine& m) {
    Registers& r = m.regs();
    const Registers saved = r;
    Dos& dos = *Dos::Of(m);
    if (c.critical_byte != 0) m.memory().WriteByte(dos.critical_error_address(), c.critical_byte);
    r.ax = static_cast<uint16_t>(c.function << 8);
    r.bx = dos.current_psp();
    r.dx = 'n';
    m.cpu().Interrupt(dosvec::kDos);
    if (c.critical_byte != 0) m.memory().WriteByte(dos.critical_error_address(), 0);
    returned = true;
    r = saved;
  };
  try {
    switch (c.context) {
      case Context::kInsideCall:
        d.Hook(0x10, "nested from INT 10h", nested);
        d.r().dx = 'x';
        d.Int21(0x0200);
        break;
      case Context::kIdle: {
        auto& keys = d.ScriptKeyboard();
        keys.idle_polls = 1;
        d.Type("k");
        d.Hook(0x28, "nested from INT 28h", nested);
        d.Int21(0x0800);
        break;
      }
      case Context::kCritical:
        d.Hook(0x24, "nested from INT 24h", [&](Machine& m) {
          nested(m);
          m.regs().set_al(c.version == DosVersion::k2_11 ? 0 : 3);
        });
        d.PutPath("D:\\FILE.TXT");
        d.Int21(0x3D00);
        break;
    }
  } catch (const MachineFault& f) {
    const std::string what = f.what();
    if (what.find("DOS re-entered") == std::string::npos) throw;
    if (report) *report = what;
    return false;
  }
  EXPECT_TRUE(returned);
  EXPECT_EQ(d.dos().in_dos(), 0);
  EXPECT_EQ(d.dos().critical_error_flag(), 0);
  return true;
}

class Reentry : public ::testing::TestWithParam<ReentryCase> {};

TEST_P(Reentry, IsAllowedOnlyWhereDosSurvivesIt) {
  EXPECT_EQ(NestedCallReturns(GetParam()), GetParam().allowed);
}

using C = Context;
constexpr DosVersion k2 = DosVersion::k2_11;
constexpr DosVersion k300 = DosVersion::k3_00;
constexpr DosVersion k330 = DosVersion::k3_30;
constexpr DosVersion k622 = DosVersion::k6_22;

INSTANTIATE_TEST_SUITE_P(
    Dos, Reentry,
    ::testing::Values(
        // Nothing else from inside a call.
        ReentryCase{"InCallVersion", C::kInsideCall, k622, 0x30, false},
        ReentryCase{"InCallConsole", C::kInsideCall, k622, 0x02, false},
        ReentryCase{"InCallGetDta", C::kInsideCall, k330, 0x2F, false},
        // (c) served without DOS's stacks from 3.00 on.
        ReentryCase{"InCallBreak", C::kInsideCall, k622, 0x33, true},
        ReentryCase{"InCallSetPsp", C::kInsideCall, k622, 0x50, true},
        ReentryCase{"InCallGetPsp300", C::kInsideCall, k300, 0x51, true},
        ReentryCase{"InCallGetPsp62", C::kInsideCall, k330, 0x62, true},
        ReentryCase{"InCallGetPsp2x", C::kInsideCall, k2, 0x51, false},
        ReentryCase{"InCallBreak2x", C::kInsideCall, k2, 0x33, false},
        // (b) from INT 28h during a console wait: above 0Ch only.
        ReentryCase{"IdleGetDta", C::kIdle, k622, 0x2F, true},
        ReentryCase{"IdleVersion", C::kIdle, k330, 0x30, true},
        ReentryCase{"IdleGetDta2x", C::kIdle, k2, 0x2F, true},
        ReentryCase{"IdleConsoleOut", C::kIdle, k622, 0x02, false},
        ReentryCase{"IdleStatus", C::kIdle, k622, 0x0B, false},
        ReentryCase{"IdleGetPsp", C::kIdle, k330, 0x51, true},
        // Under 2.x, 50h/51h share the console stack unless the critical-error byte is set.
        ReentryCase{"IdleGetPsp2x", C::kIdle, k2, 0x51, false},
        ReentryCase{"IdleGetPsp2xFlagged", C::kIdle, k2, 0x51, true, 0xFF},
        ReentryCase{"IdleSetPsp2xFlagged", C::kIdle, k2, 0x50, true, 0xFF},
        // (a) inside INT 24h: 01h-0Ch, 30h and 59h.
        ReentryCase{"CriticalConsole", C::kCritical, k622, 0x02, true},
        ReentryCase{"CriticalStatus", C::kCritical, k330, 0x0B, true},
        ReentryCase{"CriticalVersion", C::kCritical, k330, 0x30, true},
        ReentryCase{"CriticalExtendedError", C::kCritical, k622, 0x59, true},
        ReentryCase{"CriticalConsole2x", C::kCritical, k2, 0x02, true},
        ReentryCase{"CriticalGetDta", C::kCritical, k622, 0x2F, false},
        ReentryCase{"CriticalSetPsp2x", C::kCritical, k2, 0x50, false},
        ReentryCase{"CriticalGetPsp", C::kCritical, k622, 0x51, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Reentry, TheFaultReportNamesTheCallsTheFlagsAndTheCaller) {
  std::string report;
  ASSERT_FALSE(NestedCallReturns({"", C::kInsideCall, k622, 0x3D, false}, &report));
  EXPECT_NE(report.find("function 3Dh (open file) called"), std::string::npos) << report;
  EXPECT_NE(report.find("function 02h (write character) is in progress"), std::string::npos)
      << report;
  EXPECT_NE(report.find("InDOS=01h"), std::string::npos) << report;
  EXPECT_NE(report.find("critical-error byte=00h"), std::string::npos) << report;
  // The caller is the test's INT 10h hook, native code, which calls through the CPU's
  // return stub.
  EXPECT_NE(report.find("called from F000:FF00 (a native routine's call)"), std::string::npos)
      << report;
}

TEST(Reentry, ProgramsRunByExecAreNotNestedInTheParentsCall) {
  DosMachine d;
  int calls = 0;
  d.Run([&](Process& p) {
    // Any function is fine here although the parent's 4Bh is still "in progress".
    for (uint16_t ax : {0x3000, 0x0200, 0x2F00, 0x5100}) {
      p.r().ax = ax;
      p.r().dx = 'y';
      p.Int(dosvec::kDos);
      ++calls;
    }
  });
  EXPECT_EQ(calls, 4);
}

TEST(Reentry, IdleCallsOutsideAnyDosCallMayUseAnyFunction) {
  // INT 28h from a program's own loop (not DOS's console wait) has no call in progress.
  DosMachine d;
  bool ok = false;
  d.Hook(0x28, "idle", [&](Machine& m) {
    m.regs().ax = 0x0200;
    m.regs().dx = 'z';
    m.cpu().Interrupt(dosvec::kDos);
    ok = true;
  });
  d.Int(0x28);
  EXPECT_TRUE(ok);
}

}  // namespace
}  // namespace pc::dos
