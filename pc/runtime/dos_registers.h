// The registers of one INT 21h call the run time makes, and what came back. The run time
// sets only these for the call and puts the program's own registers back afterwards, so
// its services leave the caller's registers as they were.
#pragma once

#include <cstdint>

namespace pc::runtime {

struct DosRegisters {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  uint16_t si = 0, di = 0, ds = 0, es = 0;
  bool carry = false;  // out: DOS reported an error, its code in AX

  static constexpr uint16_t Function(uint8_t ah, uint8_t al = 0) {
    return static_cast<uint16_t>((ah << 8) | al);
  }
  uint8_t al() const { return static_cast<uint8_t>(ax); }
  uint8_t ah() const { return static_cast<uint8_t>(ax >> 8); }
};

}  // namespace pc::runtime
