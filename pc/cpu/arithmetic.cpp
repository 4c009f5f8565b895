// Arithmetic beyond the ALU rows: shifts and rotates (D0h-D3h), group 3 (F6h/F7h: TEST,
// NOT, NEG, MUL, IMUL, DIV, IDIV) and the decimal adjustments.
#include "pc/cpu/alu.h"
#include "pc/cpu/decode.h"
#include "pc/cpu/timing.h"

namespace pc {

namespace {

enum ShiftOp : unsigned { kRol, kRor, kRcl, kRcr, kShl, kShr, kSetmo, kSar };

// Shifts one bit at a time for as many bits as asked: the 8086 uses the whole of CL, so a
// count of 200 rotates 200 times. The flags are those of the last step.
template <int kBits>
uint32_t Shift(uint16_t& flags, unsigned op, uint32_t v, unsigned count) {
  constexpr uint32_t kMask = alu::Width<kBits>::kMask;
  constexpr uint32_t kSign = alu::Width<kBits>::kSign;
  if (count == 0) return v;
  uint32_t cf = flags & flag::kCarry;
  if (op == kSetmo) {
    // The undocumented SETMO: all ones, as an OR with -1 would leave them.
    v = kMask;
    cf = 0;
  } else {
    // One loop per operation, so a step is a few instructions with no dispatch in it.
    switch (op) {
      case kRol:
        for (unsigned i = 0; i < count; ++i) {
          cf = (v & kSign) ? 1 : 0;
          v = ((v << 1) | cf) & kMask;
        }
        break;
      case kRor:
        for (unsigned i = 0; i < count; ++i) {
          cf = v & 1;
          v = (v >> 1) | (cf ? kSign : 0);
        }
        break;
      case kRcl:
        for (unsigned i = 0; i < count; ++i) {
          const uint32_t out = (v & kSign) ? 1 : 0;
          v = ((v << 1) | cf) & kMask;
          cf = out;
        }
        break;
      case kRcr:
        for (unsigned i = 0; i < count; ++i) {
          const uint32_t out = v & 1;
          v = (v >> 1) | (cf ? kSign : 0);
          cf = out;
        }
        break;
      case kShl:
        for (unsigned i = 0; i < count; ++i) {
          cf = (v & kSign) ? 1 : 0;
          v = (v << 1) & kMask;
        }
        break;
      case kShr:
        for (unsigned i = 0; i < count; ++i) {
          cf = v & 1;
          v >>= 1;
        }
        break;
      default:  // SAR
        for (unsigned i = 0; i < count; ++i) {
          cf = v & 1;
          v = (v >> 1) | (v & kSign);
        }
        break;
    }
  }
  const bool msb = v & kSign;
  const bool next = v & (kSign >> 1);
  bool of;
  switch (op) {
    case kRol:
    case kRcl:
    case kShl:
      of = msb != static_cast<bool>(cf);
      break;
    case kSetmo:
      of = false;
      break;
    default:
      of = msb != next;
      break;  // ROR RCR SHR SAR: the top two bits differ
  }
  uint16_t f = static_cast<uint16_t>(flags & ~(flag::kCarry | flag::kOverflow));
  if (cf) f |= flag::kCarry;
  if (of) f |= flag::kOverflow;
  if (op >= kShl) {
    f = static_cast<uint16_t>((f & ~(flag::kSign | flag::kZero | flag::kParity | flag::kAux)) |
                              alu::Szp<kBits>(v));
  }
  flags = f;
  return v;
}

}  // namespace

uint32_t Cpu::ExecuteShiftGroup(uint8_t op, uint32_t clocks) {
  const ModRm m = DecodeModRm(clocks);
  const bool by_cl = op & 2;
  const unsigned count = by_cl ? r.cl() : 1;
  if (op & 1) {
    WriteRm16(m, static_cast<uint16_t>(Shift<16>(r.flags, m.reg, ReadRm16(m), count)));
  } else {
    WriteRm8(m, static_cast<uint8_t>(Shift<8>(r.flags, m.reg, ReadRm8(m), count)));
  }
  if (by_cl) {
    return clocks + (m.IsRegister() ? timing::kShiftRegCl : timing::kShiftMemCl) +
           timing::kShiftPerBit * count;
  }
  return clocks + (m.IsRegister() ? timing::kShiftReg1 : timing::kShiftMem1);
}

uint32_t Cpu::ExecuteGroup3(uint8_t op, uint32_t clocks) {
  const ModRm m = DecodeModRm(clocks);
  const bool word = op & 1;
  const uint32_t mem = m.IsRegister() ? 0 : timing::kMulDivMem;
  // A REP prefix sets the flag that the signed multiply and divide use to track the sign
  // of the result, so it negates the product or quotient: an 8086 quirk.
  const bool negate = d_.rep != 0;
  switch (m.reg) {
    case 0:
    case 1: {  // TEST r/m, imm (reg 1 is the same on the 8086)
      if (word) {
        alu::Logic<16>(r.flags, ReadRm16(m) & FetchWord());
      } else {
        alu::Logic<8>(r.flags, ReadRm8(m) & FetchByte());
      }
      return clocks + (m.IsRegister() ? timing::kTestRegImm : timing::kTestMemImm);
    }
    case 2:  // NOT
      if (word) {
        WriteRm16(m, static_cast<uint16_t>(~ReadRm16(m)));
      } else {
        WriteRm8(m, static_cast<uint8_t>(~ReadRm8(m)));
      }
      return clocks + (m.IsRegister() ? timing::kNegReg : timing::kNegMem);
    case 3:  // NEG
      if (word) {
        WriteRm16(m, static_cast<uint16_t>(alu::Sub<16>(r.flags, 0, ReadRm16(m), 0)));
      } else {
        WriteRm8(m, static_cast<uint8_t>(alu::Sub<8>(r.flags, 0, ReadRm8(m), 0)));
      }
      return clocks + (m.IsRegister() ? timing::kNegReg : timing::kNegMem);
    case 4: {  // MUL
      bool high;
      if (word) {
        const uint32_t product = uint32_t{r.ax} * ReadRm16(m);
        r.ax = static_cast<uint16_t>(product);
        r.dx = static_cast<uint16_t>(product >> 16);
        high = r.dx != 0;
        alu::Logic<16>(r.flags, r.dx);
      } else {
        const uint16_t product = static_cast<uint16_t>(r.al() * ReadRm8(m));
        r.ax = product;
        high = r.ah() != 0;
        alu::Logic<8>(r.flags, r.ah());
      }
      r.SetFlag(flag::kCarry | flag::kOverflow, high);
      return clocks + mem + (word ? timing::kMul16 : timing::kMul8);
    }
    case 5: {  // IMUL
      bool spills;
      if (word) {
        int32_t product = int32_t{static_cast<int16_t>(r.ax)} * static_cast<int16_t>(ReadRm16(m));
        if (negate) product = -product;
        r.ax = static_cast<uint16_t>(product);
        r.dx = static_cast<uint16_t>(static_cast<uint32_t>(product) >> 16);
        spills = product != static_cast<int16_t>(r.ax);
        alu::Logic<16>(r.flags, r.dx);
      } else {
        int32_t product = int32_t{static_cast<int8_t>(r.al())} * static_cast<int8_t>(ReadRm8(m));
        if (negate) product = -product;
        r.ax = static_cast<uint16_t>(product);
        spills = product != static_cast<int8_t>(r.al());
        alu::Logic<8>(r.flags, r.ah());
      }
      r.SetFlag(flag::kCarry | flag::kOverflow, spills);
      return clocks + mem + (word ? timing::kImul16 : timing::kImul8);
    }
    case 6: {  // DIV
      if (word) {
        const uint32_t dividend = (uint32_t{r.dx} << 16) | r.ax;
        const uint32_t divisor = ReadRm16(m);
        if (divisor == 0 || dividend / divisor > 0xFFFF) {
          DivisionError();
        } else {
          r.ax = static_cast<uint16_t>(dividend / divisor);
          r.dx = static_cast<uint16_t>(dividend % divisor);
        }
      } else {
        const uint32_t dividend = r.ax;
        const uint32_t divisor = ReadRm8(m);
        if (divisor == 0 || dividend / divisor > 0xFF) {
          DivisionError();
        } else {
          r.set_al(static_cast<uint8_t>(dividend / divisor));
          r.set_ah(static_cast<uint8_t>(dividend % divisor));
        }
      }
      return clocks + mem + (word ? timing::kDiv16 : timing::kDiv8);
    }
    default: {  // IDIV
      // The quotient must fit the register as a signed number; the 8086 refuses the most
      // negative one as well.
      if (word) {
        const int32_t dividend = static_cast<int32_t>((uint32_t{r.dx} << 16) | r.ax);
        const int32_t divisor = static_cast<int16_t>(ReadRm16(m));
        if (divisor == 0) {
          DivisionError();
          break;
        }
        int64_t quotient = int64_t{dividend} / divisor;
        const int32_t remainder = static_cast<int32_t>(int64_t{dividend} % divisor);
        if (negate) quotient = -quotient;
        if (quotient > 0x7FFF || quotient < -0x7FFF) {
          DivisionError();
        } else {
          r.ax = static_cast<uint16_t>(quotient);
          r.dx = static_cast<uint16_t>(remainder);
        }
      } else {
        const int32_t dividend = static_cast<int16_t>(r.ax);
        const int32_t divisor = static_cast<int8_t>(ReadRm8(m));
        if (divisor == 0) {
          DivisionError();
          break;
        }
        int32_t quotient = dividend / divisor;
        const int32_t remainder = dividend % divisor;
        if (negate) quotient = -quotient;
        if (quotient > 0x7F || quotient < -0x7F) {
          DivisionError();
        } else {
          r.set_al(static_cast<uint8_t>(quotient));
          r.set_ah(static_cast<uint8_t>(remainder));
        }
      }
      break;
    }
  }
  return clocks + mem + (word ? timing::kIdiv16 : timing::kIdiv8);
}

uint32_t Cpu::ExecuteBcd(uint8_t op) {
  constexpr uint8_t kLowNibble = 0x0F;
  constexpr uint8_t kDecimalLimit = 9;
  const uint8_t al = r.al();
  const bool aux = r.Flag(flag::kAux);
  const bool low_carry = (al & kLowNibble) > kDecimalLimit || aux;
  switch (op) {
    case 0x27:    // DAA
    case 0x2F: {  // DAS
      const bool add = op == 0x27;
      const bool carry = r.carry();
      uint8_t v = al;
      // The 8086 compares the whole of AL with 99h, or with 9Fh once AF is set.
      const bool high_carry = carry || al > (aux ? 0x9F : 0x99);
      if (low_carry) v = static_cast<uint8_t>(add ? v + 6 : v - 6);
      if (high_carry) v = static_cast<uint8_t>(add ? v + 0x60 : v - 0x60);
      r.set_al(v);
      r.flags = static_cast<uint16_t>((r.flags & ~flag::kArithmetic) | alu::Szp<8>(v));
      r.SetFlag(flag::kAux, low_carry);
      r.SetFlag(flag::kCarry, high_carry);
      return timing::kDecimalAdjust;
    }
    case 0x37:    // AAA
    case 0x3F: {  // AAS
      const bool add = op == 0x37;
      uint8_t v = al;
      uint8_t ah = r.ah();
      if (low_carry) {
        v = static_cast<uint8_t>(add ? v + 6 : v - 6);
        ah = static_cast<uint8_t>(add ? ah + 1 : ah - 1);
      }
      r.set_al(v & kLowNibble);
      r.set_ah(ah);
      r.flags = static_cast<uint16_t>((r.flags & ~flag::kArithmetic) | alu::Szp<8>(v));
      r.SetFlag(flag::kAux | flag::kCarry, low_carry);
      return timing::kAscii;
    }
    case 0xD4: {  // AAM imm8
      const uint8_t base = FetchByte();
      if (base == 0) {
        // The chip leaves SF, ZF and PF as for a zero result before it takes INT 0.
        alu::Logic<8>(r.flags, 0);
        DivisionError();
        return timing::kAam;
      }
      r.set_ah(static_cast<uint8_t>(al / base));
      r.set_al(static_cast<uint8_t>(al % base));
      alu::Logic<8>(r.flags, r.al());
      return timing::kAam;
    }
    default: {  // D5h AAD imm8
      const uint8_t base = FetchByte();
      const uint8_t v =
          static_cast<uint8_t>(alu::Add<8>(r.flags, static_cast<uint8_t>(r.ah() * base), al, 0));
      r.ax = v;
      return timing::kAad;
    }
  }
}

}  // namespace pc
