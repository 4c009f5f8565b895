#include "pc/cpu/cpu.h"

#include "pc/cpu/decode.h"
#include "pc/cpu/disassembler.h"
#include "pc/cpu/native.h"
#include "pc/cpu/timing.h"
#include "pc/fault.h"
#include "pc/machine.h"

namespace pc {

namespace {
constexpr uint8_t kDosVector = 0x21;
// Nested native calls deeper than this are a runaway recursion, not a program.
constexpr int kMaxNesting = 512;
}  // namespace

Cpu::Cpu(Machine& machine) : m_(machine), mem_(machine.memory()), clock_(machine.clock()) {}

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

uint16_t Cpu::CallerFlags() {
  return m_.memory().ReadWord(FarPtr(r.ss, static_cast<uint16_t>(r.sp + kFlagsImageOffset)));
}

void Cpu::SetCallerFlag(uint16_t mask, bool on) {
  const FarPtr image(r.ss, static_cast<uint16_t>(r.sp + kFlagsImageOffset));
  const uint16_t flags = m_.memory().ReadWord(image);
  m_.memory().WriteWord(image, static_cast<uint16_t>(on ? (flags | mask) : (flags & ~mask)));
}

uint8_t Cpu::In(uint16_t port) {
  m_.clock().Advance(cost::kPortAccess);
  const uint8_t value = m_.io().In(port);
  if (trace_.on(trace_topic::kPorts)) trace_.Line("IN " + HexWord(port) + "h = " + HexByte(value));
  return value;
}

void Cpu::Out(uint16_t port, uint8_t value) {
  m_.clock().Advance(cost::kPortAccess);
  if (trace_.on(trace_topic::kPorts)) trace_.Line("OUT " + HexWord(port) + "h, " + HexByte(value));
  m_.io().Out(port, value);
  m_.Reschedule();
}

// IN and OUT instructions: the bus cycles are in the instruction's clocks.
uint32_t Cpu::ExecutePort(uint8_t op) {
  constexpr uint8_t kThroughDx = 0x08;
  constexpr uint8_t kOutput = 0x02;
  const bool word = op & 1;
  const uint16_t port = (op & kThroughDx) ? r.dx : FetchByte();
  auto in = [&](uint16_t p) {
    const uint8_t value = m_.io().In(p);
    if (trace_.on(trace_topic::kPorts)) trace_.Line("IN " + HexWord(p) + "h = " + HexByte(value));
    return value;
  };
  auto out = [&](uint16_t p, uint8_t value) {
    if (trace_.on(trace_topic::kPorts)) trace_.Line("OUT " + HexWord(p) + "h, " + HexByte(value));
    m_.io().Out(p, value);
  };
  if (op & kOutput) {
    out(port, r.al());
    if (word) out(static_cast<uint16_t>(port + 1), r.ah());
    m_.Reschedule();
  } else {
    r.set_al(in(port));
    if (word) r.set_ah(in(static_cast<uint16_t>(port + 1)));
  }
  return (op & kThroughDx) ? timing::kPortDx : timing::kPortImm;
}

uint16_t Cpu::InWord(uint16_t port) {
  const uint8_t low = In(port);
  return static_cast<uint16_t>(low | (In(static_cast<uint16_t>(port + 1)) << 8));
}

void Cpu::OutWord(uint16_t port, uint16_t value) {
  Out(port, static_cast<uint8_t>(value));
  Out(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

// stack_change: how SP ends up relative to its value before the call (negative: words the
// callee leaves, positive: parameter bytes it releases).
void Cpu::CallOut(FarPtr target, bool push_flags, bool as_interrupt, int stack_change) {
  if (depth_ >= kMaxNesting) {
    Fault("native calls nested " + std::to_string(depth_) + " deep at " +
          FarPtr(r.cs, r.ip).ToString() + ", calling " + target.ToString());
  }
  const uint16_t saved_cs = r.cs;
  const uint16_t saved_ip = r.ip;
  const uint16_t ss = r.ss;
  const uint16_t sp = r.sp;
  if (push_flags) Push(r.flags);
  Push(kReturnStub.segment());
  Push(kReturnStub.offset());
  if (as_interrupt) r.SetFlag(flag::kInterrupt | flag::kTrap, false);
  JumpFar(target);
  // No cleanup of its own here: the run's guard also undoes the nesting, so an exception
  // thrown through this frame has one landing pad fewer to stop at.
  RunNested(ss, static_cast<uint16_t>(sp + stack_change), 1);
  r.cs = saved_cs;
  r.ip = saved_ip;
}

void Cpu::TraceInterrupt(uint8_t vector, const char* kind) const {
  if (trace_.on(trace_topic::kInterrupts)) {
    trace_.Line(std::string(kind) + " " + HexByte(vector) + "h at " +
                FarPtr(r.cs, r.ip).ToString() + "  " + r.ToString());
  }
  if (vector == kDosVector && trace_.on(trace_topic::kDosCalls)) {
    trace_.Line("DOS call AH=" + HexByte(r.ah()) + "h at " + FarPtr(r.cs, r.ip).ToString() + "  " +
                r.ToString());
  }
}

void Cpu::Interrupt(uint8_t vector) {
  if (trace_.on(trace_topic::kInterrupts | trace_topic::kDosCalls)) {
    TraceInterrupt(vector, "native INT");
  }
  m_.clock().Advance(cost::kInterruptEntry);
  CallOut(ReadVector(vector), true, true, 0);
}

void Cpu::InterruptLeavingFlags(uint8_t vector) {
  if (trace_.on(trace_topic::kInterrupts | trace_topic::kDosCalls)) {
    TraceInterrupt(vector, "native INT");
  }
  m_.clock().Advance(cost::kInterruptEntry);
  CallOut(ReadVector(vector), true, true, -2);
  Pop();  // the flags word the handler left
}

void Cpu::CallFar(FarPtr target, uint16_t parameter_bytes) {
  CallOut(target, false, false, parameter_bytes);
}

void Cpu::CallFarAsInterrupt(FarPtr target) {
  CallOut(target, true, false, 0);
}

void Cpu::DeliverInterruptNested() {
  const uint8_t vector = acknowledge_ ? acknowledge_() : 0;
  Interrupt(vector);
}

void Cpu::WaitForInterrupt() {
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
  while (m_.now() < when) {
    if (intr_ && r.interrupts_enabled()) {
      DeliverInterruptNested();
      continue;
    }
    const PitTicks next = m_.next_event();
    m_.clock().AdvanceTo(next < when ? next : when);
    if (m_.now() >= m_.next_event()) m_.ServiceEvents();
  }
}

namespace {
// Keeps the state of an outer run (and the nesting count) while an inner one runs,
// exceptions included.
class ExpectedReturn {
 public:
  ExpectedReturn(uint16_t& ss, uint16_t& sp, bool& returned, int& depth, uint16_t new_ss,
                 uint16_t new_sp, int depth_step)
      : ss_(ss),
        sp_(sp),
        returned_(returned),
        depth_(depth),
        saved_ss_(ss),
        saved_sp_(sp),
        saved_depth_(depth) {
    ss_ = new_ss;
    sp_ = new_sp;
    depth_ += depth_step;
  }
  ~ExpectedReturn() {
    ss_ = saved_ss_;
    sp_ = saved_sp_;
    depth_ = saved_depth_;
    returned_ = false;
  }
  ExpectedReturn(const ExpectedReturn&) = delete;
  ExpectedReturn& operator=(const ExpectedReturn&) = delete;

 private:
  uint16_t& ss_;
  uint16_t& sp_;
  bool& returned_;
  int& depth_;
  uint16_t saved_ss_, saved_sp_;
  int saved_depth_;
};
}  // namespace

PC_CPU_INLINE void Cpu::BetweenInstructions() {
  if (clock_.now() >= m_.next_event()) m_.ServiceEvents();
  if (intr_ && !(hold_ & kHoldInterrupts) && r.interrupts_enabled()) TakeHardwareInterrupt();
}

void Cpu::RunNested(uint16_t ss, uint16_t sp, int depth_step) {
  ExpectedReturn expected(expect_ss_, expect_sp_, returned_, depth_, ss, sp, depth_step);
  while (!returned_) {
    BetweenInstructions();
    if (halted_) {
      WaitWhileHalted();
      continue;
    }
    Execute(false);
  }
}

void Cpu::NoCode(const char* what) {
  const FarPtr at(r.cs, r.ip);
  std::string bytes;
  for (uint16_t i = 0; i < 8; ++i) {
    if (i) bytes += ' ';
    bytes += HexByte(m_.memory().Peek((at + i).Linear()));
  }
  Fault(std::string(what) + " at " + at.ToString() + " (bytes " + bytes + ": " +
        Disassemble(m_.memory(), at).text + "); " + r.ToString());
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

// At a stub, with CS:IP at its first byte.
void Cpu::ExecuteNative() {
  const FarPtr at(r.cs, r.ip);
  if (at == kReturnStub && depth_ > 0) {
    // Control is back at a native caller: it must find the stack as it left it.
    if (r.ss == expect_ss_ && r.sp == expect_sp_) {
      returned_ = true;
      return;
    }
    Fault("control came back to a native caller with SS:SP=" + FarPtr(r.ss, r.sp).ToString() +
          ", expected " + FarPtr(expect_ss_, expect_sp_).ToString() + "; " + r.ToString());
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
  if (routine->released) {
    NoCode(("stub of a routine whose program has ended: " + routine->name).c_str());
  }
  if (routine->at != at.Linear()) {
    NoCode(("stale stub: its routine now lives elsewhere (" + routine->name + ")").c_str());
  }
  r.ip = static_cast<uint16_t>(r.ip + kStubLength);
  m_.clock().Advance(cost::kNativeCall);
  RunningGuard guard(m_.natives(), *routine, index);
  routine->fn(m_);
}

}  // namespace pc
