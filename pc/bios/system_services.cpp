// INT 15h: the AT's system services that apply to this PC. There is no extended memory and
// no protected mode; the configuration table says an AT with a real-time clock and no
// second interrupt controller; the wait and the device hooks answer as the AT BIOS does.
#include <array>

#include "pc/bios/bios.h"
#include "pc/bios/bios_data_area.h"
#include "pc/clock.h"
#include "pc/machine.h"

namespace pc {

namespace {

namespace system_fn {
constexpr uint8_t kKeyboardIntercept = 0x4F;
constexpr uint8_t kSysReq = 0x85;
constexpr uint8_t kWait = 0x86;
constexpr uint8_t kExtendedMemorySize = 0x88;
constexpr uint8_t kDeviceBusy = 0x90;
constexpr uint8_t kInterruptComplete = 0x91;
constexpr uint8_t kConfiguration = 0xC0;
}  // namespace system_fn

constexpr uint8_t kUnsupported = 0x86;
constexpr uint8_t kSubmodel = 0x00;
constexpr uint8_t kBiosRevision = 0x01;
// Feature byte 1: bit 4 the keyboard interrupt would call INT 15h 4Fh (it does not here),
// bit 5 a real-time clock, bit 6 a second 8259, bit 7 DMA channel 3 used by the disk. This
// PC has the clock only.
constexpr uint8_t kFeatures = 0x20;

}  // namespace

void InstallSystemServices(Machine& m, CodeArea& code) {
  // The configuration table of function C0h: its length word, then model, submodel,
  // BIOS revision and five feature bytes.
  const std::array<uint8_t, 10> table{
      8, 0, rom::kModelAt, kSubmodel, kBiosRevision, kFeatures, 0, 0, 0, 0};
  const FarPtr configuration = code.Place(table);
  const FarPtr handler = code.Bind("INT 15h system", [configuration](Machine& m) {
    Registers& r = m.regs();
    Cpu& cpu = m.cpu();
    switch (r.ah()) {
      case system_fn::kKeyboardIntercept:
        cpu.SetCallerFlag(flag::kCarry, true);  // the key goes on as it is
        return;
      case system_fn::kSysReq:
      case system_fn::kDeviceBusy:
      case system_fn::kInterruptComplete:
        r.set_ah(0);
        cpu.SetCallerFlag(flag::kCarry, false);
        return;
      case system_fn::kWait: {
        const uint64_t microseconds = (uint64_t{r.cx} << 16) | r.dx;
        cpu.Sti();
        cpu.WaitUntil(m.now() + TicksFromMicroseconds(microseconds));
        cpu.SetCallerFlag(flag::kCarry, false);
        return;
      }
      case system_fn::kExtendedMemorySize:
        r.ax = 0;
        cpu.SetCallerFlag(flag::kCarry, false);
        return;
      case system_fn::kConfiguration:
        r.es = configuration.segment();
        r.bx = configuration.offset();
        r.set_ah(0);
        cpu.SetCallerFlag(flag::kCarry, false);
        return;
      default:
        r.set_ah(kUnsupported);
        cpu.SetCallerFlag(flag::kCarry, true);
    }
  });
  m.memory().WriteFarPtr(FarPtr(0, vec::kSystem * 4), handler);
}

}  // namespace pc
