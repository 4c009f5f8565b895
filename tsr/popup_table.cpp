// Binding hotkeys to popup procedures, and switching hotkey recognition on and off.
#include "pc/machine.h"
#include "pc/runtime/runtime.h"
#include "tsr/tsr_manager.h"

namespace pc::tsr {

// Splits the hotkey word: 0819h gives scan code 19h and shift mask 08h. False means a scan code
// out of range, one already bound, or a full table.
bool TsrManager::AddPopup(uint16_t hotkey, FarPtr procedure, FarPtr stack, uint8_t uses_dos) {
  Memory& m = mem();
  const uint8_t scan = Registers::Lo(hotkey);
  if (scan < 1 || scan > kHighestScanCode) return false;
  // A scan code holds one popup whatever its shift mask, so the same key cannot be bound twice
  // with different shifts.
  if (m.ReadByte(HotkeyPopupAt(scan)) != 0) return false;
  uint8_t n = 0;
  if (!AllocPopupEntry(procedure, stack, n)) return false;
  m.WriteByte(PopupEntry(n) + popup_entry::kUsesDos, uses_dos);
  m.WriteByte(HotkeyShiftAt(scan), Registers::Hi(hotkey));
  m.WriteByte(HotkeyPopupAt(scan), n);
  return true;
}

// Entries count from 1, leaving 0 to mean an unbound key. A nil procedure pointer marks a free
// entry.
bool TsrManager::AllocPopupEntry(FarPtr procedure, FarPtr stack, uint8_t& entry) {
  Memory& m = mem();
  for (uint8_t n = 1; n <= kPopupCount; ++n) {
    const FarPtr e = PopupEntry(n);
    if (!m.ReadFarPtr(e + popup_entry::kProcedure).IsNil()) continue;
    m.WriteFarPtr(e + popup_entry::kProcedure, procedure);
    m.WriteFarPtr(e + popup_entry::kStack, stack);
    m.WriteByte(e + popup_entry::kState, 0);
    m.WriteByte(e + popup_entry::kUsesDos, 1);
    entry = n;
    return true;
  }
  return false;
}

void TsrManager::EnablePopups() {
  PopupsEnabled = 1;
}
void TsrManager::DisablePopups() {
  PopupsEnabled = 0;
}

}  // namespace pc::tsr
