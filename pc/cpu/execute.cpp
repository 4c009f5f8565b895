// The executor's main switch: prefixes, then one case per opcode. The common forms (ALU
// operations, moves, stack, jumps) are handled here inline; the rarer groups go to their
// own files (arithmetic.cpp, string_ops.cpp, control_transfer.cpp, interrupts.cpp).
#include "pc/cpu/alu.h"
#include "pc/cpu/decode.h"
#include "pc/cpu/disassembler.h"
#include "pc/cpu/native.h"
#include "pc/cpu/timing.h"
#include "pc/fault.h"
#include "pc/machine.h"

namespace pc {

namespace {

// The sixteen conditions of Jcc (70h-7Fh), by the opcode's low four bits.
inline bool Condition(uint16_t f, unsigned cc) {
  bool holds;
  switch (cc >> 1) {
    case 0:
      holds = f & flag::kOverflow;
      break;
    case 1:
      holds = f & flag::kCarry;
      break;
    case 2:
      holds = f & flag::kZero;
      break;
    case 3:
      holds = f & (flag::kCarry | flag::kZero);
      break;
    case 4:
      holds = f & flag::kSign;
      break;
    case 5:
      holds = f & flag::kParity;
      break;
    case 6:
      holds = !(f & flag::kSign) != !(f & flag::kOverflow);
      break;
    default:
      holds = (f & flag::kZero) || (!(f & flag::kSign) != !(f & flag::kOverflow));
      break;
  }
  return holds != static_cast<bool>(cc & 1);
}

inline uint16_t SignExtend(uint8_t b) {
  return static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(b)));
}

}  // namespace

void Cpu::ExecuteInstruction() {
  halted_ = false;
  // No run of its own ends a native call that an exception cuts short here.
  const size_t running = run_.running.size();
  try {
    Execute(true);
  } catch (...) {
    run_.FinishRunningAbove(m_.natives(), running);
    throw;
  }
}

// The executor's rare paths that build messages, kept out of it: with no cleanup of its
// own, the executor has no table for the unwinder to search when an exception passes it.
void Cpu::TraceInstruction() const {
  trace_.Line(FarPtr(r.cs, r.ip).ToString() + "  " + Disassemble(mem_, FarPtr(r.cs, r.ip)).text +
              "  " + r.ToString());
}

void Cpu::ReturnedWithOtherStack() const {
  Fault("control came back to a native caller with SS:SP=" + FarPtr(r.ss, r.sp).ToString() +
        ", expected " + FarPtr(run_.expect_ss, run_.expect_sp).ToString() + "; " + r.ToString());
}

void Cpu::UnusableStub(const NativeRoutine& routine) {
  if (routine.released) {
    NoCode(("stub of a routine whose program has ended: " + routine.name).c_str());
  }
  NoCode(("stale stub: its routine now lives elsewhere (" + routine.name + ")").c_str());
}

// At a stub, with CS:IP at its first byte. Inlined into the executor, and without cleanup
// of its own (the run's guard ends a call cut short), so that an exception passing a native
// call level unwinds one frame and one landing pad fewer.
PC_CPU_INLINE void Cpu::ExecuteNative() {
  const FarPtr at(r.cs, r.ip);
  if (at == kReturnStub && run_.depth > 0) {
    // Control is back at a native caller: it must find the stack as it left it.
    if (r.ss == run_.expect_ss && r.sp == run_.expect_sp) {
      run_.returned = true;
      return;
    }
    ReturnedWithOtherStack();
  }
  const uint16_t index = Read16(r.cs, static_cast<uint16_t>(r.ip + 2));
  NativeRoutine* routine = m_.natives().Find(index);
  if (routine == nullptr) {
    // Bytes that only look like a stub: POP CS, as the chip would take them.
    r.ip = static_cast<uint16_t>(r.ip + 1);
    r.cs = PopWord();
    hold_ = kHoldInterrupts | kHoldTrap;
    clock_.AdvanceCpuClocks(timing::kPopReg);
    return;
  }
  if (routine->released || routine->at != at.Linear()) UnusableStub(*routine);
  r.ip = static_cast<uint16_t>(r.ip + kStubLength);
  m_.clock().Advance(cost::kNativeCall);
  // Counted as running for as long as its C++ call lasts, so that releasing it meanwhile
  // (a resident program removing itself) keeps its function until the call has ended.
  run_.running.push_back(index);
  ++routine->running;
  routine->fn(m_);
  run_.running.pop_back();
  m_.natives().Finished(*routine, index);
}

