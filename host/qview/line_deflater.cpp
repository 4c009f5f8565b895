#include "host/qview/line_deflater.h"

#include <libdeflate.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// glibc's header declares its inline functions with C's _Bool, which clang refuses in C++.
#if __has_include(<sys/platform/x86.h>) && !defined(__clang__)
#include <sys/platform/x86.h>
#define PC_QVIEW_LIBC_CPU_FEATURES 1
#endif
#endif

#include "host/qview/huffman_code.h"

namespace pc::qview {

namespace {

constexpr size_t kMinMatch = 3;
constexpr size_t kMaxMatch = 258;
constexpr int kMaxCodeBits = 15;       // literal/length and distance codes
constexpr int kMaxCodeLengthBits = 7;  // the code that codes their lengths
constexpr size_t kEndOfBlock = 256;
constexpr size_t kFirstLengthSymbol = 257;
constexpr int kTokenSlotShift = 8;
constexpr uint16_t kTokenLengthMask = 0xFF;
// A token codes into 48 bits at most (15 + 5 of length, 15 + 13 of distance); room for a
// run of them is made at once, a small one: the buffer grows as it would a spill at a time.
constexpr size_t kMaxTokenBytes = 6;
constexpr size_t kRunTokens = 64;
// The history buffer holds about this much, so that it is shifted down once every few
// lines.
constexpr size_t kHistoryTarget = 8192;
constexpr size_t kMinLinesAfterHistory = 2;

// The zlib header: deflate with a 32 kB window, the check bits, "fastest" as the level.
constexpr uint8_t kZlibMethod = 0x78;
constexpr uint8_t kZlibFlags = 0x01;
constexpr int kBlockTypeDynamic = 2;
constexpr int kBlockTypeStored = 0;
// A stored block's length, 0, and its ones' complement, as little-endian words.
constexpr uint32_t kEmptyStoredLengths = 0xFFFF0000;
constexpr int kStoredLengthsBits = 32;
constexpr int kBlockTypeBits = 2;
constexpr int kLiteralCountBias = 257;
constexpr int kDistanceCountBias = 1;
constexpr int kCodeLengthCountBias = 4;
constexpr int kMinCodeLengthCodes = 4;
constexpr int kCountBits5 = 5;
constexpr int kCountBits4 = 4;
constexpr int kCodeLengthFieldBits = 3;
constexpr int kByteBits = 8;
constexpr uint32_t kByteMask = 0xFF;
constexpr int kAdlerTopShift = 24;

// The lengths 3..258 as deflate codes them: a symbol from 257 and extra bits.
struct LengthCode {
  uint8_t symbol;  // from kFirstLengthSymbol
  uint8_t extra_bits;
  uint8_t extra;
};
constexpr std::array<uint16_t, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                  15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                  67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<LengthCode, kMaxMatch + 1 - kMinMatch> MakeLengthCodes() {
  std::array<LengthCode, kMaxMatch + 1 - kMinMatch> codes{};
  for (size_t length = kMinMatch; length <= kMaxMatch; ++length) {
    size_t s = kLengthBase.size() - 1;
    while (kLengthBase[s] > length) --s;
    codes[length - kMinMatch] = {static_cast<uint8_t>(s), kLengthExtra[s],
                                 static_cast<uint8_t>(length - kLengthBase[s])};
  }
  return codes;
}
constexpr auto kLengthCodes = MakeLengthCodes();

// The distances 1..32768: a symbol 0..29 and extra bits.
constexpr std::array<uint16_t, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr int DistanceExtraBits(size_t symbol) {
  return symbol < 4 ? 0 : static_cast<int>(symbol / 2 - 1);
}
uint8_t DistanceSymbol(size_t distance) {
  size_t s = kDistanceBase.size() - 1;
  while (kDistanceBase[s] > distance) --s;
  return static_cast<uint8_t>(s);
}

// The order in which a block header gives the code-length code's lengths.
constexpr std::array<uint8_t, 19> kCodeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                      11, 4,  12, 3, 13, 2, 14, 1, 15};
constexpr size_t kCodeLengthSymbols = kCodeLengthOrder.size();
// The code-length code's repeats: the last length 3-6 times, zeros 3-10 or 11-138 times.
constexpr uint8_t kRepeatPrevious = 16;
constexpr uint8_t kRepeatZeros = 17;
constexpr uint8_t kRepeatManyZeros = 18;
constexpr size_t kMinRepeat = 3;
constexpr size_t kMaxRepeatPrevious = 6;
constexpr size_t kMaxRepeatZeros = 10;
constexpr size_t kMaxRepeatManyZeros = 138;
constexpr int kRepeatPreviousBits = 2;
constexpr int kRepeatZerosBits = 3;
constexpr int kRepeatManyZerosBits = 7;

// One entry of the code-length code's stream: a symbol 0-18 and its extra bits.
struct CodeLengthToken {
  uint8_t symbol;
  uint8_t extra;
};

// The lengths of both codes, one sequence, in the code-length code's symbols.
size_t RunLengths(std::span<const uint8_t> lengths, std::span<CodeLengthToken> out) {
  size_t n = 0;
  for (size_t i = 0; i < lengths.size();) {
    const uint8_t l = lengths[i];
    size_t run = 1;
    while (i + run < lengths.size() && lengths[i + run] == l) ++run;
    i += run;
    if (l == 0) {
      while (run >= kMinRepeat) {
        const size_t r = std::min(run, kMaxRepeatManyZeros);
        if (r > kMaxRepeatZeros) {
          out[n++] = {kRepeatManyZeros, static_cast<uint8_t>(r - (kMaxRepeatZeros + 1))};
        } else {
          out[n++] = {kRepeatZeros, static_cast<uint8_t>(r - kMinRepeat)};
        }
        run -= r;
      }
    } else {
      out[n++] = {l, 0};
      --run;
      while (run >= kMinRepeat) {
        const size_t r = std::min(run, kMaxRepeatPrevious);
        out[n++] = {kRepeatPrevious, static_cast<uint8_t>(r - kMinRepeat)};
        run -= r;
      }
    }
    for (; run > 0; --run) out[n++] = {l, 0};
  }
  return n;
}

int ExtraBitsOf(uint8_t code_length_symbol) {
  switch (code_length_symbol) {
    case kRepeatPrevious:
      return kRepeatPreviousBits;
    case kRepeatZeros:
      return kRepeatZerosBits;
    case kRepeatManyZeros:
      return kRepeatManyZerosBits;
    default:
      return 0;
  }
}

size_t UsedCount(std::span<const uint8_t> lengths, size_t minimum) {
  size_t n = lengths.size();
  while (n > minimum && lengths[n - 1] == 0) --n;
  return n;
}

}  // namespace

