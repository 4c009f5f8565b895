/*
 * Collects distinct texts under one mutex and replays them to a later sink.
 */
#include "pc/notes.h"

namespace pc {

void Notes::Note(const std::string& text) {
  const std::lock_guard lock(mutex_);
  if (!seen_.insert(text).second) return;
  notes_.push_back(text);
  // The sink runs under the lock, so it must not call this object.
  if (sink_) sink_(text);
}

void Notes::SetSink(Sink sink) {
  const std::lock_guard lock(mutex_);
  sink_ = std::move(sink);
  if (!sink_) return;
  for (const std::string& text : notes_) sink_(text);
}

std::vector<std::string> Notes::all() const {
  const std::lock_guard lock(mutex_);
  return notes_;
}

}  // namespace pc
