// The TSR manager of one program: registers it as a module other programs can find,
// binds hotkeys to popup procedures, owns the interrupt handlers that decide when a popup
// may run inside whatever program is in the foreground, switches into and out of the
// popup's context, and makes the program stay resident. The handlers are native routines
// in the program's code area; the state they share lives in PC memory in the program's
// block (tsr/manager_state.h), so the handlers reach it from any interrupted program.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "pc/address.h"
#include "pc/runtime/exit_procedure.h"
#include "tsr/manager_state.h"
#include "tsr/pc_variable.h"
#include "tsr/vector_slots.h"

namespace pc {
class Machine;
class Cpu;
class Memory;
}  // namespace pc
namespace pc::runtime {
class Runtime;
}

namespace pc::tsr {

// The registers of the interrupted program as a popup receives them: ten words on the
// interrupted stack, in this memory order.
namespace register_block {
inline constexpr uint16_t kAx = 0, kBx = 2, kCx = 4, kDx = 6, kBp = 8, kSi = 10, kDi = 12, kDs = 14,
                          kEs = 16, kFlags = 18;
inline constexpr uint16_t kSize = 20;
}  // namespace register_block

// Leaving a popup early: carries control to the frame that called the popup procedure
// named by the abort context (its stack segment and pointer).
struct PopupAbort {
  const void* manager;
  uint16_t ss;
  uint16_t sp;
};

// A popup procedure: called far with the address of the RegisterBlock as its argument,
// which it removes on return (RETF 4).
using PopupProcedure = std::function<void(FarPtr register_block)>;

class TsrManager {
  // Declared first: the views below are made from the state block's address.
  runtime::Runtime& rt_;
  // The machine's parts, looked up once: the handlers use them on every call.
  Machine& machine_;
  Cpu& cpu_;
  Memory& mem_;
  VectorSlots& slots_;
  FarPtr base_;

 public:
  // `slots` must be the program's vector slot table, started before the manager.
  TsrManager(runtime::Runtime& runtime, VectorSlots& slots);
  TsrManager(const TsrManager&) = delete;
  TsrManager& operator=(const TsrManager&) = delete;

  // --- start-up ---
  void InitManager();
  void InstallManager();

  // --- state, DOS probe and SideKick test ---
  void CheckSideKick();
  bool ProbeDos();
  [[noreturn]] void InstallError(bool version);

  // --- module chain ---
  void RegisterModule(FarPtr id, FarPtr service_entry);
  void UnlinkModule();
  FarPtr FindModule(FarPtr id);
  bool IsModuleInstalled(FarPtr id);

  // --- popup table ---
  bool AddPopup(uint16_t hotkey, FarPtr procedure, FarPtr stack, uint8_t uses_dos);
  bool AllocPopupEntry(FarPtr procedure, FarPtr stack, uint8_t& entry);
  void EnablePopups();
  void DisablePopups();

  // --- going resident, removal, exit procedure ---
  uint16_t ResidentSize() const;
  bool GoResident(uint16_t paragraphs, uint8_t exit_code);
  bool RemoveResident();
  void ManagerExitProc();

  // --- popup context ---
  uint16_t PopupIoResult();
  [[noreturn]] void AbortPopup();

  // Binds a popup procedure in the program's code area: a far procedure that takes the
  // register block's address and releases it on return.
  FarPtr BindPopupProcedure(std::string name, PopupProcedure body);

  // --- state in the foreground ---
  uint8_t ManagerInstalled = 0;
  uint8_t SideKickFound = 0;
  uint8_t ResidentFlag = 0;
  FarPtr InitialFreeListEnd;
  uint16_t InitialStackSeg = 0;
  uint16_t DosVersion = 0;