LineDeflater::~LineDeflater() = default;

void LineDeflater::Begin(std::vector<uint8_t>& out, size_t line_bytes,
                         std::span<const size_t> distances, bool opens_stream) {
  if (line_bytes == 0) throw std::invalid_argument("a line of no bytes");
  if (distances.size() > kMaxDistances) throw std::invalid_argument("too many match distances");
  std::array<size_t, kMaxDistances> sorted{};
  std::copy(distances.begin(), distances.end(), sorted.begin());
  const auto used = std::span(sorted).first(distances.size());
  std::sort(used.begin(), used.end());
  distance_count_ = 0;
  keep_ = 0;
  for (size_t d : used) {
    if (d == 0 || d > kMaxDistance) throw std::invalid_argument("a match distance out of range");
    if (distance_count_ > 0 && distances_[distance_count_ - 1] == d) continue;
    distance_symbols_[distance_count_] = DistanceSymbol(d);
    // Three bytes at a distance with extra bits cost about what three literals do.
    min_lengths_[distance_count_] =
        DistanceExtraBits(distance_symbols_[distance_count_]) == 0 ? kMinMatch : kMinMatch + 1;
    distances_[distance_count_++] = d;
    // (A match begun at a line's end that ends short is sent as literals from here.)
    keep_ = std::max(d, kMinMatch);
  }
  line_bytes_ = line_bytes;
  line_slot_ = kMaxDistances;
  for (size_t s = 0; s < distance_count_; ++s) {
    if (distances_[s] == line_bytes) line_slot_ = s;
  }
  words_ = (line_bytes + kWordBits - 1) / kWordBits;
  last_word_mask_ = line_bytes % kWordBits == 0
                        ? ~uint64_t{0}
                        : ~uint64_t{0} >> (kWordBits - line_bytes % kWordBits);
  if (words_ * kMaxDistances > mask_capacity_) {
    mask_capacity_ = words_ * kMaxDistances;
    equal_.reset(new uint64_t[mask_capacity_]);
    starts_.reset(new uint64_t[words_]);
  }
  const size_t capacity = keep_ + std::max(kMinLinesAfterHistory * line_bytes, kHistoryTarget);
  if (capacity > history_capacity_) {
    // With a word's slack past the end: the line's bytes are compared a word at a time.
    history_.reset(new uint8_t[capacity + kWordBits]());
    history_capacity_ = capacity;
  }
  if (!tokens_) tokens_.reset(new uint16_t[kBlockTokens]);
  line_start_ = 0;
  summed_ = 0;
  pending_length_ = 0;
  adler_ = 1;
  token_count_ = 0;
  literal_frequencies_.fill(0);
  distance_frequencies_.fill(0);
  opens_stream_ = opens_stream;
  bits_.emplace(out);
  if (opens_stream) {
    bits_->Put(kZlibMethod, kByteBits);
    bits_->Put(kZlibFlags, kByteBits);
  }
}

