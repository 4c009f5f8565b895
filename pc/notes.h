// What the simulated PC was asked for and does not model: a program programmed the
// interrupt controller in a way it ignores, called a DOS function it lacks, read a port no
// device answers. Nothing of that is accepted silently: each distinct note is kept once,
// in order, and handed to the sink the host sets (the headless run prints it on standard
// error).
#pragma once

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace pc {

class Notes {
 public:
  using Sink = std::function<void(const std::string& text)>;

  // Keeps `text` unless it was noted before; a new note goes to the sink too.
  void Note(const std::string& text);
  // Every note so far goes to `sink` at once, and each new one from then on.
  void SetSink(Sink sink);
  std::vector<std::string> all() const;

 private:
  mutable std::mutex mutex_;
  std::set<std::string> seen_;
  std::vector<std::string> notes_;
  Sink sink_;
};

}  // namespace pc
