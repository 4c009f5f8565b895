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

// A stream made in parts, each by a deflater of its own from a cut line on, the lines
// just above its cut kept as history: the parts' bytes put one after the other, with the
// checksum joined from the parts' sums, are one zlib stream of every line (uncompress
// checks the checksum).
std::vector<uint8_t> DeflateInParts(const std::vector<uint8_t>& data, size_t line_bytes,
                                    const std::vector<size_t>& distances,
                                    const std::vector<size_t>& cuts) {
  const size_t lines = data.size() / line_bytes;
  const size_t reach = *std::max_element(distances.begin(), distances.end());
  std::vector<uint8_t> stream;
  uint32_t adler = 1;
  for (size_t part = 0; part <= cuts.size(); ++part) {
    const size_t from = part == 0 ? 0 : cuts[part - 1];
    const size_t to = part == cuts.size() ? lines : cuts[part];
    const bool first = part == 0;
    const bool last = part == cuts.size();
    LineDeflater deflater;
    std::vector<uint8_t> bytes;
    deflater.Begin(bytes, line_bytes, distances, /*opens_stream=*/first);
    const size_t kept = std::min(from, (reach + line_bytes - 1) / line_bytes);
    for (size_t y = from - kept; y < to; ++y) {
      std::memcpy(deflater.NextLine(), &data[y * line_bytes], line_bytes);
      if (y < from) {
        deflater.KeepLine();
      } else {
        deflater.CommitLine();
      }
    }
    deflater.Finish(/*closes_stream=*/last);
    stream.insert(stream.end(), bytes.begin(), bytes.end());
    adler = first ? deflater.Adler()
                  : static_cast<uint32_t>(adler32_combine(
                        adler, deflater.Adler(), static_cast<z_off_t>((to - from) * line_bytes)));
  }
  if (!cuts.empty()) {
    for (int shift = 24; shift >= 0; shift -= 8)
      stream.push_back(static_cast<uint8_t>(adler >> shift));
  }
  return stream;
}

TEST(LineDeflater, PartsJoinIntoOneStream) {
  constexpr size_t kLine = 361;
  const std::vector<size_t> distances = {1, kLine, 2 * kLine};
  // Lines that repeat the ones above across every cut, runs, and noise, over many blocks.
  std::mt19937 random(5);
  const std::vector<uint8_t> data = MakeLines(120, kLine, [&random](size_t y, size_t x) {
    if (y % 10 < 6) return static_cast<uint8_t>(y % 10 < 3 ? 0x11 : x * 3);
    return static_cast<uint8_t>(y % 10 == 9 ? random() : x / 40 + y / 10);
  });
  const struct {
    const char* name;
    std::vector<size_t> cuts;
  } kCases[] = {
      {"after the first line", {1}},
      {"before the last line", {119}},
      {"in a run of equal lines", {4}},
      {"in the middle", {60}},
      {"three parts, a middle one neither opening nor closing", {30, 87}},
      {"a part of one line", {50, 51}},
  };
  const std::vector<uint8_t> whole = [&] {
    LineDeflater deflater;
    std::vector<uint8_t> out;
    deflater.Begin(out, kLine, distances);
    for (size_t at = 0; at < data.size(); at += kLine) {
      std::memcpy(deflater.NextLine(), &data[at], kLine);
      deflater.CommitLine();
    }
    deflater.Finish();
    return out;
  }();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> stream = DeflateInParts(data, kLine, distances, c.cuts);
    std::vector<uint8_t> back(data.size() + 1);
    uLongf back_size = back.size();
    ASSERT_EQ(uncompress(back.data(), &back_size, stream.data(), stream.size()), Z_OK);
    back.resize(back_size);
    EXPECT_TRUE(back == data);
    // The lines kept above a cut are matched as the whole stream matches them: a part
    // costs about its block header and the empty block, not lines coded afresh.
    EXPECT_LE(stream.size(), whole.size() + 120 * c.cuts.size());
  }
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
