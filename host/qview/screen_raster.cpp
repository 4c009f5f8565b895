#include "host/qview/screen_raster.h"

#include <stdexcept>

#include "host/render/cell_style.h"
#include "host/render/screen_shape.h"

namespace pc::qview {

namespace {

constexpr int kByteWidth = PsfFont::kBitsPerByte;
// The characters whose ninth dot repeats the eighth in line graphics mode.
constexpr uint8_t kFirstLineCharacter = 0xC0;
constexpr uint8_t kLastLineCharacter = 0xDF;
// A 40-column mode halves the dot clock: every dot is two pixels wide on the display, so
// the picture has the width of an 80-column one.
constexpr int kFullWidthColumns = 80;

// One cell's part of a scan line: what it draws and in which colours.
struct CellRow {
  const uint8_t* bits = nullptr;  // the glyph's rows, nullptr when nothing shows
  uint8_t fg = 0;
  uint8_t bg = 0;
  bool underline = false;
  bool ninth_repeats = false;
};

}  // namespace

CellDots NativeCellDots(AdapterType adapter) {
  switch (adapter) {
    case AdapterType::kVga:
    case AdapterType::kMda:
    case AdapterType::kEgaMono:
      return kNineDotCells;
    case AdapterType::kCga:
    case AdapterType::kEgaColor:
    case AdapterType::kMcga:
      return kEightDotCells;
  }
  return kEightDotCells;
}

void RasterizeScreen(const DisplayedScreen& screen, const PsfFont& font, const CellDots& cells,
                     IndexedImage& image) {
  render::CheckScreenShape(screen);
  if (!screen.text_mode) throw std::invalid_argument("the screen is in a graphics mode");
  const bool eight_wide = font.width() == kByteWidth;
  const int cw = eight_wide ? cells.dots : font.width();
  const int ch = font.height();
  const int widen = 2 * screen.cols > kFullWidthColumns ? 1 : 2;
  image.Resize(screen.cols * cw * widen, screen.rows * ch);

  std::vector<CellRow> row_cells(static_cast<size_t>(screen.cols));
  std::vector<uint8_t> line(static_cast<size_t>(image.width) + 1);  // a pixel per byte
  for (int row = 0; row < screen.rows; ++row) {
    for (int col = 0; col < screen.cols; ++col) {
      const uint8_t c = screen.Char(row, col);
      const render::CellLook look =
          render::LookOf(screen.Attr(row, col), screen.monochrome, screen.blink_enabled);
      const std::optional<size_t> glyph = font.GlyphOf(c);
      CellRow& cell = row_cells[static_cast<size_t>(col)];
      cell.bits = look.glyph_visible && glyph ? font.GlyphBits(*glyph).data() : nullptr;
      cell.fg = look.style.fg;
      cell.bg = look.style.bg;
      cell.underline = look.style.underline;
      cell.ninth_repeats =
          cells.line_graphics && c >= kFirstLineCharacter && c <= kLastLineCharacter;
    }
    for (int y = 0; y < ch; ++y) {
      // The MDA draws its underline on the cell's last scan line, across the whole cell.
      const bool last_line = y == ch - 1;
      uint8_t* out = line.data();
      for (const CellRow& cell : row_cells) {
        const uint8_t* bits =
            cell.bits ? cell.bits + static_cast<size_t>(y) * font.row_bytes() : nullptr;
        bool on = false;
        for (int x = 0; x < cw; ++x) {
          if (cell.underline && last_line) {
            on = true;
          } else if (x < font.width()) {
            on = bits && (bits[x / kByteWidth] & (PsfFont::kLeftmostBit >> (x % kByteWidth)));
          } else {
            on = on && cell.ninth_repeats;  // `on` still holds the eighth dot
          }
          const uint8_t pixel = on ? cell.fg : cell.bg;
          for (int w = 0; w < widen; ++w) *out++ = pixel;
        }
      }
      uint8_t* packed = &image.data[static_cast<size_t>(row * ch + y) * image.row_bytes];
      const uint8_t* in = line.data();
      for (size_t b = 0; b < image.row_bytes; ++b, in += IndexedImage::kPixelsPerByte) {
        packed[b] = static_cast<uint8_t>(in[0] << IndexedImage::kNibbleShift | in[1]);
      }
    }
  }
}

}  // namespace pc::qview
