// Keys through the BIOS keyboard service, INT 16h, with DOS's idle call, INT 28h, before
// every test for a key, so that resident programs get their chance while the unit waits.
#include "pc/bios/bios_data_area.h"
#include "pc/bios/keyboard_flags.h"
#include "pc/cpu/cpu.h"
#include "pc/dos/dos_data_layout.h"
#include "pc/machine.h"
#include "screen/screen_calls.h"
#include "screen/screen_unit.h"

namespace pc::screen {

void ScreenUnit::IdleBeforePoll() {
  Bios(dos::dosvec::kIdle, Registers{});
}

// INT 16h function 01h: whether a key is waiting (and which, left in the buffer).
bool ScreenUnit::KeyWaiting(uint16_t* key) {
  Registers in;
  in.set_ah(keyboard_fn::kCheckKey);
  in.set_zero(true);  // a service that answers nothing has no key
  const Registers out = Bios(vec::kKeyboard, in);
  if (out.zero()) return false;
  if (key != nullptr) *key = out.ax;
  return true;
}

// Between two polls the loop runs with interrupts enabled, as the program's own code does:
// the keyboard and timer interrupts come in there. Nothing happens until one does, so the
// wait sleeps until the next.
void ScreenUnit::WaitBetweenPolls() {
  const bool enabled = cpu_.r.interrupts_enabled();
  cpu_.Sti();
  cpu_.WaitForInterrupt();
  cpu_.r.SetFlag(flag::kInterrupt, enabled);
}

uint16_t ScreenUnit::ReadKeyWord() {
  Registers in;
  in.set_ah(keyboard_fn::kReadKey);
  return Bios(vec::kKeyboard, in).ax;
}

uint8_t ScreenUnit::WaitForKey() {
  uint8_t result = PendingScanCode;
  PendingScanCode = 0;
  if (result == 0) {
    for (;;) {
      IdleBeforePoll();
      if (KeyWaiting(nullptr)) break;
      WaitBetweenPolls();
    }
    const uint16_t key = ReadKeyWord();
    const auto character = static_cast<uint8_t>(key);
    const auto scan = static_cast<uint8_t>(key >> 8);
    if (character != 0) {
      result = character;
    } else if (scan != 0) {
      PendingScanCode = scan;
      result = 0;
    } else {
      result = ch::kCtrlC;  // key word 0000h: Ctrl-Break
    }
  }
  CheckBreakPending();
  return result;
}

uint16_t ScreenUnit::WaitForKeyWord() {
  for (;;) {
    IdleBeforePoll();
    if (KeyWaiting(nullptr)) break;
    WaitBetweenPolls();
  }
  return ReadKeyWord();
}

bool ScreenUnit::KeyAvailable() {
  if (PendingScanCode != 0) return true;
  return KeyWaiting(nullptr);
}

bool ScreenUnit::PeekKey(uint16_t& Key) {
  return KeyWaiting(&Key);
}

uint8_t ScreenUnit::ShiftState() {
  Registers in;
  in.set_ah(keyboard_fn::kShiftFlags);
  return Bios(vec::kKeyboard, in).al();
}

}  // namespace pc::screen
