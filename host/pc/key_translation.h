// Host key events as the PC keyboard's scan codes. The terminal tells us only that a key
// was pressed (kitty reports releases only with flags we do not ask for, and the other
// forms never do), so every key becomes its make code followed at once by its break
// code, with the modifiers' make codes before it and their break codes after.
#pragma once

#include <cstdint>
#include <vector>

#include "host/pc/host_key.h"

namespace pc::host {

// Empty for a key the PC keyboard has no way to type.
std::vector<uint8_t> ScanCodesFor(const HostKey& key);

}  // namespace pc::host
