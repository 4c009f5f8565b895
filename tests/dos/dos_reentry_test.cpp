// Re-entering DOS: a call made while another is in progress. From the PC's own native code
// it is a machine fault, except where real DOS survives it; from a real program it is
// served, or refused where it would end or start a program inside the interrupted call,
// and named in a note.
#include <gtest/gtest.h>

#include <algorithm>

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

// Who makes the nested call: a native routine, or a real program's INT 21h instruction
// (three bytes of code, INT 21h and RETF, that the hook far-calls).
enum class Caller { kNative, kProgram };

struct Nested {
  bool returned = false;  // false: DOS faulted with its re-entry report
  bool refused = false;   // the call came back as an unknown function (AL 00h, carry)
  std::string report;
  std::vector<std::string> notes;
};

// Makes the nested call from the given context.
Nested Nest(const ReentryCase& c, Caller caller) {
  TempFolder folder("reentry");
  TempFolder absent("reentry_absent");
  DosConfig config;
  config.version = c.version;
  DriveConfig drive = pc::testing::HostDrive('D', absent.path());
  drive.not_ready = true;
  config.drives = {pc::testing::HostDrive('C', folder.path()), drive};
  DosMachine d(config);
  const FarPtr program_call = d.PutBytes("\xCD\x21\xCB", 0x0F00);
  Nested out;
  bool returned = false;
  auto nested = [&](Machine& m) {
    Registers& r = m.regs();
    const Registers saved = r;
    Dos& dos = *Dos::Of(m);
    if (c.critical_byte != 0) m.memory().WriteByte(dos.critical_error_address(), c.critical_byte);
    r.ax = static_cast<uint16_t>(c.function << 8 | 0x5A);
    r.bx = dos.current_psp();
    r.dx = 'n';
    r.set_carry(false);
    if (caller == Caller::kNative) {
      m.cpu().Interrupt(dosvec::kDos);
    } else {
      m.cpu().CallFar(program_call);
    }
    out.refused = r.carry() && r.al() == 0;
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
    out.report = what;
    return out;
  }
  EXPECT_TRUE(returned);
  EXPECT_EQ(d.dos().in_dos(), 0);
  EXPECT_EQ(d.dos().critical_error_flag(), 0);
  EXPECT_EQ(d.dos().calls_in_progress(), 0u);
  out.returned = true;
  out.notes = d.dos().notes();
  return out;
}

