// The built-in drive Z: as the PC ships it, assembled in one place (drive_z.cpp):
//
//   COMMAND.COM  the shell                                       pc/shell/
//   MODE.COM     video modes and rows (MODE CO80, MODE MONO, MODE CON LINES=43, ...)
//   PAGE.COM     shows another display page (PAGE 1)
//   VIEW.COM     a full-screen text viewer waiting in INT 16h with InDOS 0
//   GRAPH.COM    a picture in a graphics mode, until a key is pressed
//   DISKBUSY.COM keeps a disk BIOS call in progress for some seconds
//   DOSBUSY.COM  keeps DOS busy (InDOS 1) for some seconds
//   SK.COM       a resident program with SideKick's timer entry
//   MORE.COM, FIND.COM, SORT.COM   the filters of pipes
//   HELP, TREE, DELTREE, CHOICE, MOVE, XCOPY, FC, MEM, ATTRIB   as DOS has them
//                                                                 pc/shell/programs/
//   MODLIST.COM  lists the modules of the TSR manager
//   POPDEMO.COM  a resident popup on Alt-P                        tsr/programs/
//   QVIEW.EXE    shows a snapshot file                            qview/
#pragma once

#include "pc/dos/dos_config.h"
#include "pc/dos/dos_program.h"

namespace pc::drive_z {

// Adds every program of Z: to a registry (replacing programs of the same names).
void RegisterPrograms(dos::ProgramRegistry& registry);

// A DOS set-up with Z: as shipped: makes `config.programs` if it is null, registers the
// programs in it, and points `config.shell` at Z:\COMMAND.COM.
void AddTo(dos::DosConfig& config);

}  // namespace pc::drive_z
