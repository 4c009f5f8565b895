// The displayed screen as terminal output (ANSI/VT escape sequences). The renderer keeps
// a shadow of what the terminal shows, so each frame writes only the cells that changed,
// sends SGR only when the style changes and moves the cursor the short way. Output is
// appended to a string for the caller to write; the renderer does no I/O.
//
// The caller switches auto-wrap off (CSI ?7l) and gives the screen a terminal at least
// as large. Even with auto-wrap on nothing scrolls: after a character in the last column
// the renderer forgets where the cursor is and positions absolutely before printing
// again, so the bottom-right cell only ever leaves a pending wrap.
//
// Every cell byte goes through the screen-code glyph table: no control byte from screen
// memory reaches the terminal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/render/cell_style.h"
#include "host/render/cursor_moves.h"
#include "host/render/cursor_shape.h"
#include "host/render/sgr.h"
#include "pc/displayed_screen.h"

namespace pc::render {

struct AnsiOptions {
  ColourDepth colours = ColourDepth::k16;
};

class AnsiRenderer {
 public:
  explicit AnsiRenderer(AnsiOptions options = {}) : options_(options) {}

  // Appends what takes the terminal from the previous frame to this one. The first frame,
  // and the first after Invalidate or a change of geometry or attribute rules, clears
  // the terminal and draws every cell.
  void Render(const DisplayedScreen& screen, std::string& out);
  std::string Render(const DisplayedScreen& screen) {
    std::string out;
    Render(screen, out);
    return out;
  }

  // Forget what the terminal shows (after a resize, or when something else wrote to it).
  void Invalidate() { valid_ = false; }
  // Forget what one row shows (something else wrote over it): the next frame draws it whole.
  void InvalidateRow(int row);

  // What leaves the terminal in its usual state: attributes reset, cursor shown in the
  // terminal's default shape. For the caller to write at exit.
  static std::string RestoreSequence();

 private:
  struct Frame {
    bool text_mode = true;
    uint8_t bios_mode = 0;
    int cols = 0;
    int rows = 0;
    bool monochrome = false;
    bool blink_enabled = true;
    bool operator==(const Frame&) const = default;
  };

  void StartFullRedraw(const Frame& frame, std::string& out);
  void DrawGraphicsNote(const DisplayedScreen& screen, std::string& out);
  void DrawCells(const DisplayedScreen& screen, bool all, std::string& out);
  // Moves to a cell of the row, rewriting unchanged cells before it when that is shorter.
  void MoveTo(const DisplayedScreen& screen, TerminalPosition to, std::string& out);
  void WriteCell(const DisplayedScreen& screen, TerminalPosition at, std::string& out);
  void PlaceCursor(const DisplayedScreen& screen, std::string& out);

  AnsiOptions options_;
  bool valid_ = false;
  Frame frame_;
  std::vector<uint16_t> shadow_;        // the cells the terminal shows
  std::vector<bool> stale_rows_;        // rows whose shadow is not to be trusted
  std::optional<CellStyle> style_;      // the terminal's current SGR, if known
  std::optional<TerminalPosition> at_;  // the terminal's cursor, if known
  std::optional<bool> cursor_shown_;    // CSI ?25h / ?25l as last sent
  std::optional<CursorShape> shape_;    // DECSCUSR as last sent
};

// One-shot output for a stream (standard output): every row drawn in full with its
// colours, each ending with a reset and a newline, so that nothing bleeds into what
// follows. No cursor positioning; the cursor is not drawn.
std::string RenderStandalone(const DisplayedScreen& screen, AnsiOptions options = {});

}  // namespace pc::render
