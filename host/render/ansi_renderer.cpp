/*
 * Turns a displayed screen into escape sequences and glyph text, either as the difference from the
 * previous frame or as one self-contained dump. Render first decides whether the shadow still
 * describes the terminal; each cell to be drawn then passes through MoveTo and WriteCell, which
 * keep the remembered position, style and shadow in step with the bytes appended. The cursor is
 * placed last because drawing moves it. Output must reach the terminal complete and in order, or
 * that remembered state no longer matches.
 */
#include "host/render/ansi_renderer.h"

#include <algorithm>
#include <string_view>

#include "host/render/cp437.h"
#include "host/render/screen_shape.h"
#include "host/render/text_renderer.h"

namespace pc::render {

namespace {

constexpr std::string_view kResetAttributes = "\x1b[0m";
constexpr std::string_view kClearScreen = "\x1b[2J";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kDefaultCursorShape = "\x1b[0 q";
constexpr std::string_view kBlankGlyph = " ";
// Unchanged cells worth printing again instead of a cursor move (CSI n C is 3 or 4 bytes).
constexpr int kMaxRewrite = 3;

std::string_view GlyphOf(const CellLook& look, uint8_t character) {
  return look.glyph_visible ? Cp437Glyph(character) : kBlankGlyph;
}

// A cell keeps its character in the low byte and its attribute in the high one: 1F41h is character
// 41h with attribute 1Fh.
uint8_t CharacterOf(uint16_t cell) {
  return static_cast<uint8_t>(cell);
}
uint8_t AttributeOf(uint16_t cell) {
  return static_cast<uint8_t>(cell >> 8);
}

const CellLook& LookOfCell(const DisplayedScreen& screen, uint16_t cell) {
  return LookOf(AttributeOf(cell), screen.monochrome, screen.blink_enabled);
}

size_t IndexOf(const DisplayedScreen& screen, TerminalPosition at) {
  return static_cast<size_t>(at.row) * static_cast<size_t>(screen.cols) +
         static_cast<size_t>(at.col);
}

}  // namespace

std::string AnsiRenderer::RestoreSequence() {
  std::string out(kResetAttributes);
  out.append(kDefaultCursorShape);
  out.append(kShowCursor);
  return out;
}

void AnsiRenderer::Render(const DisplayedScreen& screen, std::string& out) {
  CheckScreenShape(screen);
  const Frame frame{screen.text_mode, screen.bios_mode,  screen.cols,
                    screen.rows,      screen.monochrome, screen.blink_enabled};
  // Geometry changes make shadow indices meaningless, and a change of monochrome or blink_enabled
  // alters how identical cells look, which comparing cells alone would miss.
  const bool full = !valid_ || frame != frame_;
  if (full) StartFullRedraw(frame, out);
  if (!screen.text_mode) {
    if (full) DrawGraphicsNote(screen, out);
    return;
  }
  DrawCells(screen, full, out);
  PlaceCursor(screen, out);
}

void AnsiRenderer::InvalidateRow(int row) {
  // The bounds are those of the last frame drawn; without a valid one the next frame redraws
  // everything anyway.
  if (row < 0 || row >= frame_.rows || !valid_) return;
  stale_rows_[static_cast<size_t>(row)] = true;
}

void AnsiRenderer::StartFullRedraw(const Frame& frame, std::string& out) {
  out.append(kResetAttributes);
  out.append(kClearScreen);
  frame_ = frame;
  valid_ = true;
  // The zeros are only filler and may equal real cells, so a full redraw must pass `all` to
  // DrawCells rather than rely on the comparison.
  shadow_.assign(static_cast<size_t>(frame.rows) * static_cast<size_t>(frame.cols), 0);
  stale_rows_.assign(static_cast<size_t>(frame.rows), false);
  // Emptied state matches no value, so the first cell sends its style again and PlaceCursor its
  // shape and visibility.
  style_.reset();
  at_.reset();
  cursor_shown_.reset();
  shape_.reset();
}

void AnsiRenderer::DrawGraphicsNote(const DisplayedScreen& screen, std::string& out) {
  out.append(kHideCursor);
  cursor_shown_ = false;
  AppendMove(at_, TerminalPosition{}, out);
  AppendSgr(style_, CellStyle{}, options_.colours, out);
  style_ = CellStyle{};
  out.append(GraphicsModeNote(screen));
  at_.reset();
}

void AnsiRenderer::DrawCells(const DisplayedScreen& screen, bool all, std::string& out) {
  const auto cols = static_cast<size_t>(screen.cols);
  for (int row = 0; row < screen.rows; ++row) {
    const size_t row_start = static_cast<size_t>(row) * cols;
    const bool whole = all || stale_rows_[static_cast<size_t>(row)];
    // Cleared only after `whole` has taken the flag, so a stale row is redrawn once.
    stale_rows_[static_cast<size_t>(row)] = false;
    if (!whole && std::equal(screen.cells.begin() + static_cast<ptrdiff_t>(row_start),
                             screen.cells.begin() + static_cast<ptrdiff_t>(row_start + cols),
                             shadow_.begin() + static_cast<ptrdiff_t>(row_start))) {
      continue;
    }
    for (int col = 0; col < screen.cols; ++col) {
      const TerminalPosition at{row, col};
      const size_t i = row_start + static_cast<size_t>(col);
      if (!whole && screen.cells[i] == shadow_[i]) continue;
      MoveTo(screen, at, out);
      WriteCell(screen, at, out);
    }
  }
}

void AnsiRenderer::MoveTo(const DisplayedScreen& screen, TerminalPosition to, std::string& out) {
  if (at_ == to) return;  // the common case: the cell follows the last one written
  // Rewriting is chosen only when strictly shorter and every skipped cell has the current style.
  // Against a four-byte move, two one-byte glyphs cost 2 and are printed; two three-byte line
  // glyphs cost 6, so the move is sent.
  if (at_ && style_ && at_->row == to.row && to.col > at_->col &&
      to.col - at_->col <= kMaxRewrite) {
    // The cells passed over are unchanged, so printing them again shows the same thing.
    std::string move;
    AppendMove(at_, to, move);
    size_t rewrite = 0;
    for (int col = at_->col; col < to.col && rewrite < move.size(); ++col) {
      const uint16_t cell = screen.cells[IndexOf(screen, {to.row, col})];
      const CellLook& look = LookOfCell(screen, cell);
      // A different style sets the cost to the move's own size, which ends the loop and rules out
      // rewriting.
      rewrite =
          look.style == *style_ ? rewrite + GlyphOf(look, CharacterOf(cell)).size() : move.size();
    }
    if (rewrite < move.size()) {
      for (int col = at_->col; col < to.col; ++col) {
        const uint16_t cell = screen.cells[IndexOf(screen, {to.row, col})];
        out.append(GlyphOf(LookOfCell(screen, cell), CharacterOf(cell)));
      }
    } else {
      out.append(move);
    }
    at_ = to;
    return;
  }
  AppendMove(at_, to, out);
  at_ = to;
}

void AnsiRenderer::WriteCell(const DisplayedScreen& screen, TerminalPosition at, std::string& out) {
  const size_t i = IndexOf(screen, at);
  const uint16_t cell = screen.cells[i];
  const CellLook& look = LookOfCell(screen, cell);
  if (!style_ || !(*style_ == look.style)) {
    AppendSgr(style_, look.style, options_.colours, out);
    style_ = look.style;
  }
  out.append(GlyphOf(look, CharacterOf(cell)));
  // The raw cell is stored, not its look, because DrawCells compares raw cells in the next frame.
  shadow_[i] = cell;
  // After the last column the cursor stays put or waits to wrap, depending on the
  // terminal's auto-wrap: either way the next move must be absolute.
  if (at.col + 1 < screen.cols) {
    at_ = TerminalPosition{at.row, at.col + 1};
  } else {
    at_.reset();
  }
}

void AnsiRenderer::PlaceCursor(const DisplayedScreen& screen, std::string& out) {
  const CursorShape shape = CursorShapeOf(screen);
  if (shape == CursorShape::kHidden) {
    // An empty optional differs from both true and false, so an unknown state sends the command
    // too.
    if (cursor_shown_ != false) out.append(kHideCursor);
    cursor_shown_ = false;
    return;
  }
  if (shape_ != shape) AppendCursorShape(shape, out);
  shape_ = shape;
  // Moving before showing lets a hidden cursor reappear already in its place.
  MoveTo(screen, TerminalPosition{screen.cursor_row, screen.cursor_col}, out);
  if (cursor_shown_ != true) out.append(kShowCursor);
  cursor_shown_ = true;
}

std::string RenderStandalone(const DisplayedScreen& screen, AnsiOptions options) {
  CheckScreenShape(screen);
  if (!screen.text_mode) return GraphicsModeNote(screen) + "\n";
  std::string out;
  // An estimate, not a limit: 80 by 25 reserves 25 * (160 + 16) = 4400 bytes, and the string grows
  // if styles or multi-byte glyphs need more.
  out.reserve(static_cast<size_t>(screen.rows) * (static_cast<size_t>(screen.cols) * 2 + 16));
  for (int row = 0; row < screen.rows; ++row) {
    // Starts empty on each row because the reset ending the previous row discarded its style.
    std::optional<CellStyle> style;
    for (int col = 0; col < screen.cols; ++col) {
      const uint16_t cell = screen.cells[IndexOf(screen, {row, col})];
      const CellLook& look = LookOfCell(screen, cell);
      AppendSgr(style, look.style, options.colours, out);
      style = look.style;
      out.append(GlyphOf(look, CharacterOf(cell)));
    }
    out.append(kResetAttributes);
    out.push_back('\n');
  }
  return out;
}

}  // namespace pc::render
