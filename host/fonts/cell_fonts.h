// The fonts the adapters draw their text cells with, 8 dots wide, taken from Debian's
// console-data package: 16 lines (VGA, MCGA), 14 (MDA, EGA) and 8 (CGA, and the 43 and 50
// line screens of the EGA and VGA). The package's 14 and 8 line fonts in code page 437
// order are its cp865 fonts, which draw 9Bh, 9Dh and AFh as the Nordic ø, Ø and ¤; those
// three come from its Latin-1 font of the same height, as the PC's ¢, ¥ and ».
#pragma once

#include <filesystem>

#include "host/fonts/psf_font.h"

namespace pc::fonts {

inline constexpr const char* kConsoleFontFolder = "/usr/share/consolefonts";

// The font for cells of `char_height` lines; the 16-line font for a height there is none
// for. Throws FontError naming the missing file and the package that provides it.
PsfFont LoadCellFont(int char_height, const std::filesystem::path& folder = kConsoleFontFolder);

}  // namespace pc::fonts
