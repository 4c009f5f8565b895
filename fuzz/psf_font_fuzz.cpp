// The PSF font loader: PSF1 and PSF2 headers, glyphs and Unicode tables from arbitrary
// bytes; every glyph of a font that loads is read once, as the rasterizer reads them.
#include <cstddef>
#include <cstdint>
#include <span>

#include "host/fonts/psf_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const pc::fonts::PsfFont font = pc::fonts::PsfFont::Parse(std::span(data, size));
    unsigned set = 0;
    for (int byte = 0; byte < 256; ++byte) {
      for (int y = 0; y < font.height(); ++y) {
        for (int x = 0; x < font.width(); ++x) set += font.Pixel(static_cast<uint8_t>(byte), x, y);
      }
    }
    (void)set;
  } catch (const pc::fonts::FontError&) {
  }
  return 0;
}
