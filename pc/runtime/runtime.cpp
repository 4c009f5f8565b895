#include "pc/runtime/runtime.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "pc/bios/bios_data_area.h"
#include "pc/dos/dos_data_layout.h"
#include "pc/dos/dos_program.h"
#include "pc/fault.h"
#include "pc/machine.h"
#include "pc/runtime/command_line.h"
#include "pc/runtime/error_report.h"
#include "pc/runtime/runtime_errors.h"

namespace pc::runtime {

namespace {
constexpr uint32_t kParagraph = 16;
constexpr uint32_t kSegmentSpan = 0x10000;
constexpr uint16_t kListSegmentsBelowEnd = 0x1000;  // FreeListPtr's segment: block end - 1000h
constexpr uint16_t kPathBufferSize = PString::kStorageSize;
constexpr uint8_t kNumericCoprocessorIrq = 0x75;
constexpr uint8_t kVersionWithFail = 3;
constexpr uint8_t kAnswerIgnore = 0;
constexpr uint8_t kAnswerFail = 3;
constexpr uint8_t kFailAllowed = 0x08;  // INT 24h AH bit 3

uint32_t RoundUpToParagraph(uint32_t bytes) {
  return (bytes + kParagraph - 1) & ~(kParagraph - 1);
}

uint32_t StaticAreaBase(const dos::Process& process) {
  return uint32_t{process.image_end()} * kParagraph;
}

uint32_t StaticAreaEnd(const dos::Process& process, RuntimeOptions options) {
  const uint32_t end = StaticAreaBase(process) + RoundUpToParagraph(options.static_bytes);
  const uint32_t top = uint32_t{process.memory_top()} * kParagraph;
  if (end > top) {
    Fault("the run time's data area (" + std::to_string(options.static_bytes) +
          " bytes above the load image at " + HexWord(process.image_end()) +
          ") does not fit below the end of the program's block at " +
          HexWord(process.memory_top()));
  }
  return end;
}

FarPtr FromLinear(uint32_t linear) {
  return FarPtr(static_cast<uint16_t>(linear / kParagraph),
                static_cast<uint16_t>(linear % kParagraph));
}
}  // namespace

// The handlers the run time leaves in the vector table reach it through this, so that a
// call after the Runtime is gone is a clear machine fault rather than a dangling pointer.
struct Runtime::Liveness {
  Runtime* rt;
  Runtime& Get() const {
    if (rt == nullptr) Fault("a run-time handler was called after its program's run time ended");
    return *rt;
  }
};

Runtime::Runtime(dos::Process& process, RuntimeOptions options)
    : process_(process),
      static_next_(StaticAreaBase(process)),
      static_end_(StaticAreaEnd(process, options)),
      PrefixSeg(process.psp()),
      Input(*this),
      Output(*this),
      live_(std::make_shared<Liveness>(Liveness{this})) {
  path_buffer_ = AllocateStatic(kPathBufferSize);
  const DosRegisters version = Dos({.ax = DosRegisters::Function(dos::fn::kVersion)});
  dos_version_ = static_cast<uint16_t>((version.al() << 8) | version.ah());
  PlanHeap();
  SetupVectors();
  RedirectReturnAddress();
  Input.Assign("");
  Input.Reset();
  Output.Assign("");
  Output.Rewrite();
}

Runtime::~Runtime() {
  // Main returned while this run time was one of its locals: the units are gone, so no
  // exit procedure can run, but nothing may stay hooked to handlers that die here.
  if (!ending_ && std::uncaught_exceptions() == 0) {
    try {
      Memory& mem = machine().memory();
      if (!end_stub_.IsNil() && mem.ReadFarPtr(return_slot_) == end_stub_) {
        mem.WriteFarPtr(return_slot_, FarPtr(PrefixSeg, dos::psp::kInt20));
      }
      RestoreVectors();
    } catch (...) {
      // A machine that has already failed (a fault, power-off): nothing more to put back.
    }
  }
  live_->rt = nullptr;
}

Machine& Runtime::machine() const {
  return process_.machine();
}

uint16_t Runtime::LoadSeg() const {
  return static_cast<uint16_t>(PrefixSeg + dos::psp::kParagraphs);
}

void Runtime::PlanHeap() {
  const uint16_t block_end = process_.memory_top();
  const uint32_t top = uint32_t{block_end} * kParagraph;
  uint32_t origin = static_end_;
  // A stack that stands above the image (a .COM-style stack at the top of the first
  // 64 KiB) keeps the heap above it.
  const FarPtr stack = process_.initial_stack();
  const uint32_t stack_top = uint32_t{stack.segment()} * kParagraph +
                             (stack.offset() == 0 ? kSegmentSpan : stack.offset());
  if (stack_top > origin && stack_top <= top) origin = RoundUpToParagraph(stack_top);
  origin = std::min(origin, top);
  HeapOrg = FromLinear(origin);
  HeapTop = HeapOrg;
  FreeListPtr = FarPtr(static_cast<uint16_t>(block_end - kListSegmentsBelowEnd), 0);
}

FarPtr Runtime::AllocateStatic(uint16_t bytes) {
  const uint32_t size = RoundUpToParagraph(bytes);
  if (static_next_ + size > static_end_) {
    Fault("the run time's data area of the program at PSP " + HexWord(PrefixSeg) + " is used up (" +
          std::to_string(bytes) + " more bytes asked)");
  }
  const FarPtr at = FromLinear(static_next_);
  static_next_ += size;
  return at;
}

DosRegisters Runtime::Dos(const DosRegisters& in) {
  Registers& r = machine().regs();
  const Registers saved = r;
  r.ax = in.ax;
  r.bx = in.bx;
  r.cx = in.cx;
  r.dx = in.dx;
  r.si = in.si;
  r.di = in.di;
  r.ds = in.ds;
  r.es = in.es;
  r.set_carry(false);
  machine().cpu().Interrupt(dos::dosvec::kDos);
  const DosRegisters out{r.ax, r.bx, r.cx, r.dx, r.si, r.di, r.ds, r.es, r.carry()};
  // CS:IP and SS:SP are back as they were once the call returns, so the whole register
  // file can be put back.
  r = saved;
  return out;
}

FarPtr Runtime::AsciizPath(std::string_view text) {
  std::vector<uint8_t> bytes(text.begin(), text.end());
  bytes.resize(std::min<size_t>(bytes.size(), kPathBufferSize - 1));
  bytes.push_back(0);
  machine().memory().WriteBlock(path_buffer_, bytes);
  return path_buffer_;
}

// --- vectors ---

void Runtime::SetupVectors() {
  auto get = [this](uint8_t vector) {
    const DosRegisters out = Dos({.ax = DosRegisters::Function(dos::fn::kGetVector, vector)});
    return FarPtr(out.es, out.bx);
  };
  Saved.int00 = get(vec::kDivideError);
  Saved.int02 = get(vec::kNmi);
  Saved.int23 = get(dos::dosvec::kCtrlC);
  Saved.int24 = get(dos::dosvec::kCriticalError);
  Saved.int75 = get(kNumericCoprocessorIrq);

  CodeArea& code = process_.code();
  const std::shared_ptr<Liveness> live = live_;
  const FarPtr divide = code.Bind(
      "run time: division by zero",
      [live](Machine& m) {
        Runtime& rt = live->Get();
        Cpu& cpu = m.cpu();
        const FarPtr frame = m.memory().ReadFarPtr(cpu.StackTop());
        // Native code that issues INT 00h leaves the return stub in the frame; the place
        // it was raised from was noted by RaiseDivideError.
        const FarPtr site =
            frame == Cpu::kReturnStub && !rt.divide_site_.IsNil() ? rt.divide_site_ : frame;
        cpu.Sti();
        rt.RunErrorAt(rterr::kDivisionByZero, site);
      },
      NativeReturn::kIret);
  const FarPtr ctrl_c = code.Bind(
      "run time: Ctrl-C",
      [live](Machine& m) {
        m.cpu().Sti();
        live->Get().Halt(rterr::kCtrlCExitCode);
      },
      NativeReturn::kIret);
  // Inside DOS: records the error and answers, touching no register but AL.
  const FarPtr critical = code.Bind(
      "run time: critical error",
      [live](Machine& m) {
        Runtime& rt = live->Get();
        Registers& r = m.regs();
        rt.critical_seen_ = true;
        rt.InOutRes = static_cast<uint16_t>(rterr::kCriticalErrorBase + Registers::Lo(r.di));
        // Fail exists from 3.00 on, and only where DOS offers it (else it would be taken
        // as Abort); Ignore is the answer that keeps the program going otherwise.
        const bool fail = (rt.dos_version_ >> 8) >= kVersionWithFail && (r.ah() & kFailAllowed);
        r.set_al(fail ? kAnswerFail : kAnswerIgnore);
      },
      NativeReturn::kIret);
  const uint8_t iret[] = {opcode::kIret};
  const FarPtr nmi = code.Place(iret);
  const FarPtr coprocessor = code.Place(iret);

  auto set = [this](uint8_t vector, FarPtr handler) {
    Dos({.ax = DosRegisters::Function(dos::fn::kSetVector, vector),
         .dx = handler.offset(),
         .ds = handler.segment()});
  };
  set(vec::kDivideError, divide);
  set(vec::kNmi, nmi);
  set(dos::dosvec::kCtrlC, ctrl_c);
  set(dos::dosvec::kCriticalError, critical);
  set(kNumericCoprocessorIrq, coprocessor);
}

void Runtime::RestoreVectors() {
  auto set = [this](uint8_t vector, FarPtr handler) {
    Dos({.ax = DosRegisters::Function(dos::fn::kSetVector, vector),
         .dx = handler.offset(),
         .ds = handler.segment()});
  };
  set(vec::kDivideError, Saved.int00);
  set(vec::kNmi, Saved.int02);
  set(dos::dosvec::kCtrlC, Saved.int23);
  set(dos::dosvec::kCriticalError, Saved.int24);
  set(kNumericCoprocessorIrq, Saved.int75);
}

// EXEC enters Main with PSP:0000h (its INT 20h) as the return address. Pointing that at
// the run time's own end makes a Main that simply returns end through Halt(0), so the exit
// procedures run and the vectors go back.
void Runtime::RedirectReturnAddress() {
  Memory& mem = machine().memory();
  const FarPtr top = machine().cpu().StackTop();
  if (mem.ReadFarPtr(top) != FarPtr(PrefixSeg, dos::psp::kInt20)) return;
  const std::shared_ptr<Liveness> live = live_;
  end_stub_ = process_.code().Bind(
      "run time: end of program", [live](Machine&) { live->Get().Halt(0); }, NativeReturn::kNone);
  return_slot_ = top;
  mem.WriteFarPtr(top, end_stub_);
}

// --- termination ---

FarPtr Runtime::BindProcedure(std::string name, std::function<void()> body) {
  return process_.code().Bind(
      std::move(name), [body = std::move(body)](Machine&) { body(); }, NativeReturn::kRetf);
}

void Runtime::Halt(uint8_t code) {
  ExitCode = code;
  ErrorAddr = FarPtr();
  Terminate();
}

void Runtime::RunError(uint8_t code) {
  const Registers& r = machine().regs();
  RunErrorAt(code, FarPtr(r.cs, r.ip));
}

void Runtime::RunErrorAt(uint8_t code, FarPtr where) {
  ExitCode = code;
  ErrorAddr = RelativeToLoadSegment(where, LoadSeg());
  Terminate();
}

void Runtime::Terminate() {
  ending_ = true;
  // Each procedure is called with the link cleared; it puts back the link it saved, so
  // the chain goes on until a procedure leaves it nil. A Halt or run-time error inside a
  // procedure comes back here and carries on with what is left of the chain.
  while (!ExitProc.IsNil()) {
    const FarPtr procedure = ExitProc;
    ExitProc = FarPtr();
    machine().cpu().CallFar(procedure);
  }
  CloseStandardFiles();
  RestoreVectors();
  if (!ErrorAddr.IsNil()) WriteErrorReport();
  Dos({.ax = DosRegisters::Function(dos::fn::kExit, ExitCode)});
  DosDidNotEnd();
}

// Out of Terminate, which then holds nothing to clean up: the program's exit, thrown
// inside its DOS call, passes its frame without a table to search.
void Runtime::DosDidNotEnd() const {
  Fault("DOS returned from function 4Ch for the program at PSP " + HexWord(PrefixSeg));
}

void Runtime::CloseStandardFiles() {
  if (closing_files_) return;
  closing_files_ = true;
  IoChecking = false;
  if (Input.mode != TextMode::kClosed) Input.Close();
  if (Output.mode != TextMode::kClosed) Output.Close();
}

void Runtime::WriteErrorReport() {
  for (const char c : FormatErrorReport(ExitCode, ErrorAddr)) {
    Dos({.ax = DosRegisters::Function(dos::fn::kDirectConsole), .dx = static_cast<uint8_t>(c)});
  }
}

void Runtime::Keep(uint8_t code, uint16_t paragraphs) {
  ending_ = true;
  Dos({.ax = DosRegisters::Function(dos::fn::kKeepProcess, code), .dx = paragraphs});
  ending_ = false;
}

void Runtime::RaiseDivideError() {
  const Registers& r = machine().regs();
  divide_site_ = FarPtr(r.cs, r.ip);
  machine().cpu().Interrupt(vec::kDivideError);
  // A program's own handler returned: the division goes on.
  divide_site_ = FarPtr();
}

// --- I/O result ---

uint16_t Runtime::IoResult() {
  const uint16_t result = InOutRes;
  InOutRes = 0;
  return result;
}

void Runtime::IoError(uint16_t code) {
  InOutRes = code;
  if (IoChecking) RunError(static_cast<uint8_t>(code));
}

uint16_t Runtime::OutcomeOf(const DosRegisters& out) {
  if (critical_seen_) {
    critical_seen_ = false;
    return InOutRes;
  }
  return out.carry ? out.ax : 0;
}

bool Runtime::EndIo(const DosRegisters& out) {
  const uint16_t code = OutcomeOf(out);
  if (code == 0) return true;
  IoError(code);
  return false;
}

// --- command line ---

uint16_t Runtime::ParamCount() {
  return static_cast<uint16_t>(
      SplitParameters(ReadCommandTail(machine().memory(), PrefixSeg)).size());
}

PString Runtime::ParamStr(uint16_t index) {
  Memory& mem = machine().memory();
  if (index == 0) {
    constexpr uint16_t kVersionWithPath = 0x0300;
    if (dos_version_ < kVersionWithPath) return PString();
    return ReadProgramPath(mem, mem.ReadWord(FarPtr(PrefixSeg, dos::psp::kEnvironment)));
  }
  const std::vector<PString> params = SplitParameters(ReadCommandTail(mem, PrefixSeg));
  return index <= params.size() ? params[index - 1] : PString();
}

}  // namespace pc::runtime
