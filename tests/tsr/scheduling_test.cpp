// Popup scheduling and the context switch on a DOS machine driven from the test thread:
// a resident test program binds popups whose procedures record what they see; the test
// presses keys at the real keyboard and lets virtual time pass in the foreground.
#include <gtest/gtest.h>

#include <algorithm>

#include "pc/board.h"
#include "pc/dos/dos.h"
#include "pc/dos/dos_data_layout.h"
#include "tests/tsr/tsr_fixture.h"

namespace pc::tsr::testing {
namespace {

constexpr uint16_t kAltP = 0x0819;
constexpr uint16_t kAltQ = 0x0810;

struct Seen {
  int runs = 0;
  uint16_t psp = 0;
  uint8_t dos_context = 0xFF;
  uint16_t io_result = 0xFFFF;
  uint16_t io_result_again = 0xFFFF;
  int inner_runs = 0;
  uint16_t inner_psp = 0;
  uint8_t inner_switch = 0xFF;
};

struct Resident {
  TsrManager* tsr = nullptr;
  runtime::Runtime* rt = nullptr;
  uint16_t psp = 0;
};

// Installs a resident program with one popup on Alt-P (and optionally one on Alt-Q) and
// stays resident. `popup` runs as the Alt-P procedure.
void InstallResident(TsrMachine& pc, Resident& res, uint8_t uses_dos,
                     std::function<void(Units&, FarPtr)> popup, bool enable = true,
                     std::function<void(Units&, FarPtr)> inner = nullptr) {
  const uint16_t result = pc.RunUnits(
      [&res, uses_dos, popup, enable, inner](Units& u) {
        res = {&u.tsr, &u.rt, u.p.psp()};
        u.tsr.RegisterModule(PutPString(u.rt, "TESTPOP"), FarPtr());
        Units* units = &u;
        const FarPtr proc =
            u.tsr.BindPopupProcedure("test popup", [units, popup](FarPtr b) { popup(*units, b); });
        const Registers& r = u.p.r();
        ASSERT_TRUE(u.tsr.AddPopup(kAltP, proc, FarPtr(r.ss, r.sp), uses_dos));
        if (inner) {
          const FarPtr inner_proc = u.tsr.BindPopupProcedure(
              "inner popup", [units, inner](FarPtr b) { inner(*units, b); });
          ASSERT_TRUE(u.tsr.AddPopup(kAltQ, inner_proc,
                                     FarPtr(r.ss, static_cast<uint16_t>(r.sp - 0x400)), 1));
        }
        if (enable) u.tsr.EnablePopups();
        u.tsr.GoResident(u.tsr.ResidentSize(), 0);
      },
      "RESIDENT.COM");
  ASSERT_EQ(result >> 8, dos::exit_type::kResident);
}

uint16_t CurrentPsp(TsrMachine& pc) {
  return pc.dos().current_psp();
}

TEST(Scheduling, APopupStartsBetweenPollsOfAKeyWaitInItsOwnDosContext) {
  TsrMachine pc;
  Resident res;
  Seen seen;
  InstallResident(pc, res, 1, [&](Units&, FarPtr) {
    ++seen.runs;
    seen.psp = CurrentPsp(pc);
    seen.dos_context = res.tsr->DosContextActive;
  });
  pc.Keys("alt+p");
  pc.Keys("a");
  pc.r().ax = 0x0000;
  pc.Int(0x16);
  EXPECT_EQ(pc.r().ax, 0x1E61) << "the key after the hotkey";
  EXPECT_EQ(seen.runs, 1);
  EXPECT_EQ(seen.psp, res.psp);
  EXPECT_EQ(seen.dos_context, 1);
  EXPECT_EQ(CurrentPsp(pc), pc.root()) << "the interrupted program's PSP is back";
  EXPECT_EQ(res.tsr->DosContextActive, 0);
  EXPECT_EQ(res.tsr->BusyWord, 0);
  EXPECT_EQ(pc.mem().ReadByte(res.tsr->PopupEntry(1) + popup_entry::kState), 0);
}

TEST(Scheduling, TheHotkeyIsSwallowedEvenWhenItRequestsNothing) {
  struct Case {
    const char* name;
    bool enable;
  };
  for (const Case c : {Case{"disabled", false}, Case{"already requested", true}}) {
    TsrMachine pc;
    Resident res;
    int runs = 0;
    InstallResident(
        pc, res, 1, [&](Units&, FarPtr) { ++runs; }, c.enable);
    // DOS busy: a request stays pending, and a second hotkey finds it so.
    const FarPtr in_dos = pc.dos().in_dos_address();
    pc.mem().WriteByte(in_dos, 1);
    pc.Tap("alt+p", TicksFromMilliseconds(200));
    pc.Tap("alt+p", TicksFromMilliseconds(200));
    EXPECT_EQ(res.tsr->RequestCountdown, c.enable ? kCountdownTicks : 0) << c.name;
    pc.mem().WriteByte(in_dos, 0);
    pc.RunFor(TicksFromMilliseconds(200));
    EXPECT_EQ(runs, c.enable ? 1 : 0) << c.name;
    pc.r().ax = 0x0100;
    pc.Int(0x16);
    EXPECT_TRUE(pc.r().zero()) << c.name << ": no Alt-P (and no release) in the BIOS buffer";
  }
}

TEST(Scheduling, ShiftMaskMustMatchExactly) {
  TsrMachine pc;
  Resident res;
  int runs = 0;
  InstallResident(pc, res, 0, [&](Units&, FarPtr) { ++runs; });
  pc.Tap("alt+shift+p");
  EXPECT_EQ(runs, 0);
  pc.r().ax = 0x0100;
  pc.Int(0x16);
  EXPECT_FALSE(pc.r().zero()) << "Alt-Shift-P went to the BIOS";
}

TEST(Scheduling, DosBusyHoldsAPopupThatUsesDosButNotOneThatDoesNot) {
  for (const uint8_t uses_dos : {uint8_t{0}, uint8_t{1}}) {
    TsrMachine pc;
    Resident res;
    int runs = 0;
    InstallResident(pc, res, uses_dos, [&](Units&, FarPtr) { ++runs; });
    const FarPtr in_dos = pc.dos().in_dos_address();
    pc.mem().WriteByte(in_dos, 1);
    pc.Tap("alt+p", TicksFromSeconds(4));  // far more than 36 ticks
    EXPECT_EQ(runs, uses_dos ? 0 : 1) << int(uses_dos);
    if (uses_dos) {
      EXPECT_EQ(res.tsr->RequestCountdown, kCountdownTicks) << "neither started nor expired";
      pc.mem().WriteByte(in_dos, 0);
      pc.RunFor(TicksFromMilliseconds(120));
      EXPECT_EQ(runs, 1) << "started at a tick once DOS was free";
    }
    pc.mem().WriteByte(in_dos, 0);
  }
}

TEST(Scheduling, ARequestExpiresAfter36TicksOfADiskCall) {
  TsrMachine pc;
  // A disk BIOS that takes three seconds, installed before the resident program.
  const FarPtr slow_disk = pc.Hook(0x13, "slow disk", [](Machine& m) {
    m.cpu().Sti();
    m.cpu().WaitUntil(m.now() + TicksFromSeconds(3));
  });
  (void)slow_disk;
  Resident res;
  int runs = 0;
  InstallResident(pc, res, 0, [&](Units&, FarPtr) { ++runs; });
  pc.Keys("alt+p");
  pc.r().ax = 0x0000;
  pc.r().SetFlag(flag::kInterrupt, true);
  pc.Int(0x13);
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(res.tsr->RequestCountdown, 0);
  EXPECT_EQ(pc.mem().ReadByte(res.tsr->PopupEntry(1) + popup_entry::kState), 0);
  pc.RunFor(TicksFromMilliseconds(200));
  EXPECT_EQ(runs, 0) << "the request is gone";
}

TEST(Scheduling, ChangesToTheRegisterBlockReachTheInterruptedProgram) {
  TsrMachine pc;
  Resident res;
  uint16_t seen_bx = 0;
  InstallResident(pc, res, 0, [&](Units&, FarPtr block) {
    seen_bx = pc.mem().ReadWord(block + register_block::kBx);
    pc.mem().WriteWord(block + register_block::kBx, 0x5678);
  });
  pc.Keys("alt+p");
  pc.r().bx = 0x1234;
  pc.RunFor(TicksFromMilliseconds(150));
  EXPECT_EQ(seen_bx, 0x1234);
  EXPECT_EQ(pc.r().bx, 0x5678);
}

TEST(Scheduling, NestedPopupsShareOneDosContextRestoredByTheOuter) {
  TsrMachine pc;
  Resident res;
  Seen seen;
  InstallResident(
      pc, res, 1,
      [&](Units& u, FarPtr) {
        ++seen.runs;
        pc.Keys("alt+q");
        pc.Keys("y");
        u.p.r().ax = 0;
        u.p.Int(0x16);  // the inner popup starts between these polls
        seen.psp = CurrentPsp(pc);
      },
      true,
      [&](Units&, FarPtr) {
        ++seen.inner_runs;
        seen.inner_psp = CurrentPsp(pc);
        seen.inner_switch = res.tsr->SwitchDosContext;
      });
  pc.Tap("alt+p", TicksFromMilliseconds(300));
  EXPECT_EQ(seen.runs, 1);
  EXPECT_EQ(seen.inner_runs, 1);
  EXPECT_EQ(seen.inner_switch, 0) << "no second switch";
  EXPECT_EQ(seen.inner_psp, res.psp);
  EXPECT_EQ(seen.psp, res.psp) << "the outer context survives the inner popup";
  EXPECT_EQ(CurrentPsp(pc), pc.root());
  EXPECT_EQ(res.tsr->DosContextActive, 0);
  EXPECT_EQ(pc.mem().ReadWord(res.tsr->AbortContextAt()), 0) << "abort context back to none";
}

// What the BIOS keyboard handler behind the manager gets to see of a chord: a hotkey's
// make code is swallowed, every release and every other key is passed on.
TEST(Scheduling, OnlyTheHotkeysMakeCodeIsKeptFromTheBios) {
  struct Case {
    const char* chord;
    bool enable;
    bool p_make_passed;
    uint8_t shift_release;
  };
  constexpr uint8_t kAltRelease = 0xB8, kCtrlRelease = 0x9D;
  const Case cases[] = {
      {"alt+p", true, false, kAltRelease},
      {"alt+p", false, false, kAltRelease},  // disabled: still swallowed
      {"ctrl+p", true, true, kCtrlRelease},  // another shift mask: not the hotkey
  };
  constexpr uint8_t kPMake = 0x19, kPRelease = 0x99;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.chord) + (c.enable ? " enabled" : " disabled"));
    TsrMachine pc;
    std::vector<uint8_t> passed;
    const FarPtr bios_keyboard_irq = pc.Vector(vec::kKeyboardIrq);
    pc.Hook(vec::kKeyboardIrq, "keyboard IRQ log", [&passed, bios_keyboard_irq](Machine& m) {
      passed.push_back(m.cpu().In(port::kKeyboardData));
      m.cpu().JumpFar(bios_keyboard_irq);
    });
    Resident res;
    InstallResident(
        pc, res, 0, [](Units&, FarPtr) {}, c.enable);
    pc.Tap(c.chord);
    auto has = [&](uint8_t code) {
      return std::find(passed.begin(), passed.end(), code) != passed.end();
    };
    EXPECT_EQ(has(kPMake), c.p_make_passed);
    EXPECT_TRUE(has(kPRelease)) << "the release goes on to the BIOS";
    EXPECT_TRUE(has(c.shift_release));
    EXPECT_EQ(res.tsr->BusyWord, 0);
  }
}

