// qview's pictures, checked pixel by pixel. A screen (40 or 80 columns, up to 25 rows, any
// characters and attributes, monochrome or not, blinking or not) in a font of any width
// and height is drawn a scan line at a time and compared with a dot-by-dot drawing made
// here from the font and the attribute rules; the PNG of it, and of an indexed image of
// any size and palette, is read back with libpng and must hold the same pixels, palette
// and pixel aspect, made whole and cut in two at any line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "host/fonts/psf_font.h"
#include "host/qview/png_writer.h"
#include "host/qview/screen_raster.h"
#include "host/render/cell_style.h"
#include "tests/qview/png_reader.h"

namespace {

using pc::qview::IndexedImage;
using pc::fonts::PsfFont;

constexpr size_t kGlyphs = 256;
constexpr uint8_t kFirstLineCharacter = 0xC0;
constexpr uint8_t kLastLineCharacter = 0xDF;
constexpr int kMaxWidth = 1200;  // rows from one byte to 600: every step of the row loops
constexpr int kMaxHeight = 48;

// The input as an endless stream of bytes (zeros once it is used up).
class Bytes {
 public:
  explicit Bytes(std::span<const uint8_t> data) : data_(data) {}
  uint8_t Next() { return at_ < data_.size() ? data_[at_++] : 0; }
  uint16_t Next16() { return static_cast<uint16_t>(Next() | Next() << 8); }

 private:
  std::span<const uint8_t> data_;
  size_t at_ = 0;
};

void Check(bool holds) {
  if (!holds) std::abort();
}

// A PSF2 font of 256 glyphs of the given size, their rows from the input.
PsfFont MakeFont(Bytes& in, int width, int height) {
  const uint32_t row_bytes = static_cast<uint32_t>(width + 7) / 8;
  const uint32_t glyph_bytes = row_bytes * static_cast<uint32_t>(height);
  const uint32_t header[8] = {0x864AB572,
                              0,
                              32,
                              0,
                              kGlyphs,
                              glyph_bytes,
                              static_cast<uint32_t>(height),
                              static_cast<uint32_t>(width)};
  std::vector<uint8_t> file;
  for (const uint32_t word : header) {
    for (int shift = 0; shift < 32; shift += 8) file.push_back(static_cast<uint8_t>(word >> shift));
  }
  for (size_t i = 0; i < kGlyphs * glyph_bytes; ++i) file.push_back(in.Next());
  return PsfFont::Parse(file);
}

// The reference drawing is the slow part of a run and no branch of it needs exploring.
#if defined(__clang__)
#define NO_COVERAGE __attribute__((no_sanitize("coverage")))
#else
#define NO_COVERAGE
#endif

// The picture's pixels, one byte each, worked out dot by dot.
NO_COVERAGE std::vector<uint8_t> ExpectedPixels(const pc::DisplayedScreen& screen,
                                                const PsfFont& font,
                                                const pc::qview::CellDots& cells) {
  const int cell_width = font.width() == 8 ? cells.dots : font.width();
  const int widen = 2 * screen.cols > 80 ? 1 : 2;
  std::vector<uint8_t> pixels(static_cast<size_t>(screen.cols * cell_width * widen) *
                              static_cast<size_t>(screen.rows * font.height()));
  uint8_t* out = pixels.data();
  for (int row = 0; row < screen.rows; ++row) {
    for (int line = 0; line < font.height(); ++line) {
      for (int col = 0; col < screen.cols; ++col) {
        const uint8_t c = screen.Char(row, col);
        const pc::render::CellLook& look =
            pc::render::LookOf(screen.Attr(row, col), screen.monochrome, screen.blink_enabled);
        const std::optional<size_t> glyph = font.GlyphOf(c);
        const bool underline = look.style.underline && line == font.height() - 1;
        const uint8_t* bits =
            look.glyph_visible && glyph
                ? font.GlyphBits(*glyph).data() + static_cast<size_t>(line) * font.row_bytes()
                : nullptr;
        const auto set = [&](int d) {
          return bits != nullptr && (bits[d / 8] & (0x80 >> (d % 8))) != 0;
        };
        const bool repeats =
            cells.line_graphics && c >= kFirstLineCharacter && c <= kLastLineCharacter;
        for (int dot = 0; dot < cell_width; ++dot) {
          const bool on =
              underline || (dot < font.width() ? set(dot) : repeats && set(font.width() - 1));
          for (int half = 0; half < widen; ++half) *out++ = on ? look.style.fg : look.style.bg;
        }
      }
    }
  }
  return pixels;
}

// Whether a packed line (two pixels a byte, the left one high) holds the pixels.
NO_COVERAGE bool LineHolds(const uint8_t* line, const uint8_t* pixels, int width) {
  for (int x = 0; x < width; ++x) {
    const uint8_t b = line[x / 2];
    if ((x % 2 == 0 ? b >> 4 : b & 0x0F) != pixels[x]) return false;
  }
  return true;
}

NO_COVERAGE void CheckReadBack(const std::vector<uint8_t>& png, int width, int height,
                               std::span<const pc::render::palette::Rgb> palette,
                               const std::vector<uint8_t>& pixels) {
  const pc::qview::testing::DecodedPng d = pc::qview::testing::ReadPng(png);
  Check(d.ok);
  Check(d.width == static_cast<uint32_t>(width) && d.height == static_cast<uint32_t>(height));
  Check(d.bit_depth == 4 && d.colour_type == PNG_COLOR_TYPE_PALETTE);
  Check(d.palette.size() == palette.size());
  for (size_t i = 0; i < palette.size(); ++i) {
    Check(d.palette[i].red == palette[i].r && d.palette[i].green == palette[i].g &&
          d.palette[i].blue == palette[i].b);
  }
  const pc::qview::PixelAspect aspect = pc::qview::DisplayAspect(width, height);
  Check(d.has_phys && d.phys_x == aspect.x && d.phys_y == aspect.y);
  Check(d.indices == pixels);
}

// Any indexed image: its PNG holds its pixels.
void IndexedImageRoundTrip(Bytes& in) {
  const int width = 1 + in.Next16() % kMaxWidth;
  const int height = 1 + in.Next() % kMaxHeight;
  const size_t colours = 1 + in.Next() % 16;
  IndexedImage image(width, height);
  std::vector<uint8_t> pixels;
  const uint8_t run = in.Next();  // long runs of one colour are what screens are made of
  uint8_t colour = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (run == 0 || (x + y) % run == 0) colour = static_cast<uint8_t>(in.Next() % colours);
      image.Set(x, y, colour);
      pixels.push_back(colour);
    }
  }
  const auto palette = std::span(pc::render::palette::kCga).first(colours);
  CheckReadBack(pc::qview::EncodePng(image, palette), width, height, palette, pixels);
  // Cut at any line, the bottom part made by a second thread.
  pc::qview::PngEncoder split;
  split.CutAt(in.Next() % height);
  CheckReadBack(split.Encode(image, palette), width, height, palette, pixels);
}

