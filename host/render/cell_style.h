// How an attribute byte looks: foreground and background as palette indices 0..15 (the
// IRGB order of the colour adapters) and the terminal's bold, underline and blink. Colour
// adapters take the low nibble as foreground and the high one as background, bit 7
// blinking or, with blinking off, brightening the background. Monochrome adapters follow
// the MDA: only a few foreground/background patterns mean anything.
#pragma once

#include <array>
#include <cstdint>

namespace pc::render {

namespace palette {
inline constexpr uint8_t kBlack = 0x0;
inline constexpr uint8_t kLightGrey = 0x7;
inline constexpr uint8_t kWhite = 0xF;
inline constexpr uint8_t kBright = 0x8;  // the intensity bit of a palette index

struct Rgb {
  uint8_t r, g, b;
};
// The colours a CGA-compatible monitor shows; colour 6 is brown, not dark yellow.
inline constexpr std::array<Rgb, 16> kCga = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};
}  // namespace palette

struct CellStyle {
  uint8_t fg = palette::kLightGrey;
  uint8_t bg = palette::kBlack;
  bool bold = false;
  bool underline = false;
  bool blink = false;
  bool operator==(const CellStyle&) const = default;
};

// A cell's style, and whether its character shows at all (an MDA draws nothing for the
// patterns whose foreground equals the background).
struct CellLook {
  CellStyle style;
  bool glyph_visible = true;
};

const CellLook& LookOf(uint8_t attribute, bool monochrome, bool blink_enabled);

}  // namespace pc::render