// A tick that arrives while the timer chain behind the manager still runs (here one that
// takes three ticks with interrupts enabled) is counted down but not passed on, and it is
// acknowledged, so the ticks after it still arrive.
TEST(Scheduling, ATickInsideTheTimerChainIsCountedDownAndAcknowledged) {
  TsrMachine pc;
  const FarPtr bios_timer = pc.Vector(vec::kTimerIrq);
  int chain_calls = 0;
  bool slow = false;
  pc.Hook(vec::kTimerIrq, "slow timer chain", [&chain_calls, &slow, bios_timer](Machine& m) {
    ++chain_calls;
    m.cpu().CallFarAsInterrupt(bios_timer);  // counts the tick and acknowledges it
    if (!slow) return;
    slow = false;
    m.cpu().Sti();
    m.cpu().WaitUntil(m.now() + 3 * kTicksPerBiosTick + kTicksPerBiosTick / 2);
    m.cpu().Cli();
  });
  Resident res;
  int runs = 0;
  InstallResident(pc, res, 1, [&](Units&, FarPtr) { ++runs; });
  // DOS busy: the request neither starts nor counts down on ordinary ticks.
  const FarPtr in_dos = pc.dos().in_dos_address();
  pc.mem().WriteByte(in_dos, 1);
  pc.Tap("alt+p", TicksFromMilliseconds(200));
  ASSERT_EQ(res.tsr->RequestCountdown, kCountdownTicks);
  slow = true;
  const int calls_before = chain_calls;
  pc.RunFor(5 * kTicksPerBiosTick);
  EXPECT_EQ(res.tsr->RequestCountdown, kCountdownTicks - 3) << "three nested ticks";
  EXPECT_FALSE(slow);
  const int calls_after_slow = chain_calls;
  EXPECT_LT(calls_after_slow - calls_before, 5) << "the nested ticks were not passed on";
  pc.RunFor(4 * kTicksPerBiosTick);
  EXPECT_GE(chain_calls - calls_after_slow, 3) << "later ticks are still delivered";
  EXPECT_EQ(res.tsr->BusyWord, 0);
  pc.mem().WriteByte(in_dos, 0);
  pc.RunFor(2 * kTicksPerBiosTick);
  EXPECT_EQ(runs, 1);
}

