// UTF-8, the host's encoding (the terminal's, the scripts', file names'): one code point to
// one to four bytes and back. Decoding takes one character at a time, so that a character
// split across two reads of the terminal can wait for its end.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc::render::utf8 {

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

// A code point's bytes, kept inline so that tables of them need no allocation.
struct Sequence {
  std::array<char, 4> bytes{};
  uint8_t length = 0;
  std::string_view view() const { return std::string_view(bytes.data(), length); }
};

constexpr Sequence Encode(char32_t cp) {
  Sequence s;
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

inline void Append(char32_t code_point, std::string& out) {
  out.append(Encode(code_point).view());
}

constexpr bool IsContinuation(unsigned char byte) {
  return (byte & kContinuationTagMask) == kContinuation;
}

enum class Status : uint8_t {
  kOk,
  kIncomplete,  // a valid start whose continuation bytes have not all arrived
  kInvalid,     // not UTF-8: skip `length` bytes
};

struct Decoded {
  Status status = Status::kInvalid;
  char32_t code_point = 0;
  size_t length = 1;
};

// The character at the start of `bytes` (which must not be empty). Overlong forms,
// surrogates and code points above U+10FFFF are invalid, and so are the bytes that can
// only start one (C0h, C1h, F5h..FFh): they are skipped alone. A lead byte followed by
// something other than a continuation byte is skipped without what follows it.
Decoded DecodeFirst(std::string_view bytes);

// DecodeFirst at `pos`, moving past what it read; nullopt for an invalid or a truncated
// sequence (`pos` then past the bytes skipped, at the end for a truncated one).
std::optional<char32_t> Decode(std::string_view s, size_t& pos);

}  // namespace pc::render::utf8
