// Screen 0 and its text window: set-up from the video state, cursor placement, clearing,
// direct writes into the window and highlighting.
#include <algorithm>

#include "pc/bios/bios_data_area.h"
#include "pc/bios/video_modes.h"
#include "pc/cpu/cpu.h"
#include "pc/machine.h"
#include "pc/runtime/runtime.h"
#include "screen/screen_unit.h"
#include "windows/window_unit.h"

namespace pc::windows {

namespace {
// The text modes the unit knows: 40 and 80 columns in black and white and in colour, and
// the monochrome adapter's mode.
constexpr uint8_t kMode40Bw = 0, kMode40Color = 1, kMode80Bw = 2;
constexpr uint8_t kMode80Color = video::kColor80TextMode, kModeMono = video::kMonoTextMode;
constexpr uint8_t kColumns40 = 40, kColumns80 = 80, kMonoRows = 25;
using video::kColorTextSegment;
using video::kMonoTextSegment;
// Pages count from 0, so 40-column modes accept pages 0 to 7 and 80-column modes 0 to 3.
constexpr uint8_t kPages40 = 8, kPages80 = 4;
constexpr uint16_t kPageBytes40 = 0x0800;
constexpr uint16_t kPageBytes80Cga = 0x1000;  // the monochrome adapter and the CGA
constexpr uint8_t kBrightInk = 0x0E;          // yellow: the scheme's emphasised colour
constexpr uint8_t kSchemePaper = 0;
constexpr uint8_t kPlainAttr = 0x07;
constexpr uint8_t kBlank = 0x20;
// Monochrome attributes and colour bits.
constexpr uint8_t kForeColorBits = 0x0F;
constexpr uint8_t kBackColorBits = 0x07;
constexpr uint8_t kBlankAttr = 0x00;
constexpr uint8_t kReverseVideo = 0x70;
constexpr uint8_t kNormalInk = 0x07;
constexpr uint8_t kBlinkBit = 0x80;
constexpr uint8_t kBlinkingColors = 0x10;  // colours 16 to 31
// Moves the attribute's blink bit down to the colour numbering: 80h >> 3 is 10h.
constexpr int kBlinkToColorShift = 3;      // the blink bit (80h) as colour bit 4 (10h)
}  // namespace

WindowUnit::WindowUnit(runtime::Runtime& runtime, screen::ScreenUnit& screen)
    : rt_(runtime),
      screen_(screen),
      machine_(runtime.machine()),
      cpu_(machine_.cpu()),
      mem_(machine_.memory()) {}

// An index past the table falls back to screen 0, so callers may use the reference without a
// check.
ScreenRecord& WindowUnit::Screen() {
  return Screens[CurrentScreen < kScreenCount ? CurrentScreen : 0];
}

uint8_t WindowUnit::Mode() const {
  return static_cast<uint8_t>(screen_.VideoMode.Get());
}

// ---------------------------------------------------------------------- screen set-up

void WindowUnit::SetupRealScreen() {
  // The order matters: Mode(), DisplayPage and LastScreenRow are read from the refreshed state,
  // and SetScreenPage must have set screen 0's buffer before DefineScreen is handed that same
  // address below. DefineScreen does nothing unless WindowUnitActive is already 1.
  screen_.RefreshVideoState();
  SetScreenPage(screen_.DisplayPage);
  RealScreenCurrent = 1;
  ScreenRecord& s0 = Screens[0];
  // LastScreenRow counts from 0, so 24 means 25 rows.
  const uint8_t rows = static_cast<uint8_t>(screen_.LastScreenRow + 1);
  switch (const uint8_t mode = Mode()) {
    case kMode40Bw:
    case kMode40Color:
      DefineScreen(0, s0.Buffer, kColumns40, rows);
      ColorMap = mode == kMode40Bw ? BwColorMap : FullColorMap;
      break;
    case kMode80Bw:
    case kMode80Color:
      DefineScreen(0, s0.Buffer, kColumns80, rows);
      ColorMap = mode == kMode80Bw ? BwColorMap : FullColorMap;
      break;
    case kModeMono:
      DefineScreen(0, s0.Buffer, kColumns80, kMonoRows);
      ColorMap = BwColorMap;
      break;
    default:
      break;  // no rows or columns: no position ever lies inside
  }
  const uint8_t current = CurrentScreen;
  CurrentScreen = 0;
  const uint16_t cursor = GetScreenCursor();
  CurrentScreen = current;
  s0.CurCol = static_cast<uint8_t>(CursorColumnOf(cursor) - 1);
  s0.CurRow = static_cast<uint8_t>(CursorRowOf(cursor) - 1);
  // Must follow the choice of ColorMap, through which HighlightOn looks up its colours: the
  // emphasised colour 0Eh stays 0Eh in the full map but becomes 0Fh in the black and white one.
  if (UseColorScheme == 1) HighlightOn();
}

// Points WindowPage and screen 0's buffer at a page without changing the displayed one. A page
// number outside the mode's range leaves WindowPage as it was.
void WindowUnit::SetScreenPage(uint8_t Page) {
  ScreenRecord& s0 = Screens[0];
  switch (Mode()) {
    case kMode40Bw:
    case kMode40Color:
      if (Page < kPages40) {
        WindowPage = Page;
        s0.Buffer = FarPtr(kColorTextSegment, static_cast<uint16_t>(Page * kPageBytes40));
      }
      break;
    case kMode80Bw:
    case kMode80Color:
      if (Page < kPages80) {
        // Adapters above the CGA take the page size from the BIOS data area; with the fixed size
        // of 1000h, page 2 starts at offset 2000h.
        const uint16_t size = screen_.AdapterKind > screen::AdapterCGA
                                  ? mem_.ReadWord(bda::At(bda::kPageSize))
                                  : kPageBytes80Cga;
        WindowPage = Page;
        s0.Buffer = FarPtr(kColorTextSegment, static_cast<uint16_t>(Page * size));
      }
      break;
    case kModeMono:
      WindowPage = 0;
      s0.Buffer = FarPtr(kMonoTextSegment, 0);
      break;
    default:
      break;
  }
  // A shadow buffer overrides the address chosen above, whatever the page: cells then go to offset
  // 0 of VideoSeg.
  if (screen_.ShadowBufferInUse == 1) s0.Buffer = FarPtr(screen_.VideoSeg, 0);
}

void WindowUnit::DefineScreen(uint8_t Index, FarPtr Address, uint8_t NumCols, uint8_t NumRows) {
  if (WindowUnitActive != 1 || Index >= kScreenCount) return;
  ScreenRecord& s = Screens[Index];
  s.Buffer = Address;
  s.Cols = NumCols;
  s.Rows = NumRows;
  s.WinLeft = 0;
  s.WinTop = 0;
  // The window starts as the whole screen. Right and bottom edges are stored 1-based, so 80
  // columns give WinLeft 0 and WinRight 80.
  s.WinRight = NumCols;
  s.WinBottom = NumRows;
  s.CurCol = 0;
  s.CurRow = 0;
}

// ---------------------------------------------------------------------- cursor

uint16_t WindowUnit::GetScreenCursor() {
  // GetCursorPos is made to answer for WindowPage by swapping DisplayPage, which has to be put
  // back because GotoScreenXY compares the two to tell whether the window's page is on show.
  const uint8_t shown = screen_.DisplayPage;
  screen_.DisplayPage = WindowPage;
  const uint16_t position = screen_.GetCursorPos();
  screen_.DisplayPage = shown;
  return position;
}

// The range check guards only the record's cursor fields; the cursor itself is moved in either
// case. WriteWindowString relies on this when a full line leaves the cursor one column past the
// last.
void WindowUnit::GotoScreenXY(uint8_t X, uint8_t Y) {
  ScreenRecord& s = Screen();
  if (WindowUnitActive == 1 && screen_.TextModeActive == 1 && X >= 1 && X <= s.Cols && Y >= 1 &&
      Y <= s.Rows) {
    s.CurCol = static_cast<uint8_t>(X - 1);
    s.CurRow = static_cast<uint8_t>(Y - 1);
  }
  if (WindowPage == screen_.DisplayPage) {
    screen_.MoveCursorTo(X, Y);
  } else {
    // A hidden page has its cursor stored straight into its BIOS data area word, 0-based with the
    // row in the high byte: X 10, Y 5 gives 0409h. Each page has a two-byte entry.
    const uint16_t word = static_cast<uint16_t>(((Y - 1) & 0xFF) << 8 | ((X - 1) & 0xFF));
    mem_.WriteWord(bda::At(static_cast<uint16_t>(bda::kCursorPositions + 2 * WindowPage)), word);
  }
}

void WindowUnit::GotoWindowXY(uint8_t X, uint8_t Y) {
  if (WindowUnitActive == 1) {
    const ScreenRecord& s = Screen();
    // WinLeft and WinTop are already one less than the first column and row, so adding a 1-based
    // position needs no correction: with WinLeft 10, X 1 is screen column 11. Only the screen's
    // edges are checked, not the window's.
    GotoScreenXY(static_cast<uint8_t>(s.WinLeft + X), static_cast<uint8_t>(s.WinTop + Y));
  } else {
    screen_.MoveCursorInWindow(X, Y);
  }
}

// ---------------------------------------------------------------------- the text window

void WindowUnit::SetTextWindow(uint8_t X1, uint8_t Y1, uint8_t X2, uint8_t Y2) {
  if (WindowUnitActive == 1 && X1 >= 1 && X2 >= X1 && Y1 >= 1 && Y2 >= Y1) {
    ScreenRecord& s = Screen();
    if (X2 > s.Cols || Y2 > s.Rows) return;  // beyond the screen: nothing changes at all
    // Columns 11 to 70 are stored as 10 and 70, which makes the width a plain difference, 60.
    s.WinLeft = static_cast<uint8_t>(X1 - 1);
    s.WinTop = static_cast<uint8_t>(Y1 - 1);
    s.WinRight = X2;
    s.WinBottom = Y2;
    s.CurCol = static_cast<uint8_t>(X1 - 1);
    s.CurRow = static_cast<uint8_t>(Y1 - 1);
  }
  if (RealScreenCurrent == 1) screen_.SetConsoleWindow(X1, Y1, X2, Y2);
}

void WindowUnit::ClearTextWindow(uint8_t Ch) {
  if (WindowUnitActive == 0 || screen_.TextModeActive == 0) return;
  const ScreenRecord& s = Screen();
  const uint8_t attr = screen_.CurrentAttr;
  // Rows are filled separately because a window narrower than the screen is not contiguous in the
  // buffer. With 80 columns, row 2 and WinLeft 10, the run starts at byte (2 * 80 + 10) * 2 = 340.
  for (int row = s.WinTop; row < s.WinBottom; ++row) {
    FillCells(s.Buffer + static_cast<uint16_t>((row * s.Cols + s.WinLeft) * 2),
              static_cast<uint16_t>(s.WinRight - s.WinLeft), Ch, attr);
  }
}

void WindowUnit::ClearAndHome() {
  if (WindowUnitActive == 0 || screen_.TextModeActive == 0) {
    screen_.ClearConsoleWindow();
    return;
  }
  // The console's own clear serves only when its window is the one in view and the fill is a
  // blank; a hidden page or another fill character takes the path below.
  if (WindowPage == screen_.DisplayPage && RealScreenCurrent == 1 && ClearFillChar == kBlank) {
    screen_.ClearConsoleWindow();
    return;
  }
  ClearTextWindow(ClearFillChar);
  GotoWindowXY(1, 1);
}

// ---------------------------------------------------------------------- direct writes

void WindowUnit::PutCharsAt(uint8_t Row, uint8_t Col, uint16_t N, uint8_t Ch, uint8_t Attr) {
  if (WindowUnitActive != 1 || screen_.TextModeActive != 1) return;
  const ScreenRecord& s = Screen();
  if (Row <= s.WinTop || Row > s.WinBottom || Col <= s.WinLeft || Col > s.WinRight) return;
  const int cell = (Row - 1) * s.Cols + (Col - 1);
  // The callers never pass more cells than fit; the count is still kept on the screen.
  const int cells_left = s.Cols * s.Rows - cell;
  // Only the start cell is tested against the window; a run may pass the window's right edge and
  // is cut at the end of the screen. On 80 by 25, row 25, column 79 is cell 1998, leaving 2 cells.
  const uint16_t count = static_cast<uint16_t>(std::min<int>(N, cells_left));
  FillCells(s.Buffer + static_cast<uint16_t>(cell * 2), count, Ch, Attr);
}

void WindowUnit::WriteWindowString(const runtime::PString& S) {
  if (WindowUnitActive == 0 || screen_.TextModeActive == 0) return;
  const ScreenRecord& s = Screen();
  // The position comes from the cursor itself rather than CurCol and CurRow, which may be out of
  // date.
  const uint16_t cursor = GetScreenCursor();
  const uint8_t c = CursorColumnOf(cursor);
  const uint8_t r = CursorRowOf(cursor);
  const int col0 = c - 1;
  const int row0 = r - 1;
  if (row0 >= s.WinBottom || row0 < s.WinTop || col0 >= s.WinRight || col0 < s.WinLeft) return;
  // Text is cut, not wrapped: with WinRight 70 and the cursor in column 66, col0 is 65 and at most
  // 5 characters are stored.
  const size_t n = std::min<size_t>(S.length(), static_cast<size_t>(s.WinRight - col0));
  WriteCells(S.Copy(1, n), s.Buffer + static_cast<uint16_t>((row0 * s.Cols + col0) * 2),
             screen_.CurrentAttr);
  GotoScreenXY(static_cast<uint8_t>(c + n), r);
}

// ---------------------------------------------------------------------- highlighting

void WindowUnit::HighlightOn() {
  if (UseColorScheme == 0) {
    screen_.SetBrightText();
  } else {
    SetSchemeForeColor(ColorMap[kBrightInk]);
    SetSchemeBackColor(ColorMap[kSchemePaper]);
  }
}

void WindowUnit::HighlightOff() {
  if (UseColorScheme == 0) {
    screen_.SetDimText();
  } else {
    // SchemeFore and SchemeBack keep their values here, so a later scheme colour call on the
    // monochrome adapter combines with those and not with this attribute.
    screen_.CurrentAttr = kPlainAttr;
  }
}

// The monochrome adapter has no colours: the scheme's colours become normal, bright,
// reverse or blank text there.
void WindowUnit::SetSchemeForeColor(uint8_t Color) {
  if (Mode() != kModeMono) {
    screen_.SetForeColor(Color);
    return;
  }
  SchemeFore = Color & kForeColorBits;
  uint8_t attr;
  if (SchemeFore == 0 && SchemeBack == 0) {
    attr = kBlankAttr;
  } else if (SchemeFore == 0) {
    attr = kReverseVideo;
  } else if (SchemeBack == 0) {
    attr = SchemeFore;
  } else {
    // With both colours non-zero the ink bits are all set and the bright bit survives: 01h becomes
    // 07h, 09h becomes 0Fh. The background does not show in the attribute.
    attr = static_cast<uint8_t>(SchemeFore | kNormalInk);
  }
  // Tested on the full Color, since SchemeFore has lost bit 4 to the mask: colour 1Fh on
  // background 0 gives 8Fh.
  if (Color & kBlinkingColors) attr |= kBlinkBit;
  screen_.CurrentAttr = attr;
}

void WindowUnit::SetSchemeBackColor(uint8_t Color) {
  if (Mode() != kModeMono) {
    screen_.SetBackColor(Color);
    return;
  }
  // Stored before the call below, because SetSchemeForeColor reads SchemeBack to work out the
  // combined attribute. An attribute of 8Fh hands it colour 1Fh, so blinking is kept.
  SchemeBack = Color & kBackColorBits;
  if (SchemeBack == 0 && SchemeFore == 0) {
    screen_.CurrentAttr = kBlankAttr;
  } else {
    // The blink bit goes along as colour bit 4.
    SetSchemeForeColor(static_cast<uint8_t>(
        SchemeFore | ((screen_.CurrentAttr & kBlinkBit) >> kBlinkToColorShift)));
  }
}

}  // namespace pc::windows
