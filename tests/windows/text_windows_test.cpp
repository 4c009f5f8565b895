// Screen 0 as the window unit describes it at start-up, the text window, clearing, cursor
// placement, direct writes and highlighting.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/windows/window_fixture.h"

namespace pc::windows::testing {
namespace {

using A = AdapterType;

// One state of the display before the program starts and what the unit must make of it. The setup
// function runs on the machine first; buffer and window_page are those of the page shown at that
// moment.
struct ScreenCase {
  const char* name;
  AdapterType adapter;
  std::function<void(WindowMachine&)> setup;
  uint8_t cols, rows;
  FarPtr buffer;
  uint8_t window_page;
  bool bw_colours;
};

// Built once, on the first call, and shared from then on.
const std::vector<ScreenCase>& ScreenCases() {
  static const std::vector<ScreenCase> cases = {
      {"VGA mode 3", A::kVga, [](WindowMachine&) {}, 80, 25, {0xB800, 0}, 0, false},
      {"VGA mode 3, page 1 shown",
       A::kVga,
       [](WindowMachine& pc) { pc.Video(0x0501); },
       80,
       25,
       {0xB800, 0x1000},
       1,
       false},
      {"CGA mode 2, page 3 shown",
       A::kCga,
       [](WindowMachine& pc) {
         // The values given to Video are AX for interrupt 10h: 0503h is function 05h, which shows
         // page 3. The page is chosen after the mode, since setting a mode goes back to page 0.
         // Pages of 80 x 25 are 1000h bytes apart, so page 3 is at 3000h.
         pc.SetMode(2);
         pc.Video(0x0503);
       },
       80,
       25,
       {0xB800, 0x3000},
       3,
       true},
      // The BIOS's page length, not 1000h, on the adapters that have more rows.
      {"EGA mode 3 with 43 rows, page 1 shown",
       A::kEgaColor,
       [](WindowMachine& pc) {
         // Loads the 8 x 8 font, which gives 43 rows on this adapter. They take 43 * 80 * 2 = 6880
         // bytes, or 1AE0h, so page 1 cannot start at 1000h; it is at 1B00h.
         pc.Video(0x1112);
         pc.Video(0x0501);
       },
       80,
       43,
       {0xB800, 0x1B00},
       1,
       false},
      {"VGA mode 3 with 50 rows",
       A::kVga,
       [](WindowMachine& pc) { pc.Video(0x1112); },
       80,
       50,
       {0xB800, 0},
       0,
       false},
      {"VGA mode 1, page 3 shown",
       A::kVga,
       [](WindowMachine& pc) {
         // With 40 columns a page is 800h bytes long, so page 3 starts at 1800h.
         pc.SetMode(1);
         pc.Video(0x0503);
       },
       40,
       25,
       {0xB800, 0x1800},
       3,
       false},
      {"CGA mode 0",
       A::kCga,
       [](WindowMachine& pc) { pc.SetMode(0); },
       40,
       25,
       {0xB800, 0},
       0,
       true},
      {"MDA mode 7", A::kMda, [](WindowMachine&) {}, 80, 25, {0xB000, 0}, 0, true},
      // Mode 7 is 80 x 25 whatever the rows of the font.
      {"VGA mode 7 with 50 rows",
       A::kVga,
       [](WindowMachine& pc) {
         pc.SetMode(7);
         pc.Video(0x1112);
       },
       80,
       25,
       {0xB000, 0},
       0,
       true},
      // A graphics mode: no rows or columns, and the buffer as it was at load.
      {"CGA mode 4", A::kCga, [](WindowMachine& pc) { pc.SetMode(4); }, 0, 0, {0, 0}, 0, false},
  };
  return cases;
}

TEST(TextWindows, ScreenZeroIsTheDisplayedPageFoundAtStartUp) {
  for (const ScreenCase& c : ScreenCases()) {
    SCOPED_TRACE(c.name);
    WindowMachine pc(WithAdapter(c.adapter));
    // Must come before RunUnits, because screen 0 is described once, when the units start.
    c.setup(pc);
    pc.RunUnits([&](Units& u) {
      const ScreenRecord& s = u.win.Screens[0];
      EXPECT_EQ(s.Cols, c.cols);
      EXPECT_EQ(s.Rows, c.rows);
      EXPECT_EQ(s.Buffer, c.buffer);
      EXPECT_EQ(u.win.WindowPage, c.window_page);
      // The whole screen is the window.
      EXPECT_EQ(s.WinLeft, 0);
      EXPECT_EQ(s.WinTop, 0);
      EXPECT_EQ(s.WinRight, c.cols);
      EXPECT_EQ(s.WinBottom, c.rows);
      EXPECT_EQ(u.win.WindowUnitActive, 1);
      EXPECT_EQ(u.win.RealScreenCurrent, 1);
      EXPECT_EQ(u.win.CurrentScreen, 0);
      // The graphics case has no columns, and the table makes no claim about its colour map.
      if (c.cols != 0) {
        EXPECT_EQ(u.win.ColorMap, c.bw_colours ? WindowUnit::BwColorMap : WindowUnit::FullColorMap);
      }
      // Only screen 0 is described at start-up; the other records have no size yet.
      for (int i = 1; i < kScreenCount; ++i) EXPECT_EQ(u.win.Screens[i].Cols, 0) << i;
    });
  }
}

TEST(TextWindows, StartUpTakesTheCursorAndAShadowBuffer) {
  MachineConfig config;
  config.multitasker = true;
  config.shadow_segment = 0x9000;
  WindowMachine pc(config);
  // The page and its cursor are set before the program runs. The shadow buffer detection is
  // switched on by the before hook, so that the window unit finds it on when it starts.
  pc.Video(0x0501);
  pc.SetCursor(10, 5, 1);
  pc.RunUnits(
      [](Units& u) {
        const ScreenRecord& s = u.win.Screens[0];
        EXPECT_EQ(u.screen.ShadowBufferInUse, 1);
        EXPECT_EQ(s.Buffer, FarPtr(0x9000, 0));  // whatever the page
        EXPECT_EQ(u.win.WindowPage, 1);
        // The record counts from 0, SetCursor and At from 1: column 10, row 5 is stored as 9 and
        // 4.
        EXPECT_EQ(s.CurCol, 9);
        EXPECT_EQ(s.CurRow, 4);
        EXPECT_EQ(u.win.GetScreenCursor(), At(10, 5));
      },
      {.before = [](Units& u) { u.screen.DetectShadowBuffer = 1; }});
}

TEST(TextWindows, ScreenZeroIsNotRedefinedWhenTheModeChanges) {
  WindowMachine pc;
  pc.RunUnits([](Units& u) {
    // Mode 1 has 40 columns, yet the record keeps 80, even after the video state has been read
    // again.
    u.screen.SetVideoMode(1);
    u.screen.RefreshVideoState();
    EXPECT_EQ(u.win.Screens[0].Cols, 80);
    EXPECT_EQ(u.win.Screens[0].Rows, 25);
  });
}

struct WindowCase {
  uint8_t x1, y1, x2, y2;
  bool accepted;
};

// Corners are counted from 1 and inclusive, so a window of the single cell 80,25 is accepted. A
// zero, a corner beyond 80 x 25 or a swapped pair is refused as a whole, leaving record, console
// window and cursor alone.
TEST(TextWindows, SetTextWindowTakesOnlyCornersOnTheScreen) {
  const WindowCase cases[] = {
      {2, 2, 45, 5, true},   {1, 1, 80, 25, true},  {80, 25, 80, 25, true},
      {1, 1, 81, 25, false}, {1, 1, 80, 26, false}, {0, 1, 10, 10, false},
      {1, 0, 10, 10, false}, {5, 1, 4, 3, false},   {1, 5, 10, 4, false},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.x1) + "," + std::to_string(c.y1) + " to " + std::to_string(c.x2) +
                 "," + std::to_string(c.y2));
    WindowMachine pc;
    pc.SetCursor(30, 12);
    pc.RunUnits([&](Units& u) {
      // A copy, taken before the call, to compare the live record with.
      const ScreenRecord before = u.win.Screens[0];
      const uint16_t console_tl = u.screen.ConsoleWindow.TopLeft();
      const uint16_t console_br = u.screen.ConsoleWindow.BottomRight();
      u.win.SetTextWindow(c.x1, c.y1, c.x2, c.y2);
      const ScreenRecord& s = u.win.Screens[0];
      if (c.accepted) {
        // For the corners 2,2 and 45,5 the record becomes 1, 1, 45, 5, with right and bottom one
        // past the end, while the console window becomes 1, 1, 44, 4, inclusive. Code that mixes
        // the two is off by one.
        EXPECT_EQ(s.WinLeft, c.x1 - 1);
        EXPECT_EQ(s.WinTop, c.y1 - 1);
        EXPECT_EQ(s.WinRight, c.x2);
        EXPECT_EQ(s.WinBottom, c.y2);
        EXPECT_EQ(s.CurCol, c.x1 - 1);
        EXPECT_EQ(s.CurRow, c.y1 - 1);
        // The console window moves with it, and the cursor goes to its top-left corner.
        EXPECT_EQ(u.screen.ConsoleWindow.Left, c.x1 - 1);
        EXPECT_EQ(u.screen.ConsoleWindow.Top, c.y1 - 1);
        EXPECT_EQ(u.screen.ConsoleWindow.Right, c.x2 - 1);
        EXPECT_EQ(u.screen.ConsoleWindow.Bottom, c.y2 - 1);
        EXPECT_EQ(u.win.GetScreenCursor(), At(c.x1, c.y1));
      } else {
        EXPECT_EQ(s.WinLeft, before.WinLeft);
        EXPECT_EQ(s.WinTop, before.WinTop);
        EXPECT_EQ(s.WinRight, before.WinRight);
        EXPECT_EQ(s.WinBottom, before.WinBottom);
        EXPECT_EQ(s.CurCol, before.CurCol);
        EXPECT_EQ(s.CurRow, before.CurRow);
        EXPECT_EQ(u.screen.ConsoleWindow.TopLeft(), console_tl);
        EXPECT_EQ(u.screen.ConsoleWindow.BottomRight(), console_br);
        EXPECT_EQ(u.win.GetScreenCursor(), At(30, 12));
      }
    });
  }
}

