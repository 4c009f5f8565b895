// The text cursor: its position through the BIOS data area and the CRT controller (or the
// BIOS when direct writing is off or a multitasker's shadow buffer is in use), its shape
// through INT 10h, and saving and restoring both.
#include "pc/bios/bios_data_area.h"
#include "pc/video/video_adapter.h"
#include "pc/bios/video_modes.h"
#include "pc/bios/video_services.h"
#include "pc/cpu/cpu.h"
#include "pc/machine.h"
#include "screen/screen_calls.h"
#include "screen/screen_unit.h"

namespace pc::screen {

namespace {
// Moves, reads and shapes the text cursor for the screen unit. PlaceCursor and ReadCursor work in
// 0-based cells and ask CursorDirect whether to use BIOS data and CRTC ports or INT 10h; the other
// position methods add or remove 1 around them. Shapes go through the BIOS on either path. A saved
// position stays 1-based, so RestoreCursor can hand it to MoveCursorTo unchanged.
constexpr uint16_t kPositionBytes = 2;
constexpr PitTicks kIoDelay = cost::kInstruction;  // a short jump between port writes
constexpr unsigned kByteLimit = 0xFF;

// Each page has its own position word, so page 1 lies 2 bytes after page 0.
FarPtr PagePositionSlot(uint8_t page) {
  return bda::At(static_cast<uint16_t>(bda::kCursorPositions + kPositionBytes * page));
}
}  // namespace

bool ScreenUnit::CursorDirect() {
  return WriteDirect != 0 && ShadowBufferInUse != 1;
}

void ScreenUnit::PlaceCursor(uint8_t Row, uint8_t Col) {
  if (!CursorDirect()) {
    Registers in;
    in.set_ah(video_function::kSetCursorPosition);
    in.set_bh(DisplayPage);
    in.set_dh(Row);
    in.set_dl(Col);
    Bios(vec::kVideo, in);
    return;
  }
  // The BIOS keeps its own record of the cursor, and ReadCursor's direct path reads this word
  // back, so it must change together with the CRTC registers.
  mem_.WriteWord(PagePositionSlot(DisplayPage), static_cast<uint16_t>((Row << 8) | Col));
  // The byte offset gains the page's offset, then halves because the CRTC counts cells. With 80
  // columns, row 2, column 10 gives 340; a page offset of 4096 makes 4436, halved to 2218 (08AAh),
  // so 08h and AAh are sent.
  const uint16_t cell = static_cast<uint16_t>((Row * ScreenCols + Col) * 2);
  const uint16_t address = static_cast<uint16_t>(
      static_cast<uint16_t>(cell + mem_.ReadWord(bda::At(bda::kPageOffset))) >> 1);
  const uint16_t index_port = mem_.ReadWord(bda::At(bda::kCrtcBase));
  const auto data_port = static_cast<uint16_t>(index_port + video_port::kDataFromBase);
  auto out = [&](uint16_t port, uint8_t value) {
    cpu_.Out(port, value);
    machine_.clock().Advance(kIoDelay);
  };
  // The index port selects the register that the next data write reaches, so each index and data
  // pair must stay in this order.
  out(index_port, crtc::kCursorLocationHigh);
  out(data_port, static_cast<uint8_t>(address >> 8));
  out(index_port, crtc::kCursorLocationLow);
  out(data_port, static_cast<uint8_t>(address));
}

CursorCell ScreenUnit::ReadCursor() {
  if (!CursorDirect()) {
    Registers in;
    in.set_ah(video_function::kGetCursor);
    in.set_bh(DisplayPage);
    const Registers out = Bios(vec::kVideo, in);
    return CursorCell{out.dh(), out.dl()};
  }
  const uint16_t position = mem_.ReadWord(PagePositionSlot(DisplayPage));
  return CursorCell{static_cast<uint8_t>(position >> 8), static_cast<uint8_t>(position)};
}

void ScreenUnit::SetCursorShape(uint8_t Start, uint8_t End) {
  Registers in;
  in.set_ah(video_function::kSetCursorShape);
  in.set_ch(Start);
  in.set_cl(End);
  Bios(vec::kVideo, in);
}

uint16_t ScreenUnit::GetCursorShape() {
  Registers in;
  in.set_ah(video_function::kGetCursor);
  in.set_bh(DisplayPage);
  // CX comes back with the start line in CH and the end line in CL, the layout SaveCursor stores.
  return Bios(vec::kVideo, in).cx;
}

uint8_t ScreenUnit::CursorStartLine() {
  return static_cast<uint8_t>(GetCursorShape() >> 8);
}

uint8_t ScreenUnit::CursorEndLine() {
  return static_cast<uint8_t>(GetCursorShape());
}

void ScreenUnit::SetUnderlineCursor() {
  namespace cl = cursor_lines;
  // The small font is tested first, so it decides the lines whatever the mode; the mask then drops
  // the font bit from VideoMode before the mode comparison.
  if (SmallFontActive()) {
    SetCursorShape(cl::kSmallUnderlineStart, cl::kSmallUnderlineEnd);
  } else if ((VideoMode & kModeByteMask) == video::kMonoTextMode) {
    SetCursorShape(cl::kMonoUnderlineStart, cl::kMonoUnderlineEnd);
  } else {
    SetCursorShape(cl::kNormalUnderlineStart, cl::kNormalUnderlineEnd);
  }
}

void ScreenUnit::SetThickCursor() {
  namespace cl = cursor_lines;
  if (SmallFontActive()) {
    SetCursorShape(cl::kSmallThickStart, cl::kSmallThickEnd);
  } else if ((VideoMode & kModeByteMask) == video::kMonoTextMode) {
    SetCursorShape(cl::kMonoThickStart, cl::kMonoThickEnd);
  } else {
    SetCursorShape(cl::kNormalThickStart, cl::kNormalThickEnd);
  }
}

void ScreenUnit::SetBlockCursor() {
  namespace cl = cursor_lines;
  if (SmallFontActive()) {
    SetCursorShape(cl::kBlockStart, cl::kSmallBlockEnd);
  } else if ((VideoMode & kModeByteMask) == video::kMonoTextMode) {
    SetCursorShape(cl::kBlockStart, cl::kMonoBlockEnd);
  } else {
    SetCursorShape(cl::kBlockStart, cl::kNormalBlockEnd);
  }
}

void ScreenUnit::HideCursor() {
  // Bit 5 of the start line turns the cursor off; its position is left alone.
  SetCursorShape(cursor_lines::kHidden, 0);
}

void ScreenUnit::MoveCursorTo(uint8_t Col, uint8_t Row) {
  // Nothing is checked here: a coordinate of 0 wraps to 255 and is passed on.
  PlaceCursor(static_cast<uint8_t>(Row - 1), static_cast<uint8_t>(Col - 1));
}

void ScreenUnit::MoveCursorInWindow(uint8_t Col, uint8_t Row) {
  // The sum is kept wider than a byte so that it cannot wrap back into the window. Row 3 with Top
  // 4 gives 6; Row 0 becomes 255 before Top is added. A row or column past the window returns
  // before the cursor moves.
  const unsigned row = static_cast<uint8_t>(Row - 1) + unsigned{ConsoleWindow.Top};
  if (row > kByteLimit || row > ConsoleWindow.Bottom) return;
  const unsigned col = static_cast<uint8_t>(Col - 1) + unsigned{ConsoleWindow.Left};
  if (col > kByteLimit || col > ConsoleWindow.Right) return;
  PlaceCursor(static_cast<uint8_t>(row), static_cast<uint8_t>(col));
}

uint16_t ScreenUnit::GetCursorPos() {
  const CursorCell at = ReadCursor();
  // Row 4, column 9 gives 050Ah. The cast keeps column 255 plus 1 from carrying into the row byte.
  return static_cast<uint16_t>(((at.Row + 1) << 8) | static_cast<uint8_t>(at.Col + 1));
}

uint8_t ScreenUnit::CursorColumn() {
  return static_cast<uint8_t>(ReadCursor().Col + 1);
}

uint8_t ScreenUnit::CursorRow() {
  return static_cast<uint8_t>(ReadCursor().Row + 1);
}

uint8_t ScreenUnit::CursorColumnInWindow() {
  // Column 12 with Left 10 gives 3; a cursor left of the window wraps, so column 5 gives 252.
  return static_cast<uint8_t>(ReadCursor().Col - ConsoleWindow.Left + 1);
}

uint8_t ScreenUnit::CursorRowInWindow() {
  return static_cast<uint8_t>(ReadCursor().Row - ConsoleWindow.Top + 1);
}

void ScreenUnit::SaveCursor(uint16_t& Pos, uint16_t& Shape) {
  Pos = GetCursorPos();
  Shape = GetCursorShape();
}

void ScreenUnit::RestoreCursor(uint16_t Pos, uint16_t Shape) {
  SetCursorShape(static_cast<uint8_t>(Shape >> 8), static_cast<uint8_t>(Shape));
  // The low byte is the column, which MoveCursorTo takes first: 050Ah becomes column 10, row 5.
  MoveCursorTo(static_cast<uint8_t>(Pos), static_cast<uint8_t>(Pos >> 8));
}

}  // namespace pc::screen
