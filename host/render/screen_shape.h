// A hand-built screen whose cell vector does not match its rows and columns is a host
// programming error; the renderers refuse it instead of reading past the vector.
#pragma once

#include "pc/displayed_screen.h"

namespace pc::render {

// Throws std::invalid_argument unless the screen holds rows * cols cells.
void CheckScreenShape(const DisplayedScreen& screen);

}  // namespace pc::render
