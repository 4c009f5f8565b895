// The terminal cursor that stands for the PC's: the CRT controller draws scan lines
// start..end of the character cell; a terminal offers a block, an underline or a bar.
#pragma once

#include <cstdint>
#include <string>

#include "pc/displayed_screen.h"

namespace pc::render {

enum class CursorShape : uint8_t { kHidden, kBlock, kUnderline, kBar };

// Hidden when the screen hides it, it lies off the screen or its lines start below the
// cell. Start after end (the cursor wraps round the cell, top and bottom) is a block.
// Otherwise: covering three quarters of the cell or more, a block; a thin run (a quarter
// of the cell at most) in the lower half, an underline; anything else (a half-block
// insert cursor, a line at the top), a bar.
CursorShape CursorShapeOf(const DisplayedScreen& screen);

// DECSCUSR for a visible shape, blinking like the PC's cursor.
void AppendCursorShape(CursorShape shape, std::string& out);

}  // namespace pc::render
