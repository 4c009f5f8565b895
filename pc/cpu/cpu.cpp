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
// Native calls a booted PC running a program usually has in progress at once.
constexpr size_t kUsualNesting = 32;
}  // namespace

Cpu::Cpu(Machine& machine) : m_(machine), mem_(machine.memory()), clock_(machine.clock()) {
  run_.running.reserve(kUsualNesting);
}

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

// Keeps the state of an outer run (and the nesting count) while an inner one runs,
// exceptions included. It also ends the calls of native routines that the run started and
// an exception cut short: the stub's own frame holds no cleanup, so a native call level
// costs an exception passing through it one landing pad, here, rather than two.
class Cpu::ExpectedReturn {
 public:
  ExpectedReturn(RunState& state, NativeTable& natives, uint16_t new_ss, uint16_t new_sp,
                 int depth_step)
      : state_(state),
        natives_(natives),
        saved_ss_(state.expect_ss),
        saved_sp_(state.expect_sp),
        saved_depth_(state.depth),
        saved_running_(state.running.size()) {
    state_.expect_ss = new_ss;
    state_.expect_sp = new_sp;
    state_.depth += depth_step;
  }
  ~ExpectedReturn() {
    state_.FinishRunningAbove(natives_, saved_running_);
    state_.expect_ss = saved_ss_;
    state_.expect_sp = saved_sp_;
    state_.depth = saved_depth_;
    state_.returned = false;
  }
  ExpectedReturn(const ExpectedReturn&) = delete;
  ExpectedReturn& operator=(const ExpectedReturn&) = delete;

 private:
  RunState& state_;
  NativeTable& natives_;
  uint16_t saved_ss_, saved_sp_;
  int saved_depth_;
  size_t saved_running_;
};

void Cpu::RunState::FinishRunningAbove(NativeTable& natives, size_t count) {
  while (running.size() > count) {
    const uint16_t index = running.back();
    running.pop_back();
    natives.Finished(index);
  }
}

PC_CPU_INLINE void Cpu::BetweenInstructions() {
  if (clock_.now() >= m_.next_event()) m_.ServiceEvents();
  if (intr_ && !(hold_ & kHoldInterrupts) && r.interrupts_enabled()) TakeHardwareInterrupt();
}

// Inlined into the native calls: an exception passing a native call level unwinds one
// frame fewer.
PC_CPU_INLINE void Cpu::RunNested(uint16_t ss, uint16_t sp, int depth_step) {
  ExpectedReturn expected(run_, m_.natives(), ss, sp, depth_step);
  while (!run_.returned) {
    BetweenInstructions();
    if (halted_) {
      WaitWhileHalted();
      continue;
    }
    Execute(false);
  }
}

void Cpu::RunUntilReturn(uint16_t ss, uint16_t sp) {
  RunNested(ss, sp, 0);
}

namespace {
[[noreturn]] void NestedTooDeep(int depth, FarPtr at, FarPtr target) {
  Fault("native calls nested " + std::to_string(depth) + " deep at " + at.ToString() +
        ", calling " + target.ToString());
}
}  // namespace

// stack_change: how SP ends up relative to its value before the call (negative: words the
// callee leaves, positive: parameter bytes it releases). Inlined into its callers: an
// exception passing a native call level unwinds one frame fewer.
PC_CPU_INLINE void Cpu::CallOut(FarPtr target, bool push_flags, bool as_interrupt,
                                int stack_change) {
  if (run_.depth >= kMaxNesting) NestedTooDeep(run_.depth, FarPtr(r.cs, r.ip), target);
  const uint16_t saved_cs = r.cs;
  const uint16_t saved_ip = r.ip;
  const uint16_t ss = r.ss;
  const uint16_t sp = r.sp;
  if (push_flags) Push(r.flags);
  Push(kReturnStub.segment());
  Push(kReturnStub.offset());
  if (as_interrupt) r.SetFlag(flag::kInterrupt | flag::kTrap, false);
  JumpFar(target);
  // The run's guard also undoes the nesting: the frame has the one landing pad.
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

}  // namespace pc
