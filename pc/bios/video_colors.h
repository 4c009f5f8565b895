// The colours the VGA's and MCGA's BIOS loads into the colour table (DAC): the EGA's 64
// colours for the modes that take their colours through the palette registers, and the
// 256-colour table of mode 13h (which the MCGA loads for every mode); and gray summing.
#pragma once

#include <array>
#include <cstdint>

#include "pc/video/video_adapter.h"

namespace pc::video {

inline constexpr int kEgaColors = 64;

// An EGA colour number as the VGA shows it: bits 2-0 red, green, blue at two thirds of
// full, bits 5-3 the same at one third.
Rgb EgaColor(uint8_t n);

// The palette registers' power-on values for 16 colours: the EGA colour of each CGA colour
// (brown's green at one third).
const std::array<uint8_t, 16>& DefaultPaletteRegisters();

// The default 256-colour table: the 16 CGA colours, 16 grays from black to white, nine
// blocks of 24 hues around the colour wheel (high, medium and low saturation at high,
// medium and low intensity), then black.
const std::array<Rgb, kDacEntries>& Default256Colors();

// The gray of a colour: 30% red, 59% green, 11% blue, rounded.
uint8_t GraySum(const Rgb& rgb);

}  // namespace pc::video
