// One simulated IBM PC: memory, CPU, devices, its ROM and the virtual clock, built from a
// configuration. Everything is reached through the machine object; there are no globals,
// so a test can build as many PCs as it likes.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "pc/clock.h"
#include "pc/cpu/cpu.h"
#include "pc/cpu/native.h"
#include "pc/devices/keyboard_controller.h"
#include "pc/devices/pic8259.h"
#include "pc/devices/pit8253.h"
#include "pc/devices/real_time_clock.h"
#include "pc/devices/speaker.h"
#include "pc/displayed_screen.h"
#include "pc/firmware.h"
#include "pc/io_bus.h"
#include "pc/machine_config.h"
#include "pc/memory.h"
#include "pc/notes.h"
#include "pc/video/video_adapter.h"

namespace pc {

// Whatever the bootstrap loads; the machine only keeps it alive.
class OperatingSystem {
 public:
  virtual ~OperatingSystem() = default;
  // The PC restarts: called before the reset, with memory and vectors as they were.
  virtual void OnRestart() {}
};

class Machine {
 public:
  // The ROM comes from `make_firmware`, named at the call (see pc/firmware.h).
  explicit Machine(MachineConfig config = {}, FirmwareMaker make_firmware = MakeFirmware);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  const MachineConfig& config() const { return config_; }
  VirtualClock& clock() { return clock_; }
  PitTicks now() const { return clock_.now(); }
  Memory& memory() { return memory_; }
  IoBus& io() { return io_; }
  Cpu& cpu() { return cpu_; }
  Registers& regs() { return cpu_.r; }
  NativeTable& natives() { return natives_; }
  Pic8259& pic() { return pic_; }
  Pit8253& pit() { return pit_; }
  KeyboardController& keyboard() { return keyboard_; }
  Speaker& speaker() { return speaker_; }
  RealTimeClock& rtc() { return rtc_; }
  VideoAdapter& video() { return video_; }
  Firmware& firmware() { return *firmware_; }

  // Power-on reset and self test: memory map, ROM, vectors, BIOS data, devices. Leaves the
  // CPU at the bootstrap with interrupts enabled; safe to call from any thread before Boot.
  void PowerOnReset();
  // The machine thread's body after the reset: the bootstrap (INT 19h), again after each
  // restart. Returns only if the configured boot program does; throws PowerOff or
  // MachineFault.
  void Boot();

  // Writes the stub for a routine at an address (ROM included) and registers it.
  // Returns the routine's index in the native table.
  uint16_t BindNative(FarPtr at, std::string name, NativeFn fn, NativeReturn ret);

  // The operating system the bootstrap loaded (DOS), owned by the machine from then on.
  OperatingSystem* operating_system() { return os_.get(); }
  void set_operating_system(std::unique_ptr<OperatingSystem> os) { os_ = std::move(os); }

  // Something a program asked for that this PC does not model, said once (pc/notes.h).
  void Note(const std::string& text) { notes_.Note(text); }
  Notes& notes() { return notes_; }

  // The displayed text screen, read without charging time.
  DisplayedScreen Screen() const { return video_.Displayed(); }
  std::optional<DisplayedPicture> Picture() const { return video_.Picture(); }

  // Scheduling. The CPU calls ServiceEvents when the clock reaches next_event().
  PitTicks next_event() const { return next_event_; }
  void ServiceEvents();
  void Reschedule();
  // The host's pause point: at `when` the hook runs on the machine thread (it may block
  // there until the host lets the machine go on, and may set a new pause point).
  void SetPausePoint(PitTicks when, std::function<void()> hook);
  void ClearPausePoint();
  // A virtual time after which the machine faults; a guard for tests that run
  // without a driver.
  void SetTimeLimit(PitTicks when);

 private:
  MachineConfig config_;
  Notes notes_;
  VirtualClock clock_;
  Memory memory_;
  IoBus io_;
  NativeTable natives_;
  Cpu cpu_;
  Pic8259 pic_;
  Pit8253 pit_;
  KeyboardController keyboard_;
  Speaker speaker_;
  RealTimeClock rtc_;
  VideoAdapter video_;
  std::unique_ptr<Firmware> firmware_;
  std::unique_ptr<OperatingSystem> os_;

  PitTicks next_event_ = 0;
  PitTicks pause_at_ = ~PitTicks{0};
  PitTicks time_limit_ = ~PitTicks{0};
  std::function<void()> pause_hook_;
};

}  // namespace pc
