#include "host/qview/screen_raster.h"

#include <array>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "host/render/cell_style.h"
#include "host/render/screen_shape.h"

namespace pc::qview {

namespace {

constexpr int kByteWidth = PsfFont::kBitsPerByte;
constexpr uint32_t kEveryNibble = 0x11111111u;
constexpr uint32_t kNibbleOnes = 0xFu;
constexpr int kGlyphRowValues = 256;
// A 40-column mode doubles its dot clock: every column is two pixels wide on the display,
// so the picture has the width of an 80-column one.
constexpr int kFullWidthColumns = 80;

// For each glyph row byte, the nibble mask of its eight pixels (Fh where the bit is set)
// as four packed bytes in memory order, the leftmost pixel in the first byte's high
// nibble.
constexpr std::array<uint32_t, kGlyphRowValues> MakeMasks() {
  std::array<uint32_t, kGlyphRowValues> masks{};
  for (int bits = 0; bits < kGlyphRowValues; ++bits) {
    uint32_t m = 0;
    for (int x = 0; x < kByteWidth; ++x) {
      if ((bits & (PsfFont::kLeftmostBit >> x)) == 0) continue;
      const int byte = x / IndexedImage::kPixelsPerByte;
      const int in_byte = x % 2 == 0 ? IndexedImage::kNibbleShift : 0;
      const int place = std::endian::native == std::endian::little ? byte : 3 - byte;
      m |= kNibbleOnes << (kByteWidth * place + in_byte);
    }
    masks[static_cast<size_t>(bits)] = m;
  }
  return masks;
}
constexpr std::array<uint32_t, kGlyphRowValues> kMasks = MakeMasks();

// Each pixel of `narrow` twice in a row, into `wide`.
void DoubleWidth(const IndexedImage& narrow, IndexedImage& wide) {
  wide.Resize(narrow.width * 2, narrow.height);
  for (int y = 0; y < narrow.height; ++y) {
    for (int x = 0; x < narrow.width; ++x) {
      const uint8_t index = narrow.At(x, y);
      wide.Set(2 * x, y, index);
      wide.Set(2 * x + 1, y, index);
    }
  }
}

void RasterizeCells(const DisplayedScreen& screen, const PsfFont& font, IndexedImage& image);

}  // namespace

void RasterizeScreen(const DisplayedScreen& screen, const PsfFont& font, IndexedImage& image) {
  render::CheckScreenShape(screen);
  if (!screen.text_mode) throw std::invalid_argument("the screen is in a graphics mode");
  if (2 * screen.cols > kFullWidthColumns) {
    RasterizeCells(screen, font, image);
    return;
  }
  IndexedImage narrow;
  RasterizeCells(screen, font, narrow);
  DoubleWidth(narrow, image);
}

namespace {

void RasterizeCells(const DisplayedScreen& screen, const PsfFont& font, IndexedImage& image) {
  if (!screen.text_mode) throw std::invalid_argument("the screen is in a graphics mode");
  const int cw = font.width();
  const int ch = font.height();
  image.Resize(screen.cols * cw, screen.rows * ch);
  const size_t cell_bytes = sizeof(uint32_t);
  for (int row = 0; row < screen.rows; ++row) {
    for (int col = 0; col < screen.cols; ++col) {
      const render::CellLook look =
          render::LookOf(screen.Attr(row, col), screen.monochrome, screen.blink_enabled);
      const uint8_t fg = look.style.fg;
      const uint8_t bg = look.style.bg;
      const std::optional<size_t> glyph = font.GlyphOf(screen.Char(row, col));
      const bool draw = look.glyph_visible && glyph.has_value();
      if (cw == kByteWidth) {
        // The common case: a glyph row is one byte, its eight pixels four packed bytes.
        const uint32_t fg8 = fg * kEveryNibble;
        const uint32_t bg8 = bg * kEveryNibble;
        const std::span<const uint8_t> bits =
            draw ? font.GlyphBits(*glyph) : std::span<const uint8_t>();
        uint8_t* out = &image.data[static_cast<size_t>(row * ch) * image.row_bytes +
                                   static_cast<size_t>(col) * cell_bytes];
        for (int y = 0; y < ch; ++y, out += image.row_bytes) {
          // The MDA draws its underline on the cell's last scan line.
          const bool underline = look.style.underline && y == ch - 1;
          const uint32_t mask = underline ? ~uint32_t{0}
                                : draw    ? kMasks[bits[static_cast<size_t>(y)]]
                                          : 0;
          const uint32_t pixels = (fg8 & mask) | (bg8 & ~mask);
          std::memcpy(out, &pixels, sizeof pixels);
        }
        continue;
      }
      for (int y = 0; y < ch; ++y) {
        const bool underline = look.style.underline && y == ch - 1;
        for (int x = 0; x < cw; ++x) {
          const bool on = underline || (draw && font.GlyphPixel(*glyph, x, y));
          image.Set(col * cw + x, row * ch + y, on ? fg : bg);
        }
      }
    }
  }
}

}  // namespace

}  // namespace pc::qview
