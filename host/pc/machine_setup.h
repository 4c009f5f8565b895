// The machine the options describe: adapter, ROM, and DOS booted from the drives.
#pragma once

#include <string>
#include <vector>

#include "host/pc/options.h"
#include "pc/dos/dos_config.h"
#include "pc/machine_config.h"

namespace pc::host {

dos::DosConfig BuildDosConfig(const PcOptions& options);
MachineConfig BuildMachineConfig(const PcOptions& options);

// "C: ~/.local/share/quill-pc/c (read only)", one per drive, for the status line.
std::vector<std::string> DriveDescriptions(const std::vector<dos::DriveConfig>& drives);

}  // namespace pc::host
