// The seconds argument of DISKBUSY and DOSBUSY, and the BIOS tick count they measure it on
// (the dword at 0040h:006Ch, 18.2 ticks a second, back to 0 at midnight).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "pc/memory.h"
#include "pc/shell/dos_client.h"

namespace pc::shell {

inline constexpr uint32_t kLongestBusySeconds = 3600;

// The seconds the command tail asks for (1 to an hour); nullopt after saying what is wrong.
std::optional<uint32_t> BusySeconds(DosClient& dos, const std::string& tail);

// BIOS timer ticks in that many seconds, rounded up.
uint32_t TicksInSeconds(uint32_t seconds);

uint32_t BiosTicks(Memory& memory);
// Ticks from `start` to `now`, across midnight.
uint32_t TicksSince(uint32_t start, uint32_t now);

}  // namespace pc::shell
