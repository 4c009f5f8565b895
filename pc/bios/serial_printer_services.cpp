// INT 14h (serial ports) and INT 17h (printers). This PC has no serial or parallel
// adapter: the port tables in the data area hold zeros, and the AT BIOS, finding no base
// address for the port asked for (or a port number past its table), returns at once with
// every register as the caller left it. Whatever the caller had in AH is the status it
// reads back: a program that asks for the printer's status (AH = 02h) sees neither
// "selected" nor "not busy", and one that prints (AH = 00h) sees no error bit.
#include "pc/bios/bios.h"
#include "pc/bios/bios_data_area.h"
#include "pc/machine.h"

namespace pc {

namespace {

// The port numbers each table has room for (DX).
constexpr uint16_t kSerialPorts = 4;
constexpr uint16_t kPrinterPorts = 3;

// What the POST writes for each adapter's time-out, in the units each service counts.
constexpr uint8_t kPrinterTimeOut = 0x14;
constexpr uint8_t kSerialTimeOut = 0x01;

uint16_t PortBase(Machine& m, uint16_t table, uint16_t port) {
  return m.memory().ReadWord(bda::At(static_cast<uint16_t>(table + 2 * port)));
}

}  // namespace

void InitSerialPrinterData(Machine& m) {
  Memory& mem = m.memory();
  for (uint16_t p = 0; p < kSerialPorts; ++p) {
    mem.WriteWord(bda::At(static_cast<uint16_t>(bda::kSerialBase + 2 * p)), 0);
    mem.WriteByte(bda::At(static_cast<uint16_t>(bda::kSerialTimeOut + p)), kSerialTimeOut);
  }
  for (uint16_t p = 0; p < kPrinterPorts; ++p) {
    mem.WriteWord(bda::At(static_cast<uint16_t>(bda::kPrinterBase + 2 * p)), 0);
    mem.WriteByte(bda::At(static_cast<uint16_t>(bda::kPrinterTimeOut + p)), kPrinterTimeOut);
  }
}

void InstallSerialPrinterServices(Machine& m, CodeArea& code) {
  // With an adapter present the functions would run here; none is, so every call that
  // finds no base address returns untouched.
  const FarPtr serial = code.Bind("INT 14h serial", [](Machine& m) {
    const uint16_t port = m.regs().dx;
    if (port >= kSerialPorts || PortBase(m, bda::kSerialBase, port) == 0) return;
    m.Note("INT 14h: a serial port is listed in the BIOS data area, but this PC has none");
  });
  const FarPtr printer = code.Bind("INT 17h printer", [](Machine& m) {
    const uint16_t port = m.regs().dx;
    if (port >= kPrinterPorts || PortBase(m, bda::kPrinterBase, port) == 0) return;
    m.Note("INT 17h: a printer port is listed in the BIOS data area, but this PC has none");
  });
  m.memory().WriteFarPtr(VectorAddress(vec::kSerial), serial);
  m.memory().WriteFarPtr(VectorAddress(vec::kPrinter), printer);
}

}  // namespace pc
