/*
 * Checks how the text cursor gets from the emulated screen to escape sequences: which shape its
 * scan lines amount to, when it counts as hidden, and which short sequence takes it from one cell
 * to another. Some checks compare the exact bytes, others feed them to a VirtualTerminal and read
 * back where the cursor is and how it looks. The renderer's test uses one AnsiRenderer throughout
 * and expects differences from the frame before, so its steps depend on their order.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/render/ansi_renderer.h"
#include "host/render/cursor_moves.h"
#include "host/render/cursor_shape.h"
#include "tests/host/screen_fixtures.h"
#include "tests/host/virtual_terminal.h"

namespace pc::render {
namespace {

using testing::BlankScreen;
using testing::VirtualTerminal;

// The lines' share of the cell and their place in it decide together: 6-7 of 8 is thin and at the
// bottom, an underline; 5-7 is one line more and already a bar; 1-7 nearly fills the cell and is a
// block.
TEST(CursorShape, FromScanLinesAndCellHeight) {
  struct Case {
    int start, end, height;
    CursorShape shape;
  };
  const Case cases[] = {
      {6, 7, 8, CursorShape::kUnderline},     // CGA default
      {11, 12, 14, CursorShape::kUnderline},  // MDA default
      {13, 14, 16, CursorShape::kUnderline},  // VGA default
      {7, 7, 8, CursorShape::kUnderline},    {0, 7, 8, CursorShape::kBlock},
      {1, 7, 8, CursorShape::kBlock},        {0, 13, 14, CursorShape::kBlock},
      {0, 31, 16, CursorShape::kBlock},  // end past the cell is cut at its bottom
      {6, 2, 8, CursorShape::kBlock},    // wraps round: top and bottom
      {4, 7, 8, CursorShape::kBar},      // half block
      {8, 15, 16, CursorShape::kBar},        {0, 1, 8, CursorShape::kBar},  // at the top
      {3, 4, 8, CursorShape::kBar},                                         // in the middle
      {5, 7, 8, CursorShape::kBar},     // three of eight lines: not thin
      {8, 9, 8, CursorShape::kHidden},  // below the cell
      {15, 15, 14, CursorShape::kHidden},
  };
  for (const Case& c : cases) {
    DisplayedScreen s = BlankScreen();
    s.cursor_start = static_cast<uint8_t>(c.start);
    s.cursor_end = static_cast<uint8_t>(c.end);
    s.char_height = c.height;
    EXPECT_EQ(CursorShapeOf(s), c.shape) << c.start << "-" << c.end << " of " << c.height;
  }
}

TEST(CursorShape, HiddenWhenTheScreenSaysSoOrOffScreen) {
  DisplayedScreen s = BlankScreen();
  // Shows that the fixture starts with a visible cursor; otherwise the hidden results below would
  // prove nothing.
  EXPECT_NE(CursorShapeOf(s), CursorShape::kHidden);
  s.cursor_visible = false;
  EXPECT_EQ(CursorShapeOf(s), CursorShape::kHidden);
  s.cursor_visible = true;
  s.cursor_row = 25;
  EXPECT_EQ(CursorShapeOf(s), CursorShape::kHidden);
  // The row goes back on the screen first, so that the text_mode flag alone accounts for the last
  // result.
  s.cursor_row = 0;
  s.text_mode = false;
  EXPECT_EQ(CursorShapeOf(s), CursorShape::kHidden);
}

TEST(CursorShape, RendererSendsShapeAndVisibilityOnlyOnChange) {
  AnsiRenderer r;
  VirtualTerminal term(25, 80);
  DisplayedScreen s = BlankScreen();
  s.cursor_start = 6;
  s.cursor_end = 7;
  s.char_height = 8;
  term.Feed(r.Render(s));
  EXPECT_EQ(term.cursor_shape(), 3);  // blinking underline
  EXPECT_TRUE(term.cursor_visible());

  s.cursor_start = 0;
  std::string out = r.Render(s);
  EXPECT_EQ(out, "\x1b[1 q");  // blinking block, nothing else
  term.Feed(out);

  s.cursor_start = 4;
  term.Feed(r.Render(s));
  EXPECT_EQ(term.cursor_shape(), 5);  // blinking bar

  s.cursor_visible = false;
  EXPECT_EQ(r.Render(s), "\x1b[?25l");
  // Nothing has changed since the call above, so the same frame again must cost no bytes.
  EXPECT_EQ(r.Render(s), "");

  // Shown again, somewhere else, same shape: a move and ?25h, no DECSCUSR.
  s.cursor_visible = true;
  s.cursor_row = 10;
  s.cursor_col = 10;
  out = r.Render(s);
  // Row and column 10 count from 0 and terminals count from 1, hence 11;11. The move comes before
  // ?25h, so the cursor does not appear at its old place first.
  EXPECT_EQ(out, "\x1b[11;11H\x1b[?25h");
  term.Feed(out);
  EXPECT_EQ(term.row(), 10);
  EXPECT_EQ(term.col(), 10);
  EXPECT_TRUE(term.errors().empty());
}

TEST(CursorMoves, ShortestSequence) {
  using P = TerminalPosition;
  struct Case {
    std::optional<P> from;
    P to;
    const char* sequence;
  };
  // Without a known start only absolute moves will do. With one, the shorter sequence wins: from
  // column 70 to 2, ESC[3G takes four bytes where ESC[68D would take five. On a tie, as from
  // column 10 to 20, the relative ESC[10C is expected rather than ESC[21G.
  const Case cases[] = {
      {std::nullopt, {0, 0}, "\x1b[H"},
      {std::nullopt, {4, 0}, "\x1b[5H"},
      {std::nullopt, {24, 79}, "\x1b[25;80H"},
      {std::nullopt, {0, 5}, "\x1b[1;6H"},
      {P{3, 3}, {3, 3}, ""},
      {P{5, 10}, {5, 0}, "\r"},
      {P{5, 10}, {5, 11}, "\x1b[C"},
      {P{5, 10}, {5, 20}, "\x1b[10C"},
      {P{5, 10}, {5, 9}, "\x1b[D"},
      {P{5, 70}, {5, 2}, "\x1b[3G"},
      {P{3, 4}, {4, 4}, "\x1b[B"},
      {P{10, 4}, {2, 4}, "\x1b[8A"},
      {P{2, 5}, {7, 9}, "\x1b[8;10H"},
      {P{2, 5}, {0, 0}, "\x1b[H"},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendMove(c.from, c.to, out);
    EXPECT_EQ(out, c.sequence) << "to " << c.to.row << "," << c.to.col;
    // And the terminal lands where asked.
    VirtualTerminal term(25, 80);
    // A known start is set up with an absolute move, because a relative sequence lands right only
    // from the cell it was made for.
    if (c.from) {
      std::string place;
      AppendMove(std::nullopt, *c.from, place);
      term.Feed(place);
    }
    term.Feed(out);
    EXPECT_EQ(term.row(), c.to.row);
    EXPECT_EQ(term.col(), c.to.col);
  }
}

}  // namespace
}  // namespace pc::render
