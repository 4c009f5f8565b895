// The critical-error trap under DOS 2.11, 3.00 and 3.30: the answer it gives, the words
// TrapIoResult makes of the record, and INT 24h given back at the end.
#include "dosutil/critical_error_trap.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "pc/runtime/exit_procedure.h"
#include "pc/runtime/record_file.h"
#include "tests/dosutil/dosutil_machine.h"

namespace pc::dosutil {
namespace {

using testing::DosUtilMachine;

enum class Fault : uint8_t { kNotReady, kWriteProtected };

struct Outcome {
  uint8_t fail_allowed = 0xFF;
  uint8_t seen = 0, code = 0xFF;
  uint16_t result = 0xFFFF, second = 0xFFFF;
  uint8_t seen_after = 0xFF;
};

// Opens (not ready) or creates (write-protected) a file on D: with the trap in force.
Outcome RunFault(dos::DosVersion version, Fault fault) {
  DosUtilMachine u(version, {.not_ready = fault == Fault::kNotReady,
                             .write_protected = fault == Fault::kWriteProtected});
  u.WriteHostFile(u.d, "OLD.TXT");
  Outcome o;
  u.m.RunProgram([&](runtime::Runtime& rt, dos::Process&) {
    CriticalErrorTrap trap(rt);
    o.fail_allowed = trap.FailAnswerAllowed;
    rt.IoChecking = false;
    runtime::RecordFile file(rt, 1);
    file.Assign(fault == Fault::kNotReady ? "D:\\OLD.TXT" : "D:\\NEW.TXT");
    if (fault == Fault::kNotReady) {
      file.Reset();
    } else {
      file.Rewrite();
    }
    o.seen = trap.CriticalErrorSeen;
    o.code = trap.CriticalErrorCode;
    o.result = trap.TrapIoResult();
    o.second = trap.TrapIoResult();
    o.seen_after = trap.CriticalErrorSeen;
    if (file.state == runtime::FileState::kOpen) file.Close();
    rt.Halt(0);  // the exit procedures run while the trap still exists
  });
  EXPECT_EQ(u.m.ExitCode(), 0);
  EXPECT_EQ(u.m.screen(), "") << "no prompt reached the screen";
  return o;
}

TEST(CriticalErrorTrapTest, EachVersionAndFaultGivesItsExactResultWord) {
  struct Case {
    dos::DosVersion version;
    const char* name;
    Fault fault;
    uint8_t fail_allowed;
    uint8_t code;
    uint16_t result;
  };
  // From 3.00 on the trap answers Fail and DOS returns error 53h; under 2.11 it answers
  // Ignore and the call looks successful, so only the high byte tells.
  const Case cases[] = {
      {dos::DosVersion::k2_11, "2.11", Fault::kNotReady, 0, 0x02, 0x0200},
      {dos::DosVersion::k2_11, "2.11", Fault::kWriteProtected, 0, 0x00, 0x0D00},
      {dos::DosVersion::k3_00, "3.00", Fault::kNotReady, 1, 0x02, 0x0253},
      {dos::DosVersion::k3_00, "3.00", Fault::kWriteProtected, 1, 0x00, 0x0D53},
      {dos::DosVersion::k3_30, "3.30", Fault::kNotReady, 1, 0x02, 0x0253},
      {dos::DosVersion::k3_30, "3.30", Fault::kWriteProtected, 1, 0x00, 0x0D53},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("DOS ") + c.name +
                 (c.fault == Fault::kNotReady ? ", not ready" : ", write-protected"));
    const Outcome o = RunFault(c.version, c.fault);
    EXPECT_EQ(o.fail_allowed, c.fail_allowed);
    EXPECT_EQ(o.seen, 1);
    EXPECT_EQ(o.code, c.code);
    EXPECT_EQ(o.result, c.result);
    EXPECT_EQ(o.second, 0) << "the first read cleared the I/O result and the record";
    EXPECT_EQ(o.seen_after, 0);
  }
}

TEST(CriticalErrorTrapTest, TheFailAnswerStartsAtVersionWord0300h) {
  struct Case {
    uint16_t version;
    bool allowed;
  };
  const Case cases[] = {{0x0200, false}, {0x020B, false}, {0x02FF, false},
                        {0x0300, true},  {0x031E, true},  {0x0616, true}};
  for (const Case& c : cases) EXPECT_EQ(AllowsFailAnswer(c.version), c.allowed) << c.version;
}

// Without a critical error the result is the run time's own, and reading it clears it.
TEST(CriticalErrorTrapTest, WithoutARecordTheResultIsTheRunTimesOwn) {
  DosUtilMachine u;
  u.m.RunProgram([&](runtime::Runtime& rt, dos::Process&) {
    CriticalErrorTrap trap(rt);
    rt.IoChecking = false;
    EXPECT_EQ(trap.TrapIoResult(), 0);
    runtime::RecordFile file(rt, 1);
    file.Assign("C:\\MISSING.TXT");
    file.Reset();
    EXPECT_EQ(trap.TrapIoResult(), 0x0002);
    EXPECT_EQ(rt.IoResult(), 0);
    rt.Halt(0);
  });
}

// Entered as DOS enters it: every register but AL comes back as it went in.
TEST(CriticalErrorTrapTest, TheHandlerChangesOnlyAl) {
  for (const auto version : {dos::DosVersion::k2_11, dos::DosVersion::k6_22}) {
    DosUtilMachine u(version);
    u.m.RunProgram([&](runtime::Runtime& rt, dos::Process& p) {
      CriticalErrorTrap trap(rt);
      Registers& r = p.r();
      r.ax = 0x3A55;
      r.bx = 0x1111;
      r.cx = 0x2222;
      r.dx = 0x3333;
      r.si = 0x4444;
      r.di = 0x7F0C;  // code 0Ch: general failure
      r.bp = 0x5555;
      r.es = 0x6666;
      const Registers before = r;
      p.Int(dos::dosvec::kCriticalError);
      Registers expected = before;
      expected.set_al(version == dos::DosVersion::k2_11 ? critical_answer::kIgnore
                                                        : critical_answer::kFail);
      EXPECT_EQ(r.ax, expected.ax);
      for (auto [got, want] : {std::pair{r.bx, before.bx},
                               {r.cx, before.cx},
                               {r.dx, before.dx},
                               {r.si, before.si},
                               {r.di, before.di},
                               {r.bp, before.bp},
                               {r.ds, before.ds},
                               {r.es, before.es},
                               {r.ss, before.ss},
                               {r.sp, before.sp}}) {
        EXPECT_EQ(got, want);
      }
      EXPECT_EQ(r.flags, before.flags);
      EXPECT_EQ(trap.CriticalErrorSeen, 1);
      EXPECT_EQ(trap.CriticalErrorCode, 0x0C);
      EXPECT_EQ(trap.TrapIoResult(), 0x0C00);
      rt.Halt(0);
    });
  }
}

TEST(CriticalErrorTrapTest, InstallAndRemoveSwitchTheVectorAndTheRecord) {
  DosUtilMachine u;
  u.m.RunProgram([&](runtime::Runtime& rt, dos::Process& p) {
    const FarPtr before = u.m.Vector(dos::dosvec::kCriticalError);
    CriticalErrorTrap trap(rt);
    EXPECT_EQ(trap.SavedCriticalVector, before);
    EXPECT_EQ(u.m.Vector(dos::dosvec::kCriticalError), trap.TrapHandler());
    p.r().di = 0x0002;
    p.Int(dos::dosvec::kCriticalError);
    trap.RemoveTrap();
    EXPECT_EQ(u.m.Vector(dos::dosvec::kCriticalError), before);
    EXPECT_EQ(trap.CriticalErrorSeen, 0);
    EXPECT_EQ(trap.CriticalErrorCode, 2) << "the code stays";
    trap.InstallTrap();
    EXPECT_EQ(u.m.Vector(dos::dosvec::kCriticalError), trap.TrapHandler());
    EXPECT_EQ(trap.CriticalErrorCode, 0);
    rt.Halt(0);
  });
}

// The trap's exit procedure gives INT 24h back before the units started before it clean
// up, and the program ends with the vector it found.
TEST(CriticalErrorTrapTest, TheExitProcedureGivesInt24hBack) {
  DosUtilMachine u;
  const FarPtr at_start = u.m.Vector(dos::dosvec::kCriticalError);
  FarPtr found, seen_by_earlier_unit, handler;
  runtime::ExitProcedure earlier;
  u.m.RunProgram([&](runtime::Runtime& rt, dos::Process&) {
    found = u.m.Vector(dos::dosvec::kCriticalError);
    earlier.Install(rt, "earlier unit",
                    [&] { seen_by_earlier_unit = u.m.Vector(dos::dosvec::kCriticalError); });
    CriticalErrorTrap trap(rt);
    handler = trap.TrapHandler();
    rt.Halt(0);
  });
  EXPECT_NE(handler, found);
  EXPECT_EQ(seen_by_earlier_unit, found);
  EXPECT_EQ(u.m.Vector(dos::dosvec::kCriticalError), at_start);
}

}  // namespace
}  // namespace pc::dosutil
