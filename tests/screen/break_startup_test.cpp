// Ctrl-Break through INT 1Bh, the start-up in its order and what it leaves, the unit's
// exit procedure, the calibrated delay and the speaker tones.
#include <gtest/gtest.h>

#include "dosutil/critical_error_trap.h"
#include "pc/board.h"
#include "pc/devices/pit8253.h"
#include "tests/screen/screen_fixture.h"

namespace pc::screen::testing {
namespace {

// Segment of color text memory, used by both the VGA and the CGA machines below. Each cell is a
// character byte followed by its attribute.
constexpr uint16_t kColor = 0xB800;

TEST(ScreenBreak, HandlerCopiesTheEnabledFlagAndNothingMore) {
  ScreenMachine pc(Config(AdapterType::kVga));
  pc.RunUnit([&](Units& u) {
    EXPECT_EQ(pc.Vector(vec::kCtrlBreak), u.s.BreakHandler());
    const Registers before = pc.r();
    pc.Int(vec::kCtrlBreak);
    // The flag is a copy of BreakCheckEnabled, which is 1 at this point, and so the same handler
    // gives 0 once checking is off.
    EXPECT_EQ(u.s.BreakPending, 1);
    EXPECT_EQ(pc.r().ax, before.ax);
    u.s.BreakCheckEnabled = 0;
    pc.Int(vec::kCtrlBreak);  // a break while checking is off clears a pending one
    EXPECT_EQ(u.s.BreakPending, 0);
  });
}

TEST(ScreenBreak, CtrlBreakWhileCheckingIsOffEchoesNothing) {
  ScreenMachine pc(Config(AdapterType::kVga));
  pc.RunUnit([&](Units& u) {
    u.s.ClearConsoleWindow();
    u.s.BreakCheckEnabled = 0;
    pc.Keys("ctrl+break");
    // Even with checking off the key itself arrives: the zero word is turned into 3, the code of
    // Ctrl-C.
    EXPECT_EQ(u.s.WaitForKey(), 3);  // the BIOS's 0000h
    EXPECT_EQ(u.s.BreakPending, 0);
    // Blanks in the first two cells show that no "^C" was echoed.
    EXPECT_EQ(pc.RowText(kColor, 0, 0, 2), "  ");
  });
}

TEST(ScreenBreak, PendingBreakAfterAKeyEmptiesTheBufferEchoesAndEndsTheProgram) {
  ScreenMachine pc(Config(AdapterType::kVga));
  // The vector before the unit starts, which must be back in place although the program ends in
  // the middle of a key read.
  const FarPtr found = pc.Vector(vec::kCtrlBreak);
  const uint16_t exit = pc.RunUnit([&](Units& u) {
    u.s.ClearConsoleWindow();
    // The break is queued ahead of two ordinary keys, so that there is something left in the
    // buffer to be thrown away.
    pc.Keys("ctrl+break");
    pc.Keys("a");
    pc.Keys("b");
    // Does not return: the pending break is acted on inside the call, and reaching the next line
    // fails the test.
    u.s.WaitForKey();
    ADD_FAILURE() << "the program went on after the break";
  });
  // The high byte of the result is the type of ending, so just the low byte is compared with the
  // exit code 255.
  EXPECT_EQ(exit & 0xFF, 255);
  EXPECT_EQ(pc.RowText(kColor, 0, 0, 3), "^C ");
  // Equal head and tail pointers mean an empty keyboard buffer, so "a" and "b" are gone as well.
  EXPECT_EQ(pc.mem().ReadWord(bda::At(bda::kKeyboardHead)),
            pc.mem().ReadWord(bda::At(bda::kKeyboardTail)));
  EXPECT_EQ(pc.Vector(vec::kCtrlBreak), found);
}

TEST(ScreenBreak, NothingPendingLeavesTheKeyboardBufferAlone) {
  ScreenMachine pc(Config(AdapterType::kVga));
  pc.ScriptKeyboard();
  pc.Type("xy");
  pc.RunUnit([&](Units& u) {
    u.s.CheckBreakPending();
    u.rt.Output.Write("z");  // a console write checks too
    uint16_t key = 0;
    // Peeking leaves the key in place. Finding x first shows that neither of the two checks
    // removed anything.
    EXPECT_TRUE(u.s.PeekKey(key));
    EXPECT_EQ(key & 0xFF, 'x');
  });
}

TEST(ScreenBreak, ConsoleWriteActsOnAPendingBreak) {
  ScreenMachine pc(Config(AdapterType::kVga));
  const uint16_t exit = pc.RunUnit([&](Units& u) {
    u.s.ClearConsoleWindow();
    // Set by hand, without a key press, so that the console write is what notices it.
    u.s.BreakPending = 1;
    u.rt.Output.Write("ab");
    ADD_FAILURE() << "the program went on after the break";
  });
  EXPECT_EQ(exit & 0xFF, 255);
  // The whole text stands before the echo, so the break is acted on after the characters have been
  // written.
  EXPECT_EQ(pc.RowText(kColor, 0, 0, 4), "ab^C");
}

TEST(ScreenStartUp, ProgramEndsWithEverythingPutBack) {
  ScreenMachine pc(Config(AdapterType::kVga));
  const FarPtr int1b = pc.Vector(vec::kCtrlBreak);
  const FarPtr int23 = pc.Vector(0x23);
  FarPtr handler;
  FarPtr base;
  const uint16_t exit = pc.RunUnit([&](Units& u) {
    handler = u.s.BreakHandler();
    base = u.s.state_base();
    // The unit keeps the vector it found; this is the value that must be back after the program
    // ends.
    EXPECT_EQ(u.s.SavedBreakVector, int1b);
    EXPECT_EQ(pc.Vector(vec::kCtrlBreak), handler);
    EXPECT_EQ(u.rt.Input.mode, runtime::TextMode::kInput);
    EXPECT_EQ(u.rt.Output.mode, runtime::TextMode::kOutput);
    u.s.BreakPending = 0;
    u.rt.Output.WriteLn("bye");
  });
  EXPECT_EQ(exit, 0);
  EXPECT_EQ(pc.Vector(vec::kCtrlBreak), int1b);
  EXPECT_EQ(pc.Vector(0x23), int23);
  // Standard output is DOS's again: the parent's handle 1 writes to the screen.
  const std::vector<uint8_t> before = pc.Peek(FarPtr(kColor, 0), 4000);
  pc.PutPath("dos");
  pc.r().bx = 1;
  pc.r().cx = 3;
  // DOS function 40h writes CX bytes to the handle in BX, here 3 bytes to standard output.
  pc.Int21(0x4000);
  EXPECT_FALSE(pc.r().carry());
  EXPECT_EQ(pc.r().ax, 3);
  // Compares the whole page, 80 x 25 cells of 2 bytes, because the test does not depend on where
  // the cursor was left.
  EXPECT_NE(pc.Peek(FarPtr(kColor, 0), 4000), before);
}

TEST(ScreenStartUp, ExitProcedureChainsAndGivesTheVectorBack) {
  ScreenMachine pc(Config(AdapterType::kVga));
  const FarPtr int1b = pc.Vector(vec::kCtrlBreak);
  std::vector<std::string> order;
  pc.RunUnit(
      [&](Units& u) {
        runtime::ExitProcedure earlier;
        // Installed before the screen unit, so the unit's exit procedure goes in front of it and
        // runs first.
        earlier.Install(u.rt, "earlier", [&] {
          order.push_back("earlier");
          EXPECT_EQ(pc.Vector(vec::kCtrlBreak), int1b);
        });
        const FarPtr before = u.rt.ExitProc;
        // The false passed to RunUnit leaves this call to the body, which needs to install its own
        // exit procedure beforehand.
        u.s.InitScreenUnit();
        EXPECT_NE(u.rt.ExitProc, before);
        // Set so that the direct call below can be seen to clear it.
        u.s.BreakPending = 1;
        order.push_back("body");
        // Calling it directly, as the chain does, puts the saved link back first.
        u.s.ScreenExitProc();
        EXPECT_EQ(u.rt.ExitProc, before);
        EXPECT_EQ(u.s.BreakPending, 0);
        EXPECT_EQ(pc.Vector(vec::kCtrlBreak), int1b);
        // ExitProc now points at the earlier procedure again, so Halt runs that one and not the
        // unit's a second time. It finds INT 1Bh already restored.
        u.rt.Halt(0);
      },
      false);
  const std::vector<std::string> expected = {"body", "earlier"};
  EXPECT_EQ(order, expected);
}

TEST(ScreenStartUp, AttributeUnderTheCursorWithoutBlink) {
  ScreenMachine pc(Config(AdapterType::kVga));
  pc.Video(0x0200, 0, 0, 0x0203);  // cursor to row 2, column 3
  pc.Video(0x0941, 0x008F, 1);     // 'A' in 8Fh under it
  pc.RunUnit([](Units& u) {
    // Bit 7 of the attribute is the blink bit. The start-up drops it: 8Fh becomes 0Fh, in both the
    // saved and the current attribute.
    EXPECT_EQ(u.s.StartAttr, 0x0F);
    EXPECT_EQ(u.s.CurrentAttr, 0x0F);
  });
}

TEST(ScreenStartUp, RepairsTheBiosCursorTypeWord) {
  struct Case {
    AdapterType adapter;
    uint16_t before, after;
  };
  // Two repairs are covered: 0067h becomes 0607h, and on an MDA 0607h becomes 0B0Ch. They do not
  // follow one another, as the MDA that starts with 0067h stops at 0607h. Other values, such as
  // 0D0Eh, stay.
  for (const Case c : {Case{AdapterType::kVga, 0x0067, 0x0607},
                       {AdapterType::kMda, 0x0607, 0x0B0C},
                       {AdapterType::kVga, 0x0607, 0x0607},
                       {AdapterType::kMda, 0x0067, 0x0607},
                       {AdapterType::kVga, 0x0D0E, 0x0D0E}}) {
    ScreenMachine pc(Config(c.adapter));
    pc.mem().WriteWord(bda::At(bda::kCursorShape), c.before);
    // Read before the unit starts, to show that the repair changes the BIOS's word and leaves the
    // cursor hardware as it was.
    const uint16_t crtc_start = pc.m.video().crtc_register(crtc::kCursorStart);
    pc.RunUnit([&](Units&) {
      EXPECT_EQ(pc.mem().ReadWord(bda::At(bda::kCursorShape)), c.after);
      EXPECT_EQ(pc.m.video().crtc_register(crtc::kCursorStart), crtc_start);
    });
  }
}

TEST(ScreenDelay, CalibratedAgainstTheTimerTick) {
  ScreenMachine pc(Config(AdapterType::kVga));
  pc.RunUnit([&](Units& u) {
    const uint16_t loops = u.s.LoopsPerMs;
    // The loop count depends on the speed of the machine, so it gets a wide range here and the
    // real check is the measured delay below.
    EXPECT_GT(loops, 50);
    EXPECT_LT(loops, 1000);
    PitTicks start = pc.m.now();
    u.s.DelayMs(0);
    // A delay of zero must return almost at once and not run a full count.
    EXPECT_LT(pc.m.now() - start, TicksFromMicroseconds(50));
    start = pc.m.now();
    u.s.DelayMs(200);
    const double ms = SecondsFromTicks(pc.m.now() - start) * 1000.0;
    // Allows 10 percent either way around 200 ms.
    EXPECT_GT(ms, 180.0);
    EXPECT_LT(ms, 220.0);
  });
}

TEST(ScreenDelay, TimerThatNeverTicksGivesTheLimit) {
  ScreenMachine pc(Config(AdapterType::kVga));
  pc.RunUnit(
      [&](Units& u) {
        Cpu& cpu = pc.m.cpu();
        // Bit 0 of the interrupt mask turns off IRQ 0, so the tick count stands still and
        // calibration has to stop by its own limit. The old mask is kept and put back as soon as
        // the start-up returns.
        const uint8_t mask = cpu.In(port::kPicData);
        cpu.Out(port::kPicData, mask | 0x01);  // IRQ 0 off
        u.s.InitScreenUnit();
        cpu.Out(port::kPicData, mask);
        // The fixed result when no tick arrives, above the 1000 that a calibrated count stays
        // below in the previous test.
        EXPECT_EQ(u.s.LoopsPerMs, 1191);
      },
      false);
}

TEST(ScreenTone, ProgramsChannelTwoAndTheSpeakerGate) {
  ScreenMachine pc(Config(AdapterType::kVga));
  pc.RunUnit([&](Units& u) {
    Cpu& cpu = pc.m.cpu();
    const uint8_t idle = cpu.In(port::kSystemControl);
    // The later comparisons with the idle value make sense only if the speaker is off to begin
    // with.
    ASSERT_EQ(idle & 0x03, 0);
    // Too low to play: 1193180 / 18 is 66287, which does not fit the timer's 16-bit divisor, so
    // the call leaves the speaker gate alone. 19 is the lowest frequency that fits.
    u.s.StartTone(18);
    EXPECT_EQ(cpu.In(port::kSystemControl), idle);
    u.s.StartTone(440);
    // Bit 0 opens the gate of timer channel 2 and bit 1 lets its output through to the speaker.
    // Both are needed for a sound.
    EXPECT_EQ(cpu.In(port::kSystemControl) & 0x03, 0x03);
    // 1193180 / 440 is 2711 with the fraction dropped, or 0A97h.
    EXPECT_EQ(pc.m.pit().Divisor(2), 0x0A97u);
    // Mode 3 is the timer's square wave.
    EXPECT_EQ(pc.m.pit().mode(2), 3);
    EXPECT_TRUE(pc.m.speaker().sounding());
    u.s.StartTone(19);  // already on: only the frequency changes
    // 1193180 / 19 is 62798 with the fraction dropped, or F54Eh.
    EXPECT_EQ(pc.m.pit().Divisor(2), 0xF54Eu);
    u.s.StopTone();
    EXPECT_EQ(cpu.In(port::kSystemControl) & 0x03, 0);
    EXPECT_FALSE(pc.m.speaker().sounding());
  });
}

}  // namespace
}  // namespace pc::screen::testing