// The calls below are inlined where the common case is a few instructions (a run within
// the block, a match of deflate's lengths): their calls cost as much as their work.
inline void LineDeflater::EmitLiterals(const uint8_t* bytes, size_t count) {
  if (count > kBlockTokens - token_count_) {
    EmitLiteralsAcrossBlocks(bytes, count);
    return;
  }
  uint16_t* const tokens = tokens_.get() + token_count_;
  uint32_t* const frequencies = literal_frequencies_.data();
  for (size_t k = 0; k < count; ++k) {
    tokens[k] = bytes[k];
    ++frequencies[bytes[k]];
  }
  token_count_ += count;
}

void LineDeflater::EmitLiteralsAcrossBlocks(const uint8_t* bytes, size_t count) {
  while (count > 0) {
    if (token_count_ == kBlockTokens) WriteBlock(false);
    const size_t n = std::min(count, kBlockTokens - token_count_);
    EmitLiterals(bytes, n);
    bytes += n;
    count -= n;
  }
}

inline void LineDeflater::EmitMatch(size_t length, size_t slot) {
  if (token_count_ == kBlockTokens) WriteBlock(false);
  tokens_[token_count_++] =
      static_cast<uint16_t>((slot + 1) << kTokenSlotShift | (length - kMinMatch));
  ++literal_frequencies_[kFirstLengthSymbol + kLengthCodes[length - kMinMatch].symbol];
  ++distance_frequencies_[distance_symbols_[slot]];
}

inline void LineDeflater::ClosePending(const uint8_t* end) {
  const size_t length = pending_length_;
  pending_length_ = 0;
  if (length >= kMinMatch && length <= kMaxMatch) {
    EmitMatch(length, pending_slot_);
    return;
  }
  ClosePendingInPieces(end, length);
}

void LineDeflater::ClosePendingInPieces(const uint8_t* end, size_t length) {
  if (length < kMinMatch) {
    // Begun at a line's end in the hope the next would go on with it.
    EmitLiterals(end - length, length);
    return;
  }
  // Pieces of the longest length, the last of at least the shortest.
  while (length > kMaxMatch) {
    const size_t piece = length - kMaxMatch >= kMinMatch ? kMaxMatch : length - kMinMatch;
    EmitMatch(piece, pending_slot_);
    length -= piece;
  }
  EmitMatch(length, pending_slot_);
}

// Bit i of eq: whether line[i] equals the byte d before it. Positions before the
// stream's first byte never match. Bits past the line's end are clear.
void LineDeflater::MarkEqualBytes(const uint8_t* line, size_t before, size_t d,
                                  uint64_t* eq) const {
  const size_t n = line_bytes_;
  const uint8_t* back = line - d;
  if (before < d) {
    std::fill_n(eq, words_, uint64_t{0});
    for (size_t i = d - before; i < n; ++i) {
      if (line[i] == back[i]) eq[i / kWordBits] |= uint64_t{1} << (i % kWordBits);
    }
    return;
  }
  // Whole words, reading into the buffer's slack past the line; what lies there is masked.
  mark_words_(line, back, words_, eq);
  eq[words_ - 1] &= last_word_mask_;
}

namespace {

// Bit k of eq[w]: whether a[64 w + k] equals b[64 w + k], for whole words.
void MarkEqualWords(const uint8_t* a, const uint8_t* b, size_t words, uint64_t* eq) {
  for (size_t w = 0; w < words; ++w, a += LineDeflater::kWordBits, b += LineDeflater::kWordBits) {
    uint64_t bits = 0;
#if defined(__SSE2__)
    constexpr size_t kLanes = 16;
    for (size_t k = 0; k < LineDeflater::kWordBits; k += kLanes) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k));
      const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k));
      bits |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))))
              << k;
    }
