// DISKBUSY seconds: keeps a disk BIOS call in progress for that long, with INT 13h
// function 00h (reset) calls on the fixed disk one after another until the BIOS tick count
// says the time is up. Each call lasts a while with interrupts enabled, so nearly every
// timer tick arrives while one is in progress.
#include "pc/bios/bios_data_area.h"
#include "pc/shell/programs/busy_time.h"
#include "pc/shell/programs/program_support.h"
#include "pc/shell/programs/z_programs.h"

namespace pc::shell {

namespace {

constexpr uint8_t kDiskReset = 0x00;
constexpr uint8_t kFixedDisk = 0x80;
constexpr uint8_t kFailed = 1;

void DiskBusy(dos::Process& p) {
  DosClient dos = ClientFor(p);
  const auto seconds = BusySeconds(dos, p.tail());
  if (!seconds) ExitProgram(dos, kFailed);
  dos.PrintLine("Disk busy for " + std::to_string(*seconds) + " seconds");
  const uint32_t wait = TicksInSeconds(*seconds);
  const uint32_t start = BiosTicks(dos.memory());
  while (TicksSince(start, BiosTicks(dos.memory())) < wait) {
    Registers& r = dos.r();
    r.set_ah(kDiskReset);
    r.set_dl(kFixedDisk);
    dos.Int(vec::kDisk);
  }
  dos.PrintLine("Disk idle");
}

}  // namespace

dos::ProgramInfo DiskBusyProgram() {
  return MakeZProgram("DISKBUSY.COM", DiskBusy);
}

}  // namespace pc::shell
