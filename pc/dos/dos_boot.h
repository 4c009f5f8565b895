// Booting DOS: the program the BIOS bootstrap (INT 19h) runs on a machine with DOS.
#pragma once

#include "pc/dos/dos_config.h"
#include "pc/cpu/native.h"

namespace pc::dos {

// For MachineConfig::boot: installs DOS (owned by the machine from then on), makes the
// first process with the standard handles, and runs DosConfig::shell when the registry
// has it. With no shell, or once it has ended, DOS idles (INT 28h, then wait for an
// interrupt) with InDOS 0, so resident programs still get their idle calls.
NativeFn MakeDosBoot(DosConfig config);

}  // namespace pc::dos
