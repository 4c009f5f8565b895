// A text screen drawn as pixels: each cell is one glyph of the font, in the colours its
// attribute gives on the screen's adapter. Pixels are palette indices 0..15 (the PC's
// IRGB colour numbers). Blinking text is drawn in its visible phase; whether attribute
// bit 7 blinks or brightens the background follows the screen's `blink_enabled`.
#pragma once

#include <cstdint>
#include <vector>

#include "host/qview/psf_font.h"
#include "pc/displayed_screen.h"

namespace pc::qview {

struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // row by row, one palette index each

  uint8_t At(int x, int y) const {
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
};

// Throws std::invalid_argument for a screen in a graphics mode or of the wrong shape.
IndexedImage RasterizeScreen(const DisplayedScreen& screen, const PsfFont& font);

}  // namespace pc::qview
