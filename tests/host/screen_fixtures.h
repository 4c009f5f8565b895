// Hand-built screens for the renderer tests, and the check that a virtual terminal shows
// what a screen holds.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/render/cell_style.h"
#include "host/render/cp437.h"
#include "host/render/sgr.h"
#include "pc/displayed_screen.h"
#include "tests/host/virtual_terminal.h"

namespace pc::render::testing {

// The attribute goes in the high byte and a space in the low one, so the default cell is 0720h.
// Fields not set here keep the defaults of DisplayedScreen.
inline DisplayedScreen BlankScreen(int rows = 25, int cols = 80, uint8_t attr = 0x07) {
  DisplayedScreen s;
  s.rows = rows;
  s.cols = cols;
  s.cells.assign(static_cast<size_t>(rows * cols), static_cast<uint16_t>(attr << 8 | ' '));
  return s;
}

// The index is linear, so text running past the last column continues on the next row, and the
// caller must keep it inside the cells. Casting c to uint8_t stops a byte such as FFh from
// sign-extending over the attribute: with 07h it gives 07FFh.
inline void Put(DisplayedScreen& s, int row, int col, std::string_view bytes, uint8_t attr) {
  for (const char c : bytes) {
    s.cells[static_cast<size_t>(row * s.cols + col++)] =
        static_cast<uint16_t>(attr << 8 | static_cast<uint8_t>(c));
  }
}

// The PC's colour numbers (blue = bit 0, red = bit 2) in the terminal's order (red first).
inline constexpr std::array<int, 16> kTerminalIndexOfPcColour = {0, 4,  2,  6,  1, 5,  3,  7,
                                                                 8, 12, 10, 14, 9, 13, 11, 15};

// pc_colour indexes 16-entry tables, so it must be 0 to 15. Any depth other than k16 is compared
// as a packed RGB value.
inline int TerminalColour(uint8_t pc_colour, ColourDepth depth) {
  if (depth == ColourDepth::k16) return kTerminalIndexOfPcColour[pc_colour];
  const palette::Rgb c = palette::kCga[pc_colour];
  return kRgbFlag | (c.r << 16) | (c.g << 8) | c.b;
}

// Every cell of the terminal as the screen's attribute rules say, and the cursor.
inline void ExpectTerminalShows(const VirtualTerminal& term, const DisplayedScreen& s,
                                ColourDepth depth, const std::string& context = "") {
  SCOPED_TRACE(context);
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(term.errors().empty()) << term.errors().front();
  int mismatches = 0;
  for (int row = 0; row < s.rows; ++row) {
    for (int col = 0; col < s.cols; ++col) {
      // The expected look comes from LookOf, so a mistake in those rules would not show up here;
      // tests that pin exact colours or sequences cover that.
      const CellLook look = LookOf(s.Attr(row, col), s.monochrome, s.blink_enabled);
      const TermCell& got = term.At(row, col);
      const std::string glyph(look.glyph_visible ? Cp437Glyph(s.Char(row, col)) : " ");
      const TermStyle style{TerminalColour(look.style.fg, depth),
                            TerminalColour(look.style.bg, depth), look.style.bold,
                            look.style.underline, look.style.blink};
      // The count goes up only for a wrong cell, because && stops early. The first three are
      // described and the rest just counted, which keeps a wholly wrong screen readable.
      if ((got.glyph != glyph || !(got.style == style)) && ++mismatches <= 3) {
        ADD_FAILURE() << "cell " << row << "," << col << ": shows '" << got.glyph << "' fg "
                      << got.style.fg << " bg " << got.style.bg << ", expected '" << glyph
                      << "' fg " << style.fg << " bg " << style.bg;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace pc::render::testing