TEST(TextWindows, ClearTextWindowBlanksExactlyTheWindowAndLeavesTheCursor) {
  WindowMachine pc;
  pc.RunUnits([&](Units& u) {
    pc.FillPattern();
    u.win.SetTextWindow(2, 2, 45, 5);
    // Placed after SetTextWindow, which itself moves the cursor. The position is not the window's
    // corner, so a clear that also homed the cursor would be noticed.
    u.win.GotoScreenXY(10, 3);
    u.screen.CurrentAttr = 0x4E;
    u.win.ClearTextWindow(0x20);
    for (int row = 1; row <= 25; ++row) {
      for (int col = 1; col <= 80; ++col) {
        const bool inside = col >= 2 && col <= 45 && row >= 2 && row <= 5;
        // The attribute is the high byte and the character the low one. Every cell of the screen
        // is compared, so a clear that is one row or column too large fails as well.
        ASSERT_EQ(pc.Cell(col, row), inside ? 0x4E20 : WindowMachine::Pattern(col, row))
            << "column " << col << ", row " << row;
      }
    }
    EXPECT_EQ(u.win.GetScreenCursor(), At(10, 3));
    // The argument is the fill character.
    u.win.ClearTextWindow('x');
    EXPECT_EQ(pc.Cell(45, 5), 0x4E00 | 'x');
  });
}

