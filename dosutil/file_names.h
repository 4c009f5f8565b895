// Operations on DOS file names held as length-prefixed strings: trimming what the user
// typed, finding the dot of an extension and putting a new extension in place. They take
// their arguments by value, change none of them, and touch no character outside their
// strings; a result longer than 255 characters is cut to its first 255.
#pragma once

#include <cstdint>

#include "pc/runtime/pstring.h"

namespace pc::dosutil {

using runtime::PString;

// S without its leading and trailing characters of code 20h or lower (compared unsigned,
// so characters from 80h up stay). Characters inside the string stay.
PString StripEdges(PString S);

// True when S ends in an extension: its last "." has no "\" after it. DotPos is set in any
// case: the position (from 1) of the last "." in S, or 0 when there is none.
bool FindExtensionDot(const PString& S, uint16_t& DotPos);

// Name with its extension replaced by Ext (given without the "."), or with "." and Ext
// appended when Name has no extension.
PString ReplaceExtension(const PString& Name, const PString& Ext);

}  // namespace pc::dosutil
