// Storing cells into a screen's buffer, in one run or, on a CGA that shows snow, one cell
// at a time in a display retrace; and the unit's interrupt calls.
#include "pc/cpu/cpu.h"
#include "pc/machine.h"
#include "screen/screen_unit.h"
#include "windows/window_unit.h"

namespace pc::windows {

namespace {
constexpr uint16_t kCellBytes = 2;
constexpr int kAttrShift = 8;

uint16_t Cell(uint8_t ch, uint8_t attr) {
  return static_cast<uint16_t>((attr << kAttrShift) | ch);
}
}  // namespace

// The screen unit's write rule keeps a CGA that snows from snowing, one cell at a time.
void WindowUnit::FillCells(FarPtr Address, uint16_t N, uint8_t Ch, uint8_t Attr) {
  const bool avoid_snow = screen_.AvoidsSnowIn(Address.segment());
  const uint16_t cell = Cell(Ch, Attr);
  for (uint16_t i = 0; i < N; ++i) {
    screen_.StoreWord(Address + static_cast<uint16_t>(i * kCellBytes), cell, avoid_snow);
  }
}

void WindowUnit::WriteCells(const runtime::PString& S, FarPtr Address, uint8_t Attr) {
  const bool avoid_snow = screen_.AvoidsSnowIn(Address.segment());
  for (size_t i = 0; i < S.length(); ++i) {
    const FarPtr at = Address + static_cast<uint16_t>(i * kCellBytes);
    screen_.StoreWord(at, Cell(static_cast<uint8_t>(S.At(i + 1)), Attr), avoid_snow);
  }
}

void WindowUnit::Interrupt(uint8_t vector, uint16_t ax) {
  Registers& r = machine_.regs();
  const Registers saved = r;
  r.ax = ax;
  cpu_.Interrupt(vector);
  r = saved;
}

}  // namespace pc::windows
