#include "host/qview/png_writer.h"

#include <libdeflate.h>
#include <sched.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <numeric>
#include <string>
#include <thread>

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

// Asked for two threads, a picture of fewer lines is still made on one: starting a second
// (about 100 us of the calling thread's time on the machine measured) costs more than
// halving the work saves. In the drawing and deflating alone a 400-line screen gained up
// to a fifth when dense and little when not; 350 and 200 lines lost.
constexpr int kMinSplitLines = 400;

// The processors this process may run on.
int ProcessorsForUs() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
  return static_cast<int>(std::thread::hardware_concurrency());
}

}  // namespace

PngEncoder::PngEncoder(int max_threads) : max_threads_(max_threads) {}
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
  // Rows only read: the same source serves both parts.
  const RowSource rows = [&image](int y) {
    return &image.data[static_cast<size_t>(y) * image.row_bytes];
  };
  return EncodeRows(image.width, image.height, palette, distances, rows, 1,
                    WorthSplitting(image.height) ? &rows : nullptr);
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
  const RowSource rows = [&raster](int y) { return raster.Line(y); };
  if (!WorthSplitting(raster.height())) {
    return EncodeRows(raster.width(), raster.height(), palette, distances, rows, 1, nullptr);
  }
  // The bottom part drawn by a raster of its own.
  ScreenRaster lower(raster);
  const RowSource lower_rows = [&lower](int y) { return lower.Line(y); };
  return EncodeRows(raster.width(), raster.height(), palette, distances, rows, raster.cell_height(),
                    &lower_rows);
}

bool PngEncoder::WorthSplitting(int height) {
  if (forced_cut_) return *forced_cut_ > 0 && *forced_cut_ < height;
  if (max_threads_ < 2 || height < kMinSplitLines) return false;
  if (processors_ == 0) processors_ = std::max(1, ProcessorsForUs());
  return processors_ > 1;
}

const std::vector<uint8_t>& PngEncoder::EncodeRows(int width, int height,
                                                   std::span<const render::palette::Rgb> palette,
                                                   std::span<const size_t> distances,
                                                   const RowSource& rows, int unit,
                                                   const RowSource* lower_rows) {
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
  const auto reached = std::span(reach).first(reaching);
  const size_t stride = row_bytes + kFilterBytes;

  const auto filtered = [row_bytes](const RowSource& source) {
    return [&source, row_bytes](int y, uint8_t* line) {
      line[0] = kFilterNone;
      std::memcpy(line + kFilterBytes, source(y), row_bytes);
    };
  };
  // The bottom part's thread started first, so that it starts as early as it can.
  const BottomPart::LineWriter lower_lines =
      lower_rows != nullptr ? BottomPart::LineWriter(filtered(*lower_rows)) : nullptr;
  bool split = false;
  if (lower_rows != nullptr) {
    const int cut = forced_cut_.value_or(0);
    split = lower_.Start({.lines = &lower_lines,
                          .line_bytes = stride,
                          .height = height,
                          .unit = cut > 0 ? 1 : unit,
                          .distances = reached,
                          .cut = cut});
  }
  // Whatever leaves early, the bottom part's thread no longer uses what it was given.
  struct Abandon {
    BottomPart& part;
    ~Abandon() { part.Abandon(); }
  } const abandon{lower_};

  const auto top_line = filtered(rows);
  deflater_.Begin(out_, stride, reached);
  const int top_unit = split && forced_cut_ ? 1 : unit;
  const int units = (height + top_unit - 1) / top_unit;
  int u = 0;
  for (; u < units && (!split || lower_.TopTakes(u)); ++u) {
    const int end = std::min(height, (u + 1) * top_unit);
    for (int y = u * top_unit; y < end; ++y) {
      top_line(y, deflater_.NextLine());
      deflater_.CommitLine();
    }
  }
  if (split && u == units) lower_.TopTakes(units);
  const int cut = split ? lower_.CutLine() : height;
  deflater_.Finish(/*closes_stream=*/cut == height);
  if (cut < height) {
    const std::span<const uint8_t> bottom = lower_.Wait();
    out_.insert(out_.end(), bottom.begin(), bottom.end());
    const auto bottom_bytes = static_cast<z_off_t>(stride * static_cast<size_t>(height - cut));
    uint8_t adler[4];
    PutBe32(adler, static_cast<uint32_t>(
                       adler32_combine(deflater_.Adler(), lower_.Adler(), bottom_bytes)));
    out_.insert(out_.end(), adler, adler + sizeof adler);
  }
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
