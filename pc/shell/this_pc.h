// One line that says what this PC is, for VER, MEM and HELP: the display the BIOS
// reports and the conventional memory INT 12h gives.
#pragma once

#include <string>

#include "pc/shell/dos_client.h"

namespace pc::shell {

// "Quill PC: a simulated IBM PC with a VGA display and 640K of memory".
std::string ThisPcLine(DosClient& dos);

}  // namespace pc::shell