  // --- state beside the handlers, in PC memory ---
  PcWord BusyWord;
  PcWord RequestCountdown;
  PcWord CountdownStart;
  PcByte RequestedPopup;
  PcByte PopupsEnabled;
  PcByte SwitchDosContext;
  PcByte DosContextActive;
  PcByte PopupCritErrSeen;
  PcByte PopupCritErrCode;
  PcByte Dos3OrLater;
  PcByte EnhancedKeyboard;
  PcWord OwnPsp;
  PcFarPtr InDosPtr;
  PcFarPtr CritErrPtr;
  PcFarPtr OwnDta;
  PcByte ModuleRegistered;

  // The module record, the popup table and the hotkey tables.
  FarPtr OwnModule() const { return At(state::kOwnModule); }
  FarPtr PopupEntry(uint8_t n) const {
    return At(static_cast<uint16_t>(state::kPopupTable + (n - 1) * popup_entry::kSize));
  }
  FarPtr HotkeyPopupAt(uint8_t scan) const {
    return At(static_cast<uint16_t>(state::kHotkeyPopup + scan));
  }
  FarPtr HotkeyShiftAt(uint8_t scan) const {
    return At(static_cast<uint16_t>(state::kHotkeyShift + scan));
  }
  FarPtr PreviousHandler(Previous v) const;
  FarPtr AbortContextAt() const { return At(state::kAbortContext); }
  // The far address of PopupsEnabled, as the foreground reaches it.
  FarPtr PopupsEnabledPtr() const { return PopupsEnabled.address(); }
  FarPtr state_base() const { return base_; }

  // The handlers' entry points, once bound (for tests and the benchmark).
  struct Entries {
    FarPtr print_screen, timer, keyboard_irq, video, disk, serial, keyboard, printer, absolute_read,
        absolute_write, idle, dispatch, crit_err_recorder, null_handler, default_service,
        interrupt_window;
  };
  const Entries& entries() const { return entries_; }

 private:
  struct PassThrough {
    uint16_t bit;
    SaveArea save;
    Previous previous;
    bool leaves_flags;  // INT 25h/26h: the previous handler returns with RETF
  };

  FarPtr At(uint16_t offset) const { return base_ + offset; }
  FarPtr SaveAreaAt(SaveArea s) const {
    return At(static_cast<uint16_t>(state::kReturnSave + static_cast<uint8_t>(s) * 4));
  }
  void ClearState();
  void BindHandlers();
  FarPtr BindPassThrough(const char* name, PassThrough how);
  Machine& machine() const { return machine_; }
  Cpu& cpu() const { return cpu_; }
  Memory& mem() const { return mem_; }

  // handlers.cpp
  // Returns BusyWord as the call leaves it.
  uint16_t WrappedCall(uint16_t bit, SaveArea save, Previous previous, bool leaves_flags = false);
  void PassThroughHandler(const PassThrough& how);
  void TimerHandler();
  void KeyboardIrqHandler();
  void KeyboardServiceHandler();
  void IdleHandler();
  void Dispatch();
  void AnswerModuleQuery();
  uint8_t ComputeSwitchDosContext(uint8_t n);
  uint8_t UsesDosOf(uint8_t n);
  void SetPopupState(uint8_t n, uint8_t value);
  void InterruptWindow();

  // popup_context.cpp
  void StartPopup();
  void CallInDosContext();
  bool CallProcedure(FarPtr procedure);  // false: left through AbortPopup
  void PlainTail();
  void DosTail();
  void CritErrRecorder();
  void SetAbortContext(uint16_t resume_point);
  void SetCritErrByteUnderDos2(uint8_t value);

  Entries entries_{};
  runtime::ExitProcedure exit_;
};

// The manager's constants.
inline constexpr uint8_t kSideKickPattern[] = {0x1F, 0x8C, 0xCB, 0x3B, 0xC3};
inline constexpr uint8_t kSideKickMark[] = {'S', 'K', 'B', 'I'};

// Normalising a far pointer the heap's way: offset 0 stands for the next 1000h segments.
FarPtr NormaliseHeapPointer(FarPtr p);

}  // namespace pc::tsr