TEST(TextWindows, ClearAndHomeAtStartUpBlanksTheScreen) {
  WindowMachine pc;
  pc.SetCursor(40, 20);
  pc.RunUnits([&](Units& u) {
    pc.FillPattern();
    u.screen.CurrentAttr = 0x1F;
    // No window has been set, so the whole screen counts as one: both far corners become spaces in
    // the current attribute and the cursor goes to 1,1.
    u.win.ClearAndHome();
    EXPECT_EQ(pc.Cell(1, 1), 0x1F20);
    EXPECT_EQ(pc.Cell(80, 25), 0x1F20);
    EXPECT_EQ(u.win.GetScreenCursor(), At(1, 1));
  });
}

// With another page shown than the one screen 0 writes into, clearing and cursor moves go
// to screen 0's page: its cells and the BIOS's saved cursor of that page.
TEST(TextWindows, AnotherPageShownLeavesTheVisibleCursorAlone) {
  WindowMachine pc;
  pc.RunUnits([&](Units& u) {
    pc.FillPattern();
    u.win.SetTextWindow(3, 4, 12, 6);
    // The record was made while page 0 was shown and stays tied to it. From here on the page
    // written to and the page shown are different ones.
    u.screen.SetDisplayPage(1);
    ASSERT_EQ(u.screen.DisplayPage, 1);
    // Taken before the clear and the cursor move, to show later that neither touched the cursor of
    // the page on view.
    const uint16_t shown_cursor = pc.BiosCursor(1);
    u.screen.CurrentAttr = 0x07;
    u.win.ClearAndHome();
    EXPECT_EQ(pc.Cell(3, 4), 0x0720);
    EXPECT_EQ(pc.Cell(12, 6), 0x0720);
    EXPECT_EQ(pc.Cell(13, 6), WindowMachine::Pattern(13, 6));
    EXPECT_EQ(pc.BiosCursor(0), At(3, 4));
    u.win.GotoScreenXY(7, 5);
    EXPECT_EQ(pc.BiosCursor(0), At(7, 5));
    EXPECT_EQ(pc.BiosCursor(1), shown_cursor);
    // The position comes from page 0 as well, although page 1 is shown.
    EXPECT_EQ(u.win.GetScreenCursor(), At(7, 5));
  });
}

