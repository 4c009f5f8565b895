// The fonts the simulated adapters draw their text cells with: the video ROM's own 8x8,
// 8x14 and 8x16 glyphs, built into the program, so a picture shows the characters the PC
// shows and needs no font files where it runs.
#pragma once

#include "host/fonts/psf_font.h"

namespace pc::qview {

// The ROM font for cells of `char_height` lines: 8, 14 or 16; the 16-line font for a height
// the ROM has none for (a program's own font, say).
fonts::PsfFont RomCellFont(int char_height);

}  // namespace pc::qview
