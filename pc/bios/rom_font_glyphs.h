// The glyphs of the video ROM's fonts, 256 characters in code page 437 order, one byte a
// line with the leftmost dot in bit 7. Generated at build time from Debian's console fonts
// (rom_font_generator), so the tables come from the build folder.
#pragma once

#include <array>
#include <cstdint>

namespace pc::video {

extern const std::array<uint8_t, 256 * 8> kRomGlyphs8x8;
extern const std::array<uint8_t, 256 * 14> kRomGlyphs8x14;
extern const std::array<uint8_t, 256 * 16> kRomGlyphs8x16;

// The low byte of each table's byte sum, for the checksum of the ROM that holds them.
extern const uint8_t kRomGlyphs8x8Sum;
extern const uint8_t kRomGlyphs8x14Sum;
extern const uint8_t kRomGlyphs8x16Sum;

}  // namespace pc::video