// INT 25h and 26h return with a far return and leave the caller's flags word: the manager's
// wrapper must leave exactly that word too, pass the result on, and hold popups off while
// the call runs.
TEST(Scheduling, AbsoluteDiskCallsLeaveTheFlagsWordAndHoldPopupsOff) {
  MachineConfig slow;
  slow.disk_call_time = TicksFromMilliseconds(400);
  for (const uint8_t vector : {uint8_t{0x25}, uint8_t{0x26}}) {
    SCOPED_TRACE(int(vector));
    TsrMachine pc(dos::DosVersion::k6_22, slow);
    Resident res;
    int runs = 0;
    uint16_t busy_seen = 0;
    InstallResident(pc, res, 1, [&](Units&, FarPtr) {
      ++runs;
      busy_seen = res.tsr->BusyWord;
    });
    // DOS busy while the hotkey is taken, so the request waits for the disk call.
    const FarPtr in_dos = pc.dos().in_dos_address();
    pc.mem().WriteByte(in_dos, 1);
    pc.Tap("alt+p", TicksFromMilliseconds(100));
    pc.mem().WriteByte(in_dos, 0);
    ASSERT_NE(res.tsr->RequestCountdown, 0) << "requested, not yet started";
    const uint16_t sp = pc.r().sp;
    pc.r().SetFlag(flag::kInterrupt, true);
    pc.m.cpu().InterruptLeavingFlags(vector);  // faults unless exactly the flags word is left
    EXPECT_EQ(pc.r().sp, sp);
    EXPECT_TRUE(pc.r().carry()) << "the absent drive's failure reaches the caller";
    EXPECT_EQ(runs, 0) << "no popup inside the disk call";
    EXPECT_EQ(res.tsr->BusyWord, 0);
    pc.RunFor(TicksFromMilliseconds(120));
    EXPECT_EQ(runs, 1) << "started at a tick after the call";
    EXPECT_EQ(busy_seen, 0);
  }
}

