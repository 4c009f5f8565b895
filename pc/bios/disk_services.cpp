// INT 13h. The PC's drives are DOS drives on host folders, so the disk BIOS has no media;
// what matters to programs is that a disk call takes time with interrupts enabled, so
// that timer ticks arrive while it runs, as on a real floppy.
#include "pc/bios/bios.h"
#include "pc/bios/bios_data_area.h"
#include "pc/machine.h"

namespace pc {

namespace {
constexpr uint8_t kReset = 0x00;
constexpr uint8_t kStatus = 0x01;
constexpr uint8_t kDriveNotReady = 0x80;  // time-out: no medium answered
constexpr uint16_t kLastStatus = 0x0041;  // BIOS data area: status of the last operation
}  // namespace

void InstallDiskServices(Machine& m, CodeArea& code) {
  const FarPtr handler = code.Bind("INT 13h disk", [](Machine& m) {
    Cpu& cpu = m.cpu();
    Registers& r = cpu.r;
    cpu.Sti();
    cpu.WaitUntil(m.now() + m.config().disk_call_time);
    cpu.Cli();
    const uint8_t function = r.ah();
    uint8_t status = kDriveNotReady;
    if (function == kReset) status = 0;
    if (function == kStatus) status = m.memory().ReadByte(bda::At(kLastStatus));
    m.memory().WriteByte(bda::At(kLastStatus), status);
    r.set_ah(status);
    cpu.SetCallerFlag(flag::kCarry, status != 0);
  });
  m.memory().WriteFarPtr(VectorAddress(vec::kDisk), handler);
}

}  // namespace pc
