// The colours the CGA's colour select register (3D9h) gives the dots of its graphics
// modes, as IRGB colour numbers: in 320-dot modes the background and one of three sets of
// colours 1-3 (green/red/brown, cyan/magenta/grey, or cyan/red/grey with the black-and-white
// bit), each set bright with the intensity bit; in 640-dot mode black and the foreground.
#pragma once

#include <array>
#include <cstdint>

namespace pc::cga_palette {

inline constexpr uint8_t kColourMask = 0x0F;  // background (320 dots) or foreground (640)
inline constexpr uint8_t kIntensity = 0x10;
inline constexpr uint8_t kPaletteOne = 0x20;
inline constexpr uint8_t kBright = 0x08;  // the I of IRGB

// Colours 0..3 (640 dots: 0..1, the rest black).
std::array<uint8_t, 4> DotColours(uint8_t select, bool high_res, bool grey);

}  // namespace pc::cga_palette