TEST(TextWindows, GotoScreenXYOffTheScreenKeepsTheRecordButMovesTheCursor) {
  WindowMachine pc;
  pc.RunUnits([&](Units& u) {
    u.win.GotoScreenXY(20, 7);
    EXPECT_EQ(u.win.Screens[0].CurCol, 19);
    EXPECT_EQ(u.win.Screens[0].CurRow, 6);
    // Column 81 is off the screen. The record keeps 19 and 6, but the BIOS cursor does move to 81.
    u.win.GotoScreenXY(81, 1);
    EXPECT_EQ(u.win.Screens[0].CurCol, 19);
    EXPECT_EQ(u.win.Screens[0].CurRow, 6);
    EXPECT_EQ(pc.BiosCursor(0), At(81, 1));
    u.win.SetTextWindow(5, 5, 20, 10);
    // Window positions count from 1 at the window's corner: column 5 + 2 - 1 = 6, row 5 + 3 - 1 =
    // 7.
    u.win.GotoWindowXY(2, 3);
    EXPECT_EQ(u.win.GetScreenCursor(), At(6, 7));
  });
}

// A write from col, row inside a given window. The cursor afterwards is counted from 1 and
// cur_col_after, the record's column, from 0, so the second is normally one less.
struct StringCase {
  const char* name;
  uint8_t window[4];
  uint8_t col, row;
  const char* text;
  uint8_t from;           // the first of the ten columns checked afterwards
  const char* row_after;  // those ten columns of the cursor's row
  uint16_t cursor_after;
  uint8_t cur_col_after;
};

