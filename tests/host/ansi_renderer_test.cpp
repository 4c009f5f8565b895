/*
 * Checks the frame-by-frame renderer by feeding what it sends to a simulated terminal and
 * comparing the picture there with the screen it was given. Session ties one renderer to one
 * terminal, and both carry state from frame to frame, so output has to be fed in the order it was
 * made. Typically a test draws DosPrompt, changes a few cells with Put and draws again, judging
 * the bytes as well as the picture. The exact strings depend on the cursor position and colours
 * the frame before left in the terminal. The one-shot form and the restore sequence are checked
 * here too.
 */
#include "host/render/ansi_renderer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "host/render/cp437.h"
#include "tests/host/screen_fixtures.h"
#include "tests/host/virtual_terminal.h"

namespace pc::render {
namespace {

using testing::BlankScreen;
using testing::ExpectTerminalShows;
using testing::Put;
using testing::VirtualTerminal;

// A renderer and the terminal it draws on, fed frame by frame.
struct Session {
  // The renderer is told only the colour depth. Size and wrapping go to the terminal alone, so a
  // screen narrower than the terminal can be fed as well.
  explicit Session(ColourDepth depth = ColourDepth::k16, int rows = 25, int cols = 80,
                   bool auto_wrap = false)
      : depth(depth), renderer(AnsiOptions{depth}), term(rows, cols, auto_wrap) {}

  // Drawing with the renderer directly would skip the feed: it would take those cells as shown,
  // and the next frame's changes would land on an outdated terminal.
  std::string Frame(const DisplayedScreen& s) {
    const std::string out = renderer.Render(s);
    term.Feed(out);
    return out;
  }

