// The SGR each attribute gets, through the one-shot form on a one-cell screen, where the
// whole output is: SGR, the glyph, a reset and a newline.
#include <gtest/gtest.h>

#include <string>

#include "host/render/ansi_renderer.h"
#include "tests/host/screen_fixtures.h"

namespace pc::render {
namespace {

using testing::BlankScreen;
using testing::Put;

// One attribute, how the adapter is set to read it, and the SGR expected. glyph_shown is false for
// the invisible monochrome attributes, where a space is sent instead of the character.
struct AttributeCase {
  uint8_t attr;
  bool monochrome;
  bool blink_enabled;
  ColourDepth depth;
  const char* sgr;
  bool glyph_shown;
};

// Both flags change the meaning of the same attribute byte, so they belong to the screen and are
// set before rendering; only the colour depth is an option of the renderer.
std::string OneCell(const AttributeCase& c, uint8_t character = 'X') {
  DisplayedScreen s = BlankScreen(1, 1);
  s.monochrome = c.monochrome;
  s.blink_enabled = c.blink_enabled;
  Put(s, 0, 0, std::string(1, static_cast<char>(character)), c.attr);
  return RenderStandalone(s, AnsiOptions{c.depth});
}

constexpr auto k16 = ColourDepth::k16;
constexpr auto kRgb = ColourDepth::kTrueColour;

// The sequences open with 0, so they hold whatever the terminal had before. The PC numbers colours
// with blue as bit 0 and red as bit 2, the terminal the other way round: 4Eh is foreground Eh,
// yellow, 93, on background 4, red, 41.
TEST(AnsiColours, AttributeTable) {
  // With blinking on, 9Eh is blink on background 1: 5;93;44. With it off, bit 7 joins the
  // background, which becomes 9: 93;104.
  const AttributeCase cases[] = {
      // Colour adapters: low nibble foreground, high background; PC blue is terminal 4.
      {0x07, false, true, k16, "\x1b[0;37;40m", true},
      {0x1F, false, true, k16, "\x1b[0;97;44m", true},
      {0x4E, false, true, k16, "\x1b[0;93;41m", true},
      {0x06, false, true, k16, "\x1b[0;33;40m", true},
      {0x30, false, true, k16, "\x1b[0;30;46m", true},
      {0x5D, false, true, k16, "\x1b[0;95;45m", true},
      {0x28, false, true, k16, "\x1b[0;90;42m", true},
      {0x11, false, true, k16, "\x1b[0;34;44m", true},  // same colours: the glyph is sent
      // Bit 7: blink, or a bright background.
      {0x9E, false, true, k16, "\x1b[0;5;93;44m", true},
      {0x9E, false, false, k16, "\x1b[0;93;104m", true},
      {0xFF, false, false, k16, "\x1b[0;97;107m", true},
      {0xC0, false, false, k16, "\x1b[0;30;101m", true},
      // True colour: the CGA palette exactly, brown included.
      {0x06, false, true, kRgb, "\x1b[0;38;2;170;85;0;48;2;0;0;0m", true},
      {0x1F, false, true, kRgb, "\x1b[0;38;2;255;255;255;48;2;0;0;170m", true},
      {0x9C, false, false, kRgb, "\x1b[0;38;2;255;85;85;48;2;85;85;255m", true},
      {0xB8, false, true, kRgb, "\x1b[0;5;38;2;85;85;85;48;2;0;170;170m", true},
      // Monochrome: normal, bright, underline, reverse, invisible.
      {0x07, true, true, k16, "\x1b[0;37;40m", true},
      {0x0F, true, true, k16, "\x1b[0;1;97;40m", true},
      {0x01, true, true, k16, "\x1b[0;4;37;40m", true},
      {0x09, true, true, k16, "\x1b[0;1;4;97;40m", true},
      {0x81, true, true, k16, "\x1b[0;4;5;37;40m", true},
      {0x70, true, true, k16, "\x1b[0;30;47m", true},
      {0xF0, true, true, k16, "\x1b[0;5;30;47m", true},
      {0xF0, true, false, k16, "\x1b[0;30;107m", true},
      {0x00, true, true, k16, "\x1b[0;30;40m", false},
      {0x08, true, true, k16, "\x1b[0;30;40m", false},
      {0x80, true, true, k16, "\x1b[0;30;40m", false},
      {0x88, true, false, k16, "\x1b[0;30;40m", false},
      {0x77, true, true, k16, "\x1b[0;37;47m", false},
      {0x7F, true, true, k16, "\x1b[0;37;47m", false},
      {0xF7, true, true, k16, "\x1b[0;37;47m", false},
      {0xF7, true, false, k16, "\x1b[0;97;107m", false},
      // Other patterns show as normal text; underline needs a black background.
      {0x11, true, true, k16, "\x1b[0;37;40m", true},
      {0x02, true, true, k16, "\x1b[0;37;40m", true},
      {0x47, true, true, k16, "\x1b[0;37;40m", true},
      {0x71, true, true, k16, "\x1b[0;37;40m", true},
      {0x07, true, true, kRgb, "\x1b[0;38;2;170;170;170;48;2;0;0;0m", true},
  };
  for (const AttributeCase& c : cases) {
    const std::string expected = std::string(c.sgr) + (c.glyph_shown ? "X" : " ") + "\x1b[0m\n";
    EXPECT_EQ(OneCell(c), expected)
        << "attribute " << std::hex << int{c.attr} << (c.monochrome ? " mono" : " colour")
        << (c.blink_enabled ? " blink" : " bright");
  }
}

// Two cells in a row: the second SGR carries only what changed.
TEST(AnsiColours, SgrCarriesOnlyTheChange) {
  struct Case {
    uint8_t first, second;
    bool monochrome;
    const char* between;
  };
  // There is no leading 0 here: what stays is not mentioned and what ends has its own code. From
  // 09h to 01h in monochrome, bold ends (22) and the colour drops from 97 to 37, while the
  // underline simply goes on.
  const Case cases[] = {
      {0x07, 0x07, false, ""},           {0x07, 0x0E, false, "\x1b[93m"},
      {0x07, 0x17, false, "\x1b[44m"},   {0x1F, 0x4E, false, "\x1b[93;41m"},
      {0x87, 0x07, false, "\x1b[25m"},   {0x07, 0x87, false, "\x1b[5m"},
      {0x0F, 0x07, true, "\x1b[22;37m"}, {0x09, 0x01, true, "\x1b[22;37m"},
      {0x01, 0x07, true, "\x1b[24m"},    {0x07, 0x70, true, "\x1b[30;47m"},
  };
  for (const Case& c : cases) {
    DisplayedScreen s = BlankScreen(1, 2);
    s.monochrome = c.monochrome;
    Put(s, 0, 0, "a", c.first);
    Put(s, 0, 1, "b", c.second);
    const std::string out = RenderStandalone(s);
    // An SGR has only digits, semicolons, [ and m after its ESC, so the first a and b found are
    // the two cells themselves.
    const size_t a = out.find('a');
    const size_t b = out.find('b');
    // A missing letter has to stop the test here: npos + 1 wraps to 0, and the cut below would
    // take the wrong text.
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    EXPECT_EQ(out.substr(a + 1, b - a - 1), c.between)
        << std::hex << int{c.first} << " -> " << int{c.second};
  }
}

TEST(AnsiColours, StandaloneDrawsEveryRowAndEndsReset) {
  DisplayedScreen s = BlankScreen(3, 4, 0x1F);
  // Codes 01h, 1Bh and 07h are pictures on the PC and must not reach the terminal as controls.
  // Inside a row only the change of colours is sent; after the reset that ends a row, the next one
  // begins with a full SGR.
  Put(s, 1, 0, "\x01\x1b\x07", 0x4E);
  const std::string out = RenderStandalone(s);
  EXPECT_EQ(out,
            "\x1b[0;97;44m    \x1b[0m\n"
            "\x1b[0;93;41m☺←•\x1b[97;44m \x1b[0m\n"
            "\x1b[0;97;44m    \x1b[0m\n");
}

TEST(AnsiColours, StandaloneGraphicsModeIsANote) {
  DisplayedScreen s = BlankScreen(25, 40);
  // In a graphics mode the cells are not drawn: the output is a plain text note that names the
  // BIOS mode in hex, without escape sequences.
  s.text_mode = false;
  s.bios_mode = 0x04;
  const std::string out = RenderStandalone(s);
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  EXPECT_NE(out.find("04h"), std::string::npos);
  EXPECT_EQ(out.back(), '\n');
}

}  // namespace
}  // namespace pc::render
