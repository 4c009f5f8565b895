// The programs on Z: other than the shell; each one's behaviour is described with its
// source.
#pragma once

#include "pc/dos/dos_program.h"

namespace pc::shell {

dos::ProgramInfo ModeProgram();
dos::ProgramInfo PageProgram();
dos::ProgramInfo ViewProgram();
dos::ProgramInfo GraphProgram();
dos::ProgramInfo DiskBusyProgram();
dos::ProgramInfo DosBusyProgram();
dos::ProgramInfo SideKickLookalikeProgram();
dos::ProgramInfo MoreProgram();
dos::ProgramInfo FindProgram();
dos::ProgramInfo SortProgram();
dos::ProgramInfo HelpProgram();
dos::ProgramInfo TreeProgram();
dos::ProgramInfo DelTreeProgram();
dos::ProgramInfo ChoiceProgram();
dos::ProgramInfo MoveProgram();
dos::ProgramInfo XCopyProgram();
dos::ProgramInfo FcProgram();
dos::ProgramInfo MemProgram();
dos::ProgramInfo AttribProgram();
dos::ProgramInfo LabelProgram();
dos::ProgramInfo SubstProgram();

}  // namespace pc::shell
