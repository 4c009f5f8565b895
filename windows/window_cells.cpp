// Storing cells into a screen's buffer, in one run or, on a CGA that shows snow, one cell
// at a time in a display retrace; and the unit's interrupt calls.
#include "pc/clock.h"
#include "pc/cpu/cpu.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/video/video_adapter.h"
#include "screen/screen_unit.h"
#include "windows/window_unit.h"

namespace pc::windows {

namespace {
constexpr uint8_t kCgaSegmentHigh = 0xB8;  // the CGA's memory; other segments never snow
// The test and jump around each status read.
constexpr PitTicks kPollTicks = cost::kInstruction;
// The instruction after STI, where an interrupt that came meanwhile is taken.
constexpr PitTicks kAfterStiTicks = cost::kInstruction;

uint16_t Cell(uint8_t ch, uint8_t attr) {
  return static_cast<uint16_t>((attr << 8) | ch);
}
}  // namespace

uint8_t WindowUnit::ReadStatus() {
  const uint8_t status = cpu_.In(video_port::kColorStatus);
  machine_.clock().Advance(kPollTicks);
  return status;
}

// The write rule: with interrupts off, store at once in a vertical retrace; otherwise let
// a horizontal retrace under way pass and store at the start of the next one. Interrupts
// are on again after the one cell.
void WindowUnit::StoreCellAvoidingSnow(FarPtr at, uint16_t cell) {
  cpu_.Cli();
  for (;;) {
    const uint8_t status = ReadStatus();
    if (status & status_bit::kVerticalRetrace) break;
    if (!(status & status_bit::kDisplayInactive)) {
      while (!(ReadStatus() & status_bit::kDisplayInactive)) {
      }
      break;
    }
  }
  mem_.WriteWord(at, cell);
  cpu_.Sti();
  cpu_.WaitUntil(machine_.now() + kAfterStiTicks);
}

void WindowUnit::FillCells(FarPtr Address, uint16_t N, uint8_t Ch, uint8_t Attr) {
  const bool avoid_snow = screen_.AvoidSnow == 1 && (Address.segment() >> 8) == kCgaSegmentHigh;
  const uint16_t cell = Cell(Ch, Attr);
  for (uint16_t i = 0; i < N; ++i) {
    const FarPtr at = Address + static_cast<uint16_t>(i * 2);
    if (avoid_snow) {
      StoreCellAvoidingSnow(at, cell);
    } else {
      mem_.WriteWord(at, cell);
    }
  }
}

void WindowUnit::WriteCells(const runtime::PString& S, FarPtr Address, uint8_t Attr) {
  const bool avoid_snow = screen_.AvoidSnow == 1 && (Address.segment() >> 8) == kCgaSegmentHigh;
  for (size_t i = 0; i < S.length(); ++i) {
    const FarPtr at = Address + static_cast<uint16_t>(i * 2);
    const uint16_t cell = Cell(static_cast<uint8_t>(S.At(i + 1)), Attr);
    if (avoid_snow) {
      StoreCellAvoidingSnow(at, cell);
    } else {
      mem_.WriteWord(at, cell);
    }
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
