#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <queue>
#include <random>
#include <stdexcept>
#include <vector>

#include "host/qview/huffman_code.h"
#include "host/qview/line_deflater.h"

namespace pc::qview {
namespace {

// The sum of 2^-length over the used symbols, in units of 2^-15: a complete code has 2^15.
uint64_t KraftSum(std::span<const uint8_t> lengths) {
  uint64_t sum = 0;
  for (uint8_t l : lengths) {
    if (l != 0) sum += uint64_t{1} << (15 - l);
  }
  return sum;
}

// What an unlimited Huffman code costs in bits: the sum of the merged weights.
uint64_t OptimalCost(std::span<const uint32_t> frequencies) {
  std::priority_queue<uint64_t, std::vector<uint64_t>, std::greater<>> queue;
  for (uint32_t f : frequencies) {
    if (f != 0) queue.push(f);
  }
  uint64_t cost = 0;
  while (queue.size() > 1) {
    const uint64_t a = queue.top();
    queue.pop();
    const uint64_t b = queue.top();
    queue.pop();
    cost += a + b;
    queue.push(a + b);
  }
  return cost;
}

uint64_t Cost(std::span<const uint32_t> frequencies, std::span<const uint8_t> lengths) {
  uint64_t cost = 0;
  for (size_t s = 0; s < frequencies.size(); ++s) cost += uint64_t{frequencies[s]} * lengths[s];
  return cost;
}

TEST(HuffmanCode, LengthsAreCompleteWithinTheLimitAndOptimalWhenItDoesNotBind) {
  std::vector<uint32_t> fibonacci(30);
  fibonacci[0] = fibonacci[1] = 1;
  for (size_t i = 2; i < fibonacci.size(); ++i) fibonacci[i] = fibonacci[i - 1] + fibonacci[i - 2];
  std::vector<uint32_t> uniform(286, 7);
  std::vector<uint32_t> sparse(286, 0);
  sparse[3] = 1000;
  sparse[200] = 1;
  sparse[285] = 2;
  std::vector<uint32_t> small = {5, 0, 1, 1, 2, 3, 0, 8};
  const struct {
    const char* name;
    std::vector<uint32_t> frequencies;
    int max_bits;
    bool limit_binds;
  } kCases[] = {
      {"fibonacci, 29 bits deep unlimited", fibonacci, 15, true},
      {"fibonacci in a code-length code",
       std::vector<uint32_t>(fibonacci.begin(), fibonacci.begin() + 19), 7, true},
      {"uniform", uniform, 15, false},
      {"sparse", sparse, 15, false},
      {"small", small, 15, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> lengths(c.frequencies.size());
    BuildCodeLengths(c.frequencies, c.max_bits, lengths);
    for (size_t s = 0; s < lengths.size(); ++s) {
      EXPECT_LE(lengths[s], c.max_bits) << s;
      EXPECT_EQ(lengths[s] != 0, c.frequencies[s] != 0) << s;
    }
    EXPECT_EQ(KraftSum(lengths), uint64_t{1} << 15);
    if (!c.limit_binds) {
      EXPECT_EQ(Cost(c.frequencies, lengths), OptimalCost(c.frequencies));
    }
    // More frequent symbols never get longer codes.
    for (size_t a = 0; a < lengths.size(); ++a) {
      for (size_t b = 0; b < lengths.size(); ++b) {
        if (c.frequencies[a] > c.frequencies[b] && c.frequencies[b] != 0) {
          EXPECT_LE(lengths[a], lengths[b]) << a << " " << b;
        }
      }
    }
  }
}

TEST(HuffmanCode, FewerThanTwoSymbolsStillMakeACompleteCode) {
  const struct {
    std::vector<uint32_t> frequencies;
    std::vector<uint8_t> lengths;
  } kCases[] = {
      {{0, 0, 0, 0}, {1, 1, 0, 0}},
      {{0, 0, 9, 0}, {1, 0, 1, 0}},
      {{4, 0, 0, 0}, {1, 1, 0, 0}},
  };
  for (const auto& c : kCases) {
    std::vector<uint8_t> lengths(c.frequencies.size());
    BuildCodeLengths(c.frequencies, 15, lengths);
    EXPECT_EQ(lengths, c.lengths);
  }
}

TEST(HuffmanCode, CanonicalCodesAreBitReversedForTheStream) {
  // Lengths 3,3,3,3,3,2,4,4 make the codes 010 011 100 101 110 00 1110 1111.
  const std::array<uint8_t, 9> lengths = {3, 3, 3, 3, 3, 2, 4, 4, 0};
  std::array<uint16_t, 9> codes{};
  BuildCanonicalCodes(lengths, codes);
  const std::array<uint16_t, 9> want = {0b010, 0b110, 0b001, 0b101, 0b011, 0b00, 0b0111, 0b1111, 0};
  EXPECT_EQ(codes, want);
}

std::vector<uint8_t> Inflate(const std::vector<uint8_t>& stream, size_t expected) {
  std::vector<uint8_t> out(expected + 1);
  z_stream z{};
  EXPECT_EQ(inflateInit(&z), Z_OK);
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int status = inflate(&z, Z_FINISH);
  EXPECT_EQ(status, Z_STREAM_END) << (z.msg ? z.msg : "");
  EXPECT_EQ(z.avail_in, 0u) << "bytes after the stream";
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

// The lines of a picture, each line_bytes long, from a function of (line, byte).
std::vector<uint8_t> MakeLines(size_t lines, size_t line_bytes,
                               const std::function<uint8_t(size_t, size_t)>& byte) {
  std::vector<uint8_t> data(lines * line_bytes);
  for (size_t y = 0; y < lines; ++y) {
    for (size_t x = 0; x < line_bytes; ++x) data[y * line_bytes + x] = byte(y, x);
  }
  return data;
}

std::vector<uint8_t> Deflate(LineDeflater& deflater, const std::vector<uint8_t>& data,
                             size_t line_bytes, std::vector<size_t> distances) {
  std::vector<uint8_t> stream = {0xAB};  // appended after what the buffer holds
  deflater.Begin(stream, line_bytes, distances);
  for (size_t at = 0; at < data.size(); at += line_bytes) {
    std::memcpy(deflater.NextLine(), &data[at], line_bytes);
    deflater.CommitLine();
  }
  deflater.Finish();
  EXPECT_EQ(stream[0], 0xAB);
  stream.erase(stream.begin());
  return stream;
}

// Every stream is inflated by zlib and compared byte for byte with what went in.
TEST(LineDeflater, StreamsInflateToTheirLines) {
  std::mt19937 random(7);
  const auto noise = [&random](size_t, size_t) { return static_cast<uint8_t>(random()); };
  std::vector<uint8_t> runs_into_noise;
  const struct {
    const char* name;
    std::vector<uint8_t> data;
    size_t line_bytes;
    std::vector<size_t> distances;
    size_t at_most;  // bytes the stream may take, to show the repeats were found
  } kCases[] = {
      {"no lines", {}, 10, {1, 10}, 20},
      {"one byte: a single literal", {0x42}, 1, {1}, 20},
      {"only literals, many blocks", MakeLines(300, 361, noise), 361, {1, 361}, 300 * 361 + 2000},
      {"one byte value: runs across lines",
       MakeLines(400, 361, [](size_t, size_t) { return 0x11; }),
       361,
       {1, 361, 722},
       400},
      {"lines that repeat the one above, longer than 258 bytes",
       MakeLines(50, 1000, [](size_t y, size_t x) { return static_cast<uint8_t>(x * 7 + y / 10); }),
       1000,
       {1, 1000},
       6000},
      {"every line the one two above",
       MakeLines(200, 361,
                 [](size_t y, size_t x) {
                   return static_cast<uint8_t>(y % 2 == 0 ? x * 13 : x * 5 + 1);
                 }),
       361,
       {1, 361, 722},
       1500},
      {"cells that repeat at 9 bytes",
       MakeLines(100, 361,
                 [](size_t y, size_t x) { return static_cast<uint8_t>((x % 9) * 31 + y); }),
       361,
       {9},
       2500},
      {"lines shorter than a distance",
       MakeLines(
           3000, 3,
           [](size_t y, size_t x) { return static_cast<uint8_t>((y * 3 + x) % 5 == 0 ? 1 : 2); }),
       3,
       {5, 32768},
       300},
  };
  LineDeflater deflater;  // one for every case: a stream leaves nothing for the next
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> stream = Deflate(deflater, c.data, c.line_bytes, c.distances);
    EXPECT_LE(stream.size(), c.at_most);
    const std::vector<uint8_t> back = Inflate(stream, c.data.size());
    ASSERT_EQ(back.size(), c.data.size());
    EXPECT_TRUE(back == c.data) << "first difference at "
                                << std::mismatch(back.begin(), back.end(), c.data.begin()).first -
                                       back.begin();
  }
}

// Matches at each distance, mixed with literals, over many blocks: a match that reaches
// the end of a line runs on into the next, and blocks end wherever the tokens fill them.
TEST(LineDeflater, MatchesAtEveryDistanceAcrossLinesAndBlocks) {
  constexpr size_t kLine = 361;
  const std::vector<size_t> distances = {1, 4, 9, kLine, 2 * kLine};
  std::mt19937 random(11);
  std::vector<uint8_t> data(400 * kLine);
  for (size_t i = 0; i < data.size(); ++i) {
    const uint32_t r = random();
    const size_t pick = r % 8;
    const size_t d = pick < distances.size() ? distances[pick] : 0;
    data[i] = d != 0 && i >= d ? data[i - d] : static_cast<uint8_t>(r >> 8);
  }
  LineDeflater deflater;
  const std::vector<uint8_t> stream = Deflate(deflater, data, kLine, distances);
  EXPECT_TRUE(Inflate(stream, data.size()) == data);
}

TEST(LineDeflater, RefusesShapesItCannotCode) {
  LineDeflater deflater;
  std::vector<uint8_t> out;
  const std::vector<size_t> nine(9, 1);
  const std::vector<size_t> zero = {0};
  const std::vector<size_t> far = {32769};
  const std::vector<size_t> one = {1};
  EXPECT_THROW(deflater.Begin(out, 0, one), std::invalid_argument);
  EXPECT_THROW(deflater.Begin(out, 10, zero), std::invalid_argument);
  EXPECT_THROW(deflater.Begin(out, 10, far), std::invalid_argument);
  EXPECT_THROW(deflater.Begin(out, 10, nine), std::invalid_argument);
}

}  // namespace
}  // namespace pc::qview
