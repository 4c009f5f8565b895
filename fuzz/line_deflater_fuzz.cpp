// The deflate writer alone: lines of any length coded with any distances, each byte either
// new or a copy of one some distance back (so that matches start, run across lines and
// end anywhere), inflated again with zlib and compared byte for byte.
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "host/qview/line_deflater.h"

namespace {

using pc::qview::LineDeflater;

constexpr size_t kMaxLine = 700;
constexpr size_t kMaxBytes = 1 << 17;

class Bytes {
 public:
  explicit Bytes(std::span<const uint8_t> data) : data_(data) {}
  uint8_t Next() { return at_ < data_.size() ? data_[at_++] : 0; }
  uint16_t Next16() { return static_cast<uint16_t>(Next() | Next() << 8); }
  bool Done() const { return at_ >= data_.size(); }

 private:
  std::span<const uint8_t> data_;
  size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in(std::span(data, size));
  const size_t line = 1 + in.Next16() % kMaxLine;
  std::vector<size_t> distances(1 + in.Next() % LineDeflater::kMaxDistances);
  for (size_t& d : distances) {
    const uint8_t kind = in.Next();
    // A byte, a line or two, or anything up to the window.
    d = kind < 96    ? 1 + kind % 16
        : kind < 192 ? line * (1 + kind % 2)
                     : 1 + in.Next16() % LineDeflater::kMaxDistance;
    if (d > LineDeflater::kMaxDistance) d = LineDeflater::kMaxDistance;
  }
  // The picture: each step a run of new bytes or of bytes copied from a distance back.
  std::vector<uint8_t> picture;
  while (!in.Done() && picture.size() < kMaxBytes) {
    const uint8_t op = in.Next();
    const size_t run = 1 + in.Next() * (op & 0x80 ? 8u : 1u);
    if ((op & 0x40) == 0 || picture.empty()) {
      const uint8_t value = in.Next();
      for (size_t k = 0; k < run; ++k) picture.push_back(op & 0x20 ? value : in.Next());
      continue;
    }
    const size_t back = std::min(distances[op % distances.size()], picture.size());
    for (size_t k = 0; k < run; ++k) picture.push_back(picture[picture.size() - back]);
  }
  picture.resize(picture.size() / line * line);

  LineDeflater deflater;
  std::vector<uint8_t> stream;
  deflater.Begin(stream, line, distances);
  for (size_t at = 0; at < picture.size(); at += line) {
    std::memcpy(deflater.NextLine(), &picture[at], line);
    deflater.CommitLine();
  }
  deflater.Finish();

  std::vector<uint8_t> back(picture.size() + 1);
  uLongf back_size = back.size();
  if (uncompress(back.data(), &back_size, stream.data(), stream.size()) != Z_OK) abort();
  if (back_size != picture.size()) abort();
  if (!std::equal(picture.begin(), picture.end(), back.begin())) abort();
  return 0;
}
