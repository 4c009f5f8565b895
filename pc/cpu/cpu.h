// The 8086. It executes whatever bytes it finds at CS:IP, as the chip does; the bytes
// 0Fh FFh and a routine index are the escape into a native routine (a C++ function), which
// returns through the ordinary instruction after its stub. Native code that calls out
// (INT n, a far call) pushes the address of the return stub and runs the CPU until control
// comes back there with the stack as it was, so C++ frames nest exactly as the PC's stack
// frames do, through interpreted code as well as native.
//
// Every instruction costs its 8086 clock count (base plus effective-address time), which
// the virtual clock turns into timer ticks at the machine's CPU clock.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "pc/address.h"
#include "pc/clock.h"
#include "pc/cpu/registers.h"
#include "pc/cpu/trace.h"

namespace pc {

class Machine;
class Memory;
class NativeTable;
struct NativeRoutine;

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
  int nesting_depth() const { return run_.depth; }

  // Runs instructions until control reaches the return stub with SS:SP as given.
  void RunUntilReturn(uint16_t ss, uint16_t sp);

  // Executes the one instruction at CS:IP, prefixes and all repetitions included, without
  // looking at interrupts first; a trap or division error enters its handler as on the
  // chip. For tests that check single instructions.
  void ExecuteInstruction();

  // HLT with interrupts disabled: the CPU stands still until the machine is reset; time
  // goes on and the host can still look at the machine.
  bool halted() const { return halted_ && !r.interrupts_enabled(); }
  // Instructions executed since power-on.
  uint64_t instructions() const { return instructions_; }

  Trace& trace() { return trace_; }

 private:
  // Instructions with their prefixes, one or as many as run without a break (execute.cpp).
  void Execute(bool single);
  // The state of the instruction being executed: where it began and its prefixes.
  struct Decoded {
    uint16_t start_ip = 0;
    int8_t segment = -1;  // override, or -1
    uint8_t rep = 0;      // F2h, F3h or 0
  };
  // One operand as a ModR/M byte names it: a register, or a segment and offset.
  // Full-width fields: the decoder's results stay in host registers (byte fields made
  // the compiler assemble the struct in memory and read it back whole, a stall).
  struct ModRm {
    unsigned mod = 0, reg = 0, rm = 0;
    unsigned segment = 0;  // the segment register's value
    unsigned offset = 0;
    bool IsRegister() const { return mod == 3; }
  };

  // Decoding (decode.h, inline).
  void RefreshCodeSegment();
  uint8_t FetchByte();
  uint16_t FetchWord();
  ModRm DecodeModRm(uint32_t& clocks);
  uint16_t DefaultSegment(unsigned seg) const;

  // Bus cycles of the interpreter (bus.h, inline): uncharged, wrapped as the 8086 wraps.
  uint8_t Read8(uint16_t segment, uint16_t offset) const;
  uint16_t Read16(uint16_t segment, uint16_t offset) const;
  void Write8(uint16_t segment, uint16_t offset, uint8_t value);
  void Write16(uint16_t segment, uint16_t offset, uint16_t value);
  uint8_t ReadRm8(const ModRm& m) const;
  uint16_t ReadRm16(const ModRm& m) const;
  void WriteRm8(const ModRm& m, uint8_t value);
  void WriteRm16(const ModRm& m, uint16_t value);
  void PushWord(uint16_t value);
  uint16_t PopWord();

  // Instruction groups, each in its own file.
  uint32_t ExecuteShiftGroup(uint8_t op, uint32_t clocks);  // arithmetic.cpp
  uint32_t ExecuteGroup3(uint8_t op, uint32_t clocks);      // arithmetic.cpp
  uint32_t ExecuteBcd(uint8_t op);                          // arithmetic.cpp
  uint32_t ExecuteString(uint8_t op);                       // string_ops.cpp
  bool RepeatInBulk(uint8_t kind, bool word, uint16_t source, uint32_t clocks_per_element,
                    bool while_equal);                  // string_ops.cpp
  uint32_t ExecuteGroup5(uint8_t op, uint32_t clocks);  // control_transfer.cpp
  uint32_t ExecuteFarTransfer(uint8_t op);              // control_transfer.cpp
  uint32_t ExecuteInterruptInstruction(uint8_t op);     // interrupts.cpp
  uint32_t ExecutePort(uint8_t op);                     // ports in cpu.cpp
  uint32_t Halt();                                      // interrupts.cpp
  void DivisionError();                                 // interrupts.cpp

  // Interrupts (interrupts.cpp).
  static constexpr uint8_t kDivideErrorVector = 0;
  static constexpr uint8_t kSingleStepVector = 1;
  static constexpr uint8_t kBreakpointVector = 3;
  static constexpr uint8_t kOverflowVector = 4;
  void EnterInterrupt(uint8_t vector);
  void TraceInterrupt(uint8_t vector, const char* kind) const;
  void TakeHardwareInterrupt();
  // What happens between two instructions: events due, a pending interrupt, a halt.
  void BetweenInstructions();
  void WaitWhileHalted();

  void ExecuteNative();
  void CallOut(FarPtr target, bool push_flags, bool as_interrupt, int stack_change);
  // RunUntilReturn with the nesting count raised by depth_step for as long as it runs.
  void RunNested(uint16_t ss, uint16_t sp, int depth_step);
  void DeliverInterruptNested();
  [[noreturn]] void NoCode(const char* what);
  // Out of line: the executor itself holds nothing to clean up (execute.cpp).
  [[gnu::noinline, gnu::cold]] void TraceInstruction() const;
  [[noreturn, gnu::noinline, gnu::cold]] void ReturnedWithOtherStack() const;
  [[noreturn, gnu::noinline, gnu::cold]] void UnusableStub(const NativeRoutine& routine);

  Machine& m_;
  Memory& mem_;
  VirtualClock& clock_;
  Decoded d_;
  // CS's 64 KiB as host memory when all of it is mapped (fetches then skip the page test),
  // for the CS value and memory layout it was taken for; null for fetches over the bus.
  const uint8_t* code_ = nullptr;
  uint16_t code_cs_ = 0;
  uint32_t code_layout_ = ~0u;
  bool intr_ = false;
  // Set by an instruction that holds what would follow it for one more instruction: a
  // segment register load holds interrupts and the trap (the next instruction usually
  // loads SP), STI holds interrupts.
  static constexpr uint8_t kHoldInterrupts = 1;
  static constexpr uint8_t kHoldTrap = 2;
  uint8_t hold_ = 0;
  bool halted_ = false;
  // The native callers waiting for control to come back, and the native routines whose
  // calls are in progress (innermost last).
  struct RunState {
    // Set by the return stub when control is back with the stack a waiting caller expects.
    bool returned = false;
    uint16_t expect_ss = 0, expect_sp = 0;
    int depth = 0;
    std::vector<uint16_t> running;
    // Ends the calls above the first `count` (an exception cut them short).
    void FinishRunningAbove(NativeTable& natives, size_t count);
  };
  class ExpectedReturn;
  RunState run_;
  std::function<uint8_t()> acknowledge_;
  uint64_t instructions_ = 0;
  Trace trace_;
};

}  // namespace pc
