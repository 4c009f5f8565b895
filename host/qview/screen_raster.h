// A text screen drawn as pixels: each cell is one glyph of the font, in the colours its
// attribute gives on the screen's adapter. Pixels are palette indices 0..15 (the PC's
// IRGB colour numbers), two to a byte as a 16-colour PNG keeps them. Blinking text is
// drawn in its visible phase; whether attribute bit 7 blinks or brightens the background
// follows the screen's `blink_enabled`. Cells are as wide as the adapter's dot clock makes
// them: eight dots of an 8-wide font, or nine, the ninth repeating the eighth for the line
// drawing characters C0h-DFh so that their lines join (blank for the others). A 40-column
// screen has its pixels doubled in width, so it fills the width of an 80-column one, as
// on a real display.
#pragma once

#include <cstdint>
#include <vector>

#include "host/fonts/psf_font.h"
#include "pc/displayed_screen.h"
#include "pc/video/video_adapter.h"

namespace pc::qview {

using fonts::PsfFont;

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

// How wide a character cell is in dots. An 8-wide font fills eight of them; a ninth dot is
// blank, or the eighth again for C0h-DFh when `line_graphics` is on. A font of another
// width is drawn at its own width.
struct CellDots {
  int dots = 8;
  bool line_graphics = false;
};
inline constexpr CellDots kEightDotCells{8, false};
inline constexpr CellDots kNineDotCells{9, true};

// The cells an adapter draws its text modes with: nine dots on the VGA and on the
// monochrome displays of the MDA and EGA, eight on the CGA, the EGA's colour display and
// the MCGA.
CellDots NativeCellDots(AdapterType adapter);

// Draws a text screen a scan line at a time, so that a picture need never be held whole.
// Keeps references to the screen and the font, which must outlive it. A copy draws on its
// own: the two share only the screen and the font, which they only read, so each may draw
// its lines on a thread of its own.
class ScreenRaster {
 public:
  // Throws std::invalid_argument for a screen in a graphics mode or of the wrong shape.
  ScreenRaster(const DisplayedScreen& screen, const PsfFont& font,
               const CellDots& cells = kEightDotCells);

  int width() const { return width_; }
  int height() const { return height_; }
  size_t row_bytes() const { return row_bytes_; }
  // The scan lines of a text row.
  int cell_height() const { return font_.height(); }
  // A cell's width in pixels of the picture (doubled for 40 columns).
  int cell_width() const { return cw_ * widen_; }
  // Scan line y (0 to height() - 1, in any order), row_bytes() long and packed as an
  // IndexedImage keeps its rows; valid until the next call.
  const uint8_t* Line(int y);

  // What a cell of the current text row draws on each of its scan lines.
  struct CellRow {
    const uint8_t* bits = nullptr;  // the glyph's rows, a blank glyph's when nothing shows
    uint64_t bg_nibbles = 0;        // the background for nine pixels at once
    // The foreground's bits that differ from it; the ninth pixel's only when it repeats
    // the eighth.
    uint64_t diff_nibbles = 0;
    uint8_t fg = 0;
    uint8_t bg = 0;
    uint8_t underline = 0;      // FFh when the last scan line is lit across (the MDA's)
    uint8_t ninth_repeats = 0;  // 1 when the ninth dot repeats the eighth
  };

 private:
  void LoadTextRow(int row);
  uint64_t GlyphRepeats(size_t glyph);
  // Scan line y of the current text row's cells into line_: packed, a whole glyph row at a
  // time, or a pixel per byte and a dot at a time for any font and cell width.
  void DrawEightWideLine(int y, bool last_line);
  // The cells' dots, as dots(cell) gives them, packed into line_.
  template <typename Dots>
  void DrawCells(const Dots& dots);
  void DrawAnyWidthLine(int y, bool last_line);

  const DisplayedScreen& screen_;
  const PsfFont& font_;
  CellDots cells_;
  int cw_ = 0;               // pixels of a cell before widening
  int widen_ = 1;            // 2 when a 40-column screen doubles every dot
  bool whole_rows_ = false;  // the fast path: an 8-wide font in 8 or 9 dots, not widened
  int width_ = 0;
  int height_ = 0;
  size_t row_bytes_ = 0;
  int text_row_ = -1;  // whose cells row_cells_ holds
  // On the fast path: bit y set when the text row's scan line y is its line y - 1 again
  // in every cell (blank glyph lines, vertical strokes), so that it need not be drawn.
  uint64_t repeats_ = 0;
  bool underlined_ = false;  // a cell of the text row is underlined
  int drawn_ = -1;           // the scan line line_ holds
  // Each glyph's own repeated rows, bit 0 set once known.
  std::vector<uint64_t> glyph_repeats_;
  std::vector<CellRow> row_cells_;
  std::vector<uint8_t> line_;    // packed, or a pixel per byte before packing
  std::vector<uint8_t> packed_;  // the packed line of the slow path
};

// The whole picture at once. Throws as ScreenRaster does.
void RasterizeScreen(const DisplayedScreen& screen, const PsfFont& font, const CellDots& cells,
                     IndexedImage& image);
inline void RasterizeScreen(const DisplayedScreen& screen, const PsfFont& font,
                            IndexedImage& image) {
  RasterizeScreen(screen, font, kEightDotCells, image);
}
inline IndexedImage RasterizeScreen(const DisplayedScreen& screen, const PsfFont& font,
                                    const CellDots& cells = kEightDotCells) {
  IndexedImage image;
  RasterizeScreen(screen, font, cells, image);
  return image;
}

}  // namespace pc::qview
