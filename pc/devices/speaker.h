// The speaker: sounds while timer channel 2 runs a square wave with its gate and the data
// bit of port 61h both on. Every sound is logged with its frequency and its start and stop
// times on the virtual clock. A sound is a "beep" when the BIOS's bell routine made it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "pc/clock.h"

namespace pc {

enum class SoundKind : uint8_t { kTone, kBeep };

struct SpeakerEvent {
  SoundKind kind = SoundKind::kTone;
  double hz = 0;
  PitTicks start = 0;
  std::optional<PitTicks> stop;  // empty while it still sounds
};

class Speaker {
 public:
  explicit Speaker(const VirtualClock& clock) : clock_(clock) {}

  // The state of the inputs now; hz 0 is silence.
  void Update(double hz);
  // The BIOS marks the sounds its bell routine makes.
  void SetSource(SoundKind kind) { source_ = kind; }

  bool sounding() const { return current_hz_ > 0; }
  const std::vector<SpeakerEvent>& log() const { return log_; }
  // The events from index `from` on.
  std::vector<SpeakerEvent> EventsSince(size_t from) const;

 private:
  const VirtualClock& clock_;
  std::vector<SpeakerEvent> log_;
  double current_hz_ = 0;
  SoundKind source_ = SoundKind::kTone;
};

}  // namespace pc
