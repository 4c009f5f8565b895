// The video BIOS, INT 10h, for the configured adapter: mode sets (which program the
// adapter and fill the BIOS data area), cursor, pages, scrolling, character output, fonts,
// display combination and EGA information.
#pragma once

#include <cstdint>

#include "pc/native.h"

namespace pc {

class Machine;

class VideoServices {
 public:
  explicit VideoServices(Machine& machine) : m_(machine) {}

  // Binds INT 10h and points the vector at it.
  void Install(CodeArea& code);
  // The power-on mode: 7 on a monochrome display, 3 otherwise.
  void InitialModeSet();

  // Function 00h, callable by the BIOS itself.
  void SetMode(uint8_t mode);

 private:
  void VideoCall();  // INT 10h

  Machine& m_;
};

}  // namespace pc
