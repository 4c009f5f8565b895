/*
 * Throws machine faults under a common prefix and formats numbers for reports as upper-case hex
 * padded with zeros, such as 0040:001E for a far pointer.
 */
#include "pc/fault.h"

#include <cstdio>

#include "pc/address.h"

namespace pc {

void Fault(const std::string& report) {
  throw MachineFault("machine fault: " + report);
}

std::string HexWord(uint16_t value) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", value);
  return buf;
}

std::string HexByte(uint8_t value) {
  char buf[4];
  std::snprintf(buf, sizeof buf, "%02X", value);
  return buf;
}

std::string FarPtr::ToString() const {
  return HexWord(segment_) + ":" + HexWord(offset_);
}

}  // namespace pc
