/*
 * Turns a seconds argument into a number of BIOS timer ticks and measures how many have passed. A
 * caller parses the argument, converts it, reads the tick count once as its start, then polls
 * until TicksSince reaches the converted number. No state is kept here, so the caller holds the
 * start value.
 */
#include "pc/shell/programs/busy_time.h"

#include "pc/bios/bios_data_area.h"
#include "pc/clock.h"
#include "pc/memory.h"
#include "pc/shell/programs/program_support.h"
#include "pc/shell/shell_syntax.h"

namespace pc::shell {

namespace {
constexpr uint32_t kBiosTicksPerDay = 0x1800B0;
}  // namespace

std::optional<uint32_t> BusySeconds(DosClient& dos, const std::string& tail) {
  const auto words = SplitArguments(tail);
  if (words.empty()) {
    dos.PrintLine("Required parameter missing");
    return std::nullopt;
  }
  const auto seconds = ParseNumber(words[0], kLongestBusySeconds);
  if (!seconds || *seconds == 0 || words.size() > 1) {
    // The second word is blamed only if the first is valid: "5 6" names 6, "0 6" names 0.
    dos.PrintLine("Invalid parameter - " + (seconds && *seconds != 0 ? words[1] : words[0]));
    return std::nullopt;
  }
  return seconds;
}

uint32_t TicksInSeconds(uint32_t seconds) {
  // 64 bits are needed: 3600 seconds of PIT clocks no longer fit in 32.
  const uint64_t pit = uint64_t{seconds} * kPitHz;
  return static_cast<uint32_t>((pit + kTicksPerBiosTick - 1) / kTicksPerBiosTick);
}

uint32_t BiosTicks(Memory& mem) {
  const uint16_t low = mem.ReadWord(bda::At(bda::kTickCount));
  const uint16_t high = mem.ReadWord(bda::At(bda::kTickCount + 2));
  return (uint32_t{high} << 16) | low;
}

uint32_t TicksSince(uint32_t start, uint32_t now) {
  // Handles one midnight: from 1800A0h to 10h is 20h ticks.
  return now >= start ? now - start : now + kBiosTicksPerDay - start;
}

}  // namespace pc::shell
