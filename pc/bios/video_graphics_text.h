// Characters in the graphics modes, drawn dot by dot from a font in memory as the video
// BIOS does it: the CGA modes (04h..06h) take characters 00h..7Fh from the 8x8 font (the
// system ROM's on a CGA, INT 43h's on the adapters that have it) and 80h..FFh from the
// table INT 1Fh points at; the others take all 256 from INT 43h, with the character height
// in 0040h:0085h. Reading a character back matches the cell's dots against the font. In
// the EGA's and VGA's planar modes the BIOS reaches the planes as a program would: it
// programs the sequencer and graphics controller through their ports (write mode 2 with
// the bit mask to draw, read mode 1 to find the dots not in colour 0) and puts them back.
#pragma once

#include <cstdint>
#include <optional>

#include "pc/address.h"
#include "pc/bios/video_screen_memory.h"
#include "pc/bios/video_state.h"

namespace pc {
class Machine;
}

namespace pc::video {

inline constexpr uint8_t kGraphicsUpperChars = 0x80;  // the first character of INT 1Fh's table

class GraphicsText {
 public:
  GraphicsText(Machine& m, const VideoState& state) : m_(m), s_(state), screen_(m, state) {}

  // Whether the mode draws characters here (a graphics mode with a dot layout it knows).
  bool Draws() const;

  // `count` copies of `ch` from (row, col) on, running on into the next rows and stopping
  // at the screen's end. Set dots take `color`; with bit 7 of it set (but in the 256-colour
  // mode) they are combined with the screen by exclusive or, else the cell's other dots
  // become colour 0.
  // `page` counts only in the planar modes, the only ones with more than one page.
  void Write(uint8_t page, int row, int col, uint8_t ch, uint8_t color, uint16_t count);

  // The character whose glyph the cell's dots show (any dot not colour 0 counts as drawn);
  // 0 when none does.
  uint8_t Read(uint8_t page, int row, int col);

 private:
  int CellHeight() const;
  FarPtr GlyphAt(uint8_t ch) const;
  bool Xors(uint8_t color) const;
  bool Planar() const;
  uint16_t LineStart(uint8_t page, int row, int line, int col) const;
  void WriteLine(uint16_t offset, uint8_t bits, uint8_t color);
  uint8_t ReadLine(uint16_t offset);
  // Planar modes: the graphics controller set up for drawing (or reading) and put back.
  void BeginPlanarWrite(bool xors);
  void BeginPlanarRead();
  void EndPlanar();
  bool LineOnScreen(int row, int line) const;

  Machine& m_;
  const VideoState& s_;
  ScreenMemory screen_;
};

}  // namespace pc::video
