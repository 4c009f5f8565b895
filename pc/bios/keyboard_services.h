// The BIOS keyboard: INT 09h turns scan codes from port 60h into key words in the buffer
// at 0040h:001Eh and keeps the shift states; INT 16h reads them.
#pragma once

#include <cstdint>
#include <optional>

#include "pc/bios/keyboard_buffer.h"
#include "pc/cpu/native.h"

namespace pc {

class Machine;

class KeyboardServices {
 public:
  explicit KeyboardServices(Machine& machine);

  // Binds INT 09h and INT 16h and points their vectors at them.
  void Install(CodeArea& code);
  // The data area fields at power-on: empty buffer, no shift keys down.
  void InitDataArea();

 private:
  // INT 09h, in keyboard_interrupt.cpp. Every path ends with one end-of-interrupt; the
  // paths that must let other interrupts in first send it early and say so in `eoi_sent`.
  void KeyboardIrq();
  void HandleCode(uint8_t code, bool& eoi_sent);
  void HandleMake(uint8_t scan_code, bool extended, bool& eoi_sent);
  // The shift and lock keys, and Ins; true when the code was one of them and is done.
  bool HandleShiftKey(uint8_t scan_code, bool extended, bool release);
  void ReleaseAlt(bool& eoi_sent);
  void CtrlBreak(bool& eoi_sent);
  void PrintScreen(bool& eoi_sent);
  void StoreFromInterrupt(uint16_t key_word, bool& eoi_sent);
  void EndOfInterrupt(bool& eoi_sent);
  void FullBufferBeep();

  // INT 16h.
  void KeyboardCall();
  uint16_t WaitForKey(bool enhanced);
  // The first key the function may see, removed or left in place; keys it may not see
  // are dropped on the way.
  std::optional<uint16_t> TakeKey(bool enhanced);
  std::optional<uint16_t> PeekKey(bool enhanced);

  uint8_t ReadBda(uint16_t offset);
  void WriteBda(uint16_t offset, uint8_t value);
  void UpdateBda(uint16_t offset, uint8_t set, uint8_t clear);

  Machine& m_;
  KeyboardBuffer buffer_;
};

}  // namespace pc
