// A text screen drawn as pixels: each cell is one glyph of the font, in the colours its
// attribute gives on the screen's adapter. Pixels are palette indices 0..15 (the PC's
// IRGB colour numbers), two to a byte as a 16-colour PNG keeps them. Blinking text is
// drawn in its visible phase; whether attribute bit 7 blinks or brightens the background
// follows the screen's `blink_enabled`. A 40-column screen has its pixels doubled in
// width, so it fills the same 640 pixels as an 80-column one, as on a real display.
#pragma once

#include <cstdint>
#include <vector>

#include "host/qview/psf_font.h"
#include "pc/displayed_screen.h"

namespace pc::qview {

// Pixels of 4 bits, row by row, the left pixel of each byte in its high nibble; a row
// with an odd width ends in a half-used byte.
struct IndexedImage {
  static constexpr int kPixelsPerByte = 2;
  static constexpr int kNibbleShift = 4;
  static constexpr uint8_t kNibbleMask = 0x0F;

  int width = 0;
  int height = 0;
  size_t row_bytes = 0;
  std::vector<uint8_t> data;

  IndexedImage() = default;
  IndexedImage(int w, int h) { Resize(w, h); }
  // Keeps the buffer's capacity, so an image drawn again and again allocates once.
  void Resize(int w, int h) {
    width = w;
    height = h;
    row_bytes = (static_cast<size_t>(w) + kPixelsPerByte - 1) / kPixelsPerByte;
    data.assign(row_bytes * static_cast<size_t>(h), 0);
  }
  uint8_t At(int x, int y) const {
    const uint8_t b = data[static_cast<size_t>(y) * row_bytes + static_cast<size_t>(x / 2)];
    return x % 2 == 0 ? b >> kNibbleShift : b & kNibbleMask;
  }
  void Set(int x, int y, uint8_t index) {
    uint8_t& b = data[static_cast<size_t>(y) * row_bytes + static_cast<size_t>(x / 2)];
    b = x % 2 == 0 ? static_cast<uint8_t>((b & kNibbleMask) | index << kNibbleShift)
                   : static_cast<uint8_t>((b & ~kNibbleMask) | (index & kNibbleMask));
  }
};

// Throws std::invalid_argument for a screen in a graphics mode or of the wrong shape.
void RasterizeScreen(const DisplayedScreen& screen, const PsfFont& font, IndexedImage& image);
inline IndexedImage RasterizeScreen(const DisplayedScreen& screen, const PsfFont& font) {
  IndexedImage image;
  RasterizeScreen(screen, font, image);
  return image;
}

}  // namespace pc::qview
