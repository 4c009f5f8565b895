/*
 * Picks the video ROM glyph table that matches a cell height and wraps it as a font, with 8x16
 * serving every height except 8 and 14.
 */
#include "host/qview/rom_cell_font.h"

#include "pc/bios/rom_font_glyphs.h"
#include "pc/bios/video_modes.h"

namespace pc::qview {

fonts::PsfFont RomCellFont(int char_height) {
  switch (char_height) {
    case video::kCell8:
      return fonts::PsfFont::FromCp437Rows(video::kCell8, video::kRomGlyphs8x8);
    case video::kCell14:
      return fonts::PsfFont::FromCp437Rows(video::kCell14, video::kRomGlyphs8x14);
    default:
      return fonts::PsfFont::FromCp437Rows(video::kCell16, video::kRomGlyphs8x16);
  }
}

}  // namespace pc::qview
