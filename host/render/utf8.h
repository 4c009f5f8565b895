// UTF-8, the host terminal's encoding: one code point to one to four bytes and back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc::render {

namespace utf8 {
inline constexpr char32_t kOneByteLimit = 0x80;
inline constexpr char32_t kTwoByteLimit = 0x800;
inline constexpr char32_t kThreeByteLimit = 0x10000;
inline constexpr char32_t kLastCodePoint = 0x10FFFF;
inline constexpr char32_t kFirstSurrogate = 0xD800;
inline constexpr char32_t kLastSurrogate = 0xDFFF;
inline constexpr uint8_t kContinuation = 0x80;  // 10xxxxxx
inline constexpr uint8_t kContinuationTagMask = 0xC0;
inline constexpr uint8_t kPayloadMask = 0x3F;
inline constexpr int kPayloadBits = 6;
inline constexpr uint8_t kTwoByteLead = 0xC0;    // 110xxxxx
inline constexpr uint8_t kThreeByteLead = 0xE0;  // 1110xxxx
inline constexpr uint8_t kFourByteLead = 0xF0;   // 11110xxx
}  // namespace utf8

// A code point's bytes, kept inline so that tables of them need no allocation.
struct Utf8Sequence {
  std::array<char, 4> bytes{};
  uint8_t length = 0;
  std::string_view view() const { return std::string_view(bytes.data(), length); }
};

constexpr Utf8Sequence EncodeUtf8(char32_t cp) {
  using namespace utf8;
  Utf8Sequence s;
  auto put = [&s](uint32_t b) { s.bytes[s.length++] = static_cast<char>(b); };
  auto payload = [cp](int shift) { return kContinuation | ((cp >> shift) & kPayloadMask); };
  if (cp < kOneByteLimit) {
    put(cp);
  } else if (cp < kTwoByteLimit) {
    put(kTwoByteLead | (cp >> kPayloadBits));
    put(payload(0));
  } else if (cp < kThreeByteLimit) {
    put(kThreeByteLead | (cp >> (2 * kPayloadBits)));
    put(payload(kPayloadBits));
    put(payload(0));
  } else {
    put(kFourByteLead | (cp >> (3 * kPayloadBits)));
    put(payload(2 * kPayloadBits));
    put(payload(kPayloadBits));
    put(payload(0));
  }
  return s;
}

inline void AppendUtf8(char32_t code_point, std::string& out) {
  out.append(EncodeUtf8(code_point).view());
}

// Decodes the sequence at `pos` and moves past it. A malformed sequence (truncated,
// overlong, a surrogate, beyond U+10FFFF) gives nullopt, `pos` then past what was read.
std::optional<char32_t> DecodeUtf8(std::string_view s, size_t& pos);

}  // namespace pc::render
