// INT 08h: the timer tick. Counts the tick in the data area, rolls over at midnight,
// issues INT 1Ch, then sends the end-of-interrupt, in that order as the PC BIOS does;
// then raises the real-time clock's alarm (INT 4Ah) if its time came.
#include "pc/bios/bios.h"
#include "pc/bios/bios_data_area.h"
#include "pc/board.h"
#include "pc/devices/pic8259.h"
#include "pc/machine.h"

namespace pc {

void InstallTimerServices(Machine& m, CodeArea& code) {
  const FarPtr handler = code.Bind("INT 08h timer", [](Machine& m) {
    Memory& mem = m.memory();
    Cpu& cpu = m.cpu();
    cpu.Sti();
    uint32_t ticks = mem.ReadFarPtr(bda::At(bda::kTickCount)).ToDword() + 1;
    if (ticks >= bda::kTicksPerDay) {
      ticks = 0;
      mem.WriteByte(bda::At(bda::kMidnight), 1);
    }
    mem.WriteFarPtr(bda::At(bda::kTickCount), FarPtr::FromDword(ticks));
    cpu.Interrupt(vec::kUserTick);
    cpu.Cli();
    cpu.Out(port::kPicCommand, pic::kEoi);
    // The clock chip's interrupt has no controller input on this PC; the tick serves its
    // alarm instead, at most a tick late.
    ServeClockAlarm(m);
  });
  m.memory().WriteFarPtr(VectorAddress(vec::kTimerIrq), handler);
}

}  // namespace pc
