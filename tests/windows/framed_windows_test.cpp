// Titled frames: the popup's own frame cell by cell, titles cut and centred, frames that
// are refused, and what becomes the text window.
#include <gtest/gtest.h>

#include <string>

#include "tests/windows/window_fixture.h"

namespace pc::windows::testing {
namespace {

// Single-line box characters of the PC character set, declared in the order in which SetBoxChars
// takes them.
constexpr uint8_t kV = 0xB3, kH = 0xC4, kBR = 0xD9, kTR = 0xBF, kBL = 0xC0, kTL = 0xDA;

// Replaces the box characters the unit starts with. It has to run before the frame is drawn, as
// DrawTitledFrame takes no characters of its own.
void SingleLineBox(screen::ScreenUnit& screen) {
  screen.SetBoxChars(kV, kH, kBR, kTR, kBL, kTL);
}

// Makes a string of raw screen bytes, so that box characters above 7Fh can be compared with what
// pc.Text returns.
std::string Chars(std::initializer_list<uint8_t> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

TEST(FramedWindows, ThePopupsFrameCellByCell) {
  WindowMachine pc;
  pc.RunUnits([&](Units& u) {
    pc.FillPattern();
    SingleLineBox(u.screen);
    // Different from the frame's 0Eh, so the check at the end shows that drawing puts the current
    // attribute back.
    u.screen.CurrentAttr = 0x17;
    u.win.DrawTitledFrame(1, 1, 46, 6, 0x0E, 0x0E, "Quill Korvane Video Snap Shot");

    const std::string title = "Quill Korvane Video Snap Shot";
    for (int row = 1; row <= 25; ++row) {
      for (int col = 1; col <= 80; ++col) {
        SCOPED_TRACE("column " + std::to_string(col) + ", row " + std::to_string(row));
        const uint16_t cell = pc.Cell(col, row);
        const bool edge_row = row == 1 || row == 6;
        const bool edge_col = col == 1 || col == 46;
        if (row > 6 || col > 46 || (!edge_row && !edge_col)) {
          // Outside the frame and its inside: untouched (the inside is not cleared).
          ASSERT_EQ(cell, WindowMachine::Pattern(col, row));
          continue;
        }
        uint8_t ch = kH;
        if (edge_col && !edge_row) ch = kV;
        if (row == 1 && col == 1) ch = kTL;
        if (row == 1 && col == 46) ch = kTR;
        if (row == 6 && col == 1) ch = kBL;
        if (row == 6 && col == 46) ch = kBR;
        // The inside is 44 columns wide and the title 29 characters long. That leaves 15, of which
        // 7 go to the left, so the title runs from column 1 + 1 + 7 = 9 to column 37.
        if (row == 1 && col >= 9 && col <= 37) ch = static_cast<uint8_t>(title[col - 9]);
        ASSERT_EQ(cell, 0x0E00 | ch);
      }
    }
    // The inside is columns 2 to 45 and rows 2 to 5. The record holds left and top counted from 0
    // and right and bottom as one past the end, which equals the last column and row counted from
    // 1.
    const ScreenRecord& s = u.win.Screens[0];
    EXPECT_EQ(s.WinLeft, 1);
    EXPECT_EQ(s.WinTop, 1);
    EXPECT_EQ(s.WinRight, 45);
    EXPECT_EQ(s.WinBottom, 5);
    EXPECT_EQ(u.screen.ConsoleWindow.TopLeft(), 0x0101);
    // Row in the high byte, column in the low byte, both counted from 0 and inclusive: row 4,
    // column 2Ch = 44 is the cell at column 45, row 5.
    EXPECT_EQ(u.screen.ConsoleWindow.BottomRight(), 0x042C);
    EXPECT_EQ(u.win.GetScreenCursor(), At(2, 2));
    EXPECT_EQ(u.screen.CurrentAttr, 0x17);
  });
}

struct TitleCase {
  const char* name;
  uint8_t x1, x2;
  const char* title;
  std::string top;  // the frame's top line, from X1 to X2
};

// The room left beside the title is halved rounding down, so an odd column goes to the right:
// "abc" in 8 columns gets 2 on the left and 3 on the right. A longer title loses its end, and a
// frame two columns wide has no room for one.
TEST(FramedWindows, TitlesAreCutToTheInsideAndCentredRoundingDown) {
  const TitleCase cases[] = {
      {"no title", 1, 10, "", Chars({kTL, kH, kH, kH, kH, kH, kH, kH, kH, kTR})},
      {"even room", 1, 10, "ab", Chars({kTL, kH, kH, kH, 'a', 'b', kH, kH, kH, kTR})},
      {"odd room rounds left", 1, 10, "abc", Chars({kTL, kH, kH, 'a', 'b', 'c', kH, kH, kH, kTR})},
      {"fills the inside", 1, 10, "abcdefgh",
       Chars({kTL, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', kTR})},
      {"longer than the inside", 1, 10, "abcdefghijk",
       Chars({kTL, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', kTR})},
      {"not at the left edge", 71, 80, "xyz", Chars({kTL, kH, kH, 'x', 'y', 'z', kH, kH, kH, kTR})},
      {"two columns wide", 5, 6, "abc", Chars({kTL, kTR})},
      {"three columns wide", 5, 7, "abc", Chars({kTL, 'a', kTR})},
  };
  for (const TitleCase& c : cases) {
    SCOPED_TRACE(c.name);
    WindowMachine pc;
    pc.RunUnits([&](Units& u) {
      SingleLineBox(u.screen);
      u.screen.CurrentAttr = 0x07;
      u.win.DrawTitledFrame(c.x1, 3, c.x2, 8, 0x1F, 0x4E, c.title);
      const int width = c.x2 - c.x1 + 1;
      EXPECT_EQ(pc.Text(3, c.x1, width), c.top);
      for (int col = c.x1; col <= c.x2; ++col) {
        const uint8_t ch = static_cast<uint8_t>(pc.Cell(col, 3));
        // Tells title cells from frame cells by their character, which works because no title here
        // contains a box character. Frame cells must have the frame attribute, the others the
        // title's.
        const bool frame = ch == kTL || ch == kTR || ch == kH;
        EXPECT_EQ(pc.Cell(col, 3) >> 8, frame ? 0x1F : 0x4E) << col;
      }
      EXPECT_EQ(pc.Text(8, c.x1, width).front(), static_cast<char>(kBL));
      EXPECT_EQ(pc.Text(8, c.x1, width).back(), static_cast<char>(kBR));
      EXPECT_EQ(u.screen.CurrentAttr, 0x07);
    });
  }
}

TEST(FramedWindows, AFrameWithoutInsideLeavesTheWholeScreenAsTheWindow) {
  WindowMachine pc;
  pc.RunUnits([&](Units& u) {
    pc.FillPattern();
    SingleLineBox(u.screen);
    u.screen.CurrentAttr = 0x07;
    // Y2 = Y1: the top line, then the bottom line over it, then the title over both.
    u.win.DrawTitledFrame(11, 4, 20, 4, 0x1F, 0x4E, "ab");
    // Both lines fall on row 4 and the bottom one is drawn last, so the bottom corners are the
    // ones that remain.
    EXPECT_EQ(pc.Text(4, 11, 10), Chars({kBL, kH, kH, kH, 'a', 'b', kH, kH, kH, kBR}));
    EXPECT_EQ(pc.Cell(11, 5), WindowMachine::Pattern(11, 5));
    EXPECT_EQ(pc.Cell(11, 3), WindowMachine::Pattern(11, 3));
    const ScreenRecord& s = u.win.Screens[0];
    EXPECT_EQ(s.WinLeft, 0);
    EXPECT_EQ(s.WinTop, 0);
    EXPECT_EQ(s.WinRight, 80);
    EXPECT_EQ(s.WinBottom, 25);
    // 184Fh is row 24, column 79, counted from 0: the last cell of an 80 x 25 screen.
    EXPECT_EQ(u.screen.ConsoleWindow.BottomRight(), 0x184F);
    // The cursor stays behind the title.
    EXPECT_EQ(u.win.GetScreenCursor(), At(17, 4));

    // Two columns wide: corners only, the title cut to nothing.
    u.win.DrawTitledFrame(30, 10, 31, 12, 0x1F, 0x4E, "title");
    EXPECT_EQ(pc.Text(10, 30, 2), Chars({kTL, kTR}));
    EXPECT_EQ(pc.Text(11, 30, 2), Chars({kV, kV}));
    EXPECT_EQ(pc.Text(12, 30, 2), Chars({kBL, kBR}));
    EXPECT_EQ(pc.Cell(29, 10), WindowMachine::Pattern(29, 10));
    EXPECT_EQ(pc.Cell(32, 10), WindowMachine::Pattern(32, 10));
    // The inside would run from column 31 to column 30. Such a window is not taken, and the one
    // before it, the whole screen, stays.
    EXPECT_EQ(u.win.Screens[0].WinRight, 80);
  });
}

struct RefusedCase {
  const char* name;
  uint8_t x1, y1, x2, y2;
};

// A refused frame must change nothing: no cell, window, cursor or attribute. One column wide is
// refused, while two columns wide, or a single row, is still drawn.
TEST(FramedWindows, FramesOffTheScreenOrOneColumnWideAreRefused) {
  const RefusedCase cases[] = {
      {"beyond the right edge", 40, 2, 81, 6},
      {"beyond the bottom", 1, 20, 10, 26},
      {"column 0", 0, 1, 10, 5},
      {"row 0", 1, 0, 10, 5},
      {"corners swapped", 10, 1, 5, 5},
      {"rows swapped", 1, 5, 10, 4},
      {"one column wide", 10, 2, 10, 8},
      {"far off", 200, 200, 255, 255},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    WindowMachine pc;
    pc.SetCursor(33, 17);
    pc.RunUnits([&](Units& u) {
      pc.FillPattern();
      // A window smaller than the screen, so that a call that wrongly reset it to the whole screen
      // would show. The cursor is placed afterwards, because SetTextWindow moves it to the
      // window's corner.
      u.win.SetTextWindow(2, 2, 60, 20);
      u.win.GotoScreenXY(33, 17);
      u.screen.CurrentAttr = 0x07;
      // A copy and not a reference, since the call under test works on the record itself.
      const ScreenRecord before = u.win.Screens[0];
      const uint16_t console_br = u.screen.ConsoleWindow.BottomRight();
      u.win.DrawTitledFrame(c.x1, c.y1, c.x2, c.y2, 0x1F, 0x4E, "title");
      for (int row = 1; row <= 25; ++row) {
        for (int col = 1; col <= 80; ++col) {
          ASSERT_EQ(pc.Cell(col, row), WindowMachine::Pattern(col, row)) << col << "," << row;
        }
      }
      const ScreenRecord& s = u.win.Screens[0];
      EXPECT_EQ(s.WinLeft, before.WinLeft);
      EXPECT_EQ(s.WinRight, before.WinRight);
      EXPECT_EQ(s.WinTop, before.WinTop);
      EXPECT_EQ(s.WinBottom, before.WinBottom);
      EXPECT_EQ(u.screen.ConsoleWindow.BottomRight(), console_br);
      EXPECT_EQ(u.win.GetScreenCursor(), At(33, 17));
      EXPECT_EQ(u.screen.CurrentAttr, 0x07);
    });
  }
}

TEST(FramedWindows, TheBoxCharactersAtLoadAndNothingInGraphics) {
  WindowMachine pc(WithAdapter(AdapterType::kCga));
  pc.RunUnits([&](Units& u) {
    u.win.DrawTitledFrame(1, 1, 4, 3, 0x07, 0x07, "");
    // No SetBoxChars here, so these are the characters the unit starts with: double horizontal
    // lines, single vertical ones and the corners that join them.
    EXPECT_EQ(pc.Text(1, 1, 4), Chars({0xD5, 0xCD, 0xCD, 0xB8}));
    EXPECT_EQ(pc.Text(2, 1, 4).front(), static_cast<char>(0xB3));
    EXPECT_EQ(pc.Text(3, 1, 4), Chars({0xD4, 0xCD, 0xCD, 0xBE}));

    u.screen.SetVideoMode(4);
    // The pattern is filled in after the mode change, because setting a mode clears the video
    // memory.
    pc.FillPattern();
    u.win.DrawTitledFrame(1, 1, 10, 5, 0x07, 0x07, "title");
    for (int col = 1; col <= 10; ++col) EXPECT_EQ(pc.Cell(col, 1), WindowMachine::Pattern(col, 1));
  });
}

}  // namespace
}  // namespace pc::windows::testing
