// The critical-error trap: while the program runs in the foreground, INT 24h points at
// TrapHandler, which answers every critical error at once (Fail from DOS 3.00 on, Ignore
// before) without asking the user, and records it. TrapIoResult folds the record into the
// I/O result. The vector found at start-up is put back by the unit's exit procedure.
//
// The record lies beside the handler's code, in the program's code area: the handler runs
// inside DOS and reaches it without any set-up of the program's data.
#pragma once

#include <cstdint>

#include "pc/address.h"
#include "pc/runtime/exit_procedure.h"
#include "tsr/pc_variable.h"

namespace pc::runtime {
class Runtime;
}

namespace pc::dosutil {

// What an INT 24h handler answers in AL.
namespace critical_answer {
inline constexpr uint8_t kIgnore = 0;
inline constexpr uint8_t kFail = 3;
}  // namespace critical_answer

// The high byte TrapIoResult gives a critical error of code 0 (write-protected disk), so
// that the result is never 0 for a failure.
inline constexpr uint8_t kWriteProtectResultCode = 0x0D;

// The first DOS version (major high, minor low) whose INT 24h callers accept Fail.
inline constexpr uint16_t kFirstVersionWithFail = 0x0300;
constexpr bool AllowsFailAnswer(uint16_t version_word) {
  return version_word >= kFirstVersionWithFail;
}

class CriticalErrorTrap {
 public:
  // The unit's start-up: saves the INT 24h vector, asks DOS for its version, installs the
  // trap and chains the exit procedure. Made right after the program's run time.
  explicit CriticalErrorTrap(runtime::Runtime& runtime);
  CriticalErrorTrap(const CriticalErrorTrap&) = delete;
  CriticalErrorTrap& operator=(const CriticalErrorTrap&) = delete;

  // Points INT 24h at TrapHandler and clears the record.
  void InstallTrap();
  // Points INT 24h back at SavedCriticalVector and clears CriticalErrorSeen (the code
  // stays).
  void RemoveTrap();
  // The run time's I/O result (read and so cleared) with a recorded critical error in its
  // high byte: the error's code, or 0Dh for code 0. The record is cleared with it.
  uint16_t TrapIoResult();

  // --- beside the handler, in PC memory ---
  tsr::PcByte CriticalErrorSeen;
  tsr::PcByte CriticalErrorCode;
  tsr::PcByte FailAnswerAllowed;

  FarPtr SavedCriticalVector;
  // Where TrapHandler is bound.
  FarPtr TrapHandler() const { return handler_; }

 private:
  runtime::Runtime& rt_;
  FarPtr handler_;
  runtime::ExitProcedure exit_;
};

}  // namespace pc::dosutil
