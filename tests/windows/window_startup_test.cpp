// The window unit's start-up binds standard output to the window device; its exit
// procedure, at the program's end in the foreground, gives it back to the console device.
// The console device stores a tab as a character; the window device expands it, which
// tells the two apart on the screen.
#include <gtest/gtest.h>

#include <string>

#include "pc/runtime/runtime.h"
#include "tests/windows/window_fixture.h"

namespace pc::windows::testing {
namespace {

constexpr char kTab = '\t';

TEST(WindowStartup, StandardOutputGoesThroughTheWindowDevice) {
  WindowMachine pc;
  pc.SetCursor(12, 7);
  pc.RunUnits([&](Units& u) {
    EXPECT_EQ(u.win.WindowUnitActive, 1);
    EXPECT_EQ(u.rt.ExitProc, u.win.exit_procedure().address());
    EXPECT_FALSE(u.win.exit_procedure().saved_link().IsNil());  // the screen unit's
    // The cursor stayed where start-up found it.
    EXPECT_EQ(u.win.GetScreenCursor(), At(12, 7));
    EXPECT_EQ(u.win.Screens[0].CurCol, 11);
    EXPECT_EQ(u.win.Screens[0].CurRow, 6);
    u.win.ClearAndHome();
    u.rt.Output.Write(std::string(1, kTab) + "x");
    EXPECT_EQ(pc.Text(1, 1, 8), "       x");
  });
}

TEST(WindowStartup, ASecondActivationChangesNothing) {
  WindowMachine pc;
  pc.RunUnits([&](Units& u) {
    u.win.SetTextWindow(5, 5, 20, 10);
    u.win.GotoScreenXY(7, 6);
    u.win.ActivateWindowUnit();
    const ScreenRecord& s = u.win.Screens[0];
    EXPECT_EQ(s.WinLeft, 4);
    EXPECT_EQ(s.WinRight, 20);
    EXPECT_EQ(s.WinBottom, 10);
    EXPECT_EQ(s.CurCol, 6);
    u.win.BindWindowDevice(u.rt.Output);  // refused while active: the file stays open
    u.rt.Output.Write(std::string(1, kTab) + "x");
    EXPECT_EQ(pc.Text(6, 7, 8), std::string(5, ' ') + "x  ");  // a stop 8 left of column 20
  });
}

TEST(WindowStartup, TheExitProcedureGivesStandardOutputBack) {
  WindowMachine pc;
  runtime::ExitProcedure test_exit;
  int active_at_exit = -1;
  const uint16_t status = pc.RunUnits(
      [&](Units& u) {
        u.win.ClearAndHome();
        u.win.SetTextWindow(1, 10, 80, 25);
        u.rt.Output.Write("in window");
      },
      {.before = [&](Units& u) {
        // Chained before both units: it runs after their exit procedures.
        test_exit.Install(u.rt, "test exit", [&u, &active_at_exit] {
          active_at_exit = u.win.WindowUnitActive;
          u.rt.Output.Write(std::string(1, kTab) + "END");
        });
      }});
  EXPECT_EQ(status & 0xFF, 0);
  EXPECT_EQ(active_at_exit, 0);
  EXPECT_EQ(pc.Text(10, 1, 9), "in window");
  EXPECT_EQ(pc.Text(10, 10, 4), std::string(1, kTab) + "END");
}

TEST(WindowStartup, DeactivationHandsOverTheDisplayedPage) {
  WindowMachine pc;
  pc.RunUnits([&](Units& u) {
    const runtime::ExitProcedure& exit = u.win.exit_procedure();
    u.screen.SetDisplayPage(2);
    u.win.WindowExitProc();
    EXPECT_EQ(u.rt.ExitProc, exit.saved_link());
    EXPECT_EQ(u.win.WindowUnitActive, 0);
    EXPECT_EQ(u.win.CurrentScreen, 0);
    EXPECT_EQ(u.win.WindowPage, 2);
    // Inactive, the window operations store nothing.
    u.win.GotoScreenXY(1, 1);
    u.win.WriteWindowString("zz");
    EXPECT_NE(pc.Text(1, 1, 2), "zz");
    // Activated again, screen 0 is the page shown now.
    u.win.ActivateWindowUnit();
    EXPECT_EQ(u.win.WindowUnitActive, 1);
    EXPECT_EQ(u.win.Screens[0].Buffer, FarPtr(0xB800, 0x2000));
  });
}

TEST(WindowStartup, StartedInAGraphicsModeOutputStillReachesTheScreen) {
  WindowMachine pc(WithAdapter(AdapterType::kCga));
  pc.SetMode(4);
  pc.RunUnits([&](Units& u) {
    EXPECT_EQ(u.win.WindowUnitActive, 1);
    const ScreenRecord& s = u.win.Screens[0];
    EXPECT_EQ(s.Cols, 0);
    EXPECT_EQ(s.Rows, 0);
    u.win.SetTextWindow(1, 1, 10, 10);  // beyond a screen of no rows: nothing changes
    EXPECT_EQ(s.WinRight, 0);
    u.screen.MoveCursorTo(1, 1);
    u.rt.Output.Write("ABC");
    EXPECT_EQ(pc.BiosCursor(0), At(4, 1));
  });
}

}  // namespace
}  // namespace pc::windows::testing
