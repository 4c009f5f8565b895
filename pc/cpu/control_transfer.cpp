// Control transfer beyond the near jumps of the main switch: group 5 (FEh/FFh: INC, DEC,
// CALL, JMP and PUSH through an operand) and the far calls, jumps and returns.
#include "pc/cpu/alu.h"
#include "pc/cpu/decode.h"
#include "pc/cpu/opcodes.h"
#include "pc/cpu/timing.h"

namespace pc {

uint32_t Cpu::ExecuteGroup5(uint8_t op, uint32_t clocks) {
  const ModRm m = DecodeModRm(clocks);
  const bool reg = m.IsRegister();
  if (op == 0xFE && m.reg < 2) {
    const uint8_t v = ReadRm8(m);
    WriteRm8(m,
             static_cast<uint8_t>(m.reg == 0 ? alu::Inc<8>(r.flags, v) : alu::Dec<8>(r.flags, v)));
    return clocks + (reg ? timing::kIncReg8 : timing::kIncMem);
  }
  // FEh with reg 2 to 7 has no documented meaning; it acts as FFh does here.
  switch (m.reg) {
    case 0:
    case 1: {
      const uint16_t v = ReadRm16(m);
      WriteRm16(m, static_cast<uint16_t>(m.reg == 0 ? alu::Inc<16>(r.flags, v)
                                                    : alu::Dec<16>(r.flags, v)));
      return clocks + (reg ? timing::kIncReg16 : timing::kIncMem);
    }
    case 2: {  // CALL near r/m16
      const uint16_t target = ReadRm16(m);
      PushWord(r.ip);
      r.ip = target;
      return clocks + (reg ? timing::kCallReg : timing::kCallMem);
    }
    case 3: {  // CALL far m16:16; a register operand names no far pointer: here it reads
               // the one at 0000:0000h
      const uint16_t ip = Read16(m.segment, m.offset);
      const uint16_t cs = Read16(m.segment, static_cast<uint16_t>(m.offset + 2));
      PushWord(r.cs);
      PushWord(r.ip);
      r.cs = cs;
      r.ip = ip;
      return clocks + timing::kCallFarMem;
    }
    case 4:  // JMP near r/m16
      r.ip = ReadRm16(m);
      return clocks + (reg ? timing::kJmpReg : timing::kJmpMem);
    case 5: {  // JMP far m16:16
      const uint16_t ip = Read16(m.segment, m.offset);
      r.cs = Read16(m.segment, static_cast<uint16_t>(m.offset + 2));
      r.ip = ip;
      return clocks + timing::kJmpFarMem;
    }
    default: {  // 6 and 7: PUSH r/m16; PUSH SP stores SP after the decrement
      r.sp = static_cast<uint16_t>(r.sp - 2);
      const uint16_t v = ReadRm16(m);
      Write16(r.ss, r.sp, v);
      return clocks + (reg ? timing::kPushReg : timing::kPushMem);
    }
  }
}

uint32_t Cpu::ExecuteFarTransfer(uint8_t op) {
  switch (op) {
    case opcode::kCallFar: {
      const uint16_t ip = FetchWord();
      const uint16_t cs = FetchWord();
      PushWord(r.cs);
      PushWord(r.ip);
      r.cs = cs;
      r.ip = ip;
      return timing::kCallFar;
    }
    case opcode::kJmpFar: {
      const uint16_t ip = FetchWord();
      const uint16_t cs = FetchWord();
      r.cs = cs;
      r.ip = ip;
      return timing::kJmpFar;
    }
    case 0xC8:  // the same as CAh on the 8086
    case opcode::kRetfImm: {
      const uint16_t release = FetchWord();
      r.ip = PopWord();
      r.cs = PopWord();
      r.sp = static_cast<uint16_t>(r.sp + release);
      return timing::kRetFarImm;
    }
    default:  // C9h, CBh: RETF
      r.ip = PopWord();
      r.cs = PopWord();
      return timing::kRetFar;
  }
}

}  // namespace pc
