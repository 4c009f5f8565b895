/*
 * Runs the machine one operation at a time and lets C++ routines call code in PC memory and get
 * control back. Step services due events, then either enters a pending interrupt or executes one
 * opcode; a stub opcode leads through ExecuteNative to a registered C++ routine. When such a
 * routine calls out, CallOut pushes the return stub's address and RunUntilReturn repeats Step
 * until CS:IP arrives there, so Step can be active at several depths at once. All of them share
 * the registers, the virtual clock and the interrupt line.
 */
#include "pc/cpu.h"

#include "pc/fault.h"
#include "pc/machine.h"

namespace pc {

namespace {
// Nested native calls deeper than this are a runaway recursion, not a program.
constexpr int kMaxNesting = 512;
}  // namespace

Cpu::Cpu(Machine& machine) : m_(machine) {
  r.flags = flag::kReserved1;
}

// SP moves first, so it points at the last word pushed. The cast wraps it within the segment: a
// push at SP 0000h writes at FFFEh.
void Cpu::Push(uint16_t value) {
  r.sp = static_cast<uint16_t>(r.sp - 2);
  m_.memory().WriteWord(FarPtr(r.ss, r.sp), value);
}

uint16_t Cpu::Pop() {
  const uint16_t value = m_.memory().ReadWord(FarPtr(r.ss, r.sp));
  r.sp = static_cast<uint16_t>(r.sp + 2);
  return value;
}

FarPtr Cpu::ReadVector(uint8_t vector) {
  return m_.memory().ReadFarPtr(VectorAddress(vector));
}

namespace {
constexpr uint16_t kFlagsImageOffset = 4;  // above the return IP and CS
}

// Holds only while SP is where it was on entry to the handler; after one more Push the same offset
// would read the saved CS.
uint16_t Cpu::CallerFlags() {
  return m_.memory().ReadWord(FarPtr(r.ss, static_cast<uint16_t>(r.sp + kFlagsImageOffset)));
}

// Changes the image on the stack, not r.flags, since the handler's IRET replaces r.flags with that
// image.
void Cpu::SetCallerFlag(uint16_t mask, bool on) {
  const FarPtr image(r.ss, static_cast<uint16_t>(r.sp + kFlagsImageOffset));
  const uint16_t flags = m_.memory().ReadWord(image);
  m_.memory().WriteWord(image, static_cast<uint16_t>(on ? (flags | mask) : (flags & ~mask)));
}

uint8_t Cpu::In(uint16_t port) {
  m_.clock().Advance(cost::kPortAccess);
  return m_.io().In(port);
}

void Cpu::Out(uint16_t port, uint8_t value) {
  m_.clock().Advance(cost::kPortAccess);
  m_.io().Out(port, value);
  // A write can reprogram a device such as the timer, which changes when the next event is due.
  m_.Reschedule();
}

uint16_t Cpu::InWord(uint16_t port) {
  // Read in its own statement because C++ does not fix the order of the operands of |, and the low
  // port must be accessed first.
  const uint8_t low = In(port);
  return static_cast<uint16_t>(low | (In(static_cast<uint16_t>(port + 1)) << 8));
}

void Cpu::OutWord(uint16_t port, uint16_t value) {
  Out(port, static_cast<uint8_t>(value));
  Out(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

uint8_t Cpu::FetchByte() {
  const uint8_t b = m_.memory().ReadByte(FarPtr(r.cs, r.ip));
  r.ip = static_cast<uint16_t>(r.ip + 1);
  return b;
}

uint16_t Cpu::FetchWord() {
  const uint8_t low = FetchByte();
  return static_cast<uint16_t>(low | (FetchByte() << 8));
}

// Pushes the flags and the return address, clears IF and TF, and jumps through the vector.
void Cpu::EnterInterrupt(uint8_t vector) {
  m_.clock().Advance(cost::kInterruptEntry);
  // The flags are saved before IF and TF are cleared, so IRET gives the interrupted code its old
  // IF back.
  Push(r.flags);
  Push(r.cs);
  Push(r.ip);
  r.SetFlag(flag::kInterrupt | flag::kTrap, false);
  JumpFar(ReadVector(vector));
}

void Cpu::TakeHardwareInterrupt() {
  const uint8_t vector = acknowledge_ ? acknowledge_() : 0;
  EnterInterrupt(vector);
}

namespace {
// Keeps the nesting count right when an exception unwinds a nested call.
class NestingGuard {
 public:
  explicit NestingGuard(int& depth) : depth_(depth) { ++depth_; }
  ~NestingGuard() { --depth_; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;

 private:
  int& depth_;
};
}  // namespace

// stack_change: how SP ends up relative to its value before the call (negative: words the
// callee leaves, positive: parameter bytes it releases).
void Cpu::CallOut(FarPtr target, bool push_flags, bool as_interrupt, int stack_change) {
  // Each level of nesting also uses C++ stack, so this stops with a readable message before that
  // stack runs out.
  if (depth_ >= kMaxNesting) {
    Fault("native calls nested " + std::to_string(depth_) + " deep at " +
          FarPtr(r.cs, r.ip).ToString() + ", calling " + target.ToString());
  }
  // Kept in C++ variables because the return address the callee sees is the stub's, not the
  // caller's position.
  const uint16_t saved_cs = r.cs;
  const uint16_t saved_ip = r.ip;
  const uint16_t ss = r.ss;
  const uint16_t sp = r.sp;
  if (push_flags) Push(r.flags);
  Push(kReturnStub.segment());
  Push(kReturnStub.offset());
  if (as_interrupt) r.SetFlag(flag::kInterrupt | flag::kTrap, false);
  JumpFar(target);
  {
    NestingGuard guard(depth_);
    // The expected SP follows from how the callee ends. With SP at 0100h, an interrupt pushes 6
    // bytes down to 00FAh: IRET ends at 0100h (change 0), RETF at 00FEh (change -2). After a far
    // call, RETF 4 ends at 0104h (change 4).
    RunUntilReturn(ss, static_cast<uint16_t>(sp + stack_change));
  }
  // Only CS:IP is put back. The other registers and the flags stay as the callee left them, which
  // is how it returns results.
  r.cs = saved_cs;
  r.ip = saved_ip;
}

void Cpu::Interrupt(uint8_t vector) {
  m_.clock().Advance(cost::kInterruptEntry);
  CallOut(ReadVector(vector), true, true, 0);
}

void Cpu::InterruptLeavingFlags(uint8_t vector) {
  m_.clock().Advance(cost::kInterruptEntry);
  CallOut(ReadVector(vector), true, true, -2);
  Pop();  // the flags word the handler left
}

void Cpu::CallFar(FarPtr target, uint16_t parameter_bytes) {
  CallOut(target, false, false, parameter_bytes);
}

// Unlike Interrupt, leaves IF and TF as they are and charges no interrupt entry.
void Cpu::CallFarAsInterrupt(FarPtr target) {
  CallOut(target, true, false, 0);
}

void Cpu::DeliverInterruptNested() {
  const uint8_t vector = acknowledge_ ? acknowledge_() : 0;
  Interrupt(vector);
}

void Cpu::WaitForInterrupt() {
  // With IF clear the loop below could never take an interrupt and would not end.
  if (!r.interrupts_enabled()) {
    Fault("waiting for an interrupt with interrupts disabled at " + FarPtr(r.cs, r.ip).ToString() +
          "; " + r.ToString());
  }
  for (;;) {
    if (intr_ && r.interrupts_enabled()) {
      DeliverInterruptNested();
      return;
    }
    m_.clock().AdvanceTo(m_.next_event());
    m_.ServiceEvents();
  }
}

void Cpu::WaitUntil(PitTicks when) {
  // A handler run in here advances the clock too, so the time is tested again after each one and
  // may end up past the target.
  while (m_.now() < when) {
    if (intr_ && r.interrupts_enabled()) {
      DeliverInterruptNested();
      continue;
    }
    const PitTicks next = m_.next_event();
    // Stops at whichever comes first. Waiting for 500 with an event due at 300 goes to 300 and
    // services it; if the next is due at 900, the clock stops at 500.
    m_.clock().AdvanceTo(next < when ? next : when);
    if (m_.now() >= m_.next_event()) m_.ServiceEvents();
  }
}

void Cpu::RunUntilReturn(uint16_t ss, uint16_t sp) {
  for (;;) {
    // Tested before Step, so the stub's address is never executed and no interrupt is taken there.
    // A different SS:SP means the callee left or released the wrong number of bytes.
    if (r.ip == kReturnStub.offset() && r.cs == kReturnStub.segment()) {
      if (r.ss == ss && r.sp == sp) return;
      Fault("control came back to a native caller with SS:SP=" + FarPtr(r.ss, r.sp).ToString() +
            ", expected " + FarPtr(ss, sp).ToString() + "; " + r.ToString());
    }
    Step();
  }
}

// Must be called while CS:IP still points at the offending operation, since the address and the
// eight bytes reported are taken from there.
void Cpu::NoCode(const char* what) {
  const FarPtr at(r.cs, r.ip);
  std::string bytes;
  for (uint16_t i = 0; i < 8; ++i) {
    if (i) bytes += ' ';
    bytes += HexByte(m_.memory().Peek((at + i).Linear()));
  }
  Fault(std::string(what) + " at " + at.ToString() + " (bytes " + bytes + "); " + r.ToString());
}

namespace {
// Counts a routine as running for as long as its C++ call lasts, exceptions included.
class RunningGuard {
 public:
  RunningGuard(NativeTable& table, NativeRoutine& routine, uint16_t index)
      : table_(table), routine_(routine), index_(index) {
    ++routine_.running;
  }
  ~RunningGuard() { table_.Finished(routine_, index_); }
  RunningGuard(const RunningGuard&) = delete;
  RunningGuard& operator=(const RunningGuard&) = delete;

 private:
  NativeTable& table_;
  NativeRoutine& routine_;
  uint16_t index_;
};
}  // namespace

void Cpu::ExecuteNative() {
  const FarPtr at(r.cs, r.ip);
  // The routine's index is the word after the two opcode bytes of the stub.
  const uint16_t index = m_.memory().PeekWord((at + 2).Linear());
  NativeRoutine* routine = m_.natives().Find(index);
  if (routine == nullptr) NoCode("native stub with no routine behind it");
  if (routine->released) {
    NoCode(("stub of a routine whose program has ended: " + routine->name).c_str());
  }
  if (routine->at != at.Linear()) {
    NoCode(("stale stub: its routine now lives elsewhere (" + routine->name + ")").c_str());
  }
  // Moved past the stub before the routine runs: by default execution continues with the
  // instruction behind the stub, and a JumpFar made by the routine overrides that.
  r.ip = static_cast<uint16_t>(r.ip + kStubLength);
  m_.clock().Advance(cost::kNativeCall);
  RunningGuard guard(m_.natives(), *routine, index);
  routine->fn(m_);
}

void Cpu::Step() {
  // Events come first because they may raise the interrupt line, which is then seen before the
  // next instruction.
  if (m_.now() >= m_.next_event()) m_.ServiceEvents();
  if (intr_ && r.interrupts_enabled()) {
    TakeHardwareInterrupt();
    return;
  }
  // The instruction and the fetch of its opcode byte, charged together.
  m_.clock().Advance(cost::kInstruction + cost::kMemoryByte);
  const FarPtr at(r.cs, r.ip);
  const uint8_t op = m_.memory().Peek(at.Linear());
  switch (op) {
    case kStubOpcode:
      if (m_.memory().Peek((at + 1).Linear()) != kStubOpcode2) NoCode("no code");
      ExecuteNative();
      return;
    case opcode::kIret: {
      r.ip = static_cast<uint16_t>(r.ip + 1);
      // Pops in the reverse of the order EnterInterrupt pushed: IP, CS, flags.
      const uint16_t ip = Pop();
      const uint16_t cs = Pop();
      r.flags = static_cast<uint16_t>((Pop() & flag::kDefined) | flag::kReserved1);
      r.cs = cs;
      r.ip = ip;
      return;
    }
    case opcode::kRetf: {
      const uint16_t ip = Pop();
      r.cs = Pop();
      r.ip = ip;
      return;
    }
    case opcode::kRetfImm: {
      r.ip = static_cast<uint16_t>(r.ip + 1);
      // The count is fetched while CS:IP still points into this instruction, and applied after
      // both pops. RETF 4 at SP 00F8h pops up to 00FCh and ends at 0100h.
      const uint16_t release = FetchWord();
      const uint16_t ip = Pop();
      r.cs = Pop();
      r.ip = ip;
      r.sp = static_cast<uint16_t>(r.sp + release);
      return;
    }
    case opcode::kJmpFar: {
      r.ip = static_cast<uint16_t>(r.ip + 1);
      const uint16_t ip = FetchWord();
      const uint16_t cs = FetchWord();
      r.cs = cs;
      r.ip = ip;
      return;
    }
    case opcode::kCallFar: {
      r.ip = static_cast<uint16_t>(r.ip + 1);
      const uint16_t ip = FetchWord();
      const uint16_t cs = FetchWord();
      // Pushed after the operands are fetched, so the return address is that of the next
      // instruction: a call at 0100h pushes 0105h.
      Push(r.cs);
      Push(r.ip);
      r.cs = cs;
      r.ip = ip;
      return;
    }
    case opcode::kInt: {
      r.ip = static_cast<uint16_t>(r.ip + 1);
      const uint8_t vector = FetchByte();
      EnterInterrupt(vector);
      return;
    }
    case opcode::kInt3:
      r.ip = static_cast<uint16_t>(r.ip + 1);
      EnterInterrupt(3);
      return;
    case opcode::kPushf:
      r.ip = static_cast<uint16_t>(r.ip + 1);
      Push(r.flags);
      return;
    case opcode::kPopf:
      r.ip = static_cast<uint16_t>(r.ip + 1);
      r.flags = static_cast<uint16_t>((Pop() & flag::kDefined) | flag::kReserved1);
      return;
    case opcode::kCli:
      r.ip = static_cast<uint16_t>(r.ip + 1);
      Cli();
      return;
    case opcode::kSti:
      r.ip = static_cast<uint16_t>(r.ip + 1);
      Sti();
      return;
    case opcode::kNop:
      r.ip = static_cast<uint16_t>(r.ip + 1);
      return;
    case opcode::kHlt:
      if (!r.interrupts_enabled()) NoCode("HLT with interrupts disabled stops the machine");
      // IP passes the HLT first, so the handler returns to the instruction after it. The loop only
      // waits for the line to rise; the next Step enters the interrupt.
      r.ip = static_cast<uint16_t>(r.ip + 1);
      while (!intr_) {
        m_.clock().AdvanceTo(m_.next_event());
        m_.ServiceEvents();
      }
      return;
    default:
      NoCode("no code");
  }
}

}  // namespace pc