// Executes instructions until something needs the run loop: an event due, an interrupt
// requested, a halt, control back at a native caller; or after one, when `single`. The
// loop is here, beside the switch, so that an instruction costs no call.
void Cpu::Execute(bool single) {
next_instruction:
  if (trace_.on(trace_topic::kInstructions)) TraceInstruction();
  // A trap flag set when the instruction begins single-steps it (POPF setting TF traps
  // only after the next instruction).
  const bool trap = r.flags & flag::kTrap;
  hold_ = 0;
  RefreshCodeSegment();
  d_.start_ip = r.ip;
  d_.segment = -1;
  d_.rep = 0;
  uint32_t clocks = 0;
  uint8_t op = FetchByte();
  // Prefixes are cases of the one switch, which goes round again for the byte after them:
  // an instruction without prefixes costs a single dispatch.
decoded:
  switch (op) {
    case opcode::kEsPrefix:
    case opcode::kCsPrefix:
    case opcode::kSsPrefix:
    case opcode::kDsPrefix:
      d_.segment = static_cast<int8_t>((op >> 3) & 3);
      goto prefixed;
    case opcode::kRepne:
    case opcode::kRep:
      d_.rep = op;
      goto prefixed;
    case opcode::kLock:
    case opcode::kLock + 1:  // F1h: LOCK again on the 8086
    prefixed:
      clocks += timing::kPrefix;
      // However long a run of prefixes, time and the machine's events go on.
      if (clock_.now() >= m_.next_event()) {
        m_.ServiceEvents();
        RefreshCodeSegment();  // the host may have changed the memory's layout meanwhile
      }
      op = FetchByte();
      goto decoded;

    // ALU rows 00h-3Fh: r/m8,r8  r/m16,r16  r8,r/m8  r16,r/m16  AL,imm8  AX,imm16.
    case 0x00:
    case 0x08:
    case 0x10:
    case 0x18:
    case 0x20:
    case 0x28:
    case 0x30:
    case 0x38: {
      const unsigned aop = (op >> 3) & 7;
      const ModRm m = DecodeModRm(clocks);
      const uint8_t v =
          static_cast<uint8_t>(alu::Operate<8>(aop, r.flags, ReadRm8(m), r.Reg8(m.reg)));
      if (aop != alu::kCmp) WriteRm8(m, v);
      clocks += m.IsRegister() ? timing::kAluRegReg
                               : (aop == alu::kCmp ? timing::kAluRegMem : timing::kAluMemReg);
      break;
    }
    case 0x01:
    case 0x09:
    case 0x11:
    case 0x19:
    case 0x21:
    case 0x29:
    case 0x31:
    case 0x39: {
      const unsigned aop = (op >> 3) & 7;
      const ModRm m = DecodeModRm(clocks);
      const uint16_t v =
          static_cast<uint16_t>(alu::Operate<16>(aop, r.flags, ReadRm16(m), r.Reg16(m.reg)));
      if (aop != alu::kCmp) WriteRm16(m, v);
      clocks += m.IsRegister() ? timing::kAluRegReg
                               : (aop == alu::kCmp ? timing::kAluRegMem : timing::kAluMemReg);
      break;
    }
    case 0x02:
    case 0x0A:
    case 0x12:
    case 0x1A:
    case 0x22:
    case 0x2A:
    case 0x32:
    case 0x3A: {
      const unsigned aop = (op >> 3) & 7;
      const ModRm m = DecodeModRm(clocks);
      const uint8_t v =
          static_cast<uint8_t>(alu::Operate<8>(aop, r.flags, r.Reg8(m.reg), ReadRm8(m)));
      if (aop != alu::kCmp) r.Reg8(m.reg) = v;
      clocks += m.IsRegister() ? timing::kAluRegReg : timing::kAluRegMem;
      break;
    }
    case 0x03:
    case 0x0B:
    case 0x13:
    case 0x1B:
    case 0x23:
    case 0x2B:
    case 0x33:
    case 0x3B: {
      const unsigned aop = (op >> 3) & 7;
      const ModRm m = DecodeModRm(clocks);
      const uint16_t v =
          static_cast<uint16_t>(alu::Operate<16>(aop, r.flags, r.Reg16(m.reg), ReadRm16(m)));
      if (aop != alu::kCmp) r.Reg16(m.reg) = v;
      clocks += m.IsRegister() ? timing::kAluRegReg : timing::kAluRegMem;
      break;
    }
    case 0x04:
    case 0x0C:
    case 0x14:
    case 0x1C:
    case 0x24:
    case 0x2C:
    case 0x34:
    case 0x3C: {
      const unsigned aop = (op >> 3) & 7;
      const uint8_t v = static_cast<uint8_t>(alu::Operate<8>(aop, r.flags, r.al(), FetchByte()));
      if (aop != alu::kCmp) r.set_al(v);
      clocks += timing::kAluAccImm;
      break;
    }
    case 0x05:
    case 0x0D:
    case 0x15:
    case 0x1D:
    case 0x25:
    case 0x2D:
    case 0x35:
    case 0x3D: {
      const unsigned aop = (op >> 3) & 7;
      const uint16_t v = static_cast<uint16_t>(alu::Operate<16>(aop, r.flags, r.ax, FetchWord()));
      if (aop != alu::kCmp) r.ax = v;
      clocks += timing::kAluAccImm;
      break;
    }

    // PUSH and POP of segment registers; 0Fh is POP CS, unless it starts a native stub.
    case 0x06:
    case 0x0E:
    case 0x16:
    case 0x1E:
      PushWord(r.Seg((op >> 3) & 3));
      clocks += timing::kPushSeg;
      break;
    case 0x07:
    case 0x17:
    case 0x1F:
      r.Seg((op >> 3) & 3) = PopWord();
      hold_ = kHoldInterrupts | kHoldTrap;
      clocks += timing::kPopReg;
      break;
    case opcode::kPopCs:
      if (Read8(r.cs, r.ip) == kStubOpcode2) {
        r.ip = d_.start_ip;
        ExecuteNative();
        ++instructions_;
        if (single || run_.returned) return;
        goto check;
      }
      r.cs = PopWord();
      hold_ = kHoldInterrupts | kHoldTrap;
      clocks += timing::kPopReg;
      break;

    case 0x27:
    case 0x2F:
    case 0x37:
    case 0x3F:
      clocks += ExecuteBcd(op);
      break;

    case 0x40:
    case 0x41:
    case 0x42:
    case 0x43:
    case 0x44:
    case 0x45:
    case 0x46:
    case 0x47: {
      uint16_t& reg = r.Reg16(op & 7);
      reg = static_cast<uint16_t>(alu::Inc<16>(r.flags, reg));
      clocks += timing::kIncReg16;
      break;
    }
    case 0x48:
    case 0x49:
    case 0x4A:
    case 0x4B:
    case 0x4C:
    case 0x4D:
    case 0x4E:
    case 0x4F: {
      uint16_t& reg = r.Reg16(op & 7);
      reg = static_cast<uint16_t>(alu::Dec<16>(r.flags, reg));
      clocks += timing::kIncReg16;
      break;
    }
    case 0x50:
    case 0x51:
    case 0x52:
    case 0x53:
    case 0x54:
    case 0x55:
    case 0x56:
    case 0x57:
      if (op == 0x54) {
        // PUSH SP: the 8086 stores SP as it is after the decrement.
        r.sp = static_cast<uint16_t>(r.sp - 2);
        Write16(r.ss, r.sp, r.sp);
      } else {
        PushWord(r.Reg16(op & 7));
      }
      clocks += timing::kPushReg;
      break;
    case 0x58:
    case 0x59:
    case 0x5A:
    case 0x5B:
    case 0x5C:
    case 0x5D:
    case 0x5E:
    case 0x5F: {
      const uint16_t v = PopWord();
      r.Reg16(op & 7) = v;
      clocks += timing::kPopReg;
      break;
    }

    // Jcc; 60h-6Fh are the same conditional jumps on the 8086.
    case 0x60:
    case 0x61:
    case 0x62:
    case 0x63:
    case 0x64:
    case 0x65:
    case 0x66:
    case 0x67:
    case 0x68:
    case 0x69:
    case 0x6A:
    case 0x6B:
    case 0x6C:
    case 0x6D:
    case 0x6E:
    case 0x6F:
    case 0x70:
    case 0x71:
    case 0x72:
    case 0x73:
    case 0x74:
    case 0x75:
    case 0x76:
    case 0x77:
    case 0x78:
    case 0x79:
    case 0x7A:
    case 0x7B:
    case 0x7C:
    case 0x7D:
    case 0x7E:
    case 0x7F: {
      const uint16_t rel = SignExtend(FetchByte());
      if (Condition(r.flags, op & 0xF)) {
        r.ip = static_cast<uint16_t>(r.ip + rel);
        clocks += timing::kJccTaken;
      } else {
        clocks += timing::kJccNotTaken;
      }
      break;
    }

    // Group 1: r/m8,imm8  r/m16,imm16  (82h as 80h)  r/m16,imm8 sign-extended.
    case 0x80:
    case 0x82: {
      const ModRm m = DecodeModRm(clocks);
      const uint8_t imm = FetchByte();
      const uint8_t v = static_cast<uint8_t>(alu::Operate<8>(m.reg, r.flags, ReadRm8(m), imm));
      if (m.reg != alu::kCmp) WriteRm8(m, v);
      clocks += m.IsRegister() ? timing::kAluRegImm
                               : (m.reg == alu::kCmp ? timing::kCmpMemImm : timing::kAluMemImm);
      break;
    }
    case 0x81:
    case 0x83: {
      const ModRm m = DecodeModRm(clocks);
      const uint16_t imm = op == 0x81 ? FetchWord() : SignExtend(FetchByte());
      const uint16_t v = static_cast<uint16_t>(alu::Operate<16>(m.reg, r.flags, ReadRm16(m), imm));
      if (m.reg != alu::kCmp) WriteRm16(m, v);
      clocks += m.IsRegister() ? timing::kAluRegImm
                               : (m.reg == alu::kCmp ? timing::kCmpMemImm : timing::kAluMemImm);
      break;
    }
    case 0x84: {
      const ModRm m = DecodeModRm(clocks);
      alu::Logic<8>(r.flags, ReadRm8(m) & r.Reg8(m.reg));
      clocks += m.IsRegister() ? timing::kAluRegReg : timing::kAluRegMem;
      break;
    }
    case 0x85: {
      const ModRm m = DecodeModRm(clocks);
      alu::Logic<16>(r.flags, ReadRm16(m) & r.Reg16(m.reg));
      clocks += m.IsRegister() ? timing::kAluRegReg : timing::kAluRegMem;
      break;
    }
    case 0x86: {
      const ModRm m = DecodeModRm(clocks);
      const uint8_t a = ReadRm8(m);
      const uint8_t b = r.Reg8(m.reg);
      r.Reg8(m.reg) = a;
      WriteRm8(m, b);
      clocks += m.IsRegister() ? timing::kXchgRegReg : timing::kXchgMemReg;
      break;
    }
    case 0x87: {
      const ModRm m = DecodeModRm(clocks);
      const uint16_t a = ReadRm16(m);
      const uint16_t b = r.Reg16(m.reg);
      r.Reg16(m.reg) = a;
      WriteRm16(m, b);
      clocks += m.IsRegister() ? timing::kXchgRegReg : timing::kXchgMemReg;
      break;
    }
    case 0x88: {
      const ModRm m = DecodeModRm(clocks);
      WriteRm8(m, r.Reg8(m.reg));
      clocks += m.IsRegister() ? timing::kMovRegReg : timing::kMovMemReg;
      break;
    }
    case 0x89: {
      const ModRm m = DecodeModRm(clocks);
      WriteRm16(m, r.Reg16(m.reg));
      clocks += m.IsRegister() ? timing::kMovRegReg : timing::kMovMemReg;
      break;
    }
    case 0x8A: {
      const ModRm m = DecodeModRm(clocks);
      r.Reg8(m.reg) = ReadRm8(m);
      clocks += m.IsRegister() ? timing::kMovRegReg : timing::kMovRegMem;
      break;
    }
    case 0x8B: {
      const ModRm m = DecodeModRm(clocks);
      r.Reg16(m.reg) = ReadRm16(m);
      clocks += m.IsRegister() ? timing::kMovRegReg : timing::kMovRegMem;
      break;
    }
    case 0x8C: {  // MOV r/m16, sreg (the reg field's top bit is ignored)
      const ModRm m = DecodeModRm(clocks);
      WriteRm16(m, r.Seg(m.reg));
      clocks += m.IsRegister() ? timing::kMovRegReg : timing::kMovMemReg;
      break;
    }
    case 0x8D: {  // LEA; the register form takes the offset last computed, here none
      const ModRm m = DecodeModRm(clocks);
      if (!m.IsRegister()) r.Reg16(m.reg) = m.offset;
      clocks += timing::kLea;
      break;
    }
    case 0x8E: {  // MOV sreg, r/m16 (MOV CS too, on the 8086)
      const ModRm m = DecodeModRm(clocks);
      r.Seg(m.reg) = ReadRm16(m);
      hold_ = kHoldInterrupts | kHoldTrap;
      clocks += m.IsRegister() ? timing::kMovRegReg : timing::kMovRegMem;
      break;
    }
    case 0x8F: {  // POP r/m16; every reg field does the same on the 8086
      // SP moves before the operand's address is used, as the chip does it.
      const uint16_t v = Read16(r.ss, r.sp);
      r.sp = static_cast<uint16_t>(r.sp + 2);
      const ModRm m = DecodeModRm(clocks);
      WriteRm16(m, v);
      clocks += m.IsRegister() ? timing::kPopReg : timing::kPopMem;
      break;
    }
    case 0x90:
      clocks += timing::kNop;
      break;
    case 0x91:
    case 0x92:
    case 0x93:
    case 0x94:
    case 0x95:
    case 0x96:
    case 0x97: {
      uint16_t& reg = r.Reg16(op & 7);
      const uint16_t t = reg;
      reg = r.ax;
      r.ax = t;
      clocks += timing::kXchgAcc;
      break;
    }
    case 0x98:
      r.ax = SignExtend(r.al());
      clocks += timing::kCbw;
      break;
    case 0x99:
      r.dx = (r.ax & 0x8000) ? 0xFFFF : 0;
      clocks += timing::kCwd;
      break;
    case opcode::kWait:  // the TEST pin is tied active on a PC without a coprocessor
      clocks += timing::kWait;
      break;
    case opcode::kPushf:
      PushWord(r.flags);
      clocks += timing::kPushf;
      break;
    case opcode::kPopf:
      r.SetFlags(PopWord());
      clocks += timing::kPopf;
      break;
    case 0x9E:  // SAHF
      r.SetFlags(static_cast<uint16_t>((r.flags & 0xFF00) | r.ah()));
      clocks += timing::kFlagsByte;
      break;
    case 0x9F:  // LAHF
      r.set_ah(static_cast<uint8_t>(r.flags));
      clocks += timing::kFlagsByte;
      break;
    case 0xA0: {
      const uint16_t offset = FetchWord();
      r.set_al(Read8(DefaultSegment(reg::kDs), offset));
      clocks += timing::kMovAccMem;
      break;
    }
    case 0xA1: {
      const uint16_t offset = FetchWord();
      r.ax = Read16(DefaultSegment(reg::kDs), offset);
      clocks += timing::kMovAccMem;
      break;
    }
    case 0xA2: {
      const uint16_t offset = FetchWord();
      Write8(DefaultSegment(reg::kDs), offset, r.al());
      clocks += timing::kMovAccMem;
      break;
    }
    case 0xA3: {
      const uint16_t offset = FetchWord();
      Write16(DefaultSegment(reg::kDs), offset, r.ax);
      clocks += timing::kMovAccMem;
      break;
    }
    case 0xA4:
    case 0xA5:
    case 0xA6:
    case 0xA7:
    case 0xAA:
    case 0xAB:
    case 0xAC:
    case 0xAD:
    case 0xAE:
    case 0xAF:
      clocks += ExecuteString(op);
      break;
    case 0xA8:
      alu::Logic<8>(r.flags, r.al() & FetchByte());
      clocks += timing::kAluAccImm;
      break;
    case 0xA9:
      alu::Logic<16>(r.flags, r.ax & FetchWord());
      clocks += timing::kAluAccImm;
      break;
    case 0xB0:
    case 0xB1:
    case 0xB2:
    case 0xB3:
    case 0xB4:
    case 0xB5:
    case 0xB6:
    case 0xB7:
      r.Reg8(op & 7) = FetchByte();
      clocks += timing::kMovRegImm;
      break;
    case 0xB8:
    case 0xB9:
    case 0xBA:
    case 0xBB:
    case 0xBC:
    case 0xBD:
    case 0xBE:
    case 0xBF:
      r.Reg16(op & 7) = FetchWord();
      clocks += timing::kMovRegImm;
      break;

    // RET imm16 and RET near; C0h/C1h are the same on the 8086.
    case 0xC0:
    case 0xC2: {
      const uint16_t release = FetchWord();
      r.ip = PopWord();
      r.sp = static_cast<uint16_t>(r.sp + release);
      clocks += timing::kRetNearImm;
      break;
    }
    case 0xC1:
    case 0xC3:
      r.ip = PopWord();
      clocks += timing::kRetNear;
      break;
    case 0xC4:
    case 0xC5: {  // LES, LDS
      const ModRm m = DecodeModRm(clocks);
      const uint16_t offset = Read16(m.segment, m.offset);
      const uint16_t segment = Read16(m.segment, static_cast<uint16_t>(m.offset + 2));
      r.Reg16(m.reg) = offset;
      r.Seg(op == 0xC4 ? reg::kEs : reg::kDs) = segment;
      clocks += timing::kLoadFarPtr;
      break;
    }
    case 0xC6: {  // MOV r/m8, imm8; every reg field does the same on the 8086
      const ModRm m = DecodeModRm(clocks);
      WriteRm8(m, FetchByte());
      clocks += m.IsRegister() ? timing::kMovRegImm : timing::kMovMemImm;
      break;
    }
    case 0xC7: {
      const ModRm m = DecodeModRm(clocks);
      WriteRm16(m, FetchWord());
      clocks += m.IsRegister() ? timing::kMovRegImm : timing::kMovMemImm;
      break;
    }
    case 0xC8:
    case 0xC9:
    case opcode::kRetfImm:
    case opcode::kRetf:
    case opcode::kCallFar:
    case opcode::kJmpFar:
      clocks += ExecuteFarTransfer(op);
      break;
    case opcode::kInt3:
    case opcode::kInt:
    case opcode::kInto:
    case opcode::kIret:
      clocks += ExecuteInterruptInstruction(op);
      break;

    case 0xD0:
    case 0xD1:
    case 0xD2:
    case 0xD3:
      clocks = ExecuteShiftGroup(op, clocks);
      break;
    case 0xD4:
    case 0xD5:
      clocks += ExecuteBcd(op);
      break;
    case 0xD6:  // SALC: AL from the carry flag
      r.set_al(r.carry() ? 0xFF : 0x00);
      clocks += timing::kSalc;
      break;
    case 0xD7:  // XLAT
      r.set_al(Read8(DefaultSegment(reg::kDs), static_cast<uint16_t>(r.bx + r.al())));
      clocks += timing::kXlat;
      break;
    case 0xD8:
    case 0xD9:
    case 0xDA:
    case 0xDB:
    case 0xDC:
    case 0xDD:
    case 0xDE:
    case 0xDF: {
      // ESC: the operand is addressed for a coprocessor that is not there.
      const ModRm m = DecodeModRm(clocks);
      clocks += m.IsRegister() ? timing::kEsc : timing::kEscMem;
      break;
    }

    case 0xE0:
    case 0xE1:
    case 0xE2: {  // LOOPNE, LOOPE, LOOP
      const uint16_t rel = SignExtend(FetchByte());
      r.cx = static_cast<uint16_t>(r.cx - 1);
      bool jump = r.cx != 0;
      if (op == 0xE0) jump = jump && !r.zero();
      if (op == 0xE1) jump = jump && r.zero();
      if (jump) r.ip = static_cast<uint16_t>(r.ip + rel);
      clocks += op == 0xE2   ? (jump ? timing::kLoopTaken : timing::kLoopNotTaken)
                : op == 0xE1 ? (jump ? timing::kLoopzTaken : timing::kLoopzNotTaken)
                             : (jump ? timing::kLoopnzTaken : timing::kLoopNotTaken);
      break;
    }
    case 0xE3: {
      const uint16_t rel = SignExtend(FetchByte());
      if (r.cx == 0) {
        r.ip = static_cast<uint16_t>(r.ip + rel);
        clocks += timing::kJcxzTaken;
      } else {
        clocks += timing::kJcxzNotTaken;
      }
      break;
    }
    case 0xE4:
    case 0xE5:
    case 0xE6:
    case 0xE7:
    case 0xEC:
    case 0xED:
    case 0xEE:
    case 0xEF:
      clocks += ExecutePort(op);
      break;
    case 0xE8: {
      const uint16_t rel = FetchWord();
      PushWord(r.ip);
      r.ip = static_cast<uint16_t>(r.ip + rel);
      clocks += timing::kCallNear;
      break;
    }
    case 0xE9: {
      const uint16_t rel = FetchWord();
      r.ip = static_cast<uint16_t>(r.ip + rel);
      clocks += timing::kJmpNear;
      break;
    }
    case 0xEB: {
      const uint16_t rel = SignExtend(FetchByte());
      r.ip = static_cast<uint16_t>(r.ip + rel);
      clocks += timing::kJmpNear;
      break;
    }
    case opcode::kHlt:
      clocks += Halt();
      break;
    case 0xF5:
      r.flags ^= flag::kCarry;
      clocks += timing::kFlagOp;
      break;
    case 0xF6:
    case 0xF7:
      clocks = ExecuteGroup3(op, clocks);
      break;
    case 0xF8:
      r.set_carry(false);
      clocks += timing::kFlagOp;
      break;
    case 0xF9:
      r.set_carry(true);
      clocks += timing::kFlagOp;
      break;
    case opcode::kCli:
      Cli();
      clocks += timing::kFlagOp;
      break;
    case opcode::kSti:
      // Interrupts come in only after the next instruction (so STI; IRET or STI; HLT
      // cannot be split).
      if (!r.interrupts_enabled()) hold_ = kHoldInterrupts;
      Sti();
      clocks += timing::kFlagOp;
      break;
    case 0xFC:
      r.SetFlag(flag::kDirection, false);
      clocks += timing::kFlagOp;
      break;
    case 0xFD:
      r.SetFlag(flag::kDirection, true);
      clocks += timing::kFlagOp;
      break;
    case 0xFE:
    case 0xFF:
      clocks = ExecuteGroup5(op, clocks);
      break;
    default:
      break;  // every byte is handled above
  }
  clock_.AdvanceCpuClocks(clocks);
  ++instructions_;
  if (trap && !(hold_ & kHoldTrap)) EnterInterrupt(kSingleStepVector);
  if (single) return;
check:
  if (halted_ || clock_.now() >= m_.next_event() || (intr_ && r.interrupts_enabled())) return;
  goto next_instruction;
}

}  // namespace pc