#else
    for (size_t k = 0; k < LineDeflater::kWordBits; ++k) {
      bits |= static_cast<uint64_t>(a[k] == b[k]) << k;
    }
#endif
    eq[w] = bits;
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same 32 bytes at a time, for processors that have AVX2.
__attribute__((target("avx2"))) void MarkEqualWordsAvx2(const uint8_t* a, const uint8_t* b,
                                                        size_t words, uint64_t* eq) {
  constexpr size_t kLanes = 32;
  for (size_t w = 0; w < words; ++w, a += LineDeflater::kWordBits, b += LineDeflater::kWordBits) {
    const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
    const __m256i y0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
    const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + kLanes));
    const __m256i y1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + kLanes));
    const auto low = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x0, y0)));
    const auto high = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x1, y1)));
    eq[w] = static_cast<uint64_t>(high) << kLanes | low;
  }
}
#endif

LineDeflater::MarkWords ChooseMarkWords() {
#if defined(__x86_64__) && defined(__GNUC__)
#if defined(PC_QVIEW_LIBC_CPU_FEATURES)
  // The C library has already asked the processor at start-up; asking again costs a dozen
  // CPUID instructions, each a trap to the hypervisor on a virtual machine (5 us here).
  if (CPU_FEATURE_ACTIVE(AVX2)) return MarkEqualWordsAvx2;
#else
  if (__builtin_cpu_supports("avx2")) return MarkEqualWordsAvx2;
#endif
#endif
  return MarkEqualWords;
}

// The run of set bits from bit i on.
inline size_t RunFrom(const uint64_t* bits, size_t words, size_t i) {
  size_t w = i / LineDeflater::kWordBits;
  const size_t b = i % LineDeflater::kWordBits;
  size_t n = static_cast<size_t>(std::countr_one(bits[w] >> b));
  if (n < LineDeflater::kWordBits - b) return n;
  while (++w < words && bits[w] == ~uint64_t{0}) n += LineDeflater::kWordBits;
  if (w < words) n += static_cast<size_t>(std::countr_one(bits[w]));
  return n;
}

// The first set bit from bit i on, or limit.
inline size_t NextSetBit(const uint64_t* bits, size_t words, size_t i, size_t limit) {
  size_t w = i / LineDeflater::kWordBits;
  uint64_t v = bits[w] & (~uint64_t{0} << (i % LineDeflater::kWordBits));
  while (v == 0) {
    if (++w == words) return limit;
    v = bits[w];
  }
  return std::min(w * LineDeflater::kWordBits + static_cast<size_t>(std::countr_zero(v)), limit);
}

}  // namespace

LineDeflater::LineDeflater() : mark_words_(ChooseMarkWords()) {}

inline LineDeflater::Match LineDeflater::FindMatch(size_t i) const {
  const size_t w = i / kWordBits;
  const size_t b = i % kWordBits;
  const size_t in_word = kWordBits - b;
  const uint64_t* eq = equal_.get();
  const size_t words = words_;
  Match best{};
  for (size_t s = 0; s < distance_count_; ++s, eq += words) {
    size_t n = static_cast<size_t>(std::countr_one(eq[w] >> b));
    if (n == in_word) {
      // On into the next words.
      size_t v = w + 1;
      for (; v < words && eq[v] == ~uint64_t{0}; ++v) n += kWordBits;
      if (v < words) n += static_cast<size_t>(std::countr_one(eq[v]));
    }
    // A match that reaches the line's end may go on in the next.
    if (n > best.length && (n >= min_lengths_[s] || i + n == line_bytes_)) best = {n, s};
  }
  return best;
}

