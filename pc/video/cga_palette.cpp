/*
 * Turns a colour select byte into up to four IRGB numbers by picking a fixed set of three and
 * adding its brightness.
 */
#include "pc/video/cga_palette.h"

#include <cstddef>

namespace pc::cga_palette {

namespace {
constexpr std::array<uint8_t, 3> kGreenRedBrown = {0x2, 0x4, 0x6};
constexpr std::array<uint8_t, 3> kCyanMagentaGrey = {0x3, 0x5, 0x7};
constexpr std::array<uint8_t, 3> kCyanRedGrey = {0x3, 0x4, 0x7};
}  // namespace

std::array<uint8_t, 4> DotColours(uint8_t select, bool high_res, bool grey) {
  std::array<uint8_t, 4> colours{};
  if (high_res) {
    colours[1] = select & kColourMask;
    return colours;
  }
  colours[0] = select & kColourMask;
  // The grey flag outranks the palette bit.
  const auto& set = grey                     ? kCyanRedGrey
                    : (select & kPaletteOne) ? kCyanMagentaGrey
                                             : kGreenRedBrown;
  // The background keeps its own intensity: select 31h gives colours 1, 0Bh, 0Dh and 0Fh.
  const uint8_t bright = (select & kIntensity) ? kBright : 0;
  for (std::size_t i = 0; i < set.size(); ++i)
    colours[i + 1] = static_cast<uint8_t>(set[i] | bright);
  return colours;
}

}  // namespace pc::cga_palette