// A screen drawn a scan line at a time: what the dot-by-dot drawing shows, in its PNG too.
void ScreenRoundTrip(Bytes& in) {
  const uint8_t shape = in.Next();
  pc::DisplayedScreen screen;
  screen.cols = (shape & 1) != 0 ? 40 : 80;
  screen.rows = 1 + in.Next() % 25;
  screen.monochrome = (shape & 2) != 0;
  screen.blink_enabled = (shape & 4) != 0;
  const pc::qview::CellDots cells =
      (shape & 8) != 0 ? pc::qview::kNineDotCells : pc::qview::kEightDotCells;
  const int font_width = (shape & 16) != 0 ? 1 + in.Next() % 16 : 8;
  const int font_height = 1 + in.Next() % 16;
  screen.cells.resize(static_cast<size_t>(screen.cols * screen.rows));
  for (uint16_t& cell : screen.cells) cell = in.Next16();
  const PsfFont font = MakeFont(in, font_width, font_height);

  pc::qview::ScreenRaster raster(screen, font, cells);
  const std::vector<uint8_t> expected = ExpectedPixels(screen, font, cells);
  Check(expected.size() == static_cast<size_t>(raster.width()) * raster.height());
  // The lines in any order, as the raster promises: the last first, then from the top.
  std::vector<int> order(static_cast<size_t>(raster.height()));
  for (int y = 0; y < raster.height(); ++y) order[static_cast<size_t>(y)] = y;
  std::rotate(order.begin(), order.end() - 1, order.end());
  for (const int y : order) {
    Check(LineHolds(raster.Line(y), &expected[static_cast<size_t>(y) * raster.width()],
                    raster.width()));
  }
  pc::qview::PngEncoder encoder;
  CheckReadBack(encoder.Encode(raster, pc::render::palette::kCga), raster.width(), raster.height(),
                pc::render::palette::kCga, expected);
  // Cut at any line, the bottom part drawn by a raster of its own on a second thread.
  encoder.CutAt(in.Next16() % raster.height());
  pc::qview::ScreenRaster fresh(screen, font, cells);
  CheckReadBack(encoder.Encode(fresh, pc::render::palette::kCga), raster.width(), raster.height(),
                pc::render::palette::kCga, expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in(std::span(data, size));
  if (in.Next() % 2 == 0) {
    IndexedImageRoundTrip(in);
  } else {
    ScreenRoundTrip(in);
  }
  return 0;
}
