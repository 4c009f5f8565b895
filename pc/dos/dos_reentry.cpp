// Re-entry: an INT 21h call made while another is in progress. MS-DOS keeps one stack for
// the console functions and one for the others, and one saved caller's stack; a nesting
// its rules do not allow overwrites what the interrupted call still needs. This kernel
// keeps each call's state in its own frame, so it can serve such a call; what it cannot
// do inside an interrupted call is end or start a program (that would unwind the call and
// the interrupt handler around it, whose end-of-interrupt would never be sent).
#include <algorithm>
#include <string>

#include "pc/dos/dos.h"
#include "pc/dos/dos_data_layout.h"
#include "pc/dos/dos_internal.h"
#include "pc/fault.h"

namespace pc::dos {

namespace {

// DOS calls in progress at once, nested ones included, beyond which a real program's call
// is refused: the kernel's frames live on the host's stack.
constexpr size_t kMaxNestedCalls = 16;

// Functions that end the running program or start another.
bool StartsOrEndsProgram(const DosCall& c) {
  switch (c.function) {
    case fn::kTerminate:
    case fn::kKeepProcess:
    case fn::kExit:
      return true;
    case fn::kExec:
      return c.entry.al() != exec_mode::kOverlay;
    default:
      return false;
  }
}

}  // namespace

std::string FunctionName(uint8_t function) {
  const Int21Function* f = Dos::FindFunction(function);
  return HexByte(function) + "h" + (f ? " (" + std::string(f->name) + ")" : "");
}

bool Dos::ServesWithoutStacks(uint8_t function) const {
  if (!version_at_least(3, 0)) return false;
  return function == fn::kBreakFlag || function == fn::kSetPsp || function == fn::kGetPsp ||
         function == fn::kGetPspNew;
}

// A native routine calls out through the CPU's return stub; a real program's INT 21h
// leaves the address after its own instruction.
bool Dos::CalledByNativeCode(bool forwarded) const {
  const FarPtr stack(m_.regs().ss, m_.regs().sp);
  const Memory& mem = m_.memory();
  const FarPtr caller(mem.PeekWord((stack + frame::kCs).Linear()),
                      mem.PeekWord((stack + frame::kIp).Linear()));
  return caller == Cpu::kReturnStub && !forwarded;
}

bool Dos::InsideCallOutsideRules() const {
  return std::any_of(frames_.begin(), frames_.end(),
                     [](const CallFrame& f) { return f.outside_rules; });
}

Dos::Nesting Dos::CheckReentry(const DosCall& c, bool forwarded) {
  if (frames_.empty()) return Nesting::kNone;
  const uint8_t function = c.function;
  const CallFrame& top = frames_.back();
  bool allowed = false;
  const char* why = "another DOS call is in progress";
  switch (top.state) {
    case CallState::kCriticalError:
      allowed = (function >= fn::kReadCharEcho && function <= fn::kLastConsoleFunction) ||
                function == fn::kVersion || function == fn::kExtendedError;
      why = "inside the INT 24h handler only functions 01h-0Ch, 30h and 59h may be called";
      break;
    case CallState::kIdle:
      allowed = function > fn::kLastConsoleFunction;
      why = "from INT 28h only functions above 0Ch may be called";
      if (!version_at_least(3, 0) && (function == fn::kSetPsp || function == fn::kGetPsp)) {
        allowed = critical_error_flag() != 0;
        why = "under DOS 2.x functions 50h and 51h from INT 28h need the critical-error byte set";
      }
      break;
    case CallState::kRunning:
      break;
  }
  const Registers& r = m_.regs();
  if (CalledByNativeCode(forwarded)) {
    if (allowed) return Nesting::kAllowed;
    const FarPtr stack(r.ss, r.sp);
    const FarPtr caller(m_.memory().PeekWord((stack + frame::kCs).Linear()),
                        m_.memory().PeekWord((stack + frame::kIp).Linear()));
    Fault("DOS re-entered: INT 21h function " + FunctionName(function) + " called from " +
          caller.ToString() + " (a native routine's call) while function " +
          FunctionName(top.function) + " is in progress (" + why + "); InDOS=" + HexByte(in_dos()) +
          "h, critical-error byte=" + HexByte(critical_error_flag()) + "h; " + r.ToString());
  }
  const std::string what = "INT 21h function " + FunctionName(function) +
                           " called by a program while function " + FunctionName(top.function) +
                           " is in progress";
  if (frames_.size() >= kMaxNestedCalls) {
    Note(what + ": refused, more than " + std::to_string(kMaxNestedCalls) + " DOS calls nested");
    return Nesting::kRefused;
  }
  if (StartsOrEndsProgram(c) && (!allowed || InsideCallOutsideRules())) {
    Note(what + ": refused, a program cannot end or start inside an interrupted DOS call");
    return Nesting::kRefused;
  }
  if (allowed) return Nesting::kAllowed;
  Note(what + ": served, though MS-DOS forbids it (" + why + ") and may corrupt its stack");
  return Nesting::kOutsideRules;
}

}  // namespace pc::dos
