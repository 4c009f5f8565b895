// What the display shows in a graphics mode, as the host reads it: every dot as a colour
// index, and the colour the adapter sends the monitor for each index.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace pc {

struct Rgb24 {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  bool operator==(const Rgb24&) const = default;
};

struct DisplayedPicture {
  static constexpr int kColours = 256;

  uint8_t bios_mode = 0;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;            // height rows of width colour indices
  std::array<Rgb24, kColours> colours{};  // what each index looks like on the monitor

  uint8_t Index(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
  Rgb24 Colour(int x, int y) const { return colours[Index(x, y)]; }
};

}  // namespace pc
