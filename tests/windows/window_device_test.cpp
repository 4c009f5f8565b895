// The window device on standard output: control characters at the window's edges, tab
// stops, wrapping and scrolling inside the window, the bell, a pending Ctrl-Break, and the
// console device outside the text modes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/windows/window_fixture.h"

namespace pc::windows::testing {
namespace {

// Drives bytes through the run time's Output inside an emulated program and checks the resulting
// cells and cursor. A table of cases covers single writes, each on a machine of its own; separate
// tests follow for behaviour that needs several writes, the speaker log or the program's exit
// status. Screen content is read straight from video memory, and cells are told apart by
// attribute: written ones carry kAttr, while untouched ones keep the fixture's 0x17 pattern. The
// usual order is pattern or clear, window, cursor, attribute, write, because a write uses the
// window, cursor and attribute in force at that moment.
constexpr uint8_t kAttr = 0x1E;
constexpr uint16_t kBlank = (kAttr << 8) | ' ';

// Cells expected afterwards: `text` from (col, row) on, each in kAttr unless it is from
// the pattern.
struct Expect {
  // Screen coordinates, 1-based, not relative to the window. The text runs right along one row and
  // is not wrapped by the check, so it must end by column 80; a wrapped result needs one entry per
  // row.
  int col, row;
  std::string text;
};

struct DeviceCase {
  const char* name;
  // Left, top, right, bottom: 1-based and inclusive, in the order SetTextWindow takes them.
  uint8_t window[4];
  uint8_t col, row;  // the cursor before
  std::string input;
  // Packed as At() does it, row in the high byte: At(10, 6) is 0x060A.
  uint16_t cursor;  // after
  std::vector<Expect> cells;
  bool scrolls = false;  // the rows moved: only the named cells are checked
};

// Tab rows follow one rule: blanks are written up to the next stop, and a cursor already on a stop
// stays. With right column 80 the stops include 8, 16 and 72, so column 1 gets seven blanks and
// ends on 8. The right column itself is different: from 75, columns 75 to 79 are blanked, column
// 80 keeps its pattern and the cursor goes to the next row.
const std::vector<DeviceCase>& DeviceCases() {
  static const std::vector<DeviceCase> cases = {
      {"letters, CR, LF on the bottom row scroll",
       {1, 1, 80, 25},
       1,
       25,
       "AB\r\n",
       At(1, 25),
       {{1, 24, "AB"}, {1, 25, std::string(80, ' ')}},
       true},
      {"the bottom-right cell scrolls",
       {1, 1, 80, 25},
       80,
       25,
       "X",
       At(1, 25),
       {{80, 24, "X"}, {1, 25, std::string(80, ' ')}},
       true},
      {"LF keeps the column", {1, 1, 80, 25}, 10, 5, "\n", At(10, 6), {}},
      {"CR goes to the window's left column", {5, 2, 30, 10}, 20, 7, "\r", At(5, 7), {}},
      {"BS moves left, erasing nothing", {5, 2, 30, 10}, 10, 5, "\b", At(9, 5), {}},
      {"BS at the left column goes up", {5, 2, 30, 10}, 5, 5, "\b", At(30, 4), {}},
      {"BS at the top-left corner does nothing", {5, 2, 30, 10}, 5, 2, "\b", At(5, 2), {}},
      {"tab from column 1", {1, 1, 80, 25}, 1, 3, "\t", At(8, 3), {{1, 3, "       "}}},
      {"tab from column 8", {1, 1, 80, 25}, 8, 3, "\t", At(16, 3), {{8, 3, "        "}}},
      {"tab from column 72 stays", {1, 1, 80, 25}, 72, 3, "\t", At(72, 3), {}},
      {"tab from column 75 ends the line",
       {1, 1, 80, 25},
       75,
       3,
       "\t",
       At(1, 4),
       {{75, 3, "     "}}},
      {"tab from column 80 ends the line", {1, 1, 80, 25}, 80, 3, "\t", At(1, 4), {}},
      // Tab stops count from the window's right column: here 45, 37, 29, ... 5.
      {"tab in a window from its left column",
       {2, 2, 45, 5},
       2,
       3,
       "\tx",
       At(6, 3),
       {{2, 3, "   x"}}},
      {"tab on a stop of the window stays", {2, 2, 45, 5}, 37, 3, "\t", At(37, 3), {}},
      {"tab near the window's right edge",
       {2, 2, 45, 5},
       38,
       3,
       "\t",
       At(2, 4),
       {{38, 3, "       "}}},
      {"tab on the window's bottom row scrolls",
       {2, 2, 45, 5},
       40,
       5,
       "\t",
       At(2, 5),
       {{40, 4, "     "}},
       true},
      {"text wraps at the window's right edge",
       {5, 2, 10, 4},
       9,
       3,
       "abcd",
       At(7, 4),
       {{9, 3, "ab"}, {5, 4, "cd"}}},
      {"the window's last cell scrolls the window only",
       {5, 2, 10, 4},
       10,
       4,
       "z",
       At(5, 4),
       {{10, 3, "z"}, {5, 4, "      "}},
       true},
      {"other control characters are stored",
       {1, 1, 80, 25},
       10,
       5,
       "\x01\x1B\x7F",
       At(13, 5),
       {{10, 5, "\x01\x1B\x7F"}}},
      {"right of the window the character is dropped", {5, 2, 10, 4}, 11, 3, "q", At(11, 3), {}},
      {"below the window the character is dropped", {5, 2, 10, 4}, 6, 5, "q", At(6, 5), {}},
  };
  return cases;
}

TEST(WindowDevice, ControlCharactersAtTheWindowsEdges) {
  for (const DeviceCase& c : DeviceCases()) {
    SCOPED_TRACE(c.name);
    WindowMachine pc;
    pc.RunUnits([&](Units& u) {
      pc.FillPattern();
      u.win.SetTextWindow(c.window[0], c.window[1], c.window[2], c.window[3]);
      // Takes screen coordinates and may place the cursor outside the window, which the two
      // "dropped" cases rely on.
      u.win.GotoScreenXY(c.col, c.row);
      u.screen.CurrentAttr = kAttr;
      u.rt.Output.Write(c.input);
      EXPECT_EQ(u.win.GetScreenCursor(), c.cursor);
      // Every cell is the pattern (maybe scrolled) unless the case names it.
      std::vector<std::vector<bool>> named(26, std::vector<bool>(81, false));
      // The grid is 26 by 81 so that 1-based rows and columns index it directly; index 0 goes
      // unused.
      for (const Expect& e : c.cells) {
        for (size_t i = 0; i < e.text.size(); ++i) {
          const int col = e.col + static_cast<int>(i);
          named[e.row][col] = true;
          EXPECT_EQ(pc.Cell(col, e.row), (kAttr << 8) | static_cast<uint8_t>(e.text[i]))
              << "column " << col << ", row " << e.row;
        }
      }
      // Leaves only the lambda, so the loop goes on to the next case.
      if (c.scrolls) return;
      for (int row = 1; row <= 25; ++row) {
        for (int col = 1; col <= 80; ++col) {
          if (named[row][col]) continue;
          // ASSERT ends this case at its first wrong cell, instead of reporting up to 2000 of
          // them.
          ASSERT_EQ(pc.Cell(col, row), WindowMachine::Pattern(col, row))
              << "column " << col << ", row " << row;
        }
      }
    });
  }
}

TEST(WindowDevice, ScrollingMovesOnlyTheWindowsRows) {
  WindowMachine pc;
  pc.RunUnits([&](Units& u) {
    pc.FillPattern();
    u.win.SetTextWindow(5, 2, 10, 4);
    u.win.GotoScreenXY(5, 4);
    u.screen.CurrentAttr = kAttr;
    // A line feed on the window's bottom row moves rows 3 and 4 up to 2 and 3. Cell (5, 2) then
    // holds the pattern of (5, 3), 0x1769, and row 4 is blanked in CurrentAttr.
    u.rt.Output.Write("\n");
    EXPECT_EQ(u.win.GetScreenCursor(), At(5, 4));
    for (int col = 5; col <= 10; ++col) {
      EXPECT_EQ(pc.Cell(col, 2), WindowMachine::Pattern(col, 3)) << col;
      EXPECT_EQ(pc.Cell(col, 3), WindowMachine::Pattern(col, 4)) << col;
      EXPECT_EQ(pc.Cell(col, 4), kBlank) << col;
    }
    // Columns 4 and 11 lie just outside the window, so a scroll that is one column too wide shows
    // here.
    for (int row = 1; row <= 5; ++row) {
      EXPECT_EQ(pc.Cell(4, row), WindowMachine::Pattern(4, row));
      EXPECT_EQ(pc.Cell(11, row), WindowMachine::Pattern(11, row));
    }
    EXPECT_EQ(pc.Cell(5, 1), WindowMachine::Pattern(5, 1));
    EXPECT_EQ(pc.Cell(5, 5), WindowMachine::Pattern(5, 5));
  });
}

TEST(WindowDevice, AfterAFullRowTheNextCharacterIsDroppedUntilANewLine) {
  WindowMachine pc;
  pc.RunUnits([&](Units& u) {
    u.win.SetTextWindow(2, 2, 45, 5);
    u.screen.CurrentAttr = kAttr;
    u.win.ClearTextWindow(' ');
    u.win.GotoScreenXY(40, 3);
    u.win.WriteWindowString("123456");
    // Six characters from column 40 fill up to 45 and leave the cursor at 46, past the right edge,
    // without wrapping. Q is dropped there; CR then returns to column 2 and LF goes down to row 4,
    // where R is shown.
    ASSERT_EQ(u.win.GetScreenCursor(), At(46, 3));
    u.rt.Output.Write("Q\r\nR");
    EXPECT_EQ(pc.Text(3, 40, 7), "123456" + pc.Text(3, 46, 1));
    EXPECT_EQ(pc.Text(4, 2, 2), "R ");
    EXPECT_EQ(u.win.GetScreenCursor(), At(3, 4));
    for (int row = 2; row <= 5; ++row) EXPECT_EQ(pc.Text(row).find('Q'), std::string::npos);
  });
}

TEST(WindowDevice, TheBellBeepsAndLeavesTheCursor) {
  WindowMachine pc;
  // The log belongs to the machine, so beeps from before the program are subtracted.
  const size_t before = pc.Beeps();
  pc.RunUnits([&](Units& u) {
    pc.FillPattern();
    u.win.GotoScreenXY(10, 5);
    u.rt.Output.Write("\a");
    EXPECT_EQ(u.win.GetScreenCursor(), At(10, 5));
    EXPECT_EQ(pc.Cell(10, 5), WindowMachine::Pattern(10, 5));
    u.rt.Output.Write("\a\a");
  });
  EXPECT_EQ(pc.Beeps() - before, 3u);
}

TEST(WindowDevice, ARunLongerThanTheBufferIsShownInOrder) {
  WindowMachine pc;
  pc.RunUnits([&](Units& u) {
    u.win.SetTextWindow(1, 1, 80, 25);
    u.win.GotoScreenXY(1, 1);
    std::string text;
    // 300 characters are three full rows and 60 more. As 80 is no multiple of 26, the rows start
    // with A, C, E and G, so rows in the wrong order would be noticed.
    for (int i = 0; i < 300; ++i) text.push_back(static_cast<char>('A' + i % 26));
    u.rt.Output.Write(text);
    EXPECT_EQ(pc.Text(1) + pc.Text(2) + pc.Text(3) + pc.Text(4, 1, 60), text);
    EXPECT_EQ(u.win.GetScreenCursor(), At(61, 4));
  });
}

TEST(WindowDevice, APendingBreakWritesCaretCAndEndsTheProgram) {
  WindowMachine pc;
  bool after_int23 = false;
  const uint16_t status = pc.RunUnits([&](Units& u) {
    u.win.SetTextWindow(5, 5, 20, 8);
    u.screen.CurrentAttr = kAttr;
    u.win.ClearTextWindow(' ');
    u.screen.BreakPending = 1;
    u.rt.Output.Write("X");
    // Reached only if Write returns; the break ends the program inside that call.
    after_int23 = true;
  });
  EXPECT_FALSE(after_int23);
  // The low byte of function 4Dh's AX is the exit code.
  EXPECT_EQ(status & 0xFF, 255);
  EXPECT_EQ(pc.Text(5, 5, 4), "X^C ");
}

TEST(WindowDevice, APendingBreakWithAKeyWaitingIsTakenByTheConsole) {
  WindowMachine pc;
  // A reference, so the check after the run sees what is left of the queue.
  const auto& keys = pc.ScriptKeyboard();
  pc.Type("kk");
  const uint16_t status = pc.RunUnits([&](Units& u) {
    u.win.SetTextWindow(5, 5, 20, 8);
    u.win.ClearTextWindow(' ');
    u.screen.BreakPending = 1;
    u.rt.Output.Write("X");
  });
  EXPECT_EQ(status & 0xFF, 255);
  // The console empties the keyboard and writes its caret, C and new line once.
  EXPECT_TRUE(keys.words.empty());
  EXPECT_EQ(pc.Text(5, 5, 4), "X^C ");
  EXPECT_EQ(pc.Text(6, 5, 4), "    ");
}

TEST(WindowDevice, WithBreakCheckingOffAPendingBreakIsLeftAlone) {
  WindowMachine pc;
  const uint16_t status = pc.RunUnits([&](Units& u) {
    u.win.GotoScreenXY(1, 1);
    u.screen.BreakCheckEnabled = 0;
    u.screen.BreakPending = 1;
    u.rt.Output.Write("ok");
    EXPECT_EQ(pc.Text(1, 1, 4), "ok" + pc.Text(1, 3, 2));
  });
  EXPECT_EQ(status & 0xFF, 0);
}

TEST(WindowDevice, OutsideTheTextModesTheConsoleDeviceWrites) {
  WindowMachine pc(WithAdapter(AdapterType::kCga));
  pc.RunUnits([&](Units& u) {
    u.win.GotoScreenXY(1, 1);
    u.screen.SetVideoMode(4);
    // In a text mode the window device would take the write and the checks below would mean
    // nothing.
    ASSERT_EQ(u.screen.TextModeActive, 0);
    u.screen.MoveCursorTo(3, 2);
    u.rt.Output.Write("AB");
    // The console moved the cursor on; the window unit's record did not.
    EXPECT_EQ(pc.BiosCursor(0), At(5, 2));
    // Still the 0-based column that GotoScreenXY(1, 1) stored before the mode change.
    EXPECT_EQ(u.win.Screens[0].CurCol, 0);
  });
}

}  // namespace
}  // namespace pc::windows::testing
