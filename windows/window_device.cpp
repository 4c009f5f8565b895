// The window device: a text file whose output goes into the text window of screen 0 at
// the hardware cursor, in CurrentAttr, with teletype behaviour. Outside the text modes
// the text goes to the device standard output had before (the console device).
#include "pc/bios/bios_data_area.h"
#include "pc/bios/video_services.h"
#include "pc/dos/dos_data_layout.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "screen/screen_unit.h"
#include "windows/window_unit.h"

namespace pc::windows {

namespace {
constexpr uint8_t kBell = 0x07;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kTab = 0x09;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kReturn = 0x0D;
constexpr uint8_t kBlank = 0x20;
constexpr uint8_t kCaret = 0x5E;
constexpr uint8_t kCapitalC = 0x43;
constexpr int kTabWidth = 8;
}  // namespace

void WindowUnit::BindWindowDevice(runtime::TextFile& F) {
  if (WindowUnitActive == 1) return;
  F.mode = runtime::TextMode::kClosed;
  SavedOutputWrite = F.transfer_handler;
  F.open_handler = [this](runtime::TextFile& f) { return WindowDeviceOpen(f); };
  F.close_handler = [this](runtime::TextFile& f) { return WindowDeviceClose(f); };
  F.buffer_pos = 0;
  F.buffer_end = 0;
  F.name = runtime::PString();
  F.buffer = F.own_buffer();
  F.buffer_size = runtime::TextFile::kBufferSize;
}

uint16_t WindowUnit::WindowDeviceOpen(runtime::TextFile& F) {
  // Append is output too: the screen has no end to seek to.
  if (F.mode == runtime::TextMode::kOutput || F.mode == runtime::TextMode::kAppend) {
    F.transfer_handler = [this](runtime::TextFile& f) { return WindowDeviceWrite(f); };
    F.flush_handler = F.transfer_handler;
  }
  return 0;
}

uint16_t WindowUnit::WindowDeviceClose(runtime::TextFile&) {
  return 0;
}

uint16_t WindowUnit::WindowDeviceWrite(runtime::TextFile& F) {
  if (screen_.TextModeActive == 0) {
    if (SavedOutputWrite) return SavedOutputWrite(F);
    F.buffer_pos = 0;  // nowhere to send it: dropped, as the window drops what falls outside
    return 0;
  }
  const uint16_t count = F.buffer_pos;
  for (uint16_t i = 0; i < count; ++i) WindowWriteChar(mem_.ReadByte(F.buffer + i));
  F.buffer_pos = 0;
  if (screen_.BreakCheckEnabled == 1 && screen_.BreakPending == 1) {
    CurrentScreen = 0;
    RealScreenCurrent = 1;
    // With the break still pending, reading a key acts on it through the console (caret,
    // C, new line, INT 23h); the lines below run only when no key waits or INT 23h returns.
    while (screen_.KeyAvailable()) screen_.WaitForKey();
    WindowWriteChar(kCaret);
    WindowWriteChar(kCapitalC);
    Interrupt(dos::dosvec::kCtrlC, 0);
  }
  return 0;
}

void WindowUnit::WindowWriteChar(uint8_t Ch) {
  ScreenRecord& s = Screen();
  const uint16_t cursor = GetScreenCursor();
  s.CurCol = static_cast<uint8_t>(CursorColumnOf(cursor) - 1);
  s.CurRow = static_cast<uint8_t>(CursorRowOf(cursor) - 1);
  const int col = s.CurCol;
  const int row = s.CurRow;
  auto go = [this](int x, int y) {
    GotoScreenXY(static_cast<uint8_t>(x), static_cast<uint8_t>(y));
  };
  auto scroll = [this, &s] {
    WindowScrollUp(static_cast<uint8_t>(s.WinLeft + 1), static_cast<uint8_t>(s.WinTop + 1),
                   s.WinRight, s.WinBottom, 1);
  };

  switch (Ch) {
    case kReturn:
      go(s.WinLeft + 1, row + 1);
      break;
    case kBackspace:
      if (col > s.WinLeft) {
        go(col, row + 1);
      } else if (row > s.WinTop) {
        go(s.WinRight, row);
      }
      break;
    case kLineFeed:
      if (row + 2 > s.WinBottom) {
        scroll();
      } else {
        go(col + 1, row + 2);
      }
      break;
    case kTab: {
      if (col >= s.WinRight || row >= s.WinBottom) break;
      // Tab stops lie every 8 columns counted back from the window's right column.
      const int right_of_cursor = s.WinRight - (col + 1);
      int blanks = right_of_cursor % kTabWidth;
      if (blanks == 0 && right_of_cursor > kTabWidth) blanks = kTabWidth;
      PutCharsAt(static_cast<uint8_t>(row + 1), static_cast<uint8_t>(col + 1),
                 static_cast<uint16_t>(blanks), kBlank, screen_.CurrentAttr);
      if (right_of_cursor < kTabWidth) {
        WindowWriteChar(kReturn);
        WindowWriteChar(kLineFeed);
      } else {
        go(col + 1 + blanks, row + 1);
      }
      break;
    }
    case kBell:
      Interrupt(vec::kVideo, static_cast<uint16_t>((video_function::kTeletype << 8) | kBell));
      break;
    default:
      if (col + 1 > s.WinRight || row + 1 > s.WinBottom) break;  // right of or below: dropped
      PutCharsAt(static_cast<uint8_t>(row + 1), static_cast<uint8_t>(col + 1), 1, Ch,
                 screen_.CurrentAttr);
      if (col + 2 <= s.WinRight) {
        go(col + 2, row + 1);
      } else {
        go(s.WinLeft + 1, row + 1);
        if (row + 2 > s.WinBottom) {
          scroll();
        } else {
          go(s.WinLeft + 1, row + 2);
        }
      }
      break;
  }
}

void WindowUnit::WindowScrollUp(uint8_t X1, uint8_t Y1, uint8_t X2, uint8_t Y2, uint8_t N) {
  if (screen_.TextModeActive != 1) return;
  const uint8_t shown = screen_.DisplayPage;
  screen_.DisplayPage = WindowPage;
  screen_.ScrollRegionUp(X1, Y1, X2, Y2, N);
  screen_.DisplayPage = shown;
}

}  // namespace pc::windows