namespace pc::screen::testing {
namespace {

// A program that starts its units in their order (run time, critical-error trap, screen
// unit) and ends: every exit procedure runs, latest first, and the vectors are as found.
TEST(ScreenStartUp, UnitsStartedInOrderAreUndoneInReverse) {
  ScreenMachine pc(Config(AdapterType::kCga), dos::DosVersion::k3_30);
  const FarPtr int1b = pc.Vector(vec::kCtrlBreak);
  const FarPtr int24 = pc.Vector(0x24);
  std::vector<std::string> seen;
  pc.programs().AddFunction("ORDER.COM", [&](dos::Process& p) {
    runtime::Runtime rt(p, runtime::RuntimeOptions{.static_bytes = 0x0C00});
    // Sampled between the run time's start and the trap's, because vector 24h passes through three
    // owners: the one found, the run time and the trap.
    const FarPtr runtime_int24 = pc.Vector(0x24);  // the run time's own, put back at its end
    runtime::ExitProcedure last;
    // Installed first and therefore run last. By then the screen unit and the trap have undone
    // their hooks, but the run time's own INT 24h is still in place.
    last.Install(rt, "test: last", [&] {
      seen.push_back("last");
      EXPECT_EQ(pc.Vector(vec::kCtrlBreak), int1b);
      EXPECT_EQ(pc.Vector(0x24), runtime_int24);
    });
    dosutil::CriticalErrorTrap trap(rt);
    ScreenUnit screen(rt);
    screen.InitScreenUnit();
    EXPECT_EQ(pc.Vector(vec::kCtrlBreak), screen.BreakHandler());
    EXPECT_EQ(pc.Vector(0x24), trap.TrapHandler());
    rt.Output.WriteLn("running");
    seen.push_back("body");
    rt.Halt(0);
  });
  pc.Exec("Z:\\ORDER.COM");
  EXPECT_EQ(pc.ExitCode(), 0);
  const std::vector<std::string> expected = {"body", "last"};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(pc.RowText(kColor, 0, 0, 7), "running");
  EXPECT_EQ(pc.Vector(vec::kCtrlBreak), int1b);
  // Checked after the program is gone, when the run time has given back its own handler too.
  EXPECT_EQ(pc.Vector(0x24), int24);
}

}  // namespace
}  // namespace pc::screen::testing
