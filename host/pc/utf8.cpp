/*
 * Converts between UTF-8 bytes and code points. DecodeFirst picks the sequence length from the
 * lead byte, gathers payload bits from the bytes after it and checks the finished value; the
 * length it returns tells the caller how far to step, after an error too. Append goes the other
 * way, choosing the shortest form by the size of the code point. Neither keeps state between
 * calls.
 */
#include "host/pc/utf8.h"

#include <array>

namespace pc::host::utf8 {

namespace {

constexpr unsigned char kFirstNonAscii = 0x80;
constexpr unsigned char kContinuationMask = 0xC0;
constexpr unsigned char kContinuationTag = 0x80;
constexpr unsigned char kContinuationBits = 0x3F;
constexpr int kBitsPerContinuation = 6;

// Lead bytes by the length of the sequence they start, with the payload bits they carry.
struct LeadRange {
  unsigned char first, last, payload;
  size_t length;
};
constexpr std::array<LeadRange, 3> kLeads = {{
    {0xC2, 0xDF, 0x1F, 2},  // C0h and C1h would only start overlong forms
    {0xE0, 0xEF, 0x0F, 3},
    {0xF0, 0xF4, 0x07, 4},  // beyond F4h lies more than U+10FFFF
}};
// The smallest code point each length may carry; anything less is an overlong form.
constexpr std::array<char32_t, 5> kMinForLength = {0, 0, 0x80, 0x800, 0x10000};
constexpr char32_t kFirstSurrogate = 0xD800;
constexpr char32_t kLastSurrogate = 0xDFFF;
constexpr char32_t kLastCodePoint = 0x10FFFF;

constexpr char32_t kMaxOneByte = 0x7F;
constexpr char32_t kMaxTwoBytes = 0x7FF;
constexpr char32_t kMaxThreeBytes = 0xFFFF;
constexpr unsigned char kTwoByteTag = 0xC0;
constexpr unsigned char kThreeByteTag = 0xE0;
constexpr unsigned char kFourByteTag = 0xF0;

// The six bits of cp from shift upwards, tagged as a continuation byte.
char ContinuationByte(char32_t cp, int shift) {
  return static_cast<char>(kContinuationTag | ((cp >> shift) & kContinuationBits));
}

}  // namespace

bool IsContinuation(unsigned char byte) {
  return (byte & kContinuationMask) == kContinuationTag;
}

Decoded DecodeFirst(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < kFirstNonAscii) return {Status::kOk, lead, 1};
  const LeadRange* range = nullptr;
  for (const auto& r : kLeads) {
    if (lead >= r.first && lead <= r.last) range = &r;
  }
  if (!range) return {Status::kInvalid, 0, 1};
  // E2 82 AC gives 2h here, then 82h, then 20ACh as the loop shifts in six bits a byte.
  char32_t cp = lead & range->payload;
  for (size_t i = 1; i < range->length; ++i) {
    // Reached only when the bytes so far fit the pattern, so more input may still complete them.
    if (i >= bytes.size()) return {Status::kIncomplete, 0, bytes.size()};
    const auto c = static_cast<unsigned char>(bytes[i]);
    // Stops before the byte that broke the sequence: E2 41 skips one byte, and 41h is then decoded
    // by itself.
    if (!IsContinuation(c)) return {Status::kInvalid, 0, i};
    cp = (cp << kBitsPerContinuation) | (c & kContinuationBits);
  }
  // E0 80 80 ends as 0, below 800h; ED A0 80 as the surrogate D800h; F4 90 80 80 as 110000h.
  if (cp < kMinForLength[range->length] || (cp >= kFirstSurrogate && cp <= kLastSurrogate) ||
      cp > kLastCodePoint) {
    return {Status::kInvalid, 0, range->length};
  }
  return {Status::kOk, cp, range->length};
}

void Append(char32_t cp, std::string& out) {
  if (cp <= kMaxOneByte) {
    out.push_back(static_cast<char>(cp));
  } else if (cp <= kMaxTwoBytes) {
    out.push_back(static_cast<char>(kTwoByteTag | (cp >> kBitsPerContinuation)));
    out.push_back(ContinuationByte(cp, 0));
  } else if (cp <= kMaxThreeBytes) {
    // 20ACh becomes E2 from its top four bits, then 82 and AC.
    out.push_back(static_cast<char>(kThreeByteTag | (cp >> (2 * kBitsPerContinuation))));
    out.push_back(ContinuationByte(cp, kBitsPerContinuation));
    out.push_back(ContinuationByte(cp, 0));
  } else {
    out.push_back(static_cast<char>(kFourByteTag | (cp >> (3 * kBitsPerContinuation))));
    out.push_back(ContinuationByte(cp, 2 * kBitsPerContinuation));
    out.push_back(ContinuationByte(cp, kBitsPerContinuation));
    out.push_back(ContinuationByte(cp, 0));
  }
}

}  // namespace pc::host::utf8
