// The BIOS: power-on set-up of the vector table, the BIOS data area and the ROM bytes, and
// the services behind the vectors, each a native routine in the ROM's code area.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/address.h"
#include "pc/clock.h"
#include "pc/cpu/native.h"
#include "pc/firmware.h"

namespace pc {

class Machine;
class KeyboardServices;
class VideoServices;

class Bios : public Firmware {
 public:
  explicit Bios(Machine& machine);
  ~Bios() override;

  // Vectors, data area, ROM identification, interrupt controller and timer, initial
  // video mode. Interrupts are left enabled at the controller; the CPU's IF is the caller's.
  void PowerOnSelfTest() override;
  // INT 19h: runs the configured boot program, or waits for interrupts forever.
  void Bootstrap();

  CodeArea& code() { return code_; }
  KeyboardServices& keyboard() { return *keyboard_; }
  VideoServices& video() { return *video_; }

  // The bell: 896 Hz for a quarter second through timer channel 2, logged as a beep.
  void Beep();
  // A beep of another pitch and length (the keyboard's full-buffer beep).
  void Beep(uint16_t divisor, PitTicks duration);

  // Lines the print-screen service wrote, one per screen row.
  const std::vector<std::string>& printer_log() const { return printer_log_; }
  std::vector<std::string>& printer_log() { return printer_log_; }
  // An IRET in ROM, the default for vectors nobody serves.
  FarPtr dummy_iret() const { return dummy_iret_; }
  // The print-screen service (INT 05h), which follows the rows of the mode on display; the
  // EGA's and VGA's "alternate print screen" (INT 10h 12h BL=20h) puts it back in INT 05h.
  FarPtr print_screen() const { return print_screen_; }

 private:
  void InstallVectors();
  void InitDataArea();
  void WriteRomIdentification();
  void ProgramDevices();

  Machine& m_;
  CodeArea code_;
  std::unique_ptr<KeyboardServices> keyboard_;
  std::unique_ptr<VideoServices> video_;
  std::vector<std::string> printer_log_;
  FarPtr dummy_iret_;
  FarPtr print_screen_;
  std::optional<uint16_t> return_stub_;  // its native routine, bound at each start-up
};

// The machine's BIOS, for its own services and for whoever inspects it.
Bios& BiosOf(Machine& machine);

// The other services install themselves into the BIOS code area and the vector table.
void InstallTimerServices(Machine& m, CodeArea& code);
void InstallDiskServices(Machine& m, CodeArea& code);
// Binds the print-screen service, points INT 05h at it and returns its address.
FarPtr InstallPrintScreen(Machine& m, CodeArea& code);
void InstallSystemServices(Machine& m, CodeArea& code);
void InstallSerialPrinterServices(Machine& m, CodeArea& code);
void InstallClockServices(Machine& m, CodeArea& code);
// The POST's part for the real-time clock: its form, its configuration bytes, and the
// tick count set from its time.
void InitClock(Machine& m);
// From the timer tick: INT 4Ah when the clock's alarm time has come.
void ServeClockAlarm(Machine& m);
// The port tables and time-outs of the serial and printer services, as the POST leaves them.
void InitSerialPrinterData(Machine& m);

}  // namespace pc
