// Cursor shapes: programs give start and end lines as for the CGA's 8-line cells (or the
// MDA's 14-line ones); the EGA, VGA and MCGA BIOSes carry such shapes over to their taller
// cells unless a program has switched that emulation off (0040h:0087h bit 0).
#pragma once

#include <cstdint>

namespace pc::video {

inline constexpr uint16_t kColorCursor = 0x0607;
inline constexpr uint16_t kMonoCursor = 0x0B0C;

// The start and end lines (start in the high byte) to program for a shape. A shape whose
// lines both fit an 8-line cell is carried over to a taller cell: lines in the top half
// keep their place, lines in the bottom half move down by the extra height less one, so
// that the usual underline 6-7 lands on the two lines above the cell's last one (0B0Ch in
// 14-line cells, 0D0Eh in 16-line ones). A hidden shape (start bit 5) and shapes already
// in the taller cell's terms are taken as they are.
uint16_t EmulatedCursorShape(uint16_t shape, int char_height);

}  // namespace pc::video