// The string is cut at the window's right edge, never wrapped. In the second case A and B go to
// columns 44 and 45, C is dropped and the cursor stops at 46. Starting outside the window stores
// nothing and leaves the cursor where it was.
TEST(TextWindows, WriteWindowStringCutsAtTheRightEdge) {
  const StringCase cases[] = {
      {"inside", {2, 2, 45, 5}, 41, 3, "ABC", 40, "-ABC------", At(44, 3), 43},
      {"cut at the edge", {2, 2, 45, 5}, 44, 3, "ABC", 40, "----AB----", At(46, 3), 45},
      {"right of the window", {2, 2, 45, 5}, 46, 3, "ABC", 40, "----------", At(46, 3), 45},
      {"below the window", {2, 2, 45, 5}, 41, 6, "ABC", 40, "----------", At(41, 6), 40},
      {"left of the window", {42, 2, 45, 5}, 41, 3, "ABC", 40, "----------", At(41, 3), 40},
      {"control characters unchanged",
       {2, 2, 45, 5},
       41,
       3,
       "\r\n\a",
       40,
       "-\r\n\a------",
       At(44, 3),
       43},
      // At the screen's last column the record keeps its column; the cursor still moves.
      {"to the screen's edge", {1, 1, 80, 25}, 78, 3, "ABCD", 71, "-------ABC", At(81, 3), 77},
  };
  for (const StringCase& c : cases) {
    SCOPED_TRACE(c.name);
    WindowMachine pc;
    pc.RunUnits([&](Units& u) {
      u.win.SetTextWindow(c.window[0], c.window[1], c.window[2], c.window[3]);
      // Fills the row and the one below it with dashes, so that whatever the call stores stands
      // out, including characters that wrapped.
      for (int col = 1; col <= 80; ++col) {
        pc.PokeCell(col, c.row, 0x0700 | '-');
        pc.PokeCell(col, c.row + 1, 0x0700 | '-');
      }
      // Has to follow SetTextWindow, which would otherwise move the cursor away from the starting
      // column.
      u.win.GotoScreenXY(c.col, c.row);
      u.screen.CurrentAttr = 0x2F;
      u.win.WriteWindowString(c.text);
      EXPECT_EQ(pc.Text(c.row, c.from, 10), c.row_after);
      EXPECT_EQ(pc.Text(c.row + 1), std::string(80, '-')) << "no wrap into the next row";
      EXPECT_EQ(u.win.GetScreenCursor(), c.cursor_after);
      EXPECT_EQ(u.win.Screens[0].CurCol, c.cur_col_after);
      for (int col = 1; col <= 80; ++col) {
        const uint16_t cell = pc.Cell(col, c.row);
        // Cells that are no longer dashes were written by the call, so they must have its current
        // attribute and not the 07h of the background.
        if ((cell & 0xFF) != '-') {
          EXPECT_EQ(cell >> 8, 0x2F) << "column " << col;
        }
      }
    });
  }
}

TEST(TextWindows, PutCharsAtStoresOnlyFromInsideTheWindowAndOnTheScreen) {
  WindowMachine pc;
  pc.RunUnits([&](Units& u) {
    pc.FillPattern();
    u.win.SetTextWindow(5, 5, 20, 10);
    // The arguments are row, column, count, character and attribute. Row comes before column here,
    // unlike in GotoScreenXY and SetTextWindow.
    u.win.PutCharsAt(5, 5, 3, '!', 0x70);
    EXPECT_EQ(pc.Cell(4, 5), WindowMachine::Pattern(4, 5));
    for (int col = 5; col <= 7; ++col) EXPECT_EQ(pc.Cell(col, 5), 0x7000 | '!') << col;
    EXPECT_EQ(pc.Cell(8, 5), WindowMachine::Pattern(8, 5));
    // Above, below, left and right of the window, and off the screen.
    for (const auto& [row, col] : {std::pair{4, 5}, {11, 5}, {5, 4}, {5, 21}, {0, 0}, {255, 255}}) {
      u.win.PutCharsAt(static_cast<uint8_t>(row), static_cast<uint8_t>(col), 1, '?', 0x70);
    }
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(pc.Text(row).find('?'), std::string::npos) << row;
    // A count beyond the screen's last cell stops there.
    u.win.SetTextWindow(1, 1, 80, 25);
    // 80 * 25 * 2 = 4000, so this is the first word behind the visible page. It must stay the same
    // when the count runs past the end of the screen.
    const uint16_t after_screen = pc.mem().PeekWord(FarPtr(0xB800, 4000).Linear());
    // Starts on the last cell, so one character of the 500 is stored.
    u.win.PutCharsAt(25, 80, 500, 'z', 0x70);
    EXPECT_EQ(pc.Cell(80, 25), 0x7000 | 'z');
    EXPECT_EQ(pc.mem().PeekWord(FarPtr(0xB800, 4000).Linear()), after_screen);
  });
}

