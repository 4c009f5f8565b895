// The INT 10h calls QVIEW makes, each with the registers it needs; the program's own
// registers are put back after every call.
#pragma once

#include <cstdint>

namespace pc::dos {
class Process;
}

namespace pc::qview {

// What function 0Fh reports.
struct VideoModeInfo {
  uint8_t mode = 0;  // without bit 7 (the "memory kept" flag some BIOSes report)
  uint8_t columns = 0;
  uint8_t page = 0;
};

struct CursorPlace {
  uint8_t row = 0;
  uint8_t col = 0;
};

class VideoCalls {
 public:
  explicit VideoCalls(dos::Process& process) : process_(process) {}

  VideoModeInfo GetMode();
  void SetMode(uint8_t mode);
  // Function 1130h's DL: the last row number, or 0 when the BIOS has no such function.
  uint8_t LastRow();
  uint8_t AttributeAtCursor(uint8_t page);
  CursorPlace GetCursor(uint8_t page);
  void SetCursor(uint8_t page, CursorPlace at);
  void WriteCharAttr(uint8_t page, uint8_t ch, uint8_t attr);
  // Scrolls the whole screen up one line, filling the new line with `attr`.
  void ScrollUp(uint8_t attr, uint8_t last_row, uint8_t last_col);
  // Teletype output: what the BIOS does with a control character (the bell rings).
  void Teletype(uint8_t page, uint8_t ch);

 private:
  // Runs INT 10h with AX, BX, CX and DX as given and returns them as the BIOS left them.
  struct Regs {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  };
  Regs Call(Regs in);

  dos::Process& process_;
};

}  // namespace pc::qview
