// Ctrl-Break caught through INT 1Bh (the handler only copies a flag; the console acts on
// it at safe points), the unit's exit procedure, the busy-wait delay calibrated against
// the BIOS timer tick, and tones on timer channel 2.
#include "pc/bios/bios_data_area.h"
#include "pc/board.h"
#include "pc/cpu/cpu.h"
#include "pc/dos/dos_data_layout.h"
#include "pc/machine.h"
#include "pc/runtime/runtime.h"
#include "screen/screen_calls.h"
#include "screen/screen_unit.h"

namespace pc::screen {

namespace {
// One pass of the delay loop: compare a byte in memory, a conditional jump, LOOP. The
// memory read is charged by the read itself.
constexpr PitTicks kDelayIterationTicks = 8;
constexpr FarPtr kUnchangingByte{0x0000, 0x0000};
constexpr uint8_t kSpeakerBits = system_control::kTimer2Gate | system_control::kSpeakerData;
}  // namespace

void ScreenUnit::OnBreak() {
  BreakPending = BreakCheckEnabled;
}

void ScreenUnit::ScreenExitProc() {
  rt_.ExitProc = exit_.saved_link();
  BreakPending = 0;
  const FarPtr saved = SavedBreakVector;
  rt_.Dos({.ax = runtime::DosRegisters::Function(dos::fn::kSetVector, vec::kCtrlBreak),
           .dx = saved.offset(),
           .ds = saved.segment()});
}

uint16_t ScreenUnit::DelayLoop(FarPtr watched, uint8_t value, uint16_t limit) {
  uint16_t left = limit;
  while (left > 0) {
    if (mem_.ReadByte(watched) != value) return left;
    // The loop runs with the program's interrupt flag: the timer comes in between passes.
    cpu_.WaitUntil(machine_.now() + kDelayIterationTicks);
    --left;
  }
  return 0;
}

void ScreenUnit::CalibrateDelay() {
  const FarPtr tick = bda::At(bda::kTickCount);
  // Wait for the start of a tick. A timer that never ticks (interrupts held off) would
  // hang here; the wait gives up after as many passes as the measuring loop may take.
  const uint8_t before = mem_.ReadByte(tick);
  DelayLoop(tick, before, kCalibrationLimit);
  const uint8_t start = mem_.ReadByte(tick);
  const uint16_t left = DelayLoop(tick, start, kCalibrationLimit);
  const auto iterations = static_cast<uint16_t>(kCalibrationLimit - left);
  LoopsPerMs = static_cast<uint16_t>(iterations / kMsPerBiosTick);
}

void ScreenUnit::DelayMs(uint16_t Ms) {
  if (Ms == 0) return;
  const uint16_t loops = LoopsPerMs;
  for (uint16_t i = 0; i < Ms; ++i) {
    DelayLoop(kUnchangingByte, mem_.ReadByte(kUnchangingByte), loops);
  }
}

void ScreenUnit::StartTone(uint16_t Hz) {
  if (Hz <= kLowestToneHz) return;
  const auto divisor = static_cast<uint16_t>(kTimerInputHz / Hz);
  const uint8_t control = cpu_.In(port::kSystemControl);
  if ((control & kSpeakerBits) == 0) {
    cpu_.Out(port::kSystemControl, control | kSpeakerBits);
    cpu_.Out(port::kPitControl, kChannel2SquareWave);
  }
  cpu_.Out(port::kPitCounter2, static_cast<uint8_t>(divisor));
  cpu_.Out(port::kPitCounter2, static_cast<uint8_t>(divisor >> 8));
}

void ScreenUnit::StopTone() {
  cpu_.Out(port::kSystemControl, cpu_.In(port::kSystemControl) & ~kSpeakerBits);
}

}  // namespace pc::screen