TEST(TextWindows, NothingIsStoredOutsideTheTextModes) {
  WindowMachine pc(WithAdapter(A::kCga));
  pc.RunUnits([&](Units& u) {
    // The mode changes after start-up: the screen record stays, the text mode flag goes.
    u.screen.SetVideoMode(4);
    // Filled after the mode change, which clears the memory. The three calls below must then leave
    // every word as it is, although the record still describes 80 x 25 text.
    pc.FillPattern();
    u.win.ClearTextWindow(' ');
    u.win.WriteWindowString("ABC");
    u.win.PutCharsAt(1, 1, 10, 'x', 0x07);
    for (int row = 1; row <= 25; ++row) {
      for (int col = 1; col <= 80; ++col)
        ASSERT_EQ(pc.Cell(col, row), WindowMachine::Pattern(col, row));
    }
  });
}

struct HighlightCase {
  const char* name;
  uint8_t use_scheme;
  uint8_t mode;
  uint8_t attr_before;
  uint8_t after_on;
  uint8_t after_off;
};

// Without the scheme, on sets the intensity bit and off clears it together with the blink bit: 87h
// becomes 8Fh and then 07h. With the scheme, the attribute held before does not matter, as the
// scheme's own colours replace it.
TEST(TextWindows, HighlightSwitchesIntensityOrTheSchemeColours) {
  const HighlightCase cases[] = {
      {"plain", 0, 3, 0x07, 0x0F, 0x07},
      {"plain, blinking", 0, 3, 0x87, 0x8F, 0x07},
      {"plain, on blue", 0, 3, 0x1E, 0x1E, 0x16},
      {"scheme, colour", 1, 3, 0x17, 0x0E, 0x07},
      // Mode 7 maps yellow to bright white, on black.
      {"scheme, monochrome", 1, 7, 0x07, 0x0F, 0x07},
  };
  for (const HighlightCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Mode 7 needs the monochrome adapter; the other cases run in the VGA's colour mode.
    WindowMachine pc(WithAdapter(c.mode == 7 ? A::kMda : A::kVga));
    pc.RunUnits([&](Units& u) {
      u.win.UseColorScheme = c.use_scheme;
      u.screen.CurrentAttr = c.attr_before;
      u.win.HighlightOn();
      EXPECT_EQ(u.screen.CurrentAttr, c.after_on);
      // Works on what HighlightOn left behind, so after_off is the result of both calls in a row.
      u.win.HighlightOff();
      EXPECT_EQ(u.screen.CurrentAttr, c.after_off);
    });
  }
}

struct SchemeCase {
  uint8_t fore_before, back_before;
  bool fore;  // SetSchemeForeColor, else SetSchemeBackColor
  uint8_t color;
  uint8_t attr_before;
  uint8_t attr_after;
};

// Monochrome turns the scheme's colours into the few looks it has. Foreground 0 on background 3
// gives 70h, dark on light, but on background 0 it gives 00h. Foreground 9 on background 2 becomes
// bright white, 0Fh. In 14h the bit 10h means blinking and moves to 80h, giving 84h.
TEST(TextWindows, SchemeColoursInMonochrome) {
  const SchemeCase cases[] = {
      {0, 0, true, 0, 0x07, 0x00},     {0, 3, true, 0, 0x07, 0x70},
      {0, 0, true, 0x0E, 0x07, 0x0E},  {0, 2, true, 0x09, 0x07, 0x0F},
      {0, 0, true, 0x14, 0x07, 0x84},  {0, 0, false, 0, 0x07, 0x00},
      {5, 0, false, 0x0B, 0x80, 0x87},
  };
  for (const SchemeCase& c : cases) {
    SCOPED_TRACE(std::string(c.fore ? "fore " : "back ") + HexByte(c.color) + " over " +
                 HexByte(c.fore_before) + "/" + HexByte(c.back_before));
    WindowMachine pc(WithAdapter(A::kMda));
    pc.RunUnits([&](Units& u) {
      // The pair is stored directly, so that the setter under test finds the other colour already
      // in place and changes only its own.
      u.win.SchemeFore = c.fore_before;
      u.win.SchemeBack = c.back_before;
      u.screen.CurrentAttr = c.attr_before;
      if (c.fore) {
        u.win.SetSchemeForeColor(c.color);
      } else {
        u.win.SetSchemeBackColor(c.color);
      }
      EXPECT_EQ(u.screen.CurrentAttr, c.attr_after);
    });
  }
}