// The DOS context of a popup that uses DOS is made and undone through DOS, step by step:
// Ctrl-Break state, the five vectors, the transfer address, the PSP; then back in reverse.
TEST(PopupContext, TheDosContextIsMadeAndUndoneInOrder) {
  TsrMachine pc;
  Resident res;
  std::vector<std::string> calls;
  bool logging = false;
  FarPtr during_1b, during_23, during_24;
  InstallResident(pc, res, 1, [&](Units&, FarPtr) {
    calls.push_back("popup");
    during_1b = pc.Vector(0x1B);
    during_23 = pc.Vector(0x23);
    during_24 = pc.Vector(0x24);
  });
  const FarPtr dos_entry = pc.Vector(dos::dosvec::kDos);
  pc.Hook(dos::dosvec::kDos, "DOS call log", [&calls, &logging, dos_entry](Machine& m) {
    const Registers& r = m.regs();
    if (logging) {
      const uint8_t fn = r.ah();
      const bool sub = fn == 0x33 || fn == 0x35 || fn == 0x25;
      std::string entry = HexByte(fn);
      if (sub) entry += "/" + HexByte(r.al());
      if (fn == 0x33 && r.al() == 0x01) entry += "=" + HexByte(r.dl());
      calls.push_back(entry);
    }
    m.cpu().JumpFar(dos_entry);
  });
  pc.r().dx = 1;
  pc.Int21(0x3301);  // Ctrl-Break checking on in the interrupted program
  const FarPtr vectors_before[] = {pc.Vector(0x02), pc.Vector(0x1B), pc.Vector(0x23),
                                   pc.Vector(0x24), pc.Vector(0x75)};
  logging = true;
  pc.Tap("alt+p", TicksFromMilliseconds(200));
  logging = false;
  const std::vector<std::string> expected = {
      "33/00", "33/01=00", "35/02", "35/1B", "35/23", "35/24", "35/75",   "25/1B", "25/23",
      "25/24", "25/02",    "25/75", "2F",    "1A",    "51",    "50",      "popup", "50",
      "1A",    "25/02",    "25/1B", "25/23", "25/24", "25/75", "33/01=01"};
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(during_1b, res.tsr->entries().null_handler);
  EXPECT_EQ(during_23, res.tsr->entries().null_handler);
  EXPECT_EQ(during_24, res.tsr->entries().crit_err_recorder);
  const FarPtr vectors_after[] = {pc.Vector(0x02), pc.Vector(0x1B), pc.Vector(0x23),
                                  pc.Vector(0x24), pc.Vector(0x75)};
  EXPECT_TRUE(
      std::equal(std::begin(vectors_before), std::end(vectors_before), std::begin(vectors_after)));
  EXPECT_EQ(pc.Int21(0x3300).dl(), 1) << "Ctrl-Break checking back on";
}

