// The unit's start-up, which describes the displayed page as screen 0 and binds standard
// output to the window device, and its exit procedure, which gives standard output back
// to the screen unit's console device.
#include "pc/runtime/runtime.h"
#include "screen/screen_unit.h"
#include "windows/window_unit.h"

namespace pc::windows {

namespace {
constexpr uint8_t kBackgroundBits = 0x70;
constexpr uint8_t kForegroundBits = 0x0F;
constexpr int kBackgroundShift = 4;
}  // namespace

void WindowUnit::InitWindowUnit() {
  exit_.Install(rt_, "WindowExitProc", [this] { DeactivateWindowUnit(); });
  CurrentScreen = 0;
  if (UseColorScheme == 1) HighlightOn();
  WindowUnitActive = 0;
  ActivateWindowUnit();
}

void WindowUnit::ActivateWindowUnit() {
  if (WindowUnitActive == 1) return;
  BindWindowDevice(rt_.Output);
  rt_.Output.Rewrite();
  WindowUnitActive = 1;
  for (ScreenRecord& s : Screens) {
    const FarPtr buffer = s.Buffer;
    s = ScreenRecord{};
    s.Buffer = buffer;
  }
  const uint8_t attr = screen_.CurrentAttr;
  SchemeBack = static_cast<uint8_t>((attr & kBackgroundBits) >> kBackgroundShift);
  SchemeFore = attr & kForegroundBits;
  SetupRealScreen();
  // Select screen 0, where the cursor is now; the cursor itself stays.
  const uint16_t cursor = GetScreenCursor();
  Screens[0].CurCol = static_cast<uint8_t>(CursorColumnOf(cursor) - 1);
  Screens[0].CurRow = static_cast<uint8_t>(CursorRowOf(cursor) - 1);
  CurrentScreen = 0;
  RealScreenCurrent = 1;
}

void WindowUnit::DeactivateWindowUnit() {
  if (WindowUnitActive != 1) return;
  screen_.BindConsoleDevice(rt_.Output);
  rt_.Output.Rewrite();
  WindowUnitActive = 0;
  CurrentScreen = 0;
  WindowPage = screen_.DisplayPage;
}

void WindowUnit::WindowExitProc() {
  rt_.ExitProc = exit_.saved_link();
  DeactivateWindowUnit();
}

}  // namespace pc::windows
