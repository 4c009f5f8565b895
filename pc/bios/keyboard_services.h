// The BIOS keyboard: INT 09h turns scan codes from port 60h into key words in the buffer
// at 0040h:001Eh and keeps the shift states; INT 16h reads them.
#pragma once

#include <cstdint>

#include "pc/native.h"

namespace pc {

class Machine;

class KeyboardServices {
 public:
  explicit KeyboardServices(Machine& machine) : m_(machine) {}

  // Binds INT 09h and INT 16h and points their vectors at them.
  void Install(CodeArea& code);
  // The data area fields at power-on: empty buffer, no shift keys down.
  void InitDataArea();

  // Adds a key word at the buffer's tail; false (and a beep) when it is full.
  bool StoreKey(uint16_t key_word);

 private:
  void KeyboardIrq();   // INT 09h
  void KeyboardCall();  // INT 16h

  Machine& m_;
  bool e0_prefix_ = false;
};

}  // namespace pc
