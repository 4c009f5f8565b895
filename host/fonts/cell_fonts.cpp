#include "host/fonts/cell_fonts.h"

#include <array>
#include <cstdint>

namespace pc::fonts {

namespace {

struct CellFontFiles {
  int height;
  const char* base;     // in code page 437 order but for the Nordic letters
  const char* latin_1;  // where the PC's characters at those places come from
};

constexpr std::array<CellFontFiles, 2> kSmallFonts = {{
    {14, "cp865-8x14.psf.gz", "iso01.f14.psf.gz"},
    {8, "cp865-8x8.psf.gz", "iso01.f08.psf.gz"},
}};

// The places where code page 865 differs from 437: ø ¢, Ø ¥, ¤ ».
constexpr std::array<uint8_t, 3> kNordicPlaces = {0x9B, 0x9D, 0xAF};

}  // namespace

PsfFont LoadCellFont(int char_height, const std::filesystem::path& folder) {
  for (const CellFontFiles& files : kSmallFonts) {
    if (files.height != char_height) continue;
    PsfFont font = LoadDefaultFont(folder / files.base);
    const PsfFont latin_1 = LoadDefaultFont(folder / files.latin_1);
    try {
      for (const uint8_t place : kNordicPlaces) font.TakeGlyph(place, latin_1);
    } catch (const FontError& e) {
      throw FontError((folder / files.latin_1).string() + ": " + e.what());
    }
    return font;
  }
  return LoadDefaultFont(folder / std::filesystem::path(kDefaultFontPath).filename());
}

}  // namespace pc::fonts
