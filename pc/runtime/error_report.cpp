/*
 * Builds the text of a run-time error report and turns a code address into one counted from the
 * program's load segment.
 */
#include "pc/runtime/error_report.h"

#include <cstdio>

namespace pc::runtime {

namespace {
constexpr uint32_t kParagraph = 16;
constexpr uint32_t kSegmentSpan = 0x10000;
}  // namespace

std::string FormatErrorReport(uint8_t code, FarPtr place) {
  // Room for three digits and the terminating zero; a byte goes no higher than 255.
  char digits[4];
  std::snprintf(digits, sizeof digits, "%03u", static_cast<unsigned>(code));
  return std::string("Runtime error ") + digits + " at " + place.ToString() + ".\r\n";
}

FarPtr RelativeToLoadSegment(FarPtr address, uint16_t load_segment) {
  if (address.segment() >= load_segment) {
    return FarPtr(static_cast<uint16_t>(address.segment() - load_segment), address.offset());
  }
  // With load segment 1010h, address 1000:0100 is linear 10100h, equal to the base, so it becomes
  // 0000:0000.
  const uint32_t base = uint32_t{load_segment} * kParagraph;
  const uint32_t linear = address.Linear().value();
  if (linear >= base && linear - base < kSegmentSpan) {
    return FarPtr(0, static_cast<uint16_t>(linear - base));
  }
  // Code below the load segment (in DOS or the BIOS): the plain 16-bit difference.
  return FarPtr(static_cast<uint16_t>(address.segment() - load_segment), address.offset());
}

}  // namespace pc::runtime
