// The displayed screen as plain UTF-8 text: one line per row, each ending in a newline,
// trailing blanks removed. Every cell goes through the screen-code glyph table, so the
// result holds no control byte but the newlines. A graphics mode gives a one-line note.
#pragma once

#include <string>

#include "pc/displayed_screen.h"

namespace pc::render {

std::string RenderText(const DisplayedScreen& screen);

// The note shown for a screen in a graphics mode, without a newline.
std::string GraphicsModeNote(const DisplayedScreen& screen);

}  // namespace pc::render
