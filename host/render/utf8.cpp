#include "host/render/utf8.h"

namespace pc::render {

std::optional<char32_t> DecodeUtf8(std::string_view s, size_t& pos) {
  using namespace utf8;
  const auto lead = static_cast<uint8_t>(s[pos++]);
  if (lead < kOneByteLimit) return lead;
  // The lead byte's tag: its leading one bits count the sequence's bytes.
  struct Form {
    uint8_t tag_mask, tag;
    int extra;
    char32_t minimum;
  };
  constexpr Form kForms[] = {
      {0xE0, kTwoByteLead, 1, kOneByteLimit},
      {0xF0, kThreeByteLead, 2, kTwoByteLimit},
      {0xF8, kFourByteLead, 3, kThreeByteLimit},
  };
  for (const Form& f : kForms) {
    if ((lead & f.tag_mask) != f.tag) continue;
    char32_t cp = lead & static_cast<uint8_t>(~f.tag_mask);
    for (int i = 0; i < f.extra; ++i) {
      if (pos >= s.size()) return std::nullopt;
      const auto next = static_cast<uint8_t>(s[pos]);
      if ((next & kContinuationTagMask) != kContinuation) return std::nullopt;
      cp = (cp << kPayloadBits) | (next & kPayloadMask);
      ++pos;
    }
    if (cp < f.minimum || cp > kLastCodePoint) return std::nullopt;
    if (cp >= kFirstSurrogate && cp <= kLastSurrogate) return std::nullopt;
    return cp;
  }
  return std::nullopt;
}

}  // namespace pc::render
