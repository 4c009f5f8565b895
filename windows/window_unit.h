// The window unit of one program: its own description of the displayed text page (screen 0
// of a small screen table) and of a text window on it, cursor placement, clearing, direct
// writes into the window, highlighting, titled frames, and the window device through which
// everything the program writes to standard output reaches the window with teletype
// behaviour (carriage return, line feed, backspace, tab, bell, wrapping and scrolling).
//
// It builds on the screen unit: it reads the screen state, sets CurrentAttr, swaps
// DisplayPage around single cursor and scroll calls, and moves the console window with its
// own text window. Screen 0 is described once, at start-up (InitWindowUnit); later
// changes of mode or page do not redefine it. Coordinates are 1-based at the interfaces
// unless a comment says otherwise; positions off the screen or outside the window are
// ignored silently and never make a store outside the screen's cells.
#pragma once

#include <array>
#include <cstdint>

#include "pc/address.h"
#include "pc/cpu/registers.h"
#include "pc/runtime/exit_procedure.h"
#include "pc/runtime/pstring.h"
#include "pc/runtime/text_file.h"

namespace pc {
class Cpu;
class Machine;
class Memory;
}  // namespace pc
namespace pc::runtime {
class Runtime;
}
namespace pc::screen {
class ScreenUnit;
}

namespace pc::windows {

// One screen of the table. The left and top edges are stored minus one (0-based) and the
// right and bottom edges as they are (1-based), so a 1-based column c lies inside the
// window exactly when WinLeft < c <= WinRight. The cursor fields are 0-based copies of the
// hardware cursor, refreshed before use.
struct ScreenRecord {
  uint8_t Cols = 0;
  uint8_t Rows = 0;
  uint8_t WinLeft = 0;
  uint8_t WinTop = 0;
  uint8_t WinRight = 0;
  uint8_t WinBottom = 0;
  uint8_t CurCol = 0;
  uint8_t CurRow = 0;
  FarPtr Buffer;  // the screen's first cell
};

inline constexpr int kScreenCount = 11;

// The halves of a cursor word as GetScreenCursor gives it: column low, row high.
constexpr uint8_t CursorColumnOf(uint16_t cursor) {
  return static_cast<uint8_t>(cursor & 0xFF);
}
constexpr uint8_t CursorRowOf(uint16_t cursor) {
  return static_cast<uint8_t>(cursor >> 8);
}  // screen 0, the displayed page, and ten spares

class WindowUnit {
  runtime::Runtime& rt_;
  screen::ScreenUnit& screen_;
  Machine& machine_;
  Cpu& cpu_;
  Memory& mem_;

 public:
  // `screen` must be the program's screen unit, started before this unit.
  WindowUnit(runtime::Runtime& runtime, screen::ScreenUnit& screen);
  WindowUnit(const WindowUnit&) = delete;
  WindowUnit& operator=(const WindowUnit&) = delete;

  // ------------------------------------------------------------------ module variables
  std::array<ScreenRecord, kScreenCount> Screens{};
  uint8_t CurrentScreen = 0;
  uint8_t RealScreenCurrent = 0;
  uint8_t WindowPage = 0;
  uint8_t WindowUnitActive = 0;
  uint8_t SchemeFore = 0;
  uint8_t SchemeBack = 0;
  // The transfer handler standard output had when the window device was bound.
  runtime::TextHandler SavedOutputWrite;

  // ------------------------------------------------------------------ settings
  uint8_t UseColorScheme = 0;
  uint8_t ClearFillChar = 0x20;
  std::array<uint8_t, 16> ColorMap = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                      0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};
  static constexpr std::array<uint8_t, 16> BwColorMap = {0x00, 0x01, 0x02, 0x02, 0x04, 0x04,
                                                         0x04, 0x07, 0x08, 0x09, 0x0A, 0x0B,
                                                         0x0C, 0x0C, 0x0F, 0x0F};
  static constexpr std::array<uint8_t, 16> FullColorMap = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05,
                                                           0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B,
                                                           0x0C, 0x0D, 0x0E, 0x0F};

  // The current screen record (screen 0 for every program of this system).
  ScreenRecord& Screen();

  // ------------------------------------------------------------------ text windows
  void HighlightOn();
  void HighlightOff();
  void ClearAndHome();
  void SetTextWindow(uint8_t X1, uint8_t Y1, uint8_t X2, uint8_t Y2);
  // Ch is the fill character; the attribute is CurrentAttr. The cursor stays.
  void ClearTextWindow(uint8_t Ch);
  // Low byte the column, high byte the row, both 1-based screen coordinates.
  uint16_t GetScreenCursor();
  void GotoScreenXY(uint8_t X, uint8_t Y);
  void GotoWindowXY(uint8_t X, uint8_t Y);
  void PutCharsAt(uint8_t Row, uint8_t Col, uint16_t N, uint8_t Ch, uint8_t Attr);
  // Stores S at the cursor in CurrentAttr, cut at the window's right edge, and moves the
  // cursor behind it (one column right of the window when it reached the edge).
  void WriteWindowString(const runtime::PString& S);
  void SetSchemeForeColor(uint8_t Color);
  void SetSchemeBackColor(uint8_t Color);

  // Internal steps, public for the unit's start-up and for tests.
  void FillCells(FarPtr Address, uint16_t N, uint8_t Ch, uint8_t Attr);
  void WriteCells(const runtime::PString& S, FarPtr Address, uint8_t Attr);
  void SetupRealScreen();
  void SetScreenPage(uint8_t Page);
  void DefineScreen(uint8_t Index, FarPtr Address, uint8_t NumCols, uint8_t NumRows);

  // ------------------------------------------------------------------ framed windows
  // Draws the frame with the screen unit's BoxChars and the title centred in its top
  // edge, then makes the inside the text window. A frame one column wide is refused.
  void DrawTitledFrame(uint8_t X1, uint8_t Y1, uint8_t X2, uint8_t Y2, uint8_t FrameAttr,
                       uint8_t TitleAttr, const runtime::PString& Title);

  // ------------------------------------------------------------------ window device
  void BindWindowDevice(runtime::TextFile& F);
  uint16_t WindowDeviceOpen(runtime::TextFile& F);
  uint16_t WindowDeviceWrite(runtime::TextFile& F);
  uint16_t WindowDeviceClose(runtime::TextFile& F);
  void WindowWriteChar(uint8_t Ch);
  void WindowScrollUp(uint8_t X1, uint8_t Y1, uint8_t X2, uint8_t Y2, uint8_t N);

  // ------------------------------------------------------------------ start-up
  void InitWindowUnit();
  void ActivateWindowUnit();
  void DeactivateWindowUnit();
  void WindowExitProc();
  // The unit's place in the exit procedure chain, once InitWindowUnit has run.
  const runtime::ExitProcedure& exit_procedure() const { return exit_; }

 private:
  uint8_t Mode() const;
  // One BIOS or DOS interrupt with these registers; the program's registers are put back.
  void Interrupt(uint8_t vector, uint16_t ax);

  runtime::ExitProcedure exit_;
};

}  // namespace pc::windows
