/*
 * Packs arguments into registers, runs INT 10h and unpacks the answer. Each public method builds a
 * Regs value and hands it to Call, the one place that touches the machine's registers. No state is
 * kept between calls, so callers pass the page, attribute and screen limits each time.
 */
#include "qview/video_calls.h"

#include "pc/bios/bios_data_area.h"
#include "pc/bios/video_services.h"
#include "pc/dos/dos_program.h"

namespace pc::qview {

namespace {
constexpr uint8_t kModeMask = 0x7F;
constexpr uint8_t kGetFontInfo = 0x30;  // subfunction of 11h: DL = last row number
constexpr uint8_t kOneLine = 1;
constexpr uint16_t kOneCell = 1;

// Joins two register halves: Word(0x11, 0x30) is 1130h, so AH holds 11h and AL 30h.
constexpr uint16_t Word(uint8_t high, uint8_t low) {
  return static_cast<uint16_t>(high << 8 | low);
}
constexpr uint8_t High(uint16_t w) {
  return static_cast<uint8_t>(w >> 8);
}
constexpr uint8_t Low(uint16_t w) {
  return static_cast<uint8_t>(w);
}
}  // namespace

VideoCalls::Regs VideoCalls::Call(Regs in) {
  Registers& r = process_.r();
  // The whole register set is saved, not just the four set here, since the BIOS may change others.
  // The results must be copied out before it is put back.
  const Registers saved = r;
  r.ax = in.ax;
  r.bx = in.bx;
  r.cx = in.cx;
  r.dx = in.dx;
  process_.Int(vec::kVideo);
  const Regs out{r.ax, r.bx, r.cx, r.dx};
  r = saved;
  return out;
}

VideoModeInfo VideoCalls::GetMode() {
  const Regs out = Call({.ax = Word(video_function::kGetMode, 0)});
  // AL holds the mode, AH the columns and BH the active page.
  return {static_cast<uint8_t>(Low(out.ax) & kModeMask), High(out.ax), High(out.bx)};
}

void VideoCalls::SetMode(uint8_t mode) {
  Call({.ax = Word(video_function::kSetMode, mode)});
}

uint8_t VideoCalls::LastRow() {
  // DL stays 0 when the BIOS does not know the function.
  const Regs out = Call({.ax = Word(video_function::kCharacterGenerator, kGetFontInfo)});
  return Low(out.dx);
}

uint8_t VideoCalls::AttributeAtCursor(uint8_t page) {
  const Regs out = Call({.ax = Word(video_function::kReadCharAttr, 0), .bx = Word(page, 0)});
  return High(out.ax);
}

CursorPlace VideoCalls::GetCursor(uint8_t page) {
  const Regs out = Call({.ax = Word(video_function::kGetCursor, 0), .bx = Word(page, 0)});
  return {High(out.dx), Low(out.dx)};
}

void VideoCalls::SetCursor(uint8_t page, CursorPlace at) {
  Call({.ax = Word(video_function::kSetCursorPosition, 0),
        .bx = Word(page, 0),
        .dx = Word(at.row, at.col)});
}

void VideoCalls::WriteCharAttr(uint8_t page, uint8_t ch, uint8_t attr) {
  // CX is the repeat count, so one cell is written; the BIOS does not advance the cursor.
  Call({.ax = Word(video_function::kWriteCharAttr, ch), .bx = Word(page, attr), .cx = kOneCell});
}

void VideoCalls::ScrollUp(uint8_t attr, uint8_t last_row, uint8_t last_col) {
  // CX = 0 makes row 0, column 0 the top left corner; DX is the bottom right one, both inclusive.
  Call({.ax = Word(video_function::kScrollUp, kOneLine),
        .bx = Word(attr, 0),
        .cx = 0,
        .dx = Word(last_row, last_col)});
}

void VideoCalls::Teletype(uint8_t page, uint8_t ch) {
  Call({.ax = Word(video_function::kTeletype, ch), .bx = Word(page, 0)});
}

}  // namespace pc::qview
