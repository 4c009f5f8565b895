// The video BIOS's reads and writes of screen memory: character cells of a text page,
// window scrolling (text, CGA-layout graphics, 256-colour graphics and the 640x480
// two-colour mode) and single dots.
// On a CGA in 80-column text the BIOS keeps clear of snow as the PC BIOS does: each
// character access waits for a horizontal retrace, and a scroll runs in vertical retrace
// with the picture switched off.
#pragma once

#include <cstdint>
#include <optional>

#include "pc/address.h"
#include "pc/bios/video_state.h"

namespace pc {
class Machine;
}

namespace pc::video {

// Corners of a text window, 0-based and inclusive.
struct Window {
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
};

enum class ScrollDirection : uint8_t { kUp, kDown };

inline constexpr uint8_t kBlank = 0x20;
inline constexpr uint8_t kNormalAttribute = 0x07;
// The 640x480 two-colour mode keeps one bit a dot in a single plane, lines one after
// another: its memory is the whole picture.
inline constexpr uint8_t kTwoColor480Mode = 0x11;

class ScreenMemory {
 public:
  ScreenMemory(Machine& m, const VideoState& state) : m_(m), s_(state) {}

  // The character and attribute word of a text cell.
  uint16_t ReadCell(uint8_t page, int row, int col);
  // `count` cells from (row, col) on, running on into the next rows: the character, and
  // the attribute too when one is given.
  void WriteCells(uint8_t page, int row, int col, uint8_t ch, std::optional<uint8_t> attr,
                  uint16_t count);

  // Moves the window's contents by `lines` rows and blanks the rows freed; 0 lines, or
  // more than the window holds, blanks it all. Text is blanked with spaces in `fill`,
  // graphics with the byte `fill`. The window is clipped to the screen first.
  void Scroll(uint8_t page, Window window, int lines, ScrollDirection direction, uint8_t fill);

  // Dots in every graphics mode (on `page` in the 16-colour ones, which have several);
  // false where the mode has none the BIOS keeps (or off the screen).
  bool WriteDot(int x, int y, uint8_t color, uint8_t page = 0);
  std::optional<uint8_t> ReadDot(int x, int y, uint8_t page = 0);

  // Graphics modes whose rows of character cells the BIOS reaches byte by byte: the
  // CGA-layout and 256-colour modes, and the 640x480 two-colour mode's single plane.
  bool GraphicsRows() const;
  bool SinglePlane() const;
  // Where line `line` of a cell's row begins (its first byte in the mode's segment); text
  // modes give the cell itself.
  uint16_t LineOffset(uint8_t page, int row, int line, int col) const;
  // The cell's bytes on one of its lines.
  uint16_t BytesPerColumn() const;

 private:
  bool AvoidsSnow() const;
  void WaitForStatus(uint8_t mask, bool set);
  void WaitForHorizontalRetrace();
  FarPtr At(uint16_t offset) const { return FarPtr(s_.segment(), offset); }
  int LinesPerRow() const;
  void CopyLine(uint16_t from, uint16_t to, uint16_t bytes);
  void FillLine(uint16_t at, uint16_t bytes, uint8_t fill);
  std::optional<uint32_t> DotByte(int x, int y, int& shift, uint8_t& mask) const;
  // The 16-colour modes of the EGA and VGA (video_screen_planes.cpp).
  bool Planar() const;
  std::optional<uint16_t> PlanarDotByte(int x, int y, uint8_t page) const;
  void WritePlanarDot(uint16_t offset, int x, uint8_t color);
  uint8_t ReadPlanarDot(uint16_t offset, int x);
  void BeginPlanarScroll(uint8_t fill);
  void EndPlanarScroll();
  void CopyPlanarLine(uint16_t from, uint16_t to, uint16_t bytes);
  void FillPlanarLine(uint16_t at, uint16_t bytes);

  Machine& m_;
  const VideoState& s_;
};

}  // namespace pc::video
