// Which video page the display shows: where the CRT controller starts reading, in pages
// of the size the BIOS keeps for the mode.
#pragma once

#include "pc/machine.h"

namespace pc::host {

// The BIOS's active page when the page size is unknown (no mode set yet).
int DisplayedPage(Machine& machine);

}  // namespace pc::host