TEST(PopupContext, PopupIoResultReportsRecordedCriticalErrors) {
  TsrMachine pc;
  Resident res;
  Seen seen;
  uint16_t zero_code = 0xFFFF, zero_again = 0xFFFF;
  InstallResident(pc, res, 1, [&](Units& u, FarPtr) {
    // INT 24h is the recorder while the popup runs in its DOS context.
    u.p.r().di = 0x0002;
    u.p.r().ax = 0x0000;
    u.p.Int(0x24);
    EXPECT_EQ(u.p.r().al(), 3) << "fail the DOS call";
    u.rt.InOutRes = 5;
    seen.io_result = u.tsr.PopupIoResult();
    seen.io_result_again = u.tsr.PopupIoResult();
    u.p.r().di = 0x0000;
    u.p.Int(0x24);
    zero_code = u.tsr.PopupIoResult();
    zero_again = u.tsr.PopupIoResult();
  });
  const FarPtr int24 = pc.Vector(0x24);
  pc.Tap("alt+p", TicksFromMilliseconds(200));
  EXPECT_EQ(seen.io_result, 0x0205);
  EXPECT_EQ(seen.io_result_again, 0x0000);
  EXPECT_EQ(zero_code, 0x0D00);
  EXPECT_EQ(zero_again, 0x0000);
  EXPECT_EQ(pc.Vector(0x24), int24) << "the interrupted program's handler is back";
}

