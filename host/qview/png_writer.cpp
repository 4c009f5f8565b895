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
// The rows go in unfiltered: their repeats (of the row above, of a byte, of a cell) are
// found by the deflater at the distances named for them, which a filter would only blur.
constexpr uint8_t kFilterNone = 0;
constexpr size_t kFilterBytes = 1;
constexpr size_t kIdatHeader = 8;  // its length and type, before the data
// A text screen's picture packs to a tenth of its bytes or less; an eighth is reserved.
constexpr size_t kExpectedRatio = 8;
constexpr size_t kExpectedOverhead = 4096;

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

}  // namespace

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
  // Of any picture only runs of a byte and the row above are looked for.
  const size_t stride = image.row_bytes + kFilterBytes;
  const std::array<size_t, 2> distances = {1, stride};
  return EncodeRows(image.width, image.height, palette, distances, [&image](int y) {
    return &image.data[static_cast<size_t>(y) * image.row_bytes];
  });
}

const std::vector<uint8_t>& PngEncoder::Encode(ScreenRaster& raster,
                                               std::span<const render::palette::Rgb> palette) {
  CheckPalette(palette);
  if (palette.size() != kMaxColours) throw PngError("a screen needs a palette of 16 colours");
  // A screen's repeats: a byte running on (the background, line characters), the scan
  // line above (blank glyph lines, vertical strokes) and the one above that (shading,
  // dotted lines). The cell before, and the one before that, were measured to pay for
  // their search in neither size nor time.
  const size_t stride = raster.row_bytes() + kFilterBytes;
  const std::array<size_t, 3> distances = {1, stride, 2 * stride};
  return EncodeRows(raster.width(), raster.height(), palette, distances,
                    [&raster](int y) { return raster.Line(y); });
}

const std::vector<uint8_t>& PngEncoder::EncodeRows(int width, int height,
                                                   std::span<const render::palette::Rgb> palette,
                                                   std::span<const size_t> distances,
                                                   const RowSource& rows) {
  const size_t row_bytes = (static_cast<size_t>(width) + IndexedImage::kPixelsPerByte - 1) /
                           IndexedImage::kPixelsPerByte;
  // Room for a screen's file at once; pages reserved and never written are never touched.
  out_.reserve(kSignature.size() + kChunks * kChunkFrame + kHeaderBytes +
               palette.size() * kBytesPerColour + kAspectBytes +
               row_bytes * static_cast<size_t>(height) / kExpectedRatio + kExpectedOverhead);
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

  // IDAT's data is compressed straight into the file, its length filled in after.
  const size_t idat = out_.size();
  out_.resize(idat + kIdatHeader);
  std::memcpy(&out_[idat + sizeof(uint32_t)], "IDAT", sizeof(uint32_t));
  // Rows wider than the window keep only the distances that reach.
  std::array<size_t, LineDeflater::kMaxDistances> reach{};
  size_t reaching = 0;
  for (const size_t d : distances) {
    if (d <= LineDeflater::kMaxDistance && reaching < reach.size()) reach[reaching++] = d;
  }
  deflater_.Begin(out_, row_bytes + kFilterBytes, std::span(reach).first(reaching));
  for (int y = 0; y < height; ++y) {
    uint8_t* line = deflater_.NextLine();
    line[0] = kFilterNone;
    std::memcpy(line + kFilterBytes, rows(y), row_bytes);
    deflater_.CommitLine();
  }
  deflater_.Finish();
  const size_t data = out_.size() - idat - kIdatHeader;
  if (data > kMaxChunkData) throw PngError("the picture is too large for a PNG chunk");
  PutBe32(&out_[idat], static_cast<uint32_t>(data));
  uint8_t crc[4];
  PutBe32(crc, libdeflate_crc32(0, &out_[idat + sizeof(uint32_t)], data + sizeof(uint32_t)));
  out_.insert(out_.end(), crc, crc + sizeof crc);
  PutChunk(out_, "IEND", {});
  return out_;
}

}  // namespace pc::qview
