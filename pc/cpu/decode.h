// Decoding: instruction bytes at CS:IP, the ModR/M byte with its displacement, and the
// effective address with its 8086 clock cost. Private to pc/cpu/, inline for the
// interpreter's loop.
#pragma once

#include "pc/cpu/bus.h"

namespace pc {

namespace ea_clocks {
// Effective-address time of the 8086 by addressing form.
inline constexpr uint32_t kDirect = 6;              // [disp16]
inline constexpr uint32_t kBaseOrIndex = 5;         // [BX] [SI] [DI]
inline constexpr uint32_t kDisplaced = 9;           // [BX+disp] [BP+disp] [SI+disp] [DI+disp]
inline constexpr uint32_t kBpDiBxSi = 7;            // [BP+DI] [BX+SI]
inline constexpr uint32_t kBpSiBxDi = 8;            // [BP+SI] [BX+DI]
inline constexpr uint32_t kOverride = 2;            // a segment override prefix
inline constexpr uint32_t kBaseIndexDisplaced = 4;  // both registers and a displacement
}  // namespace ea_clocks

// Called at each instruction's start: CS changes only between instructions.
PC_CPU_INLINE void Cpu::RefreshCodeSegment() {
  if (r.cs == code_cs_ && mem_.layout_generation() == code_layout_) return;
  code_cs_ = r.cs;
  code_layout_ = mem_.layout_generation();
  code_ = mem_.MappedSegment(r.cs);
}

PC_CPU_INLINE uint8_t Cpu::FetchByte() {
  const uint8_t b = code_ != nullptr ? code_[r.ip] : Read8(r.cs, r.ip);
  r.ip = static_cast<uint16_t>(r.ip + 1);
  return b;
}

PC_CPU_INLINE uint16_t Cpu::FetchWord() {
  uint16_t w;
  if (code_ != nullptr) {
    // The high byte of a word at FFFFh comes from offset 0000h, as on the chip.
    w = static_cast<uint16_t>(code_[r.ip] | (code_[static_cast<uint16_t>(r.ip + 1)] << 8));
  } else {
    w = Read16(r.cs, r.ip);
  }
  r.ip = static_cast<uint16_t>(r.ip + 2);
  return w;
}

// The segment an operand uses: its default (DS, or SS for BP-based forms and the stack)
// unless a prefix overrides it.
PC_CPU_INLINE uint16_t Cpu::DefaultSegment(unsigned seg) const {
  return d_.segment >= 0 ? r.Seg(static_cast<unsigned>(d_.segment)) : r.Seg(seg);
}

PC_CPU_INLINE Cpu::ModRm Cpu::DecodeModRm(uint32_t& clocks) {
  const uint8_t b = FetchByte();
  ModRm m;
  m.mod = static_cast<uint8_t>(b >> 6);
  m.reg = static_cast<uint8_t>((b >> 3) & 7);
  m.rm = static_cast<uint8_t>(b & 7);
  if (m.mod == 3) return m;
  uint16_t offset;
  unsigned seg = reg::kDs;
  uint32_t ea;
  switch (m.rm) {
    case 0:
      offset = static_cast<uint16_t>(r.bx + r.si);
      ea = ea_clocks::kBpDiBxSi;
      break;
    case 1:
      offset = static_cast<uint16_t>(r.bx + r.di);
      ea = ea_clocks::kBpSiBxDi;
      break;
    case 2:
      offset = static_cast<uint16_t>(r.bp + r.si);
      ea = ea_clocks::kBpSiBxDi;
      seg = reg::kSs;
      break;
    case 3:
      offset = static_cast<uint16_t>(r.bp + r.di);
      ea = ea_clocks::kBpDiBxSi;
      seg = reg::kSs;
      break;
    case 4:
      offset = r.si;
      ea = ea_clocks::kBaseOrIndex;
      break;
    case 5:
      offset = r.di;
      ea = ea_clocks::kBaseOrIndex;
      break;
    case 6:
      if (m.mod == 0) {
        offset = FetchWord();
        ea = ea_clocks::kDirect;
      } else {
        offset = r.bp;
        ea = ea_clocks::kBaseOrIndex;
        seg = reg::kSs;
      }
      break;
    default:
      offset = r.bx;
      ea = ea_clocks::kBaseOrIndex;
      break;
  }
  if (m.mod == 1) {
    offset = static_cast<uint16_t>(offset + static_cast<int8_t>(FetchByte()));
  } else if (m.mod == 2) {
    offset = static_cast<uint16_t>(offset + FetchWord());
  }
  if (m.mod != 0) ea = m.rm < 4 ? ea + ea_clocks::kBaseIndexDisplaced : ea_clocks::kDisplaced;
  if (d_.segment >= 0) {
    ea += ea_clocks::kOverride;
    seg = static_cast<unsigned>(d_.segment);
  }
  m.segment = r.Seg(seg);
  m.offset = offset;
  clocks += ea;
  return m;
}

}  // namespace pc
