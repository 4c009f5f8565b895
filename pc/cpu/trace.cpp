/*
 * Turns a comma-separated list of topic words, from the environment or a caller, into the bit mask
 * that decides what is traced, and writes finished lines to the chosen stream.
 */
#include "pc/cpu/trace.h"

#include <cstdlib>

namespace pc {

Trace::Trace() {
  if (const char* env = std::getenv(kTraceEnvironment)) {
    if (auto topics = ParseTopics(env)) topics_ = *topics;
  }
}

void Trace::Line(const std::string& text) const {
  std::fputs(text.c_str(), out_);
  std::fputc('\n', out_);
}

std::optional<unsigned> Trace::ParseTopics(std::string_view text) {
  unsigned topics = 0;
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string_view word = text.substr(0, comma);
    if (word == "instructions") {
      topics |= trace_topic::kInstructions;
    } else if (word == "interrupts") {
      topics |= trace_topic::kInterrupts;
    } else if (word == "ports") {
      topics |= trace_topic::kPorts;
    } else if (word == "dos") {
      topics |= trace_topic::kDosCalls;
    } else if (word == "all") {
      topics |= trace_topic::kAll;
    } else if (!word.empty()) {
      // Empty words are skipped: "ports,,dos" gives 4 | 8 = 12, and an empty text gives 0, a valid
      // mask.
      return std::nullopt;
    }
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return topics;
}

}  // namespace pc
