// The console: teletype output at the cursor in CurrentAttr inside the console window,
// line input with a few editing keys, both offered as a device for the run time's text
// files; the console window's own operations; acting on a flagged Ctrl-Break.
#include "pc/bios/bios_data_area.h"
#include "pc/bios/keyboard_flags.h"
#include "pc/bios/video_services.h"
#include "pc/cpu/cpu.h"
#include "pc/dos/dos_data_layout.h"
#include "pc/machine.h"
#include "pc/runtime/runtime.h"
#include "screen/screen_calls.h"
#include "screen/screen_unit.h"

namespace pc::screen {

namespace {
constexpr uint16_t kLineEndBytes = 2;  // the CR LF a line read ends with
constexpr uint16_t kPositionBytes = 2;
constexpr uint16_t kCellBytes = 2;
}  // namespace

// --- the console window ---

void ScreenUnit::SetConsoleWindow(uint8_t X1, uint8_t Y1, uint8_t X2, uint8_t Y2) {
  // Callers count from 1, the fields from 0. A coordinate of 0 wraps to 255 and is turned down by
  // the checks below.
  const auto left = static_cast<uint8_t>(X1 - 1);
  const auto top = static_cast<uint8_t>(Y1 - 1);
  const auto right = static_cast<uint8_t>(X2 - 1);
  const auto bottom = static_cast<uint8_t>(Y2 - 1);
  // A window that is inverted or leaves the screen is ignored: the old window and the cursor stay
  // as they were.
  if (left > right || top > bottom || right >= ScreenCols || bottom > LastScreenRow) return;
  ConsoleWindow.Left = left;
  ConsoleWindow.Top = top;
  ConsoleWindow.Right = right;
  ConsoleWindow.Bottom = bottom;
  PlaceCursor(top, left);
}

void ScreenUnit::ClearConsoleWindow() {
  // A line count of 0 blanks the whole region instead of moving it, as in the BIOS scroll
  // functions.
  ScrollUp(0, CurrentAttr, ConsoleWindow.Top, ConsoleWindow.Left, ConsoleWindow.Bottom,
           ConsoleWindow.Right);
  PlaceCursor(ConsoleWindow.Top, ConsoleWindow.Left);
}

void ScreenUnit::ClearToLineEnd() {
  const CursorCell at = ReadCursor();
  ScrollUp(0, CurrentAttr, at.Row, at.Col, at.Row, ConsoleWindow.Right);
}

void ScreenUnit::InsertLine() {
  const CursorCell at = ReadCursor();
  // On the bottom row there is nothing below to move, so the region is that single row and a count
  // of 0 blanks it.
  const uint8_t lines = at.Row == ConsoleWindow.Bottom ? 0 : 1;
  ScrollDown(lines, CurrentAttr, at.Row, ConsoleWindow.Left, ConsoleWindow.Bottom,
             ConsoleWindow.Right);
}

void ScreenUnit::DeleteLine() {
  const CursorCell at = ReadCursor();
  const uint8_t lines = at.Row == ConsoleWindow.Bottom ? 0 : 1;
  ScrollUp(lines, CurrentAttr, at.Row, ConsoleWindow.Left, ConsoleWindow.Bottom,
           ConsoleWindow.Right);
}

// Takes screen coordinates counted from 1, not ones relative to the console window, and passes
// them on unchecked. The cursor is not placed anew.
void ScreenUnit::ScrollRegionUp(uint8_t X1, uint8_t Y1, uint8_t X2, uint8_t Y2, uint8_t Lines) {
  ScrollUp(Lines, CurrentAttr, static_cast<uint8_t>(Y1 - 1), static_cast<uint8_t>(X1 - 1),
           static_cast<uint8_t>(Y2 - 1), static_cast<uint8_t>(X2 - 1));
}

void ScreenUnit::ScrollRegionDown(uint8_t X1, uint8_t Y1, uint8_t X2, uint8_t Y2, uint8_t Lines) {
  ScrollDown(Lines, CurrentAttr, static_cast<uint8_t>(Y1 - 1), static_cast<uint8_t>(X1 - 1),
             static_cast<uint8_t>(Y2 - 1), static_cast<uint8_t>(X2 - 1));
}

// --- the device ---

void ScreenUnit::BindConsoleDevice(runtime::TextFile& F) {
  F.open_handler = [this](runtime::TextFile& f) { return ConsoleOpen(f); };
  F.mode = runtime::TextMode::kClosed;
  F.name = runtime::PString();
  F.buffer = F.own_buffer();
  F.buffer_size = runtime::TextFile::kBufferSize;
  // Two bytes stay free for the CR LF: a 128-byte buffer would take 126 typed characters.
  InputLineLimit = static_cast<uint16_t>(runtime::TextFile::kBufferSize - kLineEndBytes);
}

uint16_t ScreenUnit::ConsoleOpen(runtime::TextFile& F) {
  if (F.mode == runtime::TextMode::kInput) {
    F.transfer_handler = [this](runtime::TextFile& f) { return ConsoleReadLine(f); };
    F.flush_handler = [this](runtime::TextFile& f) { return ConsoleNoOp(f); };
    F.close_handler = [this](runtime::TextFile& f) { return ConsoleNoOp(f); };
    return 0;
  }
  // Any mode other than input ends up here and is treated as output.
  F.mode = runtime::TextMode::kOutput;
  F.transfer_handler = [this](runtime::TextFile& f) { return ConsoleWrite(f); };
  F.flush_handler = [this](runtime::TextFile& f) { return ConsoleWrite(f); };
  F.close_handler = [this](runtime::TextFile& f) { return ConsoleNoOp(f); };
  return 0;
}

uint16_t ScreenUnit::ConsoleWrite(runtime::TextFile& F) {
  const uint16_t count = F.buffer_pos;
  if (count > 0) {
    F.buffer_pos = 0;
    for (uint16_t i = 0; i < count; ++i) ConsoleWriteChar(mem_.ReadByte(F.buffer + i));
  }
  // Done even when the buffer is empty, so a bare flush also serves as a point where a break is
  // acted on. The buffer is already marked empty, in case the break does not return here.
  CheckBreakPending();
  return 0;
}

uint16_t ScreenUnit::ConsoleNoOp(runtime::TextFile&) {
  return 0;
}

uint16_t ScreenUnit::ConsoleReadLine(runtime::TextFile& F) {
  const auto limit = static_cast<uint16_t>(F.buffer_size - kLineEndBytes);
  // A caller's smaller limit holds for one line only, since it is set back to the full size at the
  // end; 0 or too large a value means the full size.
  if (InputLineLimit == 0 || InputLineLimit > limit) InputLineLimit = limit;
  uint16_t count = 0;
  // The buffer still holds the previous line, and the part already consumed can be typed again
  // with Ctrl-D (one character) or Ctrl-F (the rest).
  uint16_t recall = F.buffer_pos;
  auto at = [&](uint16_t position) { return F.buffer + position; };
  auto erase_one = [&] {
    if (count == 0) return false;
    ConsoleWriteChar(ch::kBackspace);
    ConsoleWriteChar(ch::kSpace);
    ConsoleWriteChar(ch::kBackspace);
    --count;
    return true;
  };
  auto recall_one = [&] {
    if (count >= recall) return false;
    const uint8_t c = mem_.ReadByte(at(count));
    // Stops at the old line's CR or Ctrl-Z, so line ends are never recalled as text.
    if (c < ch::kSpace) return false;
    ConsoleWriteChar(c);
    ++count;
    return true;
  };
  for (bool done = false; !done;) {
    PendingScanCode = 0;
    const uint8_t key = WaitForKey();
    switch (key) {
      case ch::kBackspace:
      case ch::kCtrlS:
        erase_one();
        break;
      case ch::kEscape:
      case ch::kCtrlBackspace:
      case ch::kCtrlA:
        while (erase_one()) {
        }
        break;
      case ch::kCtrlD:
        recall_one();
        break;
      case ch::kCtrlF:
        while (recall_one()) {
        }
        break;
      case ch::kCtrlZ:
        // The Ctrl-Z is stored as the end mark without echo or CR LF; with the option off the key
        // is ignored.
        if (CtrlZEndsInput != 0) {
          mem_.WriteByte(at(count), ch::kCtrlZ);
          ++count;
          done = true;
        }
        break;
      case ch::kCarriageReturn:
        ConsoleWriteChar(ch::kCarriageReturn);
        ConsoleWriteChar(ch::kLineFeed);
        // There is room for both bytes because typing stops at InputLineLimit, at most the buffer
        // size less two.
        mem_.WriteByte(at(count), ch::kCarriageReturn);
        mem_.WriteByte(at(static_cast<uint16_t>(count + 1)), ch::kLineFeed);
        count = static_cast<uint16_t>(count + kLineEndBytes);
        done = true;
        break;
      default:
        if (key < ch::kSpace || count == InputLineLimit) break;
        mem_.WriteByte(at(count), key);
        ConsoleWriteChar(key);
        ++count;
        // Erasing lowers count but leaves the bytes and recall alone. After typing ABC and two
        // backspaces, count is 1 and recall 3, so Ctrl-F brings back BC.
        if (count > recall) recall = count;
        break;
    }
  }
  InputLineLimit = limit;
  // The reader starts at the front and finds count bytes, line end included.
  F.buffer_pos = 0;
  F.buffer_end = count;
  return 0;
}

// --- teletype output ---

void ScreenUnit::LineFeed(uint8_t& Row) {
  // Changes only the caller's row, which the caller must then pass to PlaceCursor. Below the
  // window's bottom the row is held there and the window scrolls instead.
  ++Row;
  if (Row > ConsoleWindow.Bottom) {
    Row = ConsoleWindow.Bottom;
    ScrollUp(1, CurrentAttr, ConsoleWindow.Top, ConsoleWindow.Left, ConsoleWindow.Bottom,
             ConsoleWindow.Right);
  }
}

// Reads the cursor afresh for each character, works out the new place and sets it at the end. The
// bell and a backspace at the left edge return early, leaving the cursor where it is.
void ScreenUnit::ConsoleWriteChar(uint8_t Ch) {
  CursorCell at = ReadCursor();
  switch (Ch) {
    case ch::kCarriageReturn:
      at.Col = ConsoleWindow.Left;
      break;
    case ch::kLineFeed:
      LineFeed(at.Row);
      break;
    case ch::kBackspace:
      if (at.Col == ConsoleWindow.Left) return;
      --at.Col;
      break;
    case ch::kBell: {
      Registers in;
      in.set_ah(video_function::kTeletype);
      in.set_al(ch::kBell);
      Bios(vec::kVideo, in);
      return;
    }
    default:
      PutCharAtCursor(Ch);
      ++at.Col;
      // In a window with Right = 79, a character written in column 79 makes the column 80, so
      // output goes on at Left one row down.
      if (at.Col > ConsoleWindow.Right) {
        at.Col = ConsoleWindow.Left;
        LineFeed(at.Row);
      }
      break;
  }
  PlaceCursor(at.Row, at.Col);
}

void ScreenUnit::PutCharAtCursor(uint8_t Ch) {
  // Writes the cell straight into video memory when that is enabled in a text mode, otherwise
  // through the BIOS. Neither way moves the cursor; ConsoleWriteChar does that.
  if (WriteDirect == 1 && TextModeActive == 1) {
    uint8_t row = 0;
    uint8_t col = 0;
    if (ShadowBufferInUse == 1) {
      Registers in;
      in.set_ah(video_function::kGetCursor);
      in.set_bh(DisplayPage);
      const Registers out = Bios(vec::kVideo, in);
      row = out.dh();
      col = out.dl();
    } else {
      // The BIOS data area keeps one word per page, row in the high byte and column in the low
      // one; page 1's word lies 2 bytes further on.
      const uint16_t position = mem_.ReadWord(
          bda::At(static_cast<uint16_t>(bda::kCursorPositions + kPositionBytes * DisplayPage)));
      row = static_cast<uint8_t>(position >> 8);
      col = static_cast<uint8_t>(position);
    }
    // Two bytes per cell: row 2, column 5 of an 80-column screen is (160 + 5) * 2 = 330.
    const FarPtr cell(VideoSeg, static_cast<uint16_t>((row * ScreenCols + col) * kCellBytes));
    // The attribute is the high byte, so 'A' in attribute 07h is stored as 0741h.
    StoreWord(cell, static_cast<uint16_t>((CurrentAttr << 8) | Ch), AvoidSnow != 0);
    return;
  }
  Registers in;
  in.set_ah(video_function::kWriteCharAttr);
  in.set_al(Ch);
  in.set_bl(CurrentAttr);
  in.set_bh(DisplayPage);
  in.cx = 1;
  Bios(vec::kVideo, in);
}

uint8_t ScreenUnit::CharAtCursor() {
  Registers in;
  in.set_ah(video_function::kReadCharAttr);
  in.set_bh(DisplayPage);
  return Bios(vec::kVideo, in).al();
}

uint8_t ScreenUnit::ReadAttrUnderCursor() {
  constexpr uint8_t kNoBlink = 0x7F;
  Registers in;
  in.set_ah(video_function::kReadCharAttr);
  in.set_bh(DisplayPage);
  return Bios(vec::kVideo, in).ah() & kNoBlink;
}

void ScreenUnit::CheckBreakPending() {
  if (BreakPending == 0) return;
  while (KeyWaiting(nullptr)) ReadKeyWord();
  // Echoed through ConsoleWriteChar rather than ConsoleWrite, which would call this method again.
  // Keys typed ahead are dropped first, and the DOS Ctrl-C interrupt comes last, as its handler
  // may end the program.
  for (const uint8_t c : {ch::kCaret, ch::kCapitalC, ch::kCarriageReturn, ch::kLineFeed}) {
    ConsoleWriteChar(c);
  }
  Bios(dos::dosvec::kCtrlC, Registers{});
}

}  // namespace pc::screen
