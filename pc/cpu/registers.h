// The 8086 register file. Word registers are plain fields, laid out in the order the
// instruction encoding numbers them, so that a ModR/M field indexes them directly
// (Reg16, Reg8, Seg); the byte halves of AX..DX are reached through accessors.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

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
// The bits an instruction can change.
inline constexpr uint16_t kDefined = 0x0FD5;
// The 8086 has no storage behind bits 12 to 15: they read as 1, as bit 1 does. Programs
// test this to tell an 8086 from a 286.
inline constexpr uint16_t kFixedOn = 0xF002;
// The arithmetic flags an ALU operation sets.
inline constexpr uint16_t kArithmetic = kCarry | kParity | kAux | kZero | kSign | kOverflow;
}  // namespace flag

// Register numbers as the encoding gives them.
namespace reg {
inline constexpr unsigned kAx = 0, kCx = 1, kDx = 2, kBx = 3, kSp = 4, kBp = 5, kSi = 6, kDi = 7;
inline constexpr unsigned kAl = 0, kCl = 1, kDl = 2, kBl = 3, kAh = 4, kCh = 5, kDh = 6, kBh = 7;
inline constexpr unsigned kEs = 0, kCs = 1, kSs = 2, kDs = 3;
}  // namespace reg

struct Registers {
  uint16_t ax = 0, cx = 0, dx = 0, bx = 0;
  uint16_t sp = 0, bp = 0, si = 0, di = 0;
  uint16_t es = 0, cs = 0, ss = 0, ds = 0;
  uint16_t ip = 0;
  uint16_t flags = flag::kFixedOn;

  // Indexed access in encoding order: AX CX DX BX SP BP SI DI; AL CL DL BL AH CH DH BH;
  // ES CS SS DS. The index is reduced to the field's width. The fields lie next to each
  // other in that order (checked below), so an index is an offset from the first one: one
  // address computation, no table to load in the interpreter's inner loop.
  uint16_t& Reg16(unsigned i) { return WordAt(kFirstWord + 2 * (i & 7)); }
  uint16_t Reg16(unsigned i) const { return WordAt(kFirstWord + 2 * (i & 7)); }
  uint8_t& Reg8(unsigned i) { return ByteAt(kFirstWord + 2 * (i & 3) + ((i >> 2) & 1)); }
  uint8_t Reg8(unsigned i) const {
    return reinterpret_cast<const uint8_t*>(this)[kFirstWord + 2 * (i & 3) + ((i >> 2) & 1)];
  }
  uint16_t& Seg(unsigned i) { return WordAt(kFirstSegment + 2 * (i & 3)); }
  uint16_t Seg(unsigned i) const { return WordAt(kFirstSegment + 2 * (i & 3)); }

  // The one way to load the flags word whole (POPF, IRET, SAHF's low byte): the bits the
  // 8086 keeps fixed read as they do on the chip.
  void SetFlags(uint16_t value) {
    flags = static_cast<uint16_t>((value & flag::kDefined) | flag::kFixedOn);
  }

  static constexpr uint8_t Lo(uint16_t w) { return static_cast<uint8_t>(w); }
  static constexpr uint8_t Hi(uint16_t w) { return static_cast<uint8_t>(w >> 8); }
  static constexpr uint16_t WithLo(uint16_t w, uint8_t v) {
    return static_cast<uint16_t>((w & 0xFF00) | v);
  }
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

  bool Flag(uint16_t mask) const { return (flags & mask) != 0; }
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

 private:
  static_assert(std::endian::native == std::endian::little, "byte registers assume it");
  static constexpr size_t kFirstWord = 0;      // offsetof(Registers, ax), checked below
  static constexpr size_t kFirstSegment = 16;  // offsetof(Registers, es)
  uint16_t& WordAt(size_t offset) {
    return *reinterpret_cast<uint16_t*>(reinterpret_cast<unsigned char*>(this) + offset);
  }
  const uint16_t& WordAt(size_t offset) const {
    return *reinterpret_cast<const uint16_t*>(reinterpret_cast<const unsigned char*>(this) +
                                              offset);
  }
  uint8_t& ByteAt(size_t offset) { return reinterpret_cast<uint8_t*>(this)[offset]; }
};

// The layout the indexed accessors rely on.
static_assert(std::is_standard_layout_v<Registers>);
static_assert(offsetof(Registers, ax) == 0 && offsetof(Registers, cx) == 2 &&
              offsetof(Registers, dx) == 4 && offsetof(Registers, bx) == 6 &&
              offsetof(Registers, sp) == 8 && offsetof(Registers, bp) == 10 &&
              offsetof(Registers, si) == 12 && offsetof(Registers, di) == 14);
static_assert(offsetof(Registers, es) == 16 && offsetof(Registers, cs) == 18 &&
              offsetof(Registers, ss) == 20 && offsetof(Registers, ds) == 22);

}  // namespace pc
