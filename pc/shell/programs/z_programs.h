// The programs on Z: other than the shell; each one's behaviour is described with its
// source.
#pragma once

#include "pc/dos/dos_program.h"

namespace pc::shell {

dos::ProgramSpec ModeSpec();
dos::ProgramSpec PageSpec();
dos::ProgramSpec ViewSpec();
dos::ProgramSpec GraphSpec();
dos::ProgramSpec DiskBusySpec();
dos::ProgramSpec DosBusySpec();
dos::ProgramSpec SideKickLookalikeSpec();

}  // namespace pc::shell
