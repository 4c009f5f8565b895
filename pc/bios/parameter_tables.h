// The tables two of the BIOS's vectors point at rather than code: INT 1Dh, the 6845
// parameters of the MDA and CGA modes, and INT 1Eh, the diskette controller's parameters.
// A program that reads or changes them (as DOS changes the sectors per track of a drive)
// finds them where the vectors say, never in the vector table itself.
#pragma once

#include "pc/address.h"
#include "pc/cpu/native.h"

namespace pc {

// Four sets of the 6845's sixteen registers (40 x 25, 80 x 25, the graphics modes, the
// monochrome mode), the length of video memory each group of modes uses, then the columns
// and the mode control byte of modes 0 to 7.
FarPtr PlaceVideoParameterTable(CodeArea& code);

// The eleven bytes of a 360 KB drive: step rate and head unload, head load and DMA, the
// motor's switch-off delay, 512-byte sectors, 9 to a track, the gaps, the format filler, the
// head settle and motor start times.
FarPtr PlaceDisketteParameterTable(CodeArea& code);

}  // namespace pc
