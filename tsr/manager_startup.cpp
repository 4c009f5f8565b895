// The manager's start-up: its own state cleared, where the stack and heap stood, the
// handlers hooked, and its exit procedure chained.
#include "pc/bios/bios_data_area.h"
#include "pc/dos/dos_data_layout.h"
#include "pc/machine.h"
#include "pc/runtime/runtime.h"
#include "tsr/tsr_manager.h"

namespace pc::tsr {

namespace {
// Under a DOS of major version 64 or later the video, serial and printer BIOS are also
// guarded; no real DOS reaches that.
constexpr uint16_t kVersionGuardingMoreBios = 0x4000;

struct Hook {
  uint8_t vector;
  uint8_t slot;
  FarPtr TsrManager::Entries::*handler;
  bool only_from_version_guarding_more_bios;
};
constexpr Hook kHooks[] = {
    {vec::kPrintScreen, 1, &TsrManager::Entries::print_screen, false},
    {vec::kTimerIrq, 2, &TsrManager::Entries::timer, false},
    {vec::kKeyboardIrq, 3, &TsrManager::Entries::keyboard_irq, false},
    {vec::kDisk, 5, &TsrManager::Entries::disk, false},
    {vec::kKeyboard, 7, &TsrManager::Entries::keyboard, false},
    {dos::dosvec::kAbsoluteRead, 9, &TsrManager::Entries::absolute_read, false},
    {dos::dosvec::kAbsoluteWrite, 10, &TsrManager::Entries::absolute_write, false},
    {dos::dosvec::kIdle, 11, &TsrManager::Entries::idle, false},
    {vec::kVideo, 4, &TsrManager::Entries::video, true},
    {vec::kSerial, 6, &TsrManager::Entries::serial, true},
    {vec::kPrinter, 8, &TsrManager::Entries::printer, true},
};
}  // namespace

void TsrManager::InitManager() {
  ManagerInstalled = 0;
  const std::vector<uint8_t> zeros(module_record::kSize, 0);
  mem().WriteBlock(OwnModule(), zeros);
  InitialFreeListEnd = NormaliseHeapPointer(rt_.FreeListPtr);
  InitialStackSeg = cpu().r.ss;
  InstallManager();
  exit_.Install(rt_, "TSR manager: exit", [this] { ManagerExitProc(); });
}

void TsrManager::InstallManager() {
  if (ManagerInstalled != 0) return;
  CheckSideKick();
  Memory& m = mem();
  const std::vector<uint8_t> table(kPopupCount * popup_entry::kSize, 0);
  m.WriteBlock(PopupEntry(1), table);
  const std::vector<uint8_t> hotkeys(kHotkeyTableSize, 0);
  m.WriteBlock(HotkeyPopupAt(0), hotkeys);
  m.WriteBlock(HotkeyShiftAt(0), hotkeys);
  if (!ProbeDos()) InstallError(true);
  for (const Hook& hook : kHooks) {
    if (hook.only_from_version_guarding_more_bios && DosVersion < kVersionGuardingMoreBios) {
      continue;
    }
    if (!slots_.HookVector(hook.vector, hook.slot, entries_.*hook.handler)) InstallError(false);
  }
  ManagerInstalled = 1;
}

}  // namespace pc::tsr
