// String instructions: MOVS, CMPS, STOS, LODS, SCAS, once or under REP/REPE/REPNE. The
// source is DS:SI (a prefix may override DS), the destination always ES:DI.
//
// A repeated instruction can be interrupted between two repetitions: it then stops with IP
// at its first prefix, and resumes from there with the registers as they were left. Runs
// over plain memory go in bulk, stopping where the element loop would.
#include <cstring>

#include "pc/cpu/alu.h"
#include "pc/cpu/decode.h"
#include "pc/cpu/opcodes.h"
#include "pc/cpu/timing.h"
#include "pc/machine.h"

namespace pc {

namespace {
constexpr uint8_t kMovs = 0xA4, kCmps = 0xA6, kStos = 0xAA, kLods = 0xAC, kScas = 0xAE;
constexpr uint32_t kSegmentSize = 0x10000;  // an offset wraps past FFFFh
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
  // Single-stepped, or with an interrupt waiting, it stops after one element anyway.
  if (r.cx != 0 && !single_step && !(intr_ && r.interrupts_enabled()) &&
      RepeatInBulk(kind, word, source, repeated, while_equal)) {
    return timing::kRepSetup;
  }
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

// Repetitions of a string instruction as one run over host memory, when nothing could
// tell it from the element loop: every byte it touches is plain memory (RAM, or ROM for
// what it only reads) below 1 MiB, no offset wraps in its segment, and it stops exactly
// where the loop would, at the element that reaches the machine's next event, at the
// compare that ends a REPE/REPNE run, or with CX at zero. False, with nothing changed,
// when it cannot: the caller then runs the element loop.
bool Cpu::RepeatInBulk(uint8_t kind, bool word, uint16_t source, uint32_t clocks_per_element,
                       bool while_equal) {
  const uint32_t width = word ? 2 : 1;
  const bool backward = r.Flag(flag::kDirection);
  const uint32_t count =
      static_cast<uint32_t>(clock_.StepsUntil(m_.next_event(), clocks_per_element, r.cx));
  const uint32_t bytes = count * width;

  // The lowest linear address of the run an index walks through, or false.
  auto run_start = [&](uint16_t segment, uint16_t offset, uint32_t& linear) {
    const uint32_t extent = (count - 1) * width;
    if (backward && offset < extent) return false;
    const uint32_t low = backward ? offset - extent : offset;
    if (low + bytes > kSegmentSize) return false;
    linear = (uint32_t{segment} << 4) + low;
    return linear + bytes <= kAddressSpaceSize;
  };
  uint32_t si_at = 0, di_at = 0;
  const bool uses_si = kind != kStos && kind != kScas;
  const bool uses_di = kind != kLods;
  if (uses_si && !run_start(source, r.si, si_at)) return false;
  if (uses_di && !run_start(r.es, r.di, di_at)) return false;
  const uint8_t* from = uses_si ? mem_.PlainReadable(si_at, bytes) : nullptr;
  const uint8_t* at = nullptr;
  uint8_t* to = nullptr;
  if (kind == kMovs || kind == kStos) {
    to = mem_.PlainRam(di_at, bytes);
    if (to == nullptr) return false;
  } else if (uses_di) {
    at = mem_.PlainReadable(di_at, bytes);
    if (at == nullptr) return false;
  }
  if (uses_si && from == nullptr) return false;

  // Element i of a run starting at p: the runs are laid out low to high.
  auto element = [&](auto* p, uint32_t i) { return p + (backward ? count - 1 - i : i) * width; };
  auto value = [&](const uint8_t* p) -> uint32_t { return word ? p[0] | (p[1] << 8) : p[0]; };

  uint32_t done = count;
  switch (kind) {
    case kMovs:
      if (to + bytes <= from || from + bytes <= to) {
        std::memcpy(to, from, bytes);
      } else {
        // Overlapping: element by element in the instruction's order, as the chip copies.
        for (uint32_t i = 0; i < count; ++i) {
          const uint8_t* s = element(from, i);
          uint8_t* d = element(to, i);
          const uint8_t low = s[0];
          const uint8_t high = word ? s[1] : 0;
          d[0] = low;
          if (word) d[1] = high;
        }
      }
      break;
    case kStos:
      if (!word || r.al() == r.ah()) {
        std::memset(to, r.al(), bytes);
      } else {
        for (uint32_t i = 0; i < count; ++i) {
          to[2 * i] = r.al();
          to[2 * i + 1] = r.ah();
        }
      }
      break;
    case kLods: {
      const uint32_t v = value(element(from, count - 1));
      if (word) {
        r.ax = static_cast<uint16_t>(v);
      } else {
        r.set_al(static_cast<uint8_t>(v));
      }
      break;
    }
    default: {  // CMPS, SCAS: up to the first element that ends the run
      const uint32_t accumulator = word ? r.ax : r.al();
      uint32_t a = 0, b = 0;
      for (done = 0; done < count;) {
        a = kind == kCmps ? value(element(from, done)) : accumulator;
        b = value(element(at, done));
        ++done;
        if ((a == b) != while_equal) break;
      }
      if (word) {
        alu::Sub<16>(r.flags, a, b, 0);
      } else {
        alu::Sub<8>(r.flags, a, b, 0);
      }
      break;
    }
  }
  const uint32_t moved = done * width;
  const uint16_t advance = static_cast<uint16_t>(backward ? 0u - moved : moved);
  if (uses_si) r.si = static_cast<uint16_t>(r.si + advance);
  if (uses_di) r.di = static_cast<uint16_t>(r.di + advance);
  r.cx = static_cast<uint16_t>(r.cx - done);
  clock_.AdvanceCpuClocks(done * clocks_per_element);
  const bool compare_ended = (kind == kCmps || kind == kScas) && r.zero() != while_equal;
  // Stopped for the machine's event with repetitions left: resumed from the prefix.
  if (!compare_ended && r.cx != 0) r.ip = d_.start_ip;
  return true;
}

}  // namespace pc
