// The program's command-line parameters, read from PC memory: the command tail in the
// PSP at 0080h (a length byte and the text) and the program's path, which DOS 3.00 and
// later put after the environment strings.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "pc/runtime/pstring.h"

namespace pc {
class Memory;
}

namespace pc::runtime {

// The arguments of a command tail: split at every run of characters with codes up to 20h
// (blanks, tabs and other control characters); no quoting.
std::vector<PString> SplitParameters(std::string_view tail);

// The tail text as it stands in the PSP (at most 127 characters).
std::string ReadCommandTail(Memory& memory, uint16_t psp);

// The program's full path from the environment block: after the strings and their empty
// terminator, a word count (1) and the ASCIZ path. Empty when the block has none.
PString ReadProgramPath(Memory& memory, uint16_t environment);

}  // namespace pc::runtime
