// What the display shows at one moment, as the host reads it: the text cells of the
// region the CRT controller's start address selects, the cursor and the attribute rules.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc {

struct DisplayedScreen {
  bool text_mode = true;
  uint8_t bios_mode = 3;  // the mode the hardware was set to, for status lines
  int cols = 80;
  int rows = 25;
  std::vector<uint16_t> cells;  // rows * cols words: character low, attribute high
  bool monochrome = false;      // attributes follow the MDA's rules
  bool blink_enabled = true;    // attribute bit 7 blinks (else bright background)
  bool cursor_visible = true;
  int cursor_row = 0;
  int cursor_col = 0;
  uint8_t cursor_start = 6;  // scan lines, within a character cell of char_height lines
  uint8_t cursor_end = 7;
  int char_height = 8;

  uint16_t Cell(int row, int col) const { return cells[static_cast<size_t>(row * cols + col)]; }
  uint8_t Char(int row, int col) const { return static_cast<uint8_t>(Cell(row, col)); }
  uint8_t Attr(int row, int col) const { return static_cast<uint8_t>(Cell(row, col) >> 8); }
  // The characters of one row as raw bytes (code page 437), trailing blanks kept.
  std::string RowBytes(int row) const;
  // True when the bytes appear anywhere on one row.
  bool Contains(const std::string& bytes) const;
};

}  // namespace pc
