// Critical errors: a drive that is not ready or write-protected makes DOS call INT 24h
// with the registers and flags DOS gives its handler, and act on the answer.
#include <initializer_list>

#include "pc/dos/dos.h"
#include "pc/dos/dos_data_layout.h"
#include "pc/dos/dos_internal.h"

namespace pc::dos {

namespace {
// AH for INT 24h.
constexpr uint8_t kWriting = 0x01;
constexpr uint8_t kAreaData = 0x04;  // bits 1-2 = 2: the data area of the disk
constexpr uint8_t kFailAllowed = 0x08;
constexpr uint8_t kRetryAllowed = 0x10;
constexpr uint8_t kIgnoreAllowed = 0x20;
constexpr uint8_t kCharacterDevice = 0x80;
constexpr uint8_t kHighestAnswer = 3;
}  // namespace

// The handler runs with the critical-error byte set and InDOS one lower than during the
// call, as DOS leaves them while its handler may use functions 01h-0Ch.
class CriticalFlags {
 public:
  CriticalFlags(Memory& mem, FarPtr in_dos, FarPtr critical, bool inside_call)
      : mem_(mem), in_dos_(in_dos), critical_(critical), inside_call_(inside_call) {
    mem_.WriteByte(critical_, 1);
    if (inside_call_) mem_.WriteByte(in_dos_, static_cast<uint8_t>(mem_.ReadByte(in_dos_) - 1));
  }
  ~CriticalFlags() {
    if (inside_call_) mem_.WriteByte(in_dos_, static_cast<uint8_t>(mem_.ReadByte(in_dos_) + 1));
    mem_.WriteByte(critical_, 0);
  }
  CriticalFlags(const CriticalFlags&) = delete;
  CriticalFlags& operator=(const CriticalFlags&) = delete;

 private:
  Memory& mem_;
  FarPtr in_dos_;
  FarPtr critical_;
  bool inside_call_;
};

Dos::Answer Dos::RaiseCriticalError(const CriticalError& e) {
  SetLastError(static_cast<uint8_t>(error::kWriteProtect + e.code));
  Cpu& cpu = m_.cpu();
  const Registers saved = cpu.r;
  // The caller's registers lie on its stack just below its INT 21h frame, where DOS leaves
  // them for a handler that looks (AX at the lowest address, ES at the highest).
  const Registers& caller = call_ ? call_->entry : saved;
  for (uint16_t word : {caller.es, caller.ds, caller.bp, caller.di, caller.si, caller.dx, caller.cx,
                        caller.bx, caller.ax}) {
    cpu.Push(word);
  }
  uint8_t ah = e.printer ? kCharacterDevice : kAreaData;
  if (e.writing) ah |= kWriting;
  if (version_at_least(3, 0)) ah |= kFailAllowed | kRetryAllowed | kIgnoreAllowed;
  cpu.r.set_ah(ah);
  cpu.r.set_al(e.drive);
  cpu.r.di = e.code;
  const FarPtr header = e.printer ? printer_header_address() : device_header_address();
  cpu.r.bp = header.segment();
  cpu.r.si = header.offset();
  uint8_t answer = 0;
  {
    StateGuard state(*this, CallState::kCriticalError);
    CriticalFlags flags(m_.memory(), in_dos_address(), critical_error_address(), call_ != nullptr);
    cpu.Interrupt(dosvec::kCriticalError);
    answer = cpu.r.al();
  }
  cpu.r = saved;
  const bool fail_allowed = version_at_least(3, 0);
  if (answer > kHighestAnswer) answer = static_cast<uint8_t>(Answer::kFail);
  if (answer == static_cast<uint8_t>(Answer::kFail) && !fail_allowed) return Answer::kAbort;
  return static_cast<Answer>(answer);
}

FsStatus Dos::WithCriticalErrors(const std::function<FsStatus()>& op, bool& ignored) {
  ignored = false;
  for (;;) {
    const FsStatus status = op();
    if (!status.critical) return status;
    switch (RaiseCriticalError(*status.critical)) {
      case Answer::kRetry:
        continue;
      case Answer::kIgnore:
        ignored = true;
        return FsStatus{};
      case Answer::kFail:
        return FsStatus{error::kFailedInt24, std::nullopt};
      case Answer::kAbort:
        // Inside a call that a program nested against DOS's rules the program cannot end:
        // the call fails instead.
        if (InsideCallOutsideRules()) return FsStatus{error::kFailedInt24, std::nullopt};
        Terminate(0, exit_type::kCriticalError);
    }
  }
}

}  // namespace pc::dos