void LineDeflater::CommitLine() {
  uint8_t* const buf = history_.get();
  const size_t start = line_start_;
  const size_t n = line_bytes_;
  const uint8_t* const line = buf + start;
  // A line that runs on the open match, or repeats the one above, is one long match.
  if (pending_length_ != 0 && std::memcmp(line, line - distances_[pending_slot_], n) == 0) {
    pending_length_ += n;
    NextLineStart();
    return;
  }
  if (line_slot_ < distance_count_ && start >= n && std::memcmp(line, line - n, n) == 0) {
    if (pending_length_ != 0) ClosePending(line);
    pending_slot_ = line_slot_;
    pending_length_ = n;
    NextLineStart();
    return;
  }
  for (size_t s = 0; s < distance_count_; ++s) {
    MarkEqualBytes(line, start, distances_[s], &equal_[s * words_]);
  }
  // Where a match long enough to take may start, at any of the distances: three or
  // four equal bytes in a row.
  for (size_t w = 0; w < words_; ++w) starts_[w] = 0;
  // (Only starts within the line count; the bits past its end are cleared below.)
  for (size_t s = 0; s < distance_count_; ++s) {
    const uint64_t* eq = &equal_[s * words_];
    const bool four = min_lengths_[s] > kMinMatch;
    // From the last word down, so the word above is at hand for the bits shifted in.
    // Past the line's end every byte counts as equal: a match reaching the end may go on
    // in the next line.
    uint64_t eq_above = ~uint64_t{0};
    uint64_t two_above = ~uint64_t{0};
    for (size_t w = words_; w-- > 0;) {
      const uint64_t e = eq[w] | (w + 1 == words_ ? ~last_word_mask_ : 0);
      const uint64_t two = e & (e >> 1 | eq_above << (kWordBits - 1));
      starts_[w] |= four ? two & (two >> 2 | two_above << (kWordBits - 2))
                         : two & (e >> 2 | eq_above << (kWordBits - 2));
      eq_above = e;
      two_above = two;
    }
  }
  starts_[words_ - 1] &= last_word_mask_;
  size_t i = 0;
  if (pending_length_ != 0) {
    i = RunFrom(&equal_[pending_slot_ * words_], words_, 0);
    pending_length_ += i;
    if (i < n) ClosePending(line + i);
  }
  while (i < n) {
    const size_t next = NextSetBit(starts_.get(), words_, i, n);
    EmitLiterals(line + i, next - i);
    i = next;
    if (i == n) break;
    // Greedy: the longest match here is taken. Looking a byte further for a longer one
    // saved under 1 % of a screen's file for a tenth more instructions.
    const Match m = FindMatch(i);
    pending_length_ = m.length;
    pending_slot_ = m.slot;
    i += m.length;
    if (i < n) ClosePending(line + i);
  }
  NextLineStart();
}

void LineDeflater::KeepLine() {
  // Left out of the checksum: summed as if it were already.
  summed_ = line_start_ + line_bytes_;
  NextLineStart();
}

void LineDeflater::NextLineStart() {
  line_start_ += line_bytes_;
  if (line_start_ + line_bytes_ > history_capacity_) {
    // The history the distances reach into, down to the front, once its lines are summed.
    SumLines();
    uint8_t* const buf = history_.get();
    std::memmove(buf, buf + line_start_ - keep_, keep_);
    line_start_ = keep_;
    summed_ = keep_;
  }
}

void LineDeflater::SumLines() {
  adler_ = libdeflate_adler32(adler_, history_.get() + summed_, line_start_ - summed_);
  summed_ = line_start_;
}

