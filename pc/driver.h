// Drives a machine from the host in lock-step. The machine runs on its own thread, but
// only while a call here waits for it: run for a virtual time, or until a condition holds
// (with a virtual time limit). Between calls the machine stands still at a point between
// two operations, and the host may read and change it freely. The same inputs give the
// same run.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "pc/devices/speaker.h"
#include "pc/displayed_picture.h"
#include "pc/displayed_screen.h"
#include "pc/keys.h"
#include "pc/machine.h"

namespace pc {

class Driver {
 public:
  explicit Driver(MachineConfig config = {}, FirmwareMaker make_firmware = MakeFirmware);
  ~Driver();
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  // The machine; touch it only between calls that run it.
  Machine& machine() { return machine_; }
  PitTicks now() const { return machine_.now(); }

  // Resets the machine and starts its thread; the machine stands still until run.
  void PowerOn();
  // Lets the machine run for a virtual duration. A machine fault is thrown here.
  void RunFor(PitTicks duration);
  // Runs until the condition holds, checked on the machine every `check_every` ticks of
  // virtual time, or until `limit` has passed. Returns whether it held.
  bool RunUntil(const std::function<bool(Machine&)>& condition, PitTicks limit,
                PitTicks check_every = TicksFromMicroseconds(500));
  // Switches the machine off; further runs fault.
  void PowerOffNow();
  bool powered() const { return started_ && !finished_; }

  // Keys. Each queues scan codes at the keyboard; they arrive as the machine runs.
  void Press(KeyCode key);
  void Release(KeyCode key);
  // A key name with modifiers, "ctrl+tab"; false for a name no key has.
  bool Tap(std::string_view chord);
  // Types code page 437 bytes.
  void Type(std::string_view text);
  // Runs until the keyboard has delivered everything queued (within `limit`).
  bool RunUntilKeysDelivered(PitTicks limit = TicksFromSeconds(10));

  DisplayedScreen Screen() const { return machine_.Screen(); }
  std::optional<DisplayedPicture> Picture() const { return machine_.Picture(); }
  // Speaker events since the previous call.
  std::vector<SpeakerEvent> TakeSpeakerEvents();

 private:
  void ThreadMain();
  void HandToHost();  // machine thread: yield and wait for the next run
  void RunMachine();  // host thread: let the machine go and wait for it
  void QueueCodes(const std::vector<uint8_t>& codes);

  Machine machine_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool machine_turn_ = false;
  bool power_off_ = false;
  bool started_ = false;
  bool finished_ = false;
  std::exception_ptr fault_;
  size_t speaker_read_ = 0;
};

}  // namespace pc
