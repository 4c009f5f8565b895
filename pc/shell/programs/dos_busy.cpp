// DOSBUSY seconds: keeps DOS busy (InDOS 1) for that long with a single DOS call that
// takes the whole time: function 2Ch (get time), whose read of the BIOS clock (INT 1Ah)
// the program has hooked for the duration, as a slow clock device would answer it. The
// hook lets the previous handler read the clock, then waits with interrupts enabled until
// the BIOS tick count says the time is up. Meanwhile no disk or keyboard BIOS call is in
// progress and DOS issues no INT 28h: DOS is simply busy.
#include <memory>

#include "pc/bios/bios_data_area.h"
#include "pc/cpu/cpu.h"
#include "pc/machine.h"
#include "pc/shell/programs/busy_time.h"
#include "pc/shell/programs/program_support.h"
#include "pc/shell/programs/z_programs.h"

namespace pc::shell {

namespace {

constexpr uint8_t kGetTime = 0x2C;
constexpr uint8_t kFailed = 1;

struct SlowClock {
  bool armed = false;
  uint32_t start = 0;
  uint32_t wait = 0;
};

void DosBusy(dos::Process& p) {
  DosClient dos = ClientFor(p);
  const auto seconds = BusySeconds(dos, p.tail());
  if (!seconds) ExitProgram(dos, kFailed);
  dos.PrintLine("DOS busy for " + std::to_string(*seconds) + " seconds");

  auto clock = std::make_shared<SlowClock>();
  const FarPtr previous = dos.GetVector(vec::kTimeOfDay);
  const FarPtr hook = p.code().Bind("DOSBUSY INT 1Ah", [clock, previous](Machine& m) {
    Cpu& cpu = m.cpu();
    cpu.CallFarAsInterrupt(previous);
    if (!clock->armed) return;
    clock->armed = false;
    const Registers answer = cpu.r;
    cpu.Sti();
    while (TicksSince(clock->start, BiosTicks(m.memory())) < clock->wait) cpu.WaitForInterrupt();
    cpu.r = answer;
  });
  dos.SetVector(vec::kTimeOfDay, hook);
  clock->wait = TicksInSeconds(*seconds);
  clock->start = BiosTicks(dos.memory());
  clock->armed = true;
  dos.Int21(uint16_t{kGetTime} << 8);
  clock->armed = false;
  dos.SetVector(vec::kTimeOfDay, previous);
  dos.PrintLine("DOS idle");
}

}  // namespace

dos::ProgramInfo DosBusyProgram() {
  return MakeZProgram("DOSBUSY.COM", DosBusy);
}

}  // namespace pc::shell
