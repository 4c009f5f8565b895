// The console window, teletype output inside it, the console text device bound to the
// run time's standard files, and line input with its editing keys.
#include <gtest/gtest.h>

#include <string>

#include "tests/screen/screen_fixture.h"

namespace pc::screen::testing {
namespace {

// RowText and Cell count rows and columns from 0, while the unit's cursor and window calls count
// from 1. Screen row 25 is therefore row 24 in a check.
constexpr uint16_t kColor = 0xB800;

class ScreenConsole : public ::testing::Test {
 protected:
  ScreenMachine pc{Config(AdapterType::kVga)};
  // The position has the row in the high byte and the column in the low byte, both from 1 and
  // relative to the screen, not the window: 1901h is row 25, column 1.
  uint16_t Pos(Units& u) { return u.s.GetCursorPos(); }
};

TEST_F(ScreenConsole, LineEndAtTheBottomScrollsTheWindow) {
  pc.RunUnit([&](Units& u) {
    u.s.CurrentAttr = 0x1E;
    u.s.MoveCursorTo(1, 25);
    for (const char c : std::string("AB\r\n")) u.s.ConsoleWriteChar(static_cast<uint8_t>(c));
    // The line feed on the bottom row moved the text up one row, from index 24 to 23.
    EXPECT_EQ(pc.RowText(kColor, 23, 0, 3), "AB ");
    EXPECT_EQ(pc.Cell(kColor, 23, 0), 0x1E41);
    EXPECT_EQ(pc.RowText(kColor, 24), std::string(80, ' '));
    // The new bottom row is blanked in the current attribute, 1Eh, across its full width.
    EXPECT_EQ(pc.Cell(kColor, 24, 79), 0x1E20);
    EXPECT_EQ(Pos(u), 0x1901);
  });
}

TEST_F(ScreenConsole, LastCellWrapsAtOnceAndScrolls) {
  pc.RunUnit([&](Units& u) {
    u.s.SetConsoleWindow(11, 3, 20, 5);  // columns 10-19, rows 2-4
    // Positions here are relative to the window: column 10, row 3 is screen column 20, row 5, its
    // last cell.
    u.s.MoveCursorInWindow(10, 3);
    u.s.ConsoleWriteChar('Z');
    EXPECT_EQ(pc.Cell(kColor, 3, 19) & 0xFF, 'Z');  // scrolled up a row
    // The wrap came with the character itself, not with the next one: the cursor is already at row
    // 5, column 11, the window's left edge.
    EXPECT_EQ(Pos(u), 0x050B);
    // Wrapping in the middle of the window moves down without scrolling.
    u.s.MoveCursorInWindow(9, 1);
    // Starts at screen column 19, row 3. The 1 and 2 fill the row's last two cells, the 3 lands at
    // the left edge of row 4, and the cursor ends at column 12, 0Ch.
    u.s.ConsoleWriteChar('1');
    u.s.ConsoleWriteChar('2');
    u.s.ConsoleWriteChar('3');
    EXPECT_EQ(pc.RowText(kColor, 2, 18, 2), "12");
    EXPECT_EQ(pc.Cell(kColor, 3, 10) & 0xFF, '3');
    EXPECT_EQ(Pos(u), 0x040C);
    // Outside the window nothing was touched.
    EXPECT_EQ(pc.Cell(kColor, 2, 20) & 0xFF, ' ');
  });
}

TEST_F(ScreenConsole, ControlsBellBackspaceAndCarriageReturn) {
  int bells = 0;
  // Counts teletype calls that carry a BEL. Returning false lets each call go on to the BIOS.
  pc.FrontVideo([&](Registers& r) {
    if (r.ah() == video_function::kTeletype && r.al() == 7) ++bells;
    return false;
  });
  pc.RunUnit([&](Units& u) {
    u.s.SetConsoleWindow(5, 5, 30, 10);
    u.s.ConsoleWriteChar(7);
    EXPECT_EQ(bells, 1);
    EXPECT_EQ(Pos(u), 0x0505);
    u.s.ConsoleWriteChar(8);  // at the left edge: nothing
    EXPECT_EQ(Pos(u), 0x0505);
    u.s.ConsoleWriteChar('a');
    u.s.ConsoleWriteChar('b');
    u.s.ConsoleWriteChar(8);
    // After a and b the cursor was at column 7; the backspace moves it to 6.
    EXPECT_EQ(Pos(u), 0x0506);
    EXPECT_EQ(pc.RowText(kColor, 4, 4, 2), "ab");  // nothing erased
    u.s.ConsoleWriteChar('\r');
    EXPECT_EQ(Pos(u), 0x0505);
    u.s.ConsoleWriteChar('\n');
    EXPECT_EQ(Pos(u), 0x0605);
    u.s.ConsoleWriteChar(0x01);  // other controls are shown
    EXPECT_EQ(pc.Cell(kColor, 5, 4) & 0xFF, 0x01);
  });
}

TEST_F(ScreenConsole, SetConsoleWindowChecksItsCorners) {
  pc.RunUnit([&](Units& u) {
    u.s.SetConsoleWindow(2, 2, 45, 5);
    // The corners are given from 1 but stored from 0, so 2, 2, 45, 5 becomes 1, 1, 44, 4.
    EXPECT_EQ(u.s.ConsoleWindow.Left, 1);
    EXPECT_EQ(u.s.ConsoleWindow.Top, 1);
    EXPECT_EQ(u.s.ConsoleWindow.Right, 44);
    EXPECT_EQ(u.s.ConsoleWindow.Bottom, 4);
    EXPECT_EQ(Pos(u), 0x0202);
    // Away from the window's home position, so a rejected call that still moved the cursor would
    // be noticed.
    u.s.MoveCursorTo(30, 20);
    // Each entry breaks one rule: left beyond right, right beyond column 80, bottom beyond row 25,
    // a zero column, a zero row, and top below bottom.
    for (const auto& c : {std::array<uint8_t, 4>{5, 1, 4, 3},
                          {1, 1, 81, 25},
                          {1, 1, 80, 26},
                          {0, 1, 10, 10},
                          {1, 0, 10, 10},
                          {1, 5, 10, 4}}) {
      u.s.SetConsoleWindow(c[0], c[1], c[2], c[3]);
      EXPECT_EQ(u.s.ConsoleWindow.TopLeft(), 0x0101);
      // The old window is kept whole: row 4 in the high byte and column 44, 2Ch, in the low one.
      EXPECT_EQ(u.s.ConsoleWindow.BottomRight(), 0x042C);
      EXPECT_EQ(Pos(u), 0x141E);
    }
  });
}

TEST_F(ScreenConsole, ClearInsertDeleteAndRegionScrolls) {
  pc.RunUnit([&](Units& u) {
    // Every row is filled with its own digit, so a check shows at once which row the text came
    // from. In the checks, the row of 3s has index 2.
    for (uint8_t row = 1; row <= 8; ++row) {
      u.s.WriteStringAt(P(std::string(20, static_cast<char>('0' + row))), row, 1, 0x07);
    }
    u.s.CurrentAttr = 0x2F;
    u.s.SetConsoleWindow(3, 2, 10, 6);  // columns 2-9, rows 1-5
    u.s.MoveCursorInWindow(3, 2);       // row 2, column 4
    u.s.ClearToLineEnd();
    // The cursor is at column index 4 and the window ends at 9, so six cells are blanked and the
    // 3s on either side stay.
    EXPECT_EQ(pc.RowText(kColor, 2, 0, 12), "3333      33");
    EXPECT_EQ(Pos(u), 0x0305);
    u.s.InsertLine();
    EXPECT_EQ(pc.RowText(kColor, 2, 0, 12), "33        33");
    // The part of the row inside the window moved down, so two 3s now stand between the 4s outside
    // it.
    EXPECT_EQ(pc.RowText(kColor, 3, 0, 12), "4433      44");
    EXPECT_EQ(pc.RowText(kColor, 6, 0, 12), "777777777777");
    u.s.DeleteLine();
    EXPECT_EQ(pc.RowText(kColor, 2, 0, 12), "3333      33");
    // The 6s inside the window were pushed out by the insertion, so deleting the line brings a
    // blank row in at the bottom.
    EXPECT_EQ(pc.RowText(kColor, 5, 0, 12), "66        66");
    u.s.MoveCursorInWindow(1, 5);
    u.s.WriteStringAt(P("XXXXXXXX"), 6, 3, 0x07);
    u.s.InsertLine();  // on the bottom row: that row only is blanked
    EXPECT_EQ(pc.RowText(kColor, 5, 0, 12), "66        66");
    EXPECT_EQ(pc.RowText(kColor, 4, 0, 12), "55555555555" + std::string("5"));
    // A count of 0 blanks the whole region. Row 8 lies below the console window, so this call
    // isn't confined to it.
    u.s.ScrollRegionUp(1, 8, 20, 8, 0);
    EXPECT_EQ(pc.RowText(kColor, 7, 0, 20), std::string(20, ' '));
    EXPECT_EQ(pc.Cell(kColor, 7, 0), 0x2F20);
    u.s.ClearConsoleWindow();
    for (int row = 1; row <= 5; ++row) EXPECT_EQ(pc.RowText(kColor, row, 2, 8), "        ");
    // The two columns to the left of the window keep their 2s.
    EXPECT_EQ(pc.RowText(kColor, 1, 0, 2), "22");
    EXPECT_EQ(Pos(u), 0x0203);
  });
}

TEST_F(ScreenConsole, StandardOutputGoesThroughTheConsole) {
  pc.RunUnit([&](Units& u) {
    u.s.ClearConsoleWindow();
    u.rt.Output.Write("Hello, ", 42);
    EXPECT_EQ(pc.RowText(kColor, 0, 0, 9), "Hello, 42");
    u.rt.Output.WriteLn("!");
    EXPECT_EQ(Pos(u), 0x0201);
    // A long write arrives in runs of 128 characters and in full.
    u.rt.Output.Write(std::string(300, 'x'));
    // 300 characters are three full rows of 80 and 60 more, which leaves the cursor at row 5,
    // column 61, or 3Dh.
    EXPECT_EQ(pc.RowText(kColor, 1), std::string(80, 'x'));
    EXPECT_EQ(pc.RowText(kColor, 4, 0, 60), std::string(60, 'x'));
    EXPECT_EQ(Pos(u), 0x053D);
  });
}

// Line input on a scripted keyboard.
class ScreenLineInput : public ScreenConsole {
 protected:
  void SetUp() override { pc.ScriptKeyboard(); }
  void Type(std::string_view text) { pc.Type(text); }
  void Key(uint16_t word) { pc.Key(word); }
  // Reads from the start of the buffer up to buffer_end, not from the read position, so a line
  // ReadLn has already used can still be inspected with its line end.
  std::string Buffer(Units& u) {
    std::string s;
    for (uint16_t i = 0; i < u.rt.Input.buffer_end; ++i) {
      s.push_back(static_cast<char>(pc.mem().ReadByte(u.rt.Input.buffer + i)));
    }
    return s;
  }
};

TEST_F(ScreenLineInput, BackspaceErasesAndEnterEndsWithCrLf) {
  Type("abc\bd\r");
  pc.RunUnit([&](Units& u) {
    u.s.ClearConsoleWindow();
    EXPECT_EQ(u.rt.Input.ReadLn(), "abd");
    EXPECT_EQ(Buffer(u), "abd\r\n");
    EXPECT_EQ(u.rt.Input.buffer_end, 5);
    EXPECT_EQ(pc.RowText(kColor, 0, 0, 4), "abd ");
    EXPECT_EQ(Pos(u), 0x0201);
  });
}

TEST_F(ScreenLineInput, CtrlFAndCtrlDRecallThePreviousLine) {
  Type("abd\r");
  // Ctrl-F recalls the rest of the previous line, whereas Ctrl-D in the next script recalls one
  // character at a time. Both work from the old text still lying in the input buffer.
  Type("\x06\r");
  Type("\x04\x04X\x06\r");
  pc.RunUnit([&](Units& u) {
    u.s.ClearConsoleWindow();
    EXPECT_EQ(u.rt.Input.ReadLn(), "abd");
    EXPECT_EQ(u.rt.Input.ReadLn(), "abd");
    EXPECT_EQ(pc.RowText(kColor, 1, 0, 4), "abd ");
    // Two recalled, X typed over the third; Ctrl-F then meets the old line's CR and stops.
    EXPECT_EQ(u.rt.Input.ReadLn(), "abX");
    EXPECT_EQ(pc.RowText(kColor, 2, 0, 4), "abX ");
  });
}

TEST_F(ScreenLineInput, EscapeAndCtrlAEraseTheWholeLine) {
  Type("hello\x1bhi\x01ok\r");
  pc.RunUnit([&](Units& u) {
    u.s.ClearConsoleWindow();
    EXPECT_EQ(u.rt.Input.ReadLn(), "ok");
    EXPECT_EQ(pc.RowText(kColor, 0, 0, 6), "ok    ");
  });
}

TEST_F(ScreenLineInput, LineIsLimitedTo126Characters) {
  Type(std::string(130, 'q') + "\r");
  pc.RunUnit([&](Units& u) {
    u.s.ClearConsoleWindow();
    EXPECT_EQ(u.rt.Input.ReadLn(), std::string(126, 'q'));
    // The last four characters are dropped, and 126 plus CR and LF make 128.
    EXPECT_EQ(u.rt.Input.buffer_end, 128);
    EXPECT_EQ(u.s.InputLineLimit, 126);
  });
}

TEST_F(ScreenLineInput, ALowerLimitHoldsForOneLine) {
  Type("abcdef\rabcdef\r");
  pc.RunUnit([&](Units& u) {
    // The d, e and f are ignored, yet Enter is still accepted. The limit then returns to 126 by
    // itself, so the second line comes through whole.
    u.s.InputLineLimit = 3;
    EXPECT_EQ(u.rt.Input.ReadLn(), "abc");
    EXPECT_EQ(u.s.InputLineLimit, 126);
    EXPECT_EQ(u.rt.Input.ReadLn(), "abcdef");
  });
}

TEST_F(ScreenLineInput, CtrlZEndsTheLineOnlyWhenAllowed) {
  // The literal is split because b is also a hexadecimal digit and would otherwise be read as part
  // of the \x1a escape.
  Type(
      "a\x1a"
      "b\r");
  // There is no Enter here: with CtrlZEndsInput set, the Ctrl-Z has to end the line by itself.
  Type("c\x1a");
  pc.RunUnit([&](Units& u) {
    u.s.ClearConsoleWindow();
    EXPECT_EQ(u.rt.Input.ReadLn(), "ab");
    u.s.CtrlZEndsInput = 1;
    const uint16_t before = Pos(u);
    EXPECT_EQ(u.rt.Input.ReadChar(), 'c');
    // The Ctrl-Z is stored in place of CR and LF, and Eof is true once it is the next character.
    EXPECT_EQ(Buffer(u), "c\x1a");
    EXPECT_TRUE(u.rt.Input.Eof());
    EXPECT_EQ(Pos(u), before + 1);  // only the c was echoed
  });
}

TEST_F(ScreenLineInput, ExtendedKeysAndControlsAreIgnored) {
  Type("a");
  Key(0x3B00);  // F1: the 0 is ignored, its scan code dropped
  Key(0x4800);
  Type("\x02\x05");
  // Kept apart from the controls above, since \x05b would be read as a single escape.
  Type("b\r");
  pc.RunUnit([&](Units& u) {
    EXPECT_EQ(u.rt.Input.ReadLn(), "ab");
    // Both halves of each extended key were used up. A scan code left over would have entered the
    // line as a character: 3Bh is a semicolon and 48h is H.
    EXPECT_EQ(u.s.PendingScanCode, 0);
  });
}

}  // namespace
}  // namespace pc::screen::testing

