// Real-mode addresses: a far pointer (segment:offset) and a 20-bit linear address.
// They are distinct types so that the two never mix silently.
#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace pc {

// The 8086 forms 20 address bits; anything above wraps to the bottom of memory.
inline constexpr uint32_t kAddressSpaceSize = 1u << 20;
inline constexpr uint32_t kAddressMask = kAddressSpaceSize - 1;

class LinearAddress {
 public:
  constexpr LinearAddress() = default;
  // Any value is reduced modulo 1 MiB, so no computed address lies outside the space.
  constexpr explicit LinearAddress(uint32_t value) : value_(value & kAddressMask) {}

  constexpr uint32_t value() const { return value_; }
  constexpr LinearAddress operator+(uint32_t delta) const { return LinearAddress(value_ + delta); }
  constexpr auto operator<=>(const LinearAddress&) const = default;

 private:
  uint32_t value_ = 0;
};

class FarPtr {
 public:
  constexpr FarPtr() = default;
  constexpr FarPtr(uint16_t segment, uint16_t offset) : offset_(offset), segment_(segment) {}

  // The 32-bit form used in vector tables and far pointer variables: offset in the low word.
  static constexpr FarPtr FromDword(uint32_t dword) {
    return FarPtr(static_cast<uint16_t>(dword >> 16), static_cast<uint16_t>(dword));
  }
  constexpr uint32_t ToDword() const { return (uint32_t{segment_} << 16) | offset_; }

  constexpr uint16_t segment() const { return segment_; }
  constexpr uint16_t offset() const { return offset_; }
  constexpr bool IsNil() const { return segment_ == 0 && offset_ == 0; }

  // segment * 16 + offset, wrapped at 1 MiB as on the 8086.
  constexpr LinearAddress Linear() const {
    return LinearAddress((uint32_t{segment_} << 4) + offset_);
  }
  // The same linear address with the offset reduced to 0..15.
  constexpr FarPtr Normalized() const {
    const uint32_t linear = Linear().value();
    return FarPtr(static_cast<uint16_t>(linear >> 4), static_cast<uint16_t>(linear & 0xF));
  }
  // Offset arithmetic wraps inside the segment, as the 8086 does.
  constexpr FarPtr operator+(uint16_t delta) const {
    return FarPtr(segment_, static_cast<uint16_t>(offset_ + delta));
  }

  constexpr bool operator==(const FarPtr&) const = default;

  // "SSSS:OOOO" in upper-case hexadecimal.
  std::string ToString() const;

 private:
  uint16_t offset_ = 0;
  uint16_t segment_ = 0;
};

// Interrupt vector n is the far pointer at 0000h:n*4.
inline constexpr uint16_t kVectorSize = 4;
constexpr FarPtr VectorAddress(uint8_t vector) {
  return FarPtr(0, static_cast<uint16_t>(vector * kVectorSize));
}

std::string HexWord(uint16_t value);
std::string HexByte(uint8_t value);

}  // namespace pc
