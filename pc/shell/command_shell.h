// COMMAND.COM: the command shell on the built-in drive.
//
// Tail options: /P makes it permanent (AUTOEXEC.BAT from the root of the current drive
// runs first, EXIT does nothing); /C command runs the command and ends; /K command runs it
// and goes on at the prompt. The shell that DOS's first process starts is permanent
// unless it is given /C.
#pragma once

#include <string_view>

#include "pc/dos/dos_program.h"

namespace pc::shell {

inline constexpr std::string_view kShellName = "COMMAND.COM";

dos::ProgramInfo CommandShellProgram();

}  // namespace pc::shell
