#include "host/qview/png_writer.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <functional>
#include <numeric>
#include <string>

namespace pc::qview {

namespace {

constexpr int kBitDepth = 4;
constexpr size_t kMaxColours = 16;
// The display's shape: width to height.
constexpr uint32_t kDisplayWidthShare = 4;
constexpr uint32_t kDisplayHeightShare = 3;
// A screen's scan lines mostly repeat the one above where there is no text, and its
// background runs on between the glyphs: each line as its difference to the one above
// (PNG's Up filter) turns both into runs of one byte, which run-length matching (zlib's
// Z_RLE, at its one level) packs about as small as the general search of zlib's fastest
// level, at about two thirds of its time.
constexpr int kCompressionLevel = Z_BEST_SPEED;
constexpr int kCompressionStrategy = Z_RLE;
// Run-length matching uses no hash chains: a smaller table than the default's (64 KiB)
// is less memory to clear and touch, and blocks of 4096 symbols pack as small.
constexpr int kCompressionMemLevel = 6;
constexpr int kFilter = PNG_FILTER_UP;

struct WriteState {
  std::vector<uint8_t>* out;
  char message[256];
};

void AppendData(png_structp png, png_bytep data, png_size_t length) {
  auto* state = static_cast<WriteState*>(png_get_io_ptr(png));
  state->out->insert(state->out->end(), data, data + length);
}

void Flush(png_structp) {}

void OnError(png_structp png, png_const_charp message) {
  auto* state = static_cast<WriteState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// The rows of the picture, each from the call for its index, in order; the pointer must
// stay valid until the next call, and the call must not throw.
using RowSource = std::function<const uint8_t*(int y)>;

// The libpng calls. Nothing here owns a resource that a longjmp out of libpng would skip;
// returns false with the library's message in `state` on failure.
bool WriteImage(WriteState& state, int width, int height, const png_color* colours,
                int colour_count, const PixelAspect& aspect, const RowSource& rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &state, AppendData, Flush);
  png_set_compression_level(png, kCompressionLevel);
  png_set_compression_strategy(png, kCompressionStrategy);
  png_set_compression_mem_level(png, kCompressionMemLevel);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, kFilter);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
               kBitDepth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
               PNG_FILTER_TYPE_BASE);
  png_set_PLTE(png, info, colours, colour_count);
  png_set_pHYs(png, info, aspect.x, aspect.y, PNG_RESOLUTION_UNKNOWN);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, rows(y));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

void CheckPalette(std::span<const render::palette::Rgb> palette) {
  if (palette.empty() || palette.size() > kMaxColours) {
    throw PngError("a palette of 1 to 16 colours is needed");
  }
}

bool AllInPalette(const IndexedImage& image, size_t colours) {
  if (colours >= kMaxColours) return true;  // 4 bits hold nothing else
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (image.At(x, y) >= colours) return false;
    }
  }
  return true;
}

}  // namespace

PixelAspect DisplayAspect(int width, int height) {
  // A pixel is (display width / width) wide and (display height / height) tall; pixels
  // per unit are the inverse, so x : y = 3 * width : 4 * height for a 4:3 display.
  const uint32_t x = kDisplayHeightShare * static_cast<uint32_t>(width);
  const uint32_t y = kDisplayWidthShare * static_cast<uint32_t>(height);
  const uint32_t g = std::gcd(x, y);
  return g == 0 ? PixelAspect{} : PixelAspect{x / g, y / g};
}

const std::vector<uint8_t>& PngEncoder::Encode(const IndexedImage& image,
                                               std::span<const render::palette::Rgb> palette) {
  CheckPalette(palette);
  if (image.width <= 0 || image.height <= 0 ||
      image.data.size() != image.row_bytes * static_cast<size_t>(image.height)) {
    throw PngError("the image has no pixels or the wrong number of them");
  }
  if (!AllInPalette(image, palette.size())) throw PngError("a pixel lies outside the palette");
  return EncodeRows(image.width, image.height, palette, [&image](int y) {
    return &image.data[static_cast<size_t>(y) * image.row_bytes];
  });
}

const std::vector<uint8_t>& PngEncoder::Encode(ScreenRaster& raster,
                                               std::span<const render::palette::Rgb> palette) {
  CheckPalette(palette);
  if (palette.size() != kMaxColours) throw PngError("a screen needs a palette of 16 colours");
  return EncodeRows(raster.width(), raster.height(), palette,
                    [&raster](int y) { return raster.Line(y); });
}

const std::vector<uint8_t>& PngEncoder::EncodeRows(int width, int height,
                                                   std::span<const render::palette::Rgb> palette,
                                                   const RowSource& rows) {
  png_color colours[kMaxColours];
  for (size_t i = 0; i < palette.size(); ++i) {
    colours[i] = png_color{palette[i].r, palette[i].g, palette[i].b};
  }
  out_.clear();
  WriteState state{&out_, {}};
  if (!WriteImage(state, width, height, colours, static_cast<int>(palette.size()),
                  DisplayAspect(width, height), rows)) {
    throw PngError(std::string("cannot encode the PNG: ") + state.message);
  }
  return out_;
}

}  // namespace pc::qview
