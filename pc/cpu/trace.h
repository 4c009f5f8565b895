// A trace of what the CPU does, by topic, for finding out why a program misbehaves. Each
// place that traces asks `on(topic)` first: one test of a word when tracing is off.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

namespace trace_topic {
inline constexpr unsigned kInstructions = 1;  // each instruction before it executes
inline constexpr unsigned kInterrupts = 2;    // each interrupt entered, with its kind
inline constexpr unsigned kPorts = 4;         // each IN and OUT, with the value
inline constexpr unsigned kDosCalls = 8;      // each INT 21h, with AH and the registers
inline constexpr unsigned kAll = 15;
}  // namespace trace_topic

// The environment variable that switches tracing on for any program using the machine.
inline constexpr const char* kTraceEnvironment = "PC_TRACE";

class Trace {
 public:
  // Topics from the environment variable, when it is set and valid.
  Trace();

  bool on(unsigned topic) const { return (topics_ & topic) != 0; }
  unsigned topics() const { return topics_; }
  void Enable(unsigned topics) { topics_ = topics; }
  // Where lines go; standard error unless set.
  void SetOutput(std::FILE* out) { out_ = out; }
  void Line(const std::string& text) const;

  // "instructions,interrupts,ports,dos" (any of them, comma-separated) or "all"; nothing
  // for an unknown word.
  static std::optional<unsigned> ParseTopics(std::string_view text);

 private:
  unsigned topics_ = 0;
  std::FILE* out_ = stderr;
};

}  // namespace pc
