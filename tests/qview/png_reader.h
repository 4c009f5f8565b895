// Reads a PNG back with libpng, as another program would, keeping what the tests check:
// the header, the palette, the pixel aspect and the pixels as palette indices.
#pragma once

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace pc::qview::testing {

// The fields keep these defaults until Decode reaches them, so after a failure those not yet read
// still hold them.
struct DecodedPng {
  bool ok = false;
  uint32_t width = 0;
  uint32_t height = 0;
  int bit_depth = 0;
  int colour_type = 0;
  std::vector<png_color> palette;
  bool has_phys = false;
  uint32_t phys_x = 0;
  uint32_t phys_y = 0;
  // libpng reports 0 for an unknown unit and 1 for the metre, so -1 means that no pHYs chunk was
  // read.
  int phys_unit = -1;
  std::vector<uint8_t> indices;  // one byte a pixel, row by row

  // Row by row: with a width of 640, At(3, 2) reads indices[1283]. x and y must lie inside the
  // image.
  uint8_t At(uint32_t x, uint32_t y) const { return indices[y * width + x]; }
};

namespace png_reader_detail {
struct Source {
  std::span<const uint8_t> bytes;
  size_t at = 0;
};
// libpng's read callback has to deliver exactly length bytes; a source that is too short ends in
// png_error, which jumps back to the setjmp in Decode instead of returning.
inline void ReadData(png_structp png, png_bytep out, png_size_t length) {
  auto* s = static_cast<Source*>(png_get_io_ptr(png));
  if (s->at + length > s->bytes.size()) png_error(png, "read past the end");
  std::memcpy(out, s->bytes.data() + s->at, length);
  s->at += length;
}
// Serves as libpng's warning handler, so a warning neither prints nor fails the decoding.
inline void Quiet(png_structp, png_const_charp) {}
inline bool Decode(Source& source, DecodedPng& d) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, Quiet);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &source, ReadData);
  png_read_info(png, info);
  d.width = png_get_image_width(png, info);
  d.height = png_get_image_height(png, info);
  d.bit_depth = png_get_bit_depth(png, info);
  d.colour_type = png_get_color_type(png, info);
  png_colorp palette = nullptr;
  int count = 0;
  // The palette belongs to info, which is destroyed below, so its entries are copied.
  if (png_get_PLTE(png, info, &palette, &count) != 0) d.palette.assign(palette, palette + count);
  png_uint_32 x = 0;
  png_uint_32 y = 0;
  int unit = 0;
  if (png_get_pHYs(png, info, &x, &y, &unit) != 0) {
    d.has_phys = true;
    d.phys_x = x;
    d.phys_y = y;
    d.phys_unit = unit;
  }
  // Spreads pixels of 1, 2 or 4 bits over one byte each without scaling them, so index 15 stays
  // 15. bit_depth was read before and keeps the file's value.
  if (d.bit_depth < 8) png_set_packing(png);
  png_read_update_info(png, info);
  d.indices.resize(static_cast<size_t>(d.width) * d.height);
  std::vector<png_bytep> rows(d.height);
  for (uint32_t r = 0; r < d.height; ++r) rows[r] = &d.indices[static_cast<size_t>(r) * d.width];
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}
}  // namespace png_reader_detail

inline DecodedPng ReadPng(std::span<const uint8_t> bytes) {
  DecodedPng d;
  png_reader_detail::Source source{bytes};
  d.ok = png_reader_detail::Decode(source, d);
  return d;
}

}  // namespace pc::qview::testing