TEST(PopupContext, TerminationInsidePopupRemovesTheCopyAndResumesTheProgram) {
  struct Case {
    const char* name;
    bool hooks_intact;
  };
  for (const Case c : {Case{"hooks intact", true}, Case{"INT 28h taken over", false}}) {
    TsrMachine pc;
    const FarPtr timer_before = pc.Vector(0x08);
    Resident res;
    InstallResident(pc, res, 1, [&](Units& u, FarPtr) { u.rt.Halt(3); });
    const FarPtr own_idle = pc.Vector(0x28);
    if (!c.hooks_intact) pc.Hook(0x28, "later idle hook", [](Machine&) {});
    pc.Keys("alt+p");
    pc.Keys("k");
    pc.r().ax = 0;
    pc.r().bx = 0x4321;
    pc.Int(0x16);
    EXPECT_EQ(pc.r().ax, 0x256B) << c.name << ": the program carried on with its key";
    EXPECT_EQ(pc.r().bx, 0x4321) << c.name;
    EXPECT_EQ(CurrentPsp(pc), pc.root()) << c.name;
    if (c.hooks_intact) {
      EXPECT_EQ(pc.Vector(0x08), timer_before) << "unhooked";
      const FarPtr probe = PutPString(*res.rt, "TESTPOP");
      (void)probe;
      pc.Run([](dos::Process&) {});  // a later EXEC sweeps the removed copy away
      EXPECT_FALSE(pc.dos().IsResident(res.psp));
    } else {
      EXPECT_NE(pc.Vector(0x08), timer_before) << "refused: still hooked";
      EXPECT_EQ(res.tsr->PopupsEnabled, 0);
      EXPECT_TRUE(pc.dos().IsResident(res.psp));
      EXPECT_NE(own_idle, pc.Vector(0x28));
    }
  }
}

// A termination inside a popup that runs inside another one leaves only the inner popup:
// the outer one carries on from where the inner one interrupted it, and the program below
// both resumes afterwards.
TEST(PopupContext, TerminationInsideANestedPopupUnwindsOnlyTheInnerOne) {
  struct Case {
    const char* name;
    bool hooks_intact;
  };
  for (const Case c : {Case{"hooks intact", true}, Case{"INT 28h taken over", false}}) {
    SCOPED_TRACE(c.name);
    TsrMachine pc;
    const FarPtr timer_before = pc.Vector(0x08);
    Resident res;
    uint16_t outer_key = 0;
    int outer_ends = 0, inner_runs = 0;
    InstallResident(
        pc, res, 1,
        [&](Units& u, FarPtr) {
          pc.Keys("alt+q");
          pc.Keys("y");
          pc.Keys("k");  // for the interrupted program
          u.p.r().ax = 0;
          u.p.Int(0x16);  // the inner popup starts and ends the program between these polls
          outer_key = u.p.r().ax;
          ++outer_ends;
        },
        true,
        [&](Units& u, FarPtr) {
          ++inner_runs;
          u.rt.Halt(4);
        });
    if (!c.hooks_intact) pc.Hook(0x28, "later idle hook", [](Machine&) {});
    pc.Keys("alt+p");
    pc.r().ax = 0;
    pc.r().bx = 0x4321;
    pc.Int(0x16);
    EXPECT_EQ(inner_runs, 1);
    EXPECT_EQ(outer_ends, 1) << "the outer popup returned normally";
    EXPECT_EQ(outer_key, 0x1579) << "and read its key after the inner one had gone";
    EXPECT_EQ(pc.r().ax, 0x256B) << "the interrupted program carried on with its key";
    EXPECT_EQ(pc.r().bx, 0x4321);
    EXPECT_EQ(CurrentPsp(pc), pc.root());
    EXPECT_EQ(pc.mem().ReadWord(res.tsr->AbortContextAt() + 4), resume::kNone);
    if (c.hooks_intact) {
      EXPECT_EQ(pc.Vector(0x08), timer_before) << "the copy removed itself";
    } else {
      EXPECT_NE(pc.Vector(0x08), timer_before) << "refused: still hooked";
      EXPECT_EQ(res.tsr->PopupsEnabled, 0);
    }
  }
}

}  // namespace
}  // namespace pc::tsr::testing
