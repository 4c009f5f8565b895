/*
 * Checks the screen's shape, then builds the text row by row, or returns the note alone for a
 * graphics mode.
 */
#include "host/render/text_renderer.h"

#include <cstdio>

#include "host/render/cp437.h"
#include "host/render/screen_shape.h"

namespace pc::render {

namespace {
// Bytes that the character generator draws as an empty cell.
bool IsBlank(uint8_t byte) {
  return byte == 0x00 || byte == ' ' || byte == 0xFF;
}
}  // namespace

std::string GraphicsModeNote(const DisplayedScreen& screen) {
  char note[64];
  std::snprintf(note, sizeof note, "[graphics mode %02Xh: no text to show]",
                static_cast<unsigned>(screen.bios_mode));
  return note;
}

std::string RenderText(const DisplayedScreen& screen) {
  CheckScreenShape(screen);
  if (!screen.text_mode) return GraphicsModeNote(screen) + "\n";
  std::string out;
  // One byte per cell plus the newline; glyphs of several UTF-8 bytes can make the string grow
  // past this.
  out.reserve(static_cast<size_t>(screen.rows) * (static_cast<size_t>(screen.cols) + 1));
  for (int row = 0; row < screen.rows; ++row) {
    // Ends one past the last non-blank cell; a wholly blank row reaches 0 and leaves just its
    // newline.
    int end = screen.cols;
    while (end > 0 && IsBlank(screen.Char(row, end - 1))) --end;
    for (int col = 0; col < end; ++col) out.append(Cp437Glyph(screen.Char(row, col)));
    out.push_back('\n');
  }
  return out;
}

}  // namespace pc::render
