// String instructions: MOVS, CMPS, STOS, LODS, SCAS, once or under REP/REPE/REPNE. The
// source is DS:SI (a prefix may override DS), the destination always ES:DI.
//
// A repeated instruction can be interrupted between two repetitions: it then stops with IP
// at its first prefix, and resumes from there with the registers as they were left.
#include "pc/cpu/alu.h"
#include "pc/cpu/decode.h"
#include "pc/cpu/opcodes.h"
#include "pc/cpu/timing.h"
#include "pc/machine.h"

namespace pc {

namespace {
constexpr uint8_t kMovs = 0xA4, kCmps = 0xA6, kStos = 0xAA, kLods = 0xAC, kScas = 0xAE;
}  // namespace

uint32_t Cpu::ExecuteString(uint8_t op) {
  const bool word = op & 1;
  const uint8_t kind = static_cast<uint8_t>(op & 0xFE);
  const uint16_t width = word ? 2 : 1;
  const uint16_t step = r.Flag(flag::kDirection) ? static_cast<uint16_t>(-width) : width;
  const uint16_t source = DefaultSegment(reg::kDs);
  const bool compares = kind == kCmps || kind == kScas;

  // One repetition; false when a compare ends a REPE/REPNE run.
  auto once = [&]() {
    switch (kind) {
      case kMovs:
        if (word) {
          Write16(r.es, r.di, Read16(source, r.si));
        } else {
          Write8(r.es, r.di, Read8(source, r.si));
        }
        r.si = static_cast<uint16_t>(r.si + step);
        r.di = static_cast<uint16_t>(r.di + step);
        break;
      case kCmps:
        if (word) {
          alu::Sub<16>(r.flags, Read16(source, r.si), Read16(r.es, r.di), 0);
        } else {
          alu::Sub<8>(r.flags, Read8(source, r.si), Read8(r.es, r.di), 0);
        }
        r.si = static_cast<uint16_t>(r.si + step);
        r.di = static_cast<uint16_t>(r.di + step);
        break;
      case kStos:
        if (word) {
          Write16(r.es, r.di, r.ax);
        } else {
          Write8(r.es, r.di, r.al());
        }
        r.di = static_cast<uint16_t>(r.di + step);
        break;
      case kLods:
        if (word) {
          r.ax = Read16(source, r.si);
        } else {
          r.set_al(Read8(source, r.si));
        }
        r.si = static_cast<uint16_t>(r.si + step);
        break;
      default:  // SCAS
        if (word) {
          alu::Sub<16>(r.flags, r.ax, Read16(r.es, r.di), 0);
        } else {
          alu::Sub<8>(r.flags, r.al(), Read8(r.es, r.di), 0);
        }
        r.di = static_cast<uint16_t>(r.di + step);
        break;
    }
  };

  uint32_t single, repeated;
  switch (kind) {
    case kMovs:
      single = timing::kMovs;
      repeated = timing::kMovsRep;
      break;
    case kCmps:
      single = timing::kCmps;
      repeated = timing::kCmpsRep;
      break;
    case kStos:
      single = timing::kStos;
      repeated = timing::kStosRep;
      break;
    case kLods:
      single = timing::kLods;
      repeated = timing::kLodsRep;
      break;
    default:
      single = timing::kScas;
      repeated = timing::kScasRep;
      break;
  }
  if (d_.rep == 0) {
    once();
    return single;
  }
  // REPE (F3h) runs while equal, REPNE (F2h) while not; other string instructions take
  // either as plain REP.
  const bool while_equal = d_.rep == opcode::kRep;
  const bool single_step = r.Flag(flag::kTrap);
  while (r.cx != 0) {
    once();
    r.cx = static_cast<uint16_t>(r.cx - 1);
    clock_.AdvanceCpuClocks(repeated);
    if (compares && r.zero() != while_equal) break;
    if (r.cx == 0) break;
    if ((intr_ && r.interrupts_enabled()) || single_step || clock_.now() >= m_.next_event()) {
      r.ip = d_.start_ip;
      break;
    }
  }
  return timing::kRepSetup;
}

}  // namespace pc