bool NestedCallReturns(const ReentryCase& c, std::string* report = nullptr) {
  Nested n = Nest(c, Caller::kNative);
  if (report) *report = n.report;
  return n.returned;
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

// The same nestings made by a real program never fault: DOS serves them, named in a note,
// unless the call would end or start a program inside the interrupted call.
struct ProgramCase {
  ReentryCase nesting;
  bool refused;
  const char* note;  // "" where DOS's rules allow the nesting: no note
};
constexpr const char* kSomeNote = nullptr;  // one note, whatever its words

class ProgramReentry : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramReentry, IsServedOrRefusedAndNamedOnce) {
  const ProgramCase& c = GetParam();
  const Nested n = Nest(c.nesting, Caller::kProgram);
  ASSERT_TRUE(n.returned) << n.report;
  EXPECT_EQ(n.refused, c.refused);
  if (c.note != kSomeNote && std::string(c.note).empty()) {
    EXPECT_TRUE(n.notes.empty()) << n.notes.front();
    return;
  }
  ASSERT_EQ(n.notes.size(), 1u);
  if (c.note != kSomeNote) {
    EXPECT_EQ(n.notes[0], c.note);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Dos, ProgramReentry,
    ::testing::Values(
        ProgramCase{{"InCallVersion", C::kInsideCall, k622, 0x30, false},
                    false,
                    "INT 21h function 30h (get DOS version) called by a program while function "
                    "02h (write character) is in progress: served, though MS-DOS forbids it "
                    "(another DOS call is in progress) and may corrupt its stack"},
        ProgramCase{{"InCallGetDta2x", C::kInsideCall, k2, 0x2F, false}, false, kSomeNote},
        ProgramCase{{"InCallExit", C::kInsideCall, k330, 0x4C, false},
                    true,
                    "INT 21h function 4Ch (terminate with return code) called by a program while "
                    "function 02h (write character) is in progress: refused, a program cannot "
                    "end or start inside an interrupted DOS call"},
        ProgramCase{{"InCallTerminate", C::kInsideCall, k622, 0x00, false}, true, kSomeNote},
        ProgramCase{{"InCallKeep", C::kInsideCall, k622, 0x31, false}, true, kSomeNote},
        ProgramCase{{"InCallExec", C::kInsideCall, k622, 0x4B, false}, true, kSomeNote},
        ProgramCase{{"InCallBreak", C::kInsideCall, k622, 0x33, true}, false, ""},
        ProgramCase{{"IdleConsoleOut", C::kIdle, k622, 0x02, false},
                    false,
                    "INT 21h function 02h (write character) called by a program while function "
                    "08h (input without echo) is in progress: served, though MS-DOS forbids it "
                    "(from INT 28h only functions above 0Ch may be called) and may corrupt its "
                    "stack"},
        ProgramCase{{"IdleGetDta", C::kIdle, k622, 0x2F, true}, false, ""},
        ProgramCase{{"IdleGetPsp2x", C::kIdle, k2, 0x51, false}, false, kSomeNote},
        ProgramCase{{"CriticalConsole", C::kCritical, k622, 0x02, true}, false, ""},
        ProgramCase{{"CriticalGetDta", C::kCritical, k622, 0x2F, false}, false, kSomeNote},
        ProgramCase{{"CriticalExit", C::kCritical, k622, 0x4C, false}, true, kSomeNote}),
    [](const auto& info) { return std::string(info.param.nesting.name); });

// A program that calls DOS from a handler DOS's own call reaches (here: console output
// from an INT 10h hook, which writes through INT 10h again) nests without end on a real
// PC; the kernel stops it at its depth and the innermost call is refused.
TEST(Reentry, AProgramNestingWithoutEndIsRefusedAtTheKernelsDepth) {
  DosMachine d;
  const FarPtr program_call = d.PutBytes("\xCD\x21\xCB", 0x0F00);
  int hooked = 0;
  int refused = 0;
  d.Hook(0x10, "nests from INT 10h", [&](Machine& m) {
    ++hooked;
    Registers& r = m.regs();
    const Registers saved = r;
    r.ax = 0x0200;
    r.dx = 'n';
    r.set_carry(false);
    m.cpu().CallFar(program_call);
    if (r.carry()) ++refused;
    r = saved;
  });
  d.r().dx = 'x';
  d.Int21(0x0200);
  EXPECT_EQ(hooked, 16) << "the outer call and 15 nested ones wrote, the 16th was refused";
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(d.dos().in_dos(), 0);
  EXPECT_EQ(d.dos().calls_in_progress(), 0u);
  const auto& notes = d.dos().notes();
  EXPECT_NE(std::find(notes.begin(), notes.end(),
                      "INT 21h function 02h (write character) called by a program while function "
                      "02h (write character) is in progress: refused, more than 16 DOS calls "
                      "nested"),
            notes.end());
}

// An Abort from INT 24h would end the program inside the call it interrupted: a nested
// call that meets a critical error fails with error 53h instead.
TEST(Reentry, AnAbortInsideAProgramsNestedCallFailsThatCall) {
  TempFolder folder("reentry_abort");
  DosConfig config;
  config.version = DosVersion::k3_30;
  DriveConfig drive = pc::testing::HostDrive('D', folder.path());
  drive.not_ready = true;
  config.drives = {drive};
  DosMachine d(config);
  const FarPtr program_call = d.PutBytes("\xCD\x21\xCB", 0x0F00);
  const FarPtr path = d.PutPath("D:\\FILE.TXT", 0x0E00);
  int answered = 0;
  d.Hook(0x24, "answers Abort", [&](Machine& m) {
    ++answered;
    m.regs().set_al(2);
  });
  uint16_t nested_ax = 0;
  bool nested_carry = false;
  d.Hook(0x10, "opens from INT 10h", [&](Machine& m) {
    Registers& r = m.regs();
    const Registers saved = r;
    r.ax = 0x3D00;
    r.ds = path.segment();
    r.dx = path.offset();
    m.cpu().CallFar(program_call);
    nested_ax = r.ax;
    nested_carry = r.carry();
    r = saved;
  });
  d.r().dx = 'x';
  d.Int21(0x0200);
  EXPECT_EQ(answered, 1);
  EXPECT_TRUE(nested_carry);
  EXPECT_EQ(nested_ax, error::kFailedInt24);
  EXPECT_EQ(d.dos().current_psp(), d.root()) << "nothing ended";
  EXPECT_EQ(d.dos().in_dos(), 0);
}

// A Ctrl-C that a program's nested call meets would run INT 23h, which may end the program
// inside the interrupted call: the nested call fails and the Ctrl-C goes to the call it
// interrupted, which ends the program as usual.
TEST(Reentry, ACtrlCInAProgramsNestedCallGoesToTheInterruptedCall) {
  DosMachine d;
  const FarPtr program_call = d.PutBytes("\xCD\x21\xCB", 0x0F00);
  d.ScriptKeyboard();
  int nested = 0;
  bool nested_failed = false;
  d.Hook(0x28, "writes from INT 28h", [&](Machine& m) {
    // Once, from the program's key wait: Ctrl-C is pressed, then the nested call made.
    if (d.dos().calls_in_progress() == 0 || nested++ > 0) return;
    d.Key(0x2E03);
    Registers& r = m.regs();
    const Registers saved = r;
    r.ax = 0x0200;
    r.dx = 'n';
    r.set_carry(false);
    m.cpu().CallFar(program_call);
    nested_failed = r.carry();
    r = saved;
  });
  bool returned = false;
  d.Run([&](Process& p) {
    p.r().ax = 0x0800;
    p.Int(dosvec::kDos);
    returned = true;
  });
  EXPECT_EQ(nested, 1);
  EXPECT_TRUE(nested_failed);
  EXPECT_FALSE(returned) << "the Ctrl-C ended the program from its own call";
  EXPECT_EQ(d.ExitCode(), 0x0100) << "ended by Ctrl-C";
  EXPECT_EQ(d.dos().in_dos(), 0);
}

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
