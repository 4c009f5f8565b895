// The CPU model. Control flows only through far addresses in PC memory: a native stub runs
// its C++ routine, and the few real instructions a handler ends with or chains through
// (IRET, RETF, RETF n, JMP/CALL far, INT n, PUSHF, POPF, CLI, STI, NOP, HLT) are
// interpreted. Native code that calls out (INT n, a far call) pushes the address of the
// return stub and runs the machine until control comes back there with the stack as it
// was, so C++ frames nest exactly as the PC's stack frames do.
#pragma once

#include <cstdint>
#include <functional>

#include "pc/address.h"
#include "pc/clock.h"
#include "pc/registers.h"

namespace pc {

class Machine;

class Cpu {
 public:
  explicit Cpu(Machine& machine);

  Registers r;

  // Stack at SS:SP.
  void Push(uint16_t value);
  uint16_t Pop();
  FarPtr StackTop() const { return FarPtr(r.ss, r.sp); }

  void Cli() { r.SetFlag(flag::kInterrupt, false); }
  void Sti() { r.SetFlag(flag::kInterrupt, true); }

  // Native code calling out. Each runs the machine until control is back, then restores
  // CS:IP (the caller's own position), so the caller carries on in C++.
  void Interrupt(uint8_t vector);
  // INT 25h/26h return with RETF and leave the flags word on the stack; this pops it.
  void InterruptLeavingFlags(uint8_t vector);
  // A far call; a callee that ends with RETF n releases `parameter_bytes` pushed before it.
  void CallFar(FarPtr target, uint16_t parameter_bytes = 0);
  // PUSHF then CALL FAR: calls an interrupt handler as a chained previous handler.
  void CallFarAsInterrupt(FarPtr target);

  // From a native routine: continue at target once the routine returns (a far jump).
  void JumpFar(FarPtr target) {
    r.cs = target.segment();
    r.ip = target.offset();
  }
  // The common chaining step of an interrupt handler: jump to the previous handler with
  // the caller's frame still on the stack.
  FarPtr ReadVector(uint8_t vector);

  // For a native interrupt handler, entered with IP, CS and FLAGS on top of the stack: the
  // flags its IRET will hand back to the caller (carry and zero report results).
  uint16_t CallerFlags();
  void SetCallerFlag(uint16_t mask, bool on);

  // Waits of native code, taking interrupts meanwhile as the flags allow.
  void WaitForInterrupt();        // HLT: until an interrupt has been taken
  void WaitUntil(PitTicks when);  // let time pass

  // I/O ports, charged to the clock.
  uint8_t In(uint16_t port);
  void Out(uint16_t port, uint8_t value);
  uint16_t InWord(uint16_t port);
  void OutWord(uint16_t port, uint16_t value);

  // The interrupt controller's output line, set by the board.
  void SetInterruptLine(bool raised) { intr_ = raised; }
  bool interrupt_line() const { return intr_; }
  // Supplies the vector of the highest pending IRQ and marks it in service.
  void SetInterruptAcknowledge(std::function<uint8_t()> ack) { acknowledge_ = std::move(ack); }

  // The stub that native callers push as their return address.
  static constexpr FarPtr kReturnStub{0xF000, 0xFF00};
  int nesting_depth() const { return depth_; }

  // Runs operations until control reaches the return stub with SS:SP as given.
  void RunUntilReturn(uint16_t ss, uint16_t sp);

 private:
  void Step();
  void ExecuteNative();
  void TakeHardwareInterrupt();
  void EnterInterrupt(uint8_t vector);
  void CallOut(FarPtr target, bool push_flags, bool as_interrupt, int stack_change);
  void DeliverInterruptNested();
  [[noreturn]] void NoCode(const char* what);
  uint8_t FetchByte();
  uint16_t FetchWord();

  Machine& m_;
  bool intr_ = false;
  std::function<uint8_t()> acknowledge_;
  int depth_ = 0;
};

}  // namespace pc