// On a CGA every cell waits for a retrace; elsewhere the status port is never read.
TEST(TextWindows, SnowAvoidanceReadsTheStatusPortPerCellOnlyOnTheCga) {
  struct Case {
    const char* name;
    MachineConfig config;
    bool waits;
  };
  MachineConfig compaq = WithAdapter(A::kCga);
  compaq.rom = RomType::kCompaq;
  const Case cases[] = {
      {"CGA", WithAdapter(A::kCga), true},
      {"CGA in a COMPAQ", compaq, false},
      {"VGA", WithAdapter(A::kVga), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowMachine pc(c.config);
    // Counts the reads of the status port. The handler below returns 0 and 1 in turn, so waiting
    // first for drawing and then for retrace takes exactly two reads. It is mapped inside the
    // body, so nothing read before that point counts.
    int reads = 0;
    pc.RunUnits([&](Units& u) {
      // A status port that alternates between drawing and horizontal retrace.
      pc.m.io().Map(
          video_port::kColorStatus, video_port::kColorStatus,
          [&reads](uint16_t) { return static_cast<uint8_t>(reads++ % 2); },
          [](uint16_t, uint8_t) {});
      u.win.SetTextWindow(1, 1, 10, 1);
      u.win.ClearTextWindow('#');
      EXPECT_EQ(pc.Text(1, 1, 10), "##########");
      u.win.GotoScreenXY(1, 1);
      u.win.WriteWindowString("abcde");
      EXPECT_EQ(pc.Text(1, 1, 10), "abcde#####");
    });
    if (c.waits) {
      // Per cell of the ten cleared and the five written: one read that finds the display
      // drawing, one that finds the retrace after it.
      EXPECT_EQ(reads, 2 * 15);
    } else {
      EXPECT_EQ(reads, 0);
    }
  }
}

// Interrupts are off for one cell at a time only: the timer keeps counting through a long
// run of snow-avoiding stores.
TEST(TextWindows, TheTimerKeepsTickingThroughSnowAvoidingClears) {
  // If interrupts stayed off for a whole clear, the timer ticks that fall due meanwhile would be
  // lost, since the interrupt controller holds no more than one pending request per line.
  WindowMachine pc(WithAdapter(A::kCga));
  pc.RunUnits([&](Units& u) {
    // Without snow avoidance the clears would not wait for retraces, and the test would prove
    // nothing.
    ASSERT_EQ(u.screen.AvoidSnow, 1);
    const uint16_t ticks_before = pc.mem().ReadWord(bda::At(bda::kTickCount));
    const PitTicks start = pc.m.now();
    // Four clears of 2000 cells each, every one with its own digit, so the final check finds the
    // '3' of the last.
    for (int i = 0; i < 4; ++i) u.win.ClearTextWindow(static_cast<uint8_t>('0' + i));
    const PitTicks elapsed = pc.m.now() - start;
    ASSERT_GT(elapsed, 3 * kTicksPerBiosTick);  // a cell per scan line: long enough
    // The difference is cut to 16 bits, so it stays right when the low word of the tick count
    // wraps around between the two reads.
    const uint16_t counted =
        static_cast<uint16_t>(pc.mem().ReadWord(bda::At(bda::kTickCount)) - ticks_before);
    // One tick of leeway, as the measured span need not begin or end on a tick.
    EXPECT_GE(counted + 1u, elapsed / kTicksPerBiosTick);
    EXPECT_EQ(pc.Cell(80, 25), (u.screen.CurrentAttr << 8) | '3');
  });
}

}  // namespace
}  // namespace pc::windows::testing
