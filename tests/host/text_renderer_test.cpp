/*
 * Checks the plain-text form of a screen: a line for each row, trailing blanks cut, and code page
 * 437 bytes turned into UTF-8 glyphs. Tests build a screen with BlankScreen and Put, render it
 * with RenderText and split the result with Lines. Graphics modes and cell arrays of the wrong
 * size are covered too.
 */
#include "host/render/text_renderer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "host/render/cp437.h"
#include "tests/host/screen_fixtures.h"

namespace pc::render {
namespace {

using testing::BlankScreen;
using testing::Put;
using namespace std::string_view_literals;

// The loop leaves start just past the last newline, so start equals the size only if the text ends
// in one. Empty lines are kept: "a\n\n" gives "a" and "".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
    lines.push_back(text.substr(start, nl - start));
  }
  EXPECT_EQ(start, text.size()) << "text does not end with a newline";
  return lines;
}

TEST(TextRenderer, OneLinePerRowWithTrailingBlanksRemoved) {
  DisplayedScreen s = BlankScreen();
  Put(s, 0, 0, "C:\\>dir", 0x07);
  Put(s, 1, 3, "two  words", 0x1E);   // leading and inner blanks stay
  // The sv suffix keeps the zero bytes; a plain literal would be cut at the first one.
  Put(s, 2, 0, "nul\0\0\0"sv, 0x07);  // 00h is blank too
  Put(s, 3, 0, "ff\xFF\xFF", 0x07);   // and so is FFh
  Put(s, 4, 0,
      "\xFF"
      "x",
      0x07);                  // but not when text follows
  Put(s, 24, 79, "!", 0x70);  // the last cell
  const std::vector<std::string> lines = Lines(RenderText(s));
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[0], "C:\\>dir");
  EXPECT_EQ(lines[1], "   two  words");
  EXPECT_EQ(lines[2], "nul");
  EXPECT_EQ(lines[3], "ff");
  // An FFh that is kept comes out as a no-break space.
  EXPECT_EQ(lines[4], "\u00A0x");
  EXPECT_EQ(lines[5], "");
  EXPECT_EQ(lines[24], std::string(79, ' ') + "!");
}

TEST(TextRenderer, ControlBytesBecomeGlyphs) {
  DisplayedScreen s = BlankScreen(25, 40);
  // Fills the screen with 00h to 1Eh and 7Fh in turn. With 40 columns no row ends in 00h, so
  // trimming removes nothing.
  for (size_t i = 0; i < s.cells.size(); ++i) {
    s.cells[i] = static_cast<uint16_t>(0x0700 | (i % 0x20 == 0x1F ? 0x7F : i % 0x20));
  }
  const std::string text = RenderText(s);
  // The cast matters where char is signed: UTF-8 bytes from 80h up would compare as negative.
  for (const char c : text) {
    EXPECT_TRUE(static_cast<uint8_t>(c) >= 0x20 || c == '\n') << int{c};
  }
  const std::vector<std::string> lines = Lines(text);
  ASSERT_EQ(lines.size(), 25u);
  std::string row0;
  for (int col = 0; col < 40; ++col) row0.append(Cp437Glyph(s.Char(0, col)));
  EXPECT_EQ(lines[0], row0);
  EXPECT_EQ(lines[0].rfind(" ☺☻♥", 0), 0u);  // 00h leads the row, blank but not trailing
}

TEST(TextRenderer, GraphicsModeGivesOneLineNote) {
  DisplayedScreen s = BlankScreen(25, 40);
  s.text_mode = false;
  s.bios_mode = 0x13;
  const std::vector<std::string> lines = Lines(RenderText(s));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("13h"), std::string::npos) << lines[0];
}

TEST(TextRenderer, RefusesAScreenWhoseCellsDoNotFit) {
  DisplayedScreen s = BlankScreen(25, 80);
  // Leaves 1920 cells for a screen that claims 2000, which has to throw instead of reading past
  // the end.
  s.cells.resize(80 * 24);
  EXPECT_THROW(RenderText(s), std::invalid_argument);
}

}  // namespace
}  // namespace pc::render
