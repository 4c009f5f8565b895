/*
 * Moves queued scan codes through a one-byte buffer, spaced by a transmission time: Service fills
 * it once ready_at_ has come, and ReadData or Acknowledge empties it and starts the next wait.
 */
#include "pc/devices/keyboard_controller.h"

#include <algorithm>

namespace pc {

namespace {
constexpr PitTicks kNever = ~PitTicks{0};
}

void KeyboardController::Enqueue(uint8_t scan_code) {
  // The max keeps a wait already running after a recent read.
  if (queue_.empty() && !output_full_) ready_at_ = std::max(ready_at_, clock_.now() + kByteTime);
  queue_.push_back(scan_code);
}

uint8_t KeyboardController::ReadData() {
  if (output_full_) {
    output_full_ = false;
    ready_at_ = clock_.now() + kByteTime;
  }
  return output_;
}

void KeyboardController::Acknowledge() {
  if (output_full_) {
    output_full_ = false;
    ready_at_ = clock_.now() + kByteTime;
  }
}

PitTicks KeyboardController::NextEvent() const {
  if (output_full_ || queue_.empty()) return kNever;
  return ready_at_;
}

void KeyboardController::Service(PitTicks now) {
  if (output_full_ || queue_.empty() || now < ready_at_) return;
  output_ = queue_.front();
  queue_.pop_front();
  // Set before the callback, so a handler that reads at once finds the byte.
  output_full_ = true;
  if (raise_irq_) raise_irq_();
}

}  // namespace pc
