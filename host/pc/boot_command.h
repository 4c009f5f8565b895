// The command given with --run: typed at the keyboard, followed by Enter, as soon as the
// first prompt waits for input (the cursor stands just after a '>').
#pragma once

#include <string>
#include <string_view>

#include "pc/displayed_screen.h"
#include "pc/driver.h"

namespace pc::host {

inline constexpr PitTicks kBootPromptLimit = TicksFromSeconds(30);

bool PromptShown(const DisplayedScreen& screen);

// The keys for the command and Enter, in code page 437 (host UTF-8 converted).
std::string BootCommandKeys(std::string_view command_utf8);

// Headless: runs until the prompt shows, types the command; false if no prompt came.
bool TypeBootCommand(Driver& driver, std::string_view command_utf8,
                     PitTicks limit = kBootPromptLimit);

}  // namespace pc::host
