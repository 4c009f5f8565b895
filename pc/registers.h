// The 8086 register file. Word registers are plain fields; the byte halves of AX..DX are
// reached through accessors so that no union punning is needed.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

namespace flag {
inline constexpr uint16_t kCarry = 0x0001;
inline constexpr uint16_t kReserved1 = 0x0002;  // always reads 1
inline constexpr uint16_t kParity = 0x0004;
inline constexpr uint16_t kAux = 0x0010;
inline constexpr uint16_t kZero = 0x0040;
inline constexpr uint16_t kSign = 0x0080;
inline constexpr uint16_t kTrap = 0x0100;
inline constexpr uint16_t kInterrupt = 0x0200;
inline constexpr uint16_t kDirection = 0x0400;
inline constexpr uint16_t kOverflow = 0x0800;
// The nine flags above ORed together. kReserved1 is not among them, so masking a flags word with
// this clears the bit that must read 1, and it has to be put back.
inline constexpr uint16_t kDefined = 0x0FD5;
}  // namespace flag

struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  uint16_t si = 0, di = 0, bp = 0, sp = 0;
  uint16_t cs = 0, ds = 0, es = 0, ss = 0;
  uint16_t ip = 0;
  // Starts with the reserved bit set. Nothing in this struct restores it, so code that stores a
  // whole word here must keep it set.
  uint16_t flags = flag::kReserved1;

  static constexpr uint8_t Lo(uint16_t w) { return static_cast<uint8_t>(w); }
  static constexpr uint8_t Hi(uint16_t w) { return static_cast<uint8_t>(w >> 8); }
  // Replaces the low byte and keeps the high one: WithLo(0x1234, 0xAB) gives 0x12AB.
  static constexpr uint16_t WithLo(uint16_t w, uint8_t v) {
    return static_cast<uint16_t>((w & 0xFF00) | v);
  }
  // The shift is done in int, so no bit of v is lost before the OR: WithHi(0x1234, 0xAB) gives
  // 0xAB34.
  static constexpr uint16_t WithHi(uint16_t w, uint8_t v) {
    return static_cast<uint16_t>((w & 0x00FF) | (v << 8));
  }

  uint8_t al() const { return Lo(ax); }
  uint8_t ah() const { return Hi(ax); }
  uint8_t bl() const { return Lo(bx); }
  uint8_t bh() const { return Hi(bx); }
  uint8_t cl() const { return Lo(cx); }
  uint8_t ch() const { return Hi(cx); }
  uint8_t dl() const { return Lo(dx); }
  uint8_t dh() const { return Hi(dx); }
  void set_al(uint8_t v) { ax = WithLo(ax, v); }
  void set_ah(uint8_t v) { ax = WithHi(ax, v); }
  void set_bl(uint8_t v) { bx = WithLo(bx, v); }
  void set_bh(uint8_t v) { bx = WithHi(bx, v); }
  void set_cl(uint8_t v) { cx = WithLo(cx, v); }
  void set_ch(uint8_t v) { cx = WithHi(cx, v); }
  void set_dl(uint8_t v) { dx = WithLo(dx, v); }
  void set_dh(uint8_t v) { dx = WithHi(dx, v); }

  // With several bits in the mask, one set bit is enough for true.
  bool Flag(uint16_t mask) const { return (flags & mask) != 0; }
  // Changes every bit in the mask and leaves the others alone; the cast brings the int result back
  // to 16 bits.
  void SetFlag(uint16_t mask, bool on) {
    flags = static_cast<uint16_t>(on ? (flags | mask) : (flags & ~mask));
  }
  bool carry() const { return Flag(flag::kCarry); }
  bool zero() const { return Flag(flag::kZero); }
  bool interrupts_enabled() const { return Flag(flag::kInterrupt); }
  void set_carry(bool on) { SetFlag(flag::kCarry, on); }
  void set_zero(bool on) { SetFlag(flag::kZero, on); }

  // One line naming every register, for fault reports.
  std::string ToString() const;
};

}  // namespace pc
