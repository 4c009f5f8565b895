// The interpreter's bus cycles. Private to pc/cpu/: included by the files that execute
// instructions, so that every access inlines to a page-kind test and a load or store.
//
// An 8086 forms segment * 16 + offset and drops the carry out of bit 20; a word at offset
// FFFFh takes its high byte from offset 0000h of the same segment.
#pragma once

#include "pc/cpu/cpu.h"
#include "pc/cpu/inline.h"
#include "pc/memory.h"

namespace pc {

namespace bus {
PC_CPU_INLINE uint32_t Linear(uint16_t segment, uint16_t offset) {
  return ((uint32_t{segment} << 4) + offset) & kAddressMask;
}
}  // namespace bus

PC_CPU_INLINE uint8_t Cpu::Read8(uint16_t segment, uint16_t offset) const {
  return mem_.BusRead(bus::Linear(segment, offset));
}

PC_CPU_INLINE uint16_t Cpu::Read16(uint16_t segment, uint16_t offset) const {
  const uint32_t a = bus::Linear(segment, offset);
  uint16_t value;
  if (offset != 0xFFFF && mem_.BusReadWord(a, value)) return value;
  return static_cast<uint16_t>(
      mem_.BusRead(a) |
      (mem_.BusRead(bus::Linear(segment, static_cast<uint16_t>(offset + 1))) << 8));
}

PC_CPU_INLINE void Cpu::Write8(uint16_t segment, uint16_t offset, uint8_t value) {
  mem_.BusWrite(bus::Linear(segment, offset), value);
}

PC_CPU_INLINE void Cpu::Write16(uint16_t segment, uint16_t offset, uint16_t value) {
  const uint32_t a = bus::Linear(segment, offset);
  if (offset != 0xFFFF && mem_.BusWriteWord(a, value)) return;
  mem_.BusWrite(a, static_cast<uint8_t>(value));
  mem_.BusWrite(bus::Linear(segment, static_cast<uint16_t>(offset + 1)),
                static_cast<uint8_t>(value >> 8));
}

PC_CPU_INLINE uint8_t Cpu::ReadRm8(const ModRm& m) const {
  return m.IsRegister() ? r.Reg8(m.rm) : Read8(m.segment, m.offset);
}

PC_CPU_INLINE uint16_t Cpu::ReadRm16(const ModRm& m) const {
  return m.IsRegister() ? r.Reg16(m.rm) : Read16(m.segment, m.offset);
}

PC_CPU_INLINE void Cpu::WriteRm8(const ModRm& m, uint8_t value) {
  if (m.IsRegister()) {
    r.Reg8(m.rm) = value;
  } else {
    Write8(m.segment, m.offset, value);
  }
}

PC_CPU_INLINE void Cpu::WriteRm16(const ModRm& m, uint16_t value) {
  if (m.IsRegister()) {
    r.Reg16(m.rm) = value;
  } else {
    Write16(m.segment, m.offset, value);
  }
}

// PUSH SP on the 8086 pushes the value SP has after the decrement: the decrement comes
// first, the register is read after.
PC_CPU_INLINE void Cpu::PushWord(uint16_t value) {
  r.sp = static_cast<uint16_t>(r.sp - 2);
  Write16(r.ss, r.sp, value);
}

PC_CPU_INLINE uint16_t Cpu::PopWord() {
  const uint16_t value = Read16(r.ss, r.sp);
  r.sp = static_cast<uint16_t>(r.sp + 2);
  return value;
}

}  // namespace pc
