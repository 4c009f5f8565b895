#include "host/render/utf8.h"

namespace pc::render::utf8 {

namespace {

// Lead bytes by the length of the sequence they start, with the payload bits they carry.
struct LeadRange {
  uint8_t first, last, payload;
  size_t length;
  char32_t minimum;  // anything less is an overlong form
};
constexpr LeadRange kLeads[] = {
    {0xC2, 0xDF, 0x1F, 2, kOneByteLimit},  // C0h and C1h would only start overlong forms
    {0xE0, 0xEF, 0x0F, 3, kTwoByteLimit},
    {0xF0, 0xF4, 0x07, 4, kThreeByteLimit},  // beyond F4h lies more than U+10FFFF
};

const LeadRange* RangeOf(uint8_t lead) {
  for (const LeadRange& r : kLeads) {
    if (lead >= r.first && lead <= r.last) return &r;
  }
  return nullptr;
}

}  // namespace

Decoded DecodeFirst(std::string_view bytes) {
  const auto lead = static_cast<uint8_t>(bytes[0]);
  if (lead < kOneByteLimit) return {Status::kOk, lead, 1};
  const LeadRange* range = RangeOf(lead);
  if (!range) return {Status::kInvalid, 0, 1};
  char32_t cp = lead & range->payload;
  for (size_t i = 1; i < range->length; ++i) {
    if (i >= bytes.size()) return {Status::kIncomplete, 0, bytes.size()};
    const auto c = static_cast<uint8_t>(bytes[i]);
    if (!IsContinuation(c)) return {Status::kInvalid, 0, i};
    cp = (cp << kPayloadBits) | (c & kPayloadMask);
  }
  if (cp < range->minimum || (cp >= kFirstSurrogate && cp <= kLastSurrogate) ||
      cp > kLastCodePoint) {
    return {Status::kInvalid, 0, range->length};
  }
  return {Status::kOk, cp, range->length};
}

std::optional<char32_t> Decode(std::string_view s, size_t& pos) {
  const Decoded d = DecodeFirst(s.substr(pos));
  pos += d.length;
  if (d.status != Status::kOk) return std::nullopt;
  return d.code_point;
}

}  // namespace pc::render::utf8
