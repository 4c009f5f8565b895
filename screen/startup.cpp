// InitScreenUnit: the unit's start-up, in its fixed order.
#include <string_view>

#include "pc/bios/bios_data_area.h"
#include "pc/bios/video_modes.h"
#include "pc/cpu/cpu.h"
#include "pc/dos/dos_data_layout.h"
#include "pc/machine.h"
#include "pc/runtime/runtime.h"
#include "screen/screen_calls.h"
#include "screen/screen_unit.h"

namespace pc::screen {

namespace {
constexpr std::string_view kCompaqMark = "COMPAQ";
constexpr std::string_view kZenithMark = "Zenith";
// The Compaq mark read the way the machine test addresses it: F000h:FFEAh as FFFEh:000Ah.
constexpr FarPtr kCompaqMarkAt{0xFFFE, 0x000A};
static_assert(kCompaqMarkAt.Linear() == rom::kCompaqId.Linear());

bool MarkAt(Memory& memory, FarPtr at, std::string_view mark) {
  for (size_t i = 0; i < mark.size(); ++i) {
    if (memory.ReadByte(at + static_cast<uint16_t>(i)) != static_cast<uint8_t>(mark[i])) {
      return false;
    }
  }
  return true;
}
}  // namespace

void ScreenUnit::InitScreenUnit() {
  // 1. The flags with values at start.
  BreakCheckEnabled = 1;
  CtrlZEndsInput = 0;
  WriteDirect = 1;

  // 2. Machines whose CGA makes no snow.
  NoSnowMachine = MarkAt(mem_, kCompaqMarkAt, kCompaqMark) ? 1 : 0;
  if (MarkAt(mem_, rom::kZenithId, kZenithMark)) NoSnowMachine = 1;

  // 3. The video state.
  PendingScanCode = 0;
  BreakPending = 0;
  ScreenCols = kDefaultColumns;
  RefreshVideoState();

  // 4. The attribute console output starts with.
  const uint8_t attr = ReadAttrUnderCursor();
  CurrentAttr = attr;
  StartAttr = attr;

  // 5. Ctrl-Break, with the exit procedure that gives INT 1Bh back.
  exit_.Install(rt_, "screen unit: exit", [this] { ScreenExitProc(); });
  const runtime::DosRegisters vector =
      rt_.Dos({.ax = runtime::DosRegisters::Function(dos::fn::kGetVector, vec::kCtrlBreak)});
  SavedBreakVector = FarPtr(vector.es, vector.bx);
  rt_.Dos({.ax = runtime::DosRegisters::Function(dos::fn::kSetVector, vec::kCtrlBreak),
           .dx = break_handler_.offset(),
           .ds = break_handler_.segment()});

  // 6. The delay loop.
  CalibrateDelay();

  // 7. Standard input and output on the console device.
  BindConsoleDevice(rt_.Input);
  rt_.Input.Reset();
  BindConsoleDevice(rt_.Output);
  rt_.Output.Rewrite();

  // 8. BIOS cursor-type words some programs leave behind.
  const FarPtr cursor_type = bda::At(bda::kCursorShape);
  const uint16_t type = mem_.ReadWord(cursor_type);
  if (type == kColorCursorType && (VideoMode & kModeByteMask) == video::kMonoTextMode) {
    mem_.WriteWord(cursor_type, kMonoCursorType);
  } else if (type == kBrokenCursorType) {
    mem_.WriteWord(cursor_type, kColorCursorType);
  }
}

}  // namespace pc::screen
