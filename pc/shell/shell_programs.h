// The built-in drive Z: as the PC ships it: the command shell and the small programs that
// put the machine into each situation worth trying a resident program in.
//
//   COMMAND.COM  the shell
//   MODE.COM     video modes and rows (MODE CO80, MODE MONO, MODE CON LINES=43, ...)
//   PAGE.COM     shows another display page (PAGE 1)
//   VIEW.COM     a full-screen text viewer waiting in INT 16h with InDOS 0
//   GRAPH.COM    a picture in a graphics mode, until a key is pressed
//   DISKBUSY.COM keeps a disk BIOS call in progress for some seconds
//   DOSBUSY.COM  keeps DOS busy (InDOS 1) for some seconds
//   SK.COM       a resident program with SideKick's timer entry
//   MORE.COM, FIND.COM, SORT.COM   the filters of pipes
//   HELP, TREE, DELTREE, CHOICE, MOVE, XCOPY, FC, MEM, ATTRIB   as DOS has them
#pragma once

#include "pc/dos/dos_config.h"
#include "pc/dos/dos_program.h"

namespace pc::shell {

// Adds the shell and the Z: programs to a registry (replacing programs of the same names).
void RegisterShellPrograms(dos::ProgramRegistry& registry);

// A DOS set-up with the shell and the Z: programs: makes `config.programs` if it is null,
// registers them in it, and points `config.shell` at Z:\COMMAND.COM.
void AddShellPrograms(dos::DosConfig& config);

}  // namespace pc::shell
