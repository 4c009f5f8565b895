#include "host/qview/rom_cell_font.h"

#include "pc/bios/rom_font_glyphs.h"

namespace pc::qview {

namespace {
constexpr int kCgaLines = 8;
constexpr int kEgaLines = 14;
constexpr int kVgaLines = 16;
}  // namespace

fonts::PsfFont RomCellFont(int char_height) {
  switch (char_height) {
    case kCgaLines:
      return fonts::PsfFont::FromCp437Rows(kCgaLines, video::kRomGlyphs8x8);
    case kEgaLines:
      return fonts::PsfFont::FromCp437Rows(kEgaLines, video::kRomGlyphs8x14);
    default:
      return fonts::PsfFont::FromCp437Rows(kVgaLines, video::kRomGlyphs8x16);
  }
}

}  // namespace pc::qview
