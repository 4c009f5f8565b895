// The 8253 programmable interval timer: three 16-bit counters driven at 1.193182 MHz.
// Channel 0 drives IRQ0 (the BIOS programs 65536, about 18.2 Hz); channel 2, gated from
// port 61h, drives the speaker. Counting is computed from the virtual clock, not stepped.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "pc/clock.h"

namespace pc {

class Pit8253 {
 public:
  static constexpr int kChannels = 3;
  static constexpr uint8_t kModeSquareWave = 3;
  static constexpr uint8_t kModeRateGenerator = 2;

  explicit Pit8253(const VirtualClock& clock) : clock_(clock) {}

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
    uint8_t access = 3;  // 1 low byte, 2 high byte, 3 low then high
    uint16_t reload = 0;
    bool high_next = false;
    bool counting = false;
    PitTicks load_time = 0;
    bool latched = false;
    uint16_t latch = 0;
    bool read_high_next = false;
    uint32_t Period() const { return reload == 0 ? 0x10000u : reload; }
  };

  uint16_t CurrentCount(int channel) const;
  void Loaded(int channel);

  const VirtualClock& clock_;
  std::array<Channel, kChannels> ch_{};
  bool gate2_ = false;
  PitTicks next_irq_ = ~PitTicks{0};
  std::function<void()> on_channel0_;
  std::function<void()> on_channel2_;
};

}  // namespace pc
