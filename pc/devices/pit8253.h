// The 8253 programmable interval timer: three 16-bit counters driven at 1.193182 MHz.
// Channel 0 drives IRQ0 (the BIOS programs 65536, about 18.2 Hz); channel 2, gated from
// port 61h, drives the speaker. Counting is computed from the virtual clock, not stepped.
// Modes 2 and 3 repeat; modes 0 and 4 end one count after the load. What it does not model
// (BCD counting, the gate-started modes 1 and 5, the 8254's read-back command) is named
// once in a note.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "pc/clock.h"

namespace pc {

class Notes;

class Pit8253 {
 public:
  // How the counter's 16 bits go through its 8-bit port, as the control word chose.
  enum class Access : uint8_t { kLatch, kLowOnly, kHighOnly, kLowThenHigh };
  // Which byte of a low-then-high pair the port takes or gives next.
  enum class Byte : uint8_t { kLow, kHigh };

  static constexpr int kChannels = 3;
  static constexpr uint8_t kModeSquareWave = 3;
  static constexpr uint8_t kModeRateGenerator = 2;

  explicit Pit8253(const VirtualClock& clock) : clock_(clock) {}
  // Where programming this timer does not model goes.
  void SetNotes(Notes* notes) { notes_ = notes; }

  // Called each time channel 0's output starts a new period (the IRQ0 edge).
  void SetChannel0Listener(std::function<void()> fn) { on_channel0_ = std::move(fn); }
  // Called when channel 2's mode or count changes.
  void SetChannel2Listener(std::function<void()> fn) { on_channel2_ = std::move(fn); }

  void WriteControl(uint8_t value);
  void WriteCounter(int channel, uint8_t value);
  uint8_t ReadCounter(int channel);

  // Channel 2's gate (port 61h bit 0).
  void SetGate2(bool on) { gate2_ = on; }
  bool gate2() const { return gate2_; }
  bool Channel2Output() const;

  uint8_t mode(int channel) const { return ch_[channel].mode; }
  // The divisor in effect, 1..65536 (a programmed 0 counts 65536).
  uint32_t Divisor(int channel) const { return ch_[channel].Period(); }
  bool counting(int channel) const { return ch_[channel].counting; }

  PitTicks NextEvent() const { return next_irq_; }
  void Service(PitTicks now);

 private:
  struct Channel {
    uint8_t mode = 0;
    Access access = Access::kLowThenHigh;
    uint16_t reload = 0;
    Byte write_next = Byte::kLow;
    bool counting = false;
    PitTicks load_time = 0;
    bool latched = false;
    uint16_t latch = 0;
    Byte read_next = Byte::kLow;
    uint32_t Period() const { return reload == 0 ? 0x10000u : reload; }
  };

  uint16_t CurrentCount(int channel) const;
  void Loaded(int channel);
  void Note(const std::string& text);

  const VirtualClock& clock_;
  Notes* notes_ = nullptr;
  std::array<Channel, kChannels> ch_{};
  bool gate2_ = false;
  PitTicks next_irq_ = ~PitTicks{0};
  std::function<void()> on_channel0_;
  std::function<void()> on_channel2_;
};

}  // namespace pc
