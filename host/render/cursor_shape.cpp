/*
 * Reduces the scan lines of the PC's cursor to one of the shapes a terminal offers, then writes
 * the sequence that selects it. The tests run in order, each relying on the earlier ones having
 * ruled out their cases.
 */
#include "host/render/cursor_shape.h"

#include <algorithm>

#include "host/render/sgr.h"

namespace pc::render {

namespace {
namespace decscusr {
constexpr char kBlinkingBlock = '1';
constexpr char kBlinkingUnderline = '3';
constexpr char kBlinkingBar = '5';
constexpr std::string_view kFinal = " q";
}  // namespace decscusr
}  // namespace

CursorShape CursorShapeOf(const DisplayedScreen& screen) {
  if (!screen.text_mode || !screen.cursor_visible) return CursorShape::kHidden;
  if (screen.cursor_row < 0 || screen.cursor_row >= screen.rows || screen.cursor_col < 0 ||
      screen.cursor_col >= screen.cols) {
    return CursorShape::kHidden;
  }
  const int height = std::max(screen.char_height, 1);
  const int start = screen.cursor_start;
  // Comes before the wrap test, so start 20 with end 5 in a 16-line cell is hidden, not a block.
  if (start >= height) return CursorShape::kHidden;
  if (start > screen.cursor_end) return CursorShape::kBlock;
  const int end = std::min<int>(screen.cursor_end, height - 1);
  const int lines = end - start + 1;
  if (lines * 4 >= height * 3) return CursorShape::kBlock;
  if (start * 2 >= height && lines * 4 <= height) return CursorShape::kUnderline;
  return CursorShape::kBar;
}

void AppendCursorShape(CursorShape shape, std::string& out) {
  char code = decscusr::kBlinkingBlock;
  switch (shape) {
    case CursorShape::kHidden:
      // Appends nothing, so hiding the cursor is left to the caller.
      return;
    case CursorShape::kBlock:
      code = decscusr::kBlinkingBlock;
      break;
    case CursorShape::kUnderline:
      code = decscusr::kBlinkingUnderline;
      break;
    case CursorShape::kBar:
      code = decscusr::kBlinkingBar;
      break;
  }
  out.append(kCsi);
  out.push_back(code);
  out.append(decscusr::kFinal);
}

}  // namespace pc::render
