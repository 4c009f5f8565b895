/*
 * Logs frequency changes as events, ending the sounding one at the tick the next starts.
 */
#include "pc/devices/speaker.h"

namespace pc {

void Speaker::Update(double hz) {
  if (hz == current_hz_) return;
  const PitTicks now = clock_.now();
  if (current_hz_ > 0 && !log_.empty()) log_.back().stop = now;
  current_hz_ = hz;
  if (hz > 0) log_.push_back(SpeakerEvent{source_, hz, now, std::nullopt});
}

std::vector<SpeakerEvent> Speaker::EventsSince(size_t from) const {
  // A start index past the end would make the iterator range invalid.
  if (from >= log_.size()) return {};
  return {log_.begin() + static_cast<std::ptrdiff_t>(from), log_.end()};
}

}  // namespace pc