namespace pc::screen::testing {
namespace {

TEST(ScreenPutChar, DirectOrThroughTheBios) {
  ScreenMachine pc(Config(AdapterType::kVga));
  int write_calls = 0;
  pc.FrontVideo([&](Registers& r) {
    // Counts calls of the BIOS function that writes a character with its attribute, to tell the
    // two output paths apart.
    if (r.ah() == video_function::kWriteCharAttr) ++write_calls;
    return false;
  });
  pc.RunUnit([&](Units& u) {
    u.s.CurrentAttr = 0x1E;
    u.s.MoveCursorTo(5, 3);
    u.s.PutCharAtCursor('D');
    EXPECT_EQ(pc.Cell(kColor, 2, 4), 0x1E44);
    EXPECT_EQ(write_calls, 0);
    EXPECT_EQ(u.s.CharAtCursor(), 'D');
    EXPECT_EQ(u.s.GetCursorPos(), 0x0305);  // the cursor stays
    // Sends the next character through the BIOS. The result in the cell has the same form, so the
    // call count is what shows the difference.
    u.s.WriteDirect = 0;
    u.s.CurrentAttr = 0x70;
    u.s.PutCharAtCursor('B');
    EXPECT_EQ(write_calls, 1);
    EXPECT_EQ(pc.Cell(kColor, 2, 4), 0x7042);
  });
}

TEST(ScreenPutChar, WaitsForRetraceOnACgaWhateverThePage) {
  ScreenMachine pc(Config(AdapterType::kCga));
  pc.RunUnit([&](Units& u) {
    u.s.SetDisplayPage(1);
    // A text page takes 1000h bytes, so page 1 starts 100h paragraphs after B800h.
    ASSERT_EQ(u.s.VideoSeg, 0xB900);
    // Created after the page change, so the change's own accesses are not counted.
    SnowProbe probe(pc.m);
    u.s.PutCharAtCursor('p');
    EXPECT_GE(probe.reads, 1u);
    ASSERT_EQ(probe.writes.size(), 1u);
    // Interrupts are off for the write; one arriving between the wait and the write could delay it
    // past the retrace.
    EXPECT_FALSE(probe.writes[0].interrupts_enabled);
    probe.Reset();
    // Same segment, but this path writes without reading the status port, which the zero count
    // below confirms.
    u.s.WriteStringAt(P("q"), 1, 2, 0x07);  // the write family skips B900h
    EXPECT_EQ(probe.reads, 0u);
    EXPECT_EQ(pc.RowText(0xB900, 0, 0, 2), "pq");
  });
}

}  // namespace
}  // namespace pc::screen::testing
