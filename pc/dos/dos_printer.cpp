// PRN: each byte goes to the BIOS's printer service (INT 17h function 00h, LPT1), so
// whatever the BIOS or a resident program behind that vector does with it is what the
// printer gets. A status that reports time-out, an I/O error or no paper becomes a
// critical error on the device PRN, answered through INT 24h like a disk's.
#include <array>
#include <string_view>

#include "pc/bios/bios_data_area.h"
#include "pc/dos/dos.h"
#include "pc/dos/dos_data_layout.h"

namespace pc::dos {

namespace {
constexpr uint8_t kPrintChar = 0x00;
constexpr uint16_t kFirstPrinter = 0;  // DX: LPT1
// INT 17h status bits in AH.
constexpr uint8_t kTimeOut = 0x01;
constexpr uint8_t kIoError = 0x08;
constexpr uint8_t kOutOfPaper = 0x20;
constexpr std::string_view kPrinterName = "PRN     ";
}  // namespace

FarPtr Dos::printer_header_address() const {
  return FarPtr(layout::kDosSegment, layout::kPrinterDeviceHeader);
}

void Dos::InstallPrinterHeader() {
  Memory& mem = m_.memory();
  const FarPtr header = printer_header_address();
  mem.WriteFarPtr(header, FarPtr(layout::kDeviceNextNone, layout::kDeviceNextNone));
  mem.WriteWord(header + layout::kDeviceAttributes, layout::kCharacterDeviceAttributes);
  for (size_t i = 0; i < kPrinterName.size(); ++i) {
    mem.WriteByte(header + static_cast<uint16_t>(layout::kDeviceName + i),
                  static_cast<uint8_t>(kPrinterName[i]));
  }
}

bool Dos::PrintByte(uint8_t ch) {
  bool ignored = false;
  const FsStatus status = WithCriticalErrors(
      [&] {
        Cpu& cpu = m_.cpu();
        const Registers saved = cpu.r;
        cpu.r.set_ah(kPrintChar);
        cpu.r.set_al(ch);
        cpu.r.dx = kFirstPrinter;
        cpu.Interrupt(vec::kPrinter);
        const uint8_t answer = cpu.r.ah();
        cpu.r = saved;
        // No paper usually comes with the I/O error bit; it is the one worth telling.
        uint8_t code = 0;
        if (answer & kOutOfPaper) {
          code = critical_code::kOutOfPaper;
        } else if (answer & kTimeOut) {
          code = critical_code::kNotReady;
        } else if (answer & kIoError) {
          code = critical_code::kWriteFault;
        } else {
          return FsStatus{};
        }
        CriticalError e;
        e.code = code;
        e.writing = true;
        e.printer = true;
        return FsStatus{static_cast<uint8_t>(error::kWriteProtect + code), e};
      },
      ignored);
  return status.ok();
}

}  // namespace pc::dos