void LineDeflater::WriteBlock(bool final) {
  BitWriter bits = *bits_;
  literal_frequencies_[kEndOfBlock] = 1;
  std::array<uint8_t, kLiteralLengthSymbols + kDistanceSymbols> lengths{};
  const auto literal_lengths = std::span(lengths).first(kLiteralLengthSymbols);
  const auto distance_lengths = std::span(lengths).subspan(kLiteralLengthSymbols);
  BuildCodeLengths(literal_frequencies_, kMaxCodeBits, literal_lengths);
  BuildCodeLengths(distance_frequencies_, kMaxCodeBits, distance_lengths);
  const size_t literal_count = UsedCount(literal_lengths, kLiteralCountBias);
  const size_t distance_count = UsedCount(distance_lengths, kDistanceCountBias);
  // Both codes' lengths as one sequence, the unused tail of each left out.
  std::array<uint8_t, kLiteralLengthSymbols + kDistanceSymbols> sequence{};
  std::copy_n(literal_lengths.begin(), literal_count, sequence.begin());
  std::copy_n(distance_lengths.begin(), distance_count, sequence.begin() + literal_count);
  std::array<CodeLengthToken, kLiteralLengthSymbols + kDistanceSymbols> runs{};
  const size_t run_count =
      RunLengths(std::span(sequence).first(literal_count + distance_count), runs);
  std::array<uint32_t, kCodeLengthSymbols> run_frequencies{};
  for (size_t i = 0; i < run_count; ++i) ++run_frequencies[runs[i].symbol];
  std::array<uint8_t, kCodeLengthSymbols> run_lengths{};
  BuildCodeLengths(run_frequencies, kMaxCodeLengthBits, run_lengths);
  std::array<uint16_t, kCodeLengthSymbols> run_codes{};
  BuildCanonicalCodes(run_lengths, run_codes);
  size_t order_count = kCodeLengthSymbols;
  while (order_count > kMinCodeLengthCodes && run_lengths[kCodeLengthOrder[order_count - 1]] == 0) {
    --order_count;
  }

  bits.Put(final ? 1 : 0, 1);
  bits.Put(kBlockTypeDynamic, kBlockTypeBits);
  bits.Put(literal_count - kLiteralCountBias, kCountBits5);
  bits.Put(distance_count - kDistanceCountBias, kCountBits5);
  bits.Put(order_count - kCodeLengthCountBias, kCountBits4);
  for (size_t i = 0; i < order_count; ++i) {
    bits.Put(run_lengths[kCodeLengthOrder[i]], kCodeLengthFieldBits);
  }
  for (size_t i = 0; i < run_count; ++i) {
    const CodeLengthToken t = runs[i];
    bits.Put(run_codes[t.symbol], run_lengths[t.symbol]);
    bits.Put(t.extra, ExtraBitsOf(t.symbol));
  }

  std::array<uint16_t, kLiteralLengthSymbols> literal_codes{};
  std::array<uint16_t, kDistanceSymbols> distance_codes{};
  BuildCanonicalCodes(literal_lengths, literal_codes);
  BuildCanonicalCodes(distance_lengths, distance_codes);
  // Each length's code and extra bits as one field, and each distance's.
  struct Field {
    uint32_t bits;
    uint8_t count;
  };
  std::array<Field, kMaxMatch + 1 - kMinMatch> length_fields{};
  for (size_t i = 0; i < length_fields.size(); ++i) {
    const LengthCode c = kLengthCodes[i];
    const size_t symbol = kFirstLengthSymbol + c.symbol;
    length_fields[i] = {literal_codes[symbol] | uint32_t{c.extra} << literal_lengths[symbol],
                        static_cast<uint8_t>(literal_lengths[symbol] + c.extra_bits)};
  }
  std::array<Field, kMaxDistances> distance_fields{};
  for (size_t s = 0; s < distance_count_; ++s) {
    const size_t symbol = distance_symbols_[s];
    const uint32_t extra = static_cast<uint32_t>(distances_[s] - kDistanceBase[symbol]);
    distance_fields[s] = {
        distance_codes[symbol] | extra << distance_lengths[symbol],
        static_cast<uint8_t>(distance_lengths[symbol] + DistanceExtraBits(symbol))};
  }
  // The tokens in runs with room made before each, without a bounds check at each spill.
  // (Locals: the bytes stored could otherwise be this object's fields, reloaded each time.)
  const uint16_t* const tokens = tokens_.get();
  const size_t token_count = token_count_;
  for (size_t run = 0; run < token_count; run += kRunTokens) {
    bits.ReserveRun(kRunTokens * kMaxTokenBytes);
    const size_t run_end = std::min(token_count, run + kRunTokens);
    for (size_t i = run; i < run_end; ++i) {
      const uint16_t t = tokens[i];
      if (t < kEndOfBlock) {
        bits.PutReserved(literal_codes[t], literal_lengths[t]);
        continue;
      }
      const Field length = length_fields[t & kTokenLengthMask];
      const Field distance = distance_fields[(t >> kTokenSlotShift) - 1];
      bits.PutReserved(length.bits, length.count);
      bits.PutReserved(distance.bits, distance.count);
    }
  }
  bits.Put(literal_codes[kEndOfBlock], literal_lengths[kEndOfBlock]);
  *bits_ = bits;
  token_count_ = 0;
  literal_frequencies_.fill(0);
  distance_frequencies_.fill(0);
}

void LineDeflater::Finish(bool closes_stream) {
  if (!bits_) return;
  if (pending_length_ != 0) ClosePending(history_.get() + line_start_);
  SumLines();
  WriteBlock(closes_stream);
  BitWriter& bits = *bits_;
  if (!closes_stream) {
    // An empty stored block, as a flush makes: its length's field starts at a byte.
    bits.Put(0, 1);
    bits.Put(kBlockTypeStored, kBlockTypeBits);
    bits.AlignToByte();
    bits.Put(kEmptyStoredLengths, kStoredLengthsBits);
  }
  bits.AlignToByte();
  if (opens_stream_ && closes_stream) {
    // The checksum big-endian, after the last block's byte.
    for (int shift = kAdlerTopShift; shift >= 0; shift -= kByteBits) {
      bits.Put((adler_ >> shift) & kByteMask, kByteBits);
    }
  }
  bits.Finish();
  bits_.reset();
}

}  // namespace pc::qview
