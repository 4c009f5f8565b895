// A graphics mode's picture as terminal output: two dots a cell, drawn with the upper
// half block (U+2580) in the upper dot's colour on the lower dot's colour. The picture is
// scaled to an area of cells, each cell's dots the average of the picture's dots they
// cover, in 24-bit colour or as the nearest of the terminal's 16 colours. Like the text
// renderer it keeps a shadow of what the terminal shows and writes only changed cells.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "host/render/cursor_moves.h"
#include "host/render/sgr.h"
#include "pc/displayed_picture.h"

namespace pc::render {

struct CellArea {
  int cols = 0;
  int rows = 0;
  bool operator==(const CellArea&) const = default;
};

// The largest area within `cols` x `rows` cells that shows a picture at a 4:3 monitor's
// shape, taking a cell for twice as high as wide (so its two dots are square).
CellArea FitPicture(int cols, int rows);

class PictureRenderer {
 public:
  explicit PictureRenderer(ColourDepth colours = ColourDepth::k16) : colours_(colours) {}

  // Appends what takes the terminal from the previous frame to this one: the picture
  // scaled to `area` at the top left. The first frame, and the first after Invalidate or
  // a change of area, clears the terminal and hides the cursor.
  void Render(const DisplayedPicture& picture, CellArea area, std::string& out);

  // One-shot output for a stream: every row of the scaled picture, each ending with a
  // reset and a newline; no cursor positioning.
  static std::string Standalone(const DisplayedPicture& picture, CellArea area,
                                ColourDepth colours = ColourDepth::k16);

  void Invalidate() { valid_ = false; }
  // Forget what one row shows (something else wrote over it).
  void InvalidateRow(int row);

 private:
  struct Cell {
    Rgb24 upper;
    Rgb24 lower;
    bool operator==(const Cell&) const = default;
  };
  struct Pen {
    Rgb24 fg;
    Rgb24 bg;
    bool operator==(const Pen&) const = default;
  };

  static bool Drawable(const DisplayedPicture& picture, CellArea area);
  void Scale(const DisplayedPicture& picture, CellArea area);
  Rgb24 Shown(Rgb24 colour) const;
  void WriteCell(const Cell& cell, std::string& out);
  void SetPen(std::optional<Rgb24> fg, Rgb24 bg, std::string& out);

  ColourDepth colours_;
  bool valid_ = false;
  CellArea area_;
  std::vector<Cell> shadow_;
  std::vector<bool> stale_rows_;
  std::vector<Cell> next_;  // this frame's cells, kept to spare an allocation a frame
  // The picture last drawn.
  std::vector<uint8_t> drawn_pixels_;
  std::array<Rgb24, DisplayedPicture::kColours> drawn_colours_{};
  std::optional<Pen> pen_;
  std::optional<TerminalPosition> at_;
};

}  // namespace pc::render
