// Interrupts: entering a handler (INT n, INT 3, INTO, division errors, single steps and
// the interrupt controller's requests), IRET, and HLT.
#include "pc/cpu/decode.h"
#include "pc/cpu/opcodes.h"
#include "pc/cpu/timing.h"
#include "pc/fault.h"
#include "pc/machine.h"

namespace pc {

// Pushes the flags and the return address, clears IF and TF, and jumps through the vector.
void Cpu::EnterInterrupt(uint8_t vector) {
  if (trace_.on(trace_topic::kInterrupts | trace_topic::kDosCalls)) TraceInterrupt(vector, "INT");
  PushWord(r.flags);
  r.SetFlag(flag::kInterrupt | flag::kTrap, false);
  PushWord(r.cs);
  PushWord(r.ip);
  const uint16_t at = VectorAddress(vector).offset();
  r.ip = Read16(0, at);
  r.cs = Read16(0, static_cast<uint16_t>(at + 2));
}

// The 8086 pushes the address of the instruction after the one that divided.
void Cpu::DivisionError() {
  EnterInterrupt(kDivideErrorVector);
}

void Cpu::TakeHardwareInterrupt() {
  const uint8_t vector = acknowledge_ ? acknowledge_() : 0;
  halted_ = false;
  EnterInterrupt(vector);
  clock_.AdvanceCpuClocks(timing::kHardwareInterrupt);
}

uint32_t Cpu::ExecuteInterruptInstruction(uint8_t op) {
  switch (op) {
    case opcode::kInt3:
      EnterInterrupt(kBreakpointVector);
      return timing::kInt3;
    case opcode::kInt:
      EnterInterrupt(FetchByte());
      return timing::kInt;
    case opcode::kInto:
      if (!r.Flag(flag::kOverflow)) return timing::kIntoNotTaken;
      EnterInterrupt(kOverflowVector);
      return timing::kIntoTaken;
    default: {  // IRET
      r.ip = PopWord();
      r.cs = PopWord();
      r.SetFlags(PopWord());
      return timing::kIret;
    }
  }
}

// The CPU stops until an interrupt; with IF clear that is for ever (only a reset ends it),
// but time still passes and the host still sees the machine.
uint32_t Cpu::Halt() {
  halted_ = true;
  return timing::kHlt;
}

void Cpu::WaitWhileHalted() {
  constexpr PitTicks kNever = ~PitTicks{0};
  while (halted_) {
    if (intr_ && r.interrupts_enabled()) return;  // taken between instructions
    const PitTicks next = m_.next_event();
    if (next == kNever) {
      halted_ = false;
      Fault("the CPU halted with nothing left that could wake it at " +
            FarPtr(r.cs, r.ip).ToString() + "; " + r.ToString());
    }
    clock_.AdvanceTo(next);
    m_.ServiceEvents();
  }
}

}  // namespace pc
