// The arithmetic and logic unit: results and the flags they leave, for 8 and 16 bits.
// Private to pc/cpu/, inline for the interpreter's loop. Each function takes the flags
// word, replaces the bits its operation defines and keeps the others.
#pragma once

#include <array>
#include <cstdint>

#include "pc/cpu/inline.h"
#include "pc/cpu/registers.h"

namespace pc::alu {

// PF for a byte: set when it has an even number of one bits.
inline constexpr std::array<uint8_t, 256> kParity = [] {
  std::array<uint8_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    table[i] = (__builtin_popcount(i) & 1) ? 0 : flag::kParity;
  }
  return table;
}();

template <int kBits>
struct Width {
  static constexpr uint32_t kMask = kBits == 8 ? 0xFF : 0xFFFF;
  static constexpr uint32_t kSign = kBits == 8 ? 0x80 : 0x8000;
};

// SF, ZF and PF of a result (PF from its low byte only, as on every x86).
template <int kBits>
PC_CPU_INLINE uint16_t Szp(uint32_t result) {
  return static_cast<uint16_t>(kParity[result & 0xFF] | (result == 0 ? flag::kZero : 0) |
                               ((result & Width<kBits>::kSign) ? flag::kSign : 0));
}

template <int kBits>
PC_CPU_INLINE uint32_t Add(uint16_t& flags, uint32_t a, uint32_t b, uint32_t carry) {
  const uint32_t wide = a + b + carry;
  const uint32_t result = wide & Width<kBits>::kMask;
  uint16_t f = static_cast<uint16_t>(flags & ~flag::kArithmetic);
  if (wide > Width<kBits>::kMask) f |= flag::kCarry;
  if ((a ^ b ^ result) & 0x10) f |= flag::kAux;
  if ((a ^ result) & (b ^ result) & Width<kBits>::kSign) f |= flag::kOverflow;
  flags = static_cast<uint16_t>(f | Szp<kBits>(result));
  return result;
}

template <int kBits>
PC_CPU_INLINE uint32_t Sub(uint16_t& flags, uint32_t a, uint32_t b, uint32_t borrow) {
  const uint32_t wide = a - b - borrow;
  const uint32_t result = wide & Width<kBits>::kMask;
  uint16_t f = static_cast<uint16_t>(flags & ~flag::kArithmetic);
  if (wide > Width<kBits>::kMask) f |= flag::kCarry;  // wrapped below zero
  if ((a ^ b ^ result) & 0x10) f |= flag::kAux;
  if ((a ^ b) & (a ^ result) & Width<kBits>::kSign) f |= flag::kOverflow;
  flags = static_cast<uint16_t>(f | Szp<kBits>(result));
  return result;
}

// AND, OR, XOR, TEST: CF and OF cleared (AF too, as the 8086 leaves it).
template <int kBits>
PC_CPU_INLINE uint32_t Logic(uint16_t& flags, uint32_t result) {
  flags = static_cast<uint16_t>((flags & ~flag::kArithmetic) | Szp<kBits>(result));
  return result;
}

// INC and DEC keep CF.
template <int kBits>
PC_CPU_INLINE uint32_t Inc(uint16_t& flags, uint32_t a) {
  const uint16_t carry = flags & flag::kCarry;
  const uint32_t result = Add<kBits>(flags, a, 1, 0);
  flags = static_cast<uint16_t>((flags & ~flag::kCarry) | carry);
  return result;
}

template <int kBits>
PC_CPU_INLINE uint32_t Dec(uint16_t& flags, uint32_t a) {
  const uint16_t carry = flags & flag::kCarry;
  const uint32_t result = Sub<kBits>(flags, a, 1, 0);
  flags = static_cast<uint16_t>((flags & ~flag::kCarry) | carry);
  return result;
}

// The eight operations of the 00h-3Fh rows and of group 1 (80h-83h), by their number:
// ADD OR ADC SBB AND SUB XOR CMP. CMP computes as SUB; the caller does not store it.
inline constexpr unsigned kCmp = 7;

template <int kBits>
PC_CPU_INLINE uint32_t Operate(unsigned op, uint16_t& flags, uint32_t a, uint32_t b) {
  switch (op) {
    case 0:
      return Add<kBits>(flags, a, b, 0);
    case 1:
      return Logic<kBits>(flags, a | b);
    case 2:
      return Add<kBits>(flags, a, b, flags & flag::kCarry);
    case 3:
      return Sub<kBits>(flags, a, b, flags & flag::kCarry);
    case 4:
      return Logic<kBits>(flags, a & b);
    case 6:
      return Logic<kBits>(flags, a ^ b);
    default:
      return Sub<kBits>(flags, a, b, 0);  // 5 SUB, 7 CMP
  }
}

}  // namespace pc::alu