  ColourDepth depth;
  AnsiRenderer renderer;
  VirtualTerminal term;
};

DisplayedScreen DosPrompt() {
  DisplayedScreen s = BlankScreen();
  Put(s, 0, 0, "C:\\>dir", 0x07);
  Put(s, 1, 0, " Volume in drive C has no label", 0x07);
  Put(s, 10, 20, "\xC9\xCD\xCD\xBB", 0x1F);
  Put(s, 11, 20, "\xBA\x01\x02\xBA", 0x1E);
  // 80 characters fill the row up to the bottom-right corner, where a terminal that wraps could
  // scroll. As the last row drawn, it also leaves 4Eh as the terminal's colours after a full
  // frame.
  Put(s, 24, 0, std::string(80, '\xB1'), 0x4E);
  s.cursor_row = 2;
  s.cursor_col = 3;
  return s;
}

TEST(AnsiRenderer, FirstFrameClearsAndDrawsEverything) {
  Session t;
  const DisplayedScreen s = DosPrompt();
  const std::string out = t.Frame(s);
  // rfind from position 0 tests the beginning only. The reset precedes the clear because many
  // terminals clear with the background colour in force.
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J", 0), 0u);
  ExpectTerminalShows(t.term, s, t.depth);
  EXPECT_EQ(t.term.row(), 2);
  EXPECT_EQ(t.term.col(), 3);
  EXPECT_TRUE(t.term.cursor_visible());
}

TEST(AnsiRenderer, UnchangedScreenSendsNothing) {
  for (const ColourDepth depth : {ColourDepth::k16, ColourDepth::kTrueColour}) {
    Session t(depth);
    const DisplayedScreen s = DosPrompt();
    t.Frame(s);
    EXPECT_EQ(t.Frame(s), "");
    // A third frame shows that sending nothing did not disturb what the renderer remembers.
    EXPECT_EQ(t.Frame(s), "");
  }
}

TEST(AnsiRenderer, OneChangedCellIsShort) {
  struct Case {
    ColourDepth depth;
    int row, col;
    uint8_t character, attr;
  };
  const Case cases[] = {
      {ColourDepth::k16, 12, 40, 'Q', 0x07},   // character only
      {ColourDepth::k16, 0, 79, 0x03, 0x07},   // a glyph, last column
      {ColourDepth::k16, 24, 79, 0xDB, 0x4E},  // bottom-right
      {ColourDepth::k16, 5, 5, 0x1B, 0x9F},    // attribute change with blink
      {ColourDepth::k16, 11, 21, 0x02, 0xCE},  // within the box, new colours
      // True colour: the terminal's SGR is the status line's 4Eh, drawn last. A change
      // of both colours costs two 38;2/48;2 runs and may pass 40 bytes.
      {ColourDepth::kTrueColour, 12, 40, 0xB2, 0x4E},
      {ColourDepth::kTrueColour, 20, 60, 'x', 0x4F},  // foreground change only
      {ColourDepth::kTrueColour, 3, 70, 'y', 0x1E},   // background change only
  };
  // A new session for each case, so the change always starts from the colours and cursor of a
  // first frame. For 'Q' at 12,40 an absolute move takes 8 bytes, the colours 8, the glyph 1 and
  // the move back to 2,3 another 6: 23 in all.
  for (const Case& c : cases) {
    Session t(c.depth);
    DisplayedScreen s = DosPrompt();
    t.Frame(s);
    Put(s, c.row, c.col, std::string(1, static_cast<char>(c.character)), c.attr);
    const std::string out = t.Frame(s);
    SCOPED_TRACE(::testing::Message() << "cell " << c.row << "," << c.col);
    EXPECT_LT(out.size(), 40u) << out;
    EXPECT_NE(out.find(Cp437Glyph(c.character)), std::string::npos);
    ExpectTerminalShows(t.term, s, t.depth);
    EXPECT_EQ(t.term.row(), s.cursor_row);
    EXPECT_EQ(t.term.col(), s.cursor_col);
  }
}

TEST(AnsiRenderer, TypingAtTheCursorSendsOnlyTheGlyph) {
  Session t;
  DisplayedScreen s = DosPrompt();
  t.Frame(s);
  // The first key sets the prompt's colours (the status line was drawn last); after
  // that only the glyphs go out: the terminal's cursor advances with them.
  Put(s, 2, 3, "d", 0x07);
  // The screen's cursor moves along with the text. Left at column 3, it would need a move back
  // after the glyph.
  s.cursor_col = 4;
  EXPECT_EQ(t.Frame(s), "\x1b[37;40md");
  Put(s, 2, 4, "i", 0x07);
  s.cursor_col = 5;
  EXPECT_EQ(t.Frame(s), "i");
  // Code 18h goes out as an arrow of several bytes that still takes one column, so the cursor
  // needs no correction.
  Put(s, 2, 5, "\x18", 0x07);
  s.cursor_col = 6;
  EXPECT_EQ(t.Frame(s), "↑");
  ExpectTerminalShows(t.term, s, t.depth);
}

TEST(AnsiRenderer, ShortGapsAreReprintedInsteadOfMoved) {
  Session t;
  DisplayedScreen s = DosPrompt();
  t.Frame(s);
  // 'C' at 0,0 and 'r' at 0,6 change; the cursor then returns to 2,3.
  Put(s, 0, 0, "D", 0x07);
  // The cells at 0,1 and 0,2 are unchanged, but sending their two characters again is shorter than
  // even a relative move, which takes 4 bytes. Terminal positions count from 1, so the cursor's
  // 2,3 becomes 3;4.
  Put(s, 0, 3, "X", 0x07);
  const std::string out = t.Frame(s);
  // The terminal's SGR is still the status line's from the first frame.
  EXPECT_EQ(out, "\x1b[H\x1b[37;40mD:\\X\x1b[3;4H");
  ExpectTerminalShows(t.term, s, t.depth);
}

TEST(AnsiRenderer, RandomFramesKeepTheTerminalInStep) {
  for (const bool auto_wrap : {false, true}) {
    for (const ColourDepth depth : {ColourDepth::k16, ColourDepth::kTrueColour}) {
      for (const bool mono : {false, true}) {
        Session t(depth, 25, 80, auto_wrap);
        DisplayedScreen s = DosPrompt();
        s.monochrome = mono;
        // A fixed seed, so a failing frame number can be reached again.
        std::mt19937 rng(12345);
        auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        for (int frame = 0; frame < 150; ++frame) {
          // Nine frames in ten change 0 to 5 runs, where 0 leaves only the cursor to update; the
          // tenth changes 400, close to a full redraw.
          const int changes = frame % 10 == 9 ? 400 : pick(6);
          for (int k = 0; k < changes; ++k) {
            // Runs along a row, single cells, and the corners.
            const int row = k % 7 == 0 ? 24 : pick(25);
            const int col = k % 7 == 0 ? 79 : pick(80);
            // The run ends within its row: at column 75 it is 1 to 5 characters long, at column 79
            // exactly 1.
            const int length = 1 + pick(std::min(8, 80 - col));
            const uint8_t attr = pick(3) == 0 ? static_cast<uint8_t>(pick(256)) : 0x07;
            std::string text;
            for (int i = 0; i < length; ++i) text.push_back(static_cast<char>(pick(256)));
            Put(s, row, col, text, attr);
          }
          s.cursor_visible = pick(8) != 0;
          s.cursor_row = pick(25);
          s.cursor_col = pick(80);
          if (frame % 25 == 24) s.blink_enabled = !s.blink_enabled;
          t.Frame(s);
          ExpectTerminalShows(t.term, s, depth, "frame " + std::to_string(frame));
          // A hidden cursor may be left anywhere, so its position counts only while it shows.
          if (s.cursor_visible) {
            ASSERT_EQ(t.term.row(), s.cursor_row) << "frame " << frame;
            ASSERT_EQ(t.term.col(), s.cursor_col) << "frame " << frame;
          }
          ASSERT_EQ(t.term.cursor_visible(), s.cursor_visible) << "frame " << frame;
          if (::testing::Test::HasFailure()) return;
        }
      }
    }
  }
}

TEST(AnsiRenderer, RedrawsInFullWhenAskedOrWhenTheRulesChange) {
  Session t;
  DisplayedScreen s = DosPrompt();
  Put(s, 5, 0, "blinking", 0x9E);
  t.Frame(s);
  EXPECT_EQ(t.term.clears(), 1);

  // The screen is the same as before, so without this call the next frame would send nothing.
  t.renderer.Invalidate();
  t.Frame(s);
  EXPECT_EQ(t.term.clears(), 2);

  // Blinking off turns bit 7 into a bright background on every such cell.
  s.blink_enabled = false;
  t.Frame(s);
  EXPECT_EQ(t.term.clears(), 3);
  ExpectTerminalShows(t.term, s, t.depth);

  // Monochrome gives the same attribute bytes another meaning, so cells that did not change still
  // look different.
  s.monochrome = true;
  t.Frame(s);
  EXPECT_EQ(t.term.clears(), 4);
  ExpectTerminalShows(t.term, s, t.depth);

  // A 40-column mode.
  DisplayedScreen narrow = BlankScreen(25, 40, 0x2F);
  Put(narrow, 0, 0, "40 columns", 0x2F);
  t.Frame(narrow);
  EXPECT_EQ(t.term.clears(), 5);
  ExpectTerminalShows(t.term, narrow, t.depth);
  EXPECT_EQ(t.Frame(narrow), "");
}

TEST(AnsiRenderer, ScreenMemoryNeverSendsAControlByte) {
  // Every byte value in every cell position, with attributes of all kinds.
  DisplayedScreen s = BlankScreen();
  for (size_t i = 0; i < s.cells.size(); ++i) {
    // Character in the low byte, attribute in the high one: cell 300 gets character 2Ch and
    // attribute 34h (2100 mod 256). As 7 is odd, any 256 cells in a row go through all 256
    // attributes.
    s.cells[i] = static_cast<uint16_t>((i * 7 % 256) << 8 | i % 256);
  }
  for (const bool mono : {false, true}) {
    s.monochrome = mono;
    for (const ColourDepth depth : {ColourDepth::k16, ColourDepth::kTrueColour}) {
      Session t(depth);
      const std::string out = t.Frame(s);
      ExpectTerminalShows(t.term, s, depth);
      EXPECT_EQ(out.find('\x07'), std::string::npos);
      for (size_t p = out.find('\x1b'); p != std::string::npos; p = out.find('\x1b', p + 1)) {
        // The ESC bytes allowed are those that open the renderer's own sequences; character 1Bh
        // must go out as its glyph. An ESC at the very end fails too, as the string's closing zero
        // is read after it.
        ASSERT_EQ(out[p + 1], '[') << "a bare ESC at " << p;
      }
      const std::string standalone = RenderStandalone(s, AnsiOptions{depth});
      for (const char c : standalone) {
        if (c == '\n') continue;
        // Compared unsigned, since the bytes of a UTF-8 glyph are 80h and above and would be
        // negative in a signed char.
        EXPECT_TRUE(static_cast<uint8_t>(c) >= 0x20 || c == '\x1b') << int{c};
      }
    }
  }
}

TEST(AnsiRenderer, GraphicsModeShowsANoteOnce) {
  Session t;
  DisplayedScreen s = BlankScreen(25, 40);
  s.text_mode = false;
  s.bios_mode = 0x13;
  const std::string out = t.Frame(s);
  EXPECT_NE(out.find("13h"), std::string::npos);
  EXPECT_FALSE(t.term.cursor_visible());
  EXPECT_TRUE(t.term.errors().empty());
  // The note is remembered like a text frame, so it is not sent again while the mode stays.
  EXPECT_EQ(t.Frame(s), "");
  // Back to text: everything is drawn again and the cursor shows.
  const DisplayedScreen text = DosPrompt();
  t.Frame(text);
  ExpectTerminalShows(t.term, text, t.depth);
  EXPECT_TRUE(t.term.cursor_visible());
}

TEST(AnsiRenderer, RefusesAScreenWhoseCellsDoNotFit) {
  AnsiRenderer r;
  DisplayedScreen s = BlankScreen();
  // 1999 cells are left while the screen still claims 25 rows of 80.
  s.cells.pop_back();
  EXPECT_THROW(r.Render(s), std::invalid_argument);
  EXPECT_THROW(RenderStandalone(s), std::invalid_argument);
}

TEST(AnsiRenderer, RestoreSequenceResetsAndShowsTheCursor) {
  VirtualTerminal term(2, 2);
  // Hides the cursor, changes its shape and sets blinking bright white, so there is something to
  // undo in each respect.
  term.Feed("\x1b[?25l\x1b[3 q\x1b[5;97m");
  term.Feed(AnsiRenderer::RestoreSequence());
  EXPECT_TRUE(term.errors().empty());
  EXPECT_TRUE(term.cursor_visible());
  EXPECT_EQ(term.cursor_shape(), 0);
  // The colours in force show only in a character written with them, so one is sent and its style
  // compared with the default.
  term.Feed("z");
  EXPECT_TRUE(term.At(0, 0).style == testing::TermStyle{});
}

}  // namespace
}  // namespace pc::render
