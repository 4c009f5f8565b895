#include "dosutil/critical_error_trap.h"

#include "pc/dos/dos_data_layout.h"
#include "pc/dos/dos_program.h"
#include "pc/machine.h"
#include "pc/cpu/native.h"
#include "pc/runtime/runtime.h"
#include "tsr/vector_slots.h"

namespace pc::dosutil {

namespace {
// The record's bytes, in this order, at the start of the trap's place in the code area.
constexpr uint16_t kSeenAt = 0;
constexpr uint16_t kCodeAt = 1;
constexpr uint16_t kFailAllowedAt = 2;
constexpr uint8_t kRecordAtLoad[] = {0, 0, 1};

// Places the record in the program's code area and returns its address.
FarPtr PlaceRecord(runtime::Runtime& rt) {
  return rt.process().code().Place(kRecordAtLoad);
}

uint16_t VersionWord(const runtime::DosRegisters& out) {
  // Function 30h gives the major version in AL and the minor in AH.
  return static_cast<uint16_t>((out.al() << 8) | out.ah());
}
}  // namespace

CriticalErrorTrap::CriticalErrorTrap(runtime::Runtime& runtime)
    : CriticalErrorSeen(runtime.machine().memory(), PlaceRecord(runtime) + kSeenAt),
      CriticalErrorCode(runtime.machine().memory(), CriticalErrorSeen.address() + kCodeAt),
      FailAnswerAllowed(runtime.machine().memory(), CriticalErrorSeen.address() + kFailAllowedAt),
      rt_(runtime) {
  // Inside DOS's critical-error state: only the record beside the code and AL are touched,
  // and DOS is not called.
  const FarPtr seen = CriticalErrorSeen.address();
  const FarPtr code = CriticalErrorCode.address();
  const FarPtr fail_allowed = FailAnswerAllowed.address();
  handler_ = rt_.process().code().Bind(
      "critical-error trap",
      [seen, code, fail_allowed](Machine& m) {
        Memory& mem = m.memory();
        Registers& r = m.regs();
        mem.WriteByte(seen, 1);
        mem.WriteByte(code, Registers::Lo(r.di));
        r.set_al(mem.ReadByte(fail_allowed) == 1 ? critical_answer::kFail
                                                 : critical_answer::kIgnore);
      },
      NativeReturn::kIret);

  SavedCriticalVector = tsr::GetVectorThroughDos(rt_, dos::dosvec::kCriticalError);
  const runtime::DosRegisters version =
      rt_.Dos({.ax = runtime::DosRegisters::Function(dos::fn::kVersion)});
  FailAnswerAllowed = AllowsFailAnswer(VersionWord(version)) ? 1 : 0;
  InstallTrap();
  exit_.Install(rt_, "critical-error trap: exit", [this] { RemoveTrap(); });
}

void CriticalErrorTrap::InstallTrap() {
  tsr::SetVectorThroughDos(rt_, dos::dosvec::kCriticalError, handler_);
  CriticalErrorSeen = 0;
  CriticalErrorCode = 0;
}

void CriticalErrorTrap::RemoveTrap() {
  tsr::SetVectorThroughDos(rt_, dos::dosvec::kCriticalError, SavedCriticalVector);
  CriticalErrorSeen = 0;
}

uint16_t CriticalErrorTrap::TrapIoResult() {
  uint16_t result = rt_.IoResult();
  if (CriticalErrorSeen == 1) {
    const uint8_t code = CriticalErrorCode != 0 ? CriticalErrorCode.Get() : kWriteProtectResultCode;
    result = static_cast<uint16_t>((code << 8) | (result & 0x00FF));
    CriticalErrorSeen = 0;
    CriticalErrorCode = 0;
  }
  return result;
}

}  // namespace pc::dosutil
