#include "host/qview/screen_raster.h"

#include <stdexcept>

#include "host/render/cell_style.h"
#include "host/render/screen_shape.h"

namespace pc::qview {

IndexedImage RasterizeScreen(const DisplayedScreen& screen, const PsfFont& font) {
  render::CheckScreenShape(screen);
  if (!screen.text_mode) throw std::invalid_argument("the screen is in a graphics mode");
  const int cw = font.width();
  const int ch = font.height();
  IndexedImage image;
  image.width = screen.cols * cw;
  image.height = screen.rows * ch;
  image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
  const size_t stride = static_cast<size_t>(image.width);
  for (int row = 0; row < screen.rows; ++row) {
    for (int col = 0; col < screen.cols; ++col) {
      const render::CellLook look =
          render::LookOf(screen.Attr(row, col), screen.monochrome, screen.blink_enabled);
      const uint8_t fg = look.style.fg;
      const uint8_t bg = look.style.bg;
      const uint8_t byte = screen.Char(row, col);
      const std::optional<size_t> glyph = font.GlyphOf(byte);
      const bool draw = look.glyph_visible && glyph.has_value();
      uint8_t* out = &image.pixels[static_cast<size_t>(row * ch) * stride +
                                   static_cast<size_t>(col * cw)];
      for (int y = 0; y < ch; ++y, out += stride) {
        // The MDA draws its underline on the cell's last scan line.
        const bool underline = look.style.underline && y == ch - 1;
        for (int x = 0; x < cw; ++x) {
          const bool on = underline || (draw && font.GlyphPixel(*glyph, x, y));
          out[x] = on ? fg : bg;
        }
      }
    }
  }
  return image;
}

}  // namespace pc::qview
