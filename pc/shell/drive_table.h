// DOS's table of drives, which SUBST changes and TRUENAME and LABEL read: the kernel's own,
// reached directly, as MS-DOS's SUBST and COMMAND.COM reach DOS's current directory
// structures in its memory rather than through INT 21h.
#pragma once

#include "pc/dos/dos_program.h"
#include "pc/dos/file_system.h"

namespace pc::shell {

dos::FileSystem& DriveTable(dos::Process& process);

// The drive that holds a drive's files (0 = A:): the one a substituted drive stands on.
uint8_t HoldingDrive(dos::Process& process, uint8_t drive);

}  // namespace pc::shell
