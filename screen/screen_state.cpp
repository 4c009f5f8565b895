// The unit's state block: where its shared variables live in the program's data area, and
// the values they have when the program is loaded.
#include <utility>
#include <vector>

#include "pc/cpu/cpu.h"
#include "pc/dos/dos_program.h"
#include "pc/machine.h"
#include "pc/runtime/runtime.h"
#include "screen/screen_calls.h"
#include "screen/screen_unit.h"

namespace pc::screen {

namespace {
// Builds the unit's variables as views onto one block of the program's memory and gives them their
// load values. The constructor allocates the block, attaches each view at its fixed offset, resets
// the contents and binds the Ctrl-Break handler. Bios is the unit's path to interrupt services,
// lending the CPU's registers to a call and then restoring them.
constexpr std::array<uint8_t, kBoxCharCount> kDoubleTopBoxChars = {0xD5, 0xD4, 0xB8,
                                                                   0xBE, 0xCD, 0xB3};

// Expands the index pack into one view per byte, so six indexes cover offsets 0 to 5 from the
// start address.
template <size_t... I>
std::array<PcByte, sizeof...(I)> ByteViews(Memory& memory, FarPtr at, std::index_sequence<I...>) {
  return {PcByte(memory, at + static_cast<uint16_t>(I))...};
}
}  // namespace

// Members are initialised in the order the class declares them, not the order of this list, so the
// memory reference and base address must stay declared ahead of the views.
ScreenUnit::ScreenUnit(runtime::Runtime& runtime)
    : rt_(runtime),
      machine_(runtime.machine()),
      cpu_(machine_.cpu()),
      mem_(machine_.memory()),
      base_(runtime.AllocateStatic(screen_state::kSize)),
      VideoMode(mem_, base_ + screen_state::kVideoMode),
      ScreenCols(mem_, base_ + screen_state::kScreenCols),
      LastScreenRow(mem_, base_ + screen_state::kLastScreenRow),
      DisplayPage(mem_, base_ + screen_state::kDisplayPage),
      VideoSeg(mem_, base_ + screen_state::kVideoSeg),
      TextModeActive(mem_, base_ + screen_state::kTextModeActive),
      AdapterKind(mem_, base_ + screen_state::kAdapterKind),
      NoSnowMachine(mem_, base_ + screen_state::kNoSnowMachine),
      AvoidSnow(mem_, base_ + screen_state::kAvoidSnow),
      ShadowBufferInUse(mem_, base_ + screen_state::kShadowBufferInUse),
      WriteDirect(mem_, base_ + screen_state::kWriteDirect),
      CurrentAttr(mem_, base_ + screen_state::kCurrentAttr),
      StartAttr(mem_, base_ + screen_state::kStartAttr),
      ConsoleWindow(mem_, base_ + screen_state::kConsoleWindow),
      BoxChars(ByteViews(mem_, base_ + screen_state::kBoxChars,
                         std::make_index_sequence<kBoxCharCount>())),
      PendingScanCode(mem_, base_ + screen_state::kPendingScanCode),
      CtrlZEndsInput(mem_, base_ + screen_state::kCtrlZEndsInput),
      InputLineLimit(mem_, base_ + screen_state::kInputLineLimit),
      BreakCheckEnabled(mem_, base_ + screen_state::kBreakCheckEnabled),
      BreakPending(mem_, base_ + screen_state::kBreakPending),
      SavedBreakVector(mem_, base_ + screen_state::kSavedBreakVector),
      LoopsPerMs(mem_, base_ + screen_state::kLoopsPerMs) {
  ClearState();
  // The handler captures this object's address, so the object must outlive its use. It ends with
  // IRET because it is entered as an interrupt; binding it here does not change the vector.
  break_handler_ = runtime.process().code().Bind(
      "screen unit: Ctrl-Break", [this](Machine&) { OnBreak(); }, NativeReturn::kIret);
}

Registers ScreenUnit::Bios(uint8_t vector, Registers in) {
  Registers& r = cpu_.r;
  // The whole register set is saved, but only the registers and two flags copied below come from
  // the caller; others, such as BP and DS, keep the program's values.
  const Registers saved = r;
  r.ax = in.ax;
  r.bx = in.bx;
  r.cx = in.cx;
  r.dx = in.dx;
  r.si = in.si;
  r.di = in.di;
  r.es = in.es;
  // The zero flag goes in as well as out: KeyWaiting presets it so that a service that leaves it
  // alone reports no key.
  r.set_zero(in.zero());
  r.set_carry(in.carry());
  cpu_.Interrupt(vector);
  // The results must be copied before the restore overwrites them.
  const Registers out = r;
  // CS:IP and SS:SP are back as they were once the call returns.
  r = saved;
  return out;
}

// The load values: all zero but the settings.
void ScreenUnit::ClearState() {
  const std::vector<uint8_t> zeros(screen_state::kSize, 0);
  mem_.WriteBlock(base_, zeros);
  // The frame characters lie inside the block, so they must be written after the zeros.
  for (int i = 0; i < kBoxCharCount; ++i)
    BoxChars[static_cast<size_t>(i)] = kDoubleTopBoxChars[static_cast<size_t>(i)];
  // Gives row offsets a usable width before the mode is first read. WriteDirect stays zero, so
  // cursor calls use the BIOS until it is set.
  ScreenCols = kDefaultColumns;
}

}  // namespace pc::screen
