// The keyboard interface: scan codes (set 1, with E0h prefixes) queued by the host arrive
// one byte at a time in the output buffer at port 60h, each raising IRQ1. The next byte
// follows once the current one has been read and acknowledged (the port 61h bit 7 pulse of
// the PC/XT, or the read itself as on the AT) and a byte's transmission time has passed.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

#include "pc/clock.h"

namespace pc {

class KeyboardController {
 public:
  // A keyboard sends a byte in about a millisecond.
  static constexpr PitTicks kByteTime = TicksFromMicroseconds(1000);
  static constexpr uint8_t kStatusOutputFull = 0x01;

  explicit KeyboardController(const VirtualClock& clock) : clock_(clock) {}

  void SetIrqListener(std::function<void()> fn) { raise_irq_ = std::move(fn); }

  // The host's side: bytes to send, in order.
  void Enqueue(uint8_t scan_code);
  size_t queued() const { return queue_.size(); }
  bool idle() const { return queue_.empty() && !output_full_; }

  // The PC's side.
  uint8_t ReadData();
  uint8_t ReadStatus() const { return output_full_ ? kStatusOutputFull : 0; }
  void Acknowledge();  // the rising edge of port 61h bit 7

  PitTicks NextEvent() const;
  void Service(PitTicks now);

 private:
  const VirtualClock& clock_;
  std::deque<uint8_t> queue_;
  uint8_t output_ = 0;
  bool output_full_ = false;
  PitTicks ready_at_ = 0;  // when the next byte may be sent
  std::function<void()> raise_irq_;
};

}  // namespace pc
