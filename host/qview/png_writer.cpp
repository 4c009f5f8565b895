#include "host/qview/png_writer.h"

#include <libdeflate.h>

#include <array>
#include <cstring>
#include <limits>
#include <numeric>
#include <string>

namespace pc::qview {

namespace {

constexpr std::array<uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t kBitDepth = 4;
constexpr uint8_t kColourTypePalette = 3;
constexpr uint8_t kCompressionDeflate = 0;
constexpr uint8_t kFilterMethodAdaptive = 0;
constexpr uint8_t kNotInterlaced = 0;
constexpr uint8_t kUnitUnknown = 0;
constexpr size_t kMaxColours = 16;
constexpr size_t kBytesPerColour = 3;
constexpr size_t kHeaderBytes = 13;  // IHDR's data
constexpr size_t kAspectBytes = 9;   // pHYs's data
constexpr size_t kChunkFrame = 12;   // length, type and CRC
constexpr size_t kChunks = 5;
// A chunk's length is 31 bits.
constexpr size_t kMaxChunkData = std::numeric_limits<int32_t>::max();
// The display's shape: width to height.
constexpr uint32_t kDisplayWidthShare = 4;
constexpr uint32_t kDisplayHeightShare = 3;
// A screen's scan lines mostly repeat the one above where there is no text, and its
// background runs on between the glyphs: each line as its difference to the one above
// (PNG's Up filter) turns both into runs of zero bytes. The fastest level of the whole-
// buffer compressor packs that smaller than zlib's run-length matching, in about 40 %
// fewer instructions (no window to slide, no streaming).
constexpr uint8_t kFilterUp = 2;
constexpr int kCompressionLevel = 1;

void PutBe32(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value >> 24);
  out[1] = static_cast<uint8_t>(value >> 16);
  out[2] = static_cast<uint8_t>(value >> 8);
  out[3] = static_cast<uint8_t>(value);
}

// A small chunk's data, big-endian words and bytes in order.
template <size_t kCapacity>
class ChunkData {
 public:
  void Put8(uint8_t value) { bytes_[size_++] = value; }
  void Put32(uint32_t value) {
    PutBe32(&bytes_[size_], value);
    size_ += sizeof value;
  }
  std::span<const uint8_t> Bytes() const { return std::span(bytes_).first(size_); }

 private:
  std::array<uint8_t, kCapacity> bytes_{};
  size_t size_ = 0;
};

// A chunk: length, type, data, and the CRC of type and data.
void PutChunk(std::vector<uint8_t>& out, const char (&type)[5], std::span<const uint8_t> data) {
  constexpr size_t kTypeBytes = 4;
  if (data.size() > kMaxChunkData) throw PngError("the picture is too large for a PNG chunk");
  uint8_t word[4];
  PutBe32(word, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), word, word + sizeof word);
  out.insert(out.end(), type, type + kTypeBytes);
  out.insert(out.end(), data.begin(), data.end());
  uint32_t crc = libdeflate_crc32(0, type, kTypeBytes);
  // (The library takes no buffer to mean "start a CRC", whatever the running value.)
  if (!data.empty()) crc = libdeflate_crc32(crc, data.data(), data.size());
  PutBe32(word, crc);
  out.insert(out.end(), word, word + sizeof word);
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

// Each row of `lines` (stride bytes apart, the filter byte first) as its difference to the
// row above, from the bottom up so that every row above is still the original; the first
// row's is to a row of zeros, itself.
void FilterUp(uint8_t* lines, size_t stride, int height) {
  for (int y = height - 1; y >= 0; --y) {
    uint8_t* line = lines + static_cast<size_t>(y) * stride;
    line[0] = kFilterUp;
    if (y == 0) break;
    const uint8_t* above = line - stride;
    size_t x = 1;
    // Sixteen bytes at a time: the compiler keeps byte loops over overlapping rows scalar.
    using Bytes16 = uint8_t __attribute__((vector_size(16)));
    for (; x + sizeof(Bytes16) <= stride; x += sizeof(Bytes16)) {
      Bytes16 here;
      Bytes16 up;
      std::memcpy(&here, line + x, sizeof here);
      std::memcpy(&up, above + x, sizeof up);
      here -= up;
      std::memcpy(line + x, &here, sizeof here);
    }
    for (; x < stride; ++x) line[x] = static_cast<uint8_t>(line[x] - above[x]);
  }
}

}  // namespace

void PngEncoder::FreeCompressor::operator()(libdeflate_compressor* c) const {
  libdeflate_free_compressor(c);
}

PngEncoder::PngEncoder() = default;
PngEncoder::~PngEncoder() = default;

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
  const size_t row_bytes = (static_cast<size_t>(width) + IndexedImage::kPixelsPerByte - 1) /
                           IndexedImage::kPixelsPerByte;
  const size_t stride = row_bytes + 1;  // the filter byte first
  const size_t raw_bytes = stride * static_cast<size_t>(height);
  if (!compressor_) compressor_.reset(libdeflate_alloc_compressor(kCompressionLevel));
  if (!compressor_) throw PngError("cannot encode the PNG: out of memory");
  const size_t bound = libdeflate_zlib_compress_bound(compressor_.get(), raw_bytes);
  // Left uninitialized: every byte is written before it is read, and a page never written
  // is never touched.
  if (raw_bytes > raw_capacity_) {
    raw_.reset(new uint8_t[raw_bytes]);
    raw_capacity_ = raw_bytes;
  }
  if (bound > packed_capacity_) {
    packed_.reset(new uint8_t[bound]);
    packed_capacity_ = bound;
  }
  for (int y = 0; y < height; ++y) {
    std::memcpy(&raw_[static_cast<size_t>(y) * stride + 1], rows(y), row_bytes);
  }
  FilterUp(raw_.get(), stride, height);
  const size_t packed =
      libdeflate_zlib_compress(compressor_.get(), raw_.get(), raw_bytes, packed_.get(), bound);
  if (packed == 0) throw PngError("cannot encode the PNG: the compressed data did not fit");

  // One allocation for the whole file: the signature, the chunks' frames and their data.
  out_.reserve(kSignature.size() + kChunks * kChunkFrame + kHeaderBytes +
               palette.size() * kBytesPerColour + kAspectBytes + packed);
  out_.assign(kSignature.begin(), kSignature.end());
  ChunkData<kHeaderBytes> header;
  header.Put32(static_cast<uint32_t>(width));
  header.Put32(static_cast<uint32_t>(height));
  header.Put8(kBitDepth);
  header.Put8(kColourTypePalette);
  header.Put8(kCompressionDeflate);
  header.Put8(kFilterMethodAdaptive);
  header.Put8(kNotInterlaced);
  PutChunk(out_, "IHDR", header.Bytes());
  ChunkData<kMaxColours * kBytesPerColour> colours;
  for (const render::palette::Rgb& c : palette) {
    colours.Put8(c.r);
    colours.Put8(c.g);
    colours.Put8(c.b);
  }
  PutChunk(out_, "PLTE", colours.Bytes());
  const PixelAspect aspect = DisplayAspect(width, height);
  ChunkData<kAspectBytes> dimensions;
  dimensions.Put32(aspect.x);
  dimensions.Put32(aspect.y);
  dimensions.Put8(kUnitUnknown);
  PutChunk(out_, "pHYs", dimensions.Bytes());
  PutChunk(out_, "IDAT", std::span<const uint8_t>(packed_.get(), packed));
  PutChunk(out_, "IEND", {});
  return out_;
}

}  // namespace pc::qview
