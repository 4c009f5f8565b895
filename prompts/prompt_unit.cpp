/*
 * Carries the output, cursor and key input that the line editor and the one-key question share.
 * Positions come in as int, are checked against the screen and only then narrowed to the bytes the
 * screen unit takes, so a column past 255 cannot wrap round to the left edge. PositionsInWindow
 * selects the window-relative calls of the screen unit.
 */
#include "prompts/prompt_unit.h"

#include <algorithm>

#include "screen/screen_unit.h"

namespace pc::prompts {

namespace {
constexpr char kBlank = ' ';
}  // namespace

PromptUnit::PromptUnit(runtime::Runtime& runtime, screen::ScreenUnit& screen)
    : rt_(runtime), screen_(screen) {}

void PromptUnit::InitPromptUnit() {
  KeyClassifier = [this](uint16_t key) { return ClassifyKey(key); };
}

// For a string of blanks first ends at length + 1 and last at length, so the count is 0. For " ab
// " they are 2 and 3, which copies 2 characters.
PString PromptUnit::StripOuterBlanks(PString S) {
  size_t first = 1;
  while (first <= S.length() && S.At(first) == kBlank) ++first;
  size_t last = S.length();
  while (last >= first && S.At(last) == kBlank) --last;
  return S.Copy(first, last + 1 - first);
}

void PromptUnit::WriteAt(const PString& S, int Row, int Col, uint8_t Attr) {
  int screen_row = Row;
  int screen_col = Col;
  if (PositionsInWindow == 1) {
    screen_row += screen_.ConsoleWindow.Top;
    screen_col += screen_.ConsoleWindow.Left;
  }
  const int rows = screen_.LastScreenRow + 1;
  const int cols = screen_.ScreenCols;
  if (S.empty() || screen_row < 1 || screen_row > rows) return;
  // The cells of S that fall on the row: from the first visible column to the last.
  const int first = std::max(screen_col, 1);
  // Five characters at column 78 of an 80-column screen give first 78 and last 80, so three are
  // written.
  const int last = std::min(screen_col + static_cast<int>(S.length()) - 1, cols);
  if (first > last) return;
  const PString part =
      S.Copy(static_cast<size_t>(first - screen_col + 1), static_cast<size_t>(last - first + 1));
  // Back in the caller's coordinates, since WriteStringInWindow is given window positions.
  const int start = Col + (first - screen_col);
  if (PositionsInWindow == 1) {
    screen_.WriteStringInWindow(part, static_cast<uint8_t>(Row), static_cast<uint8_t>(start), Attr);
  } else {
    screen_.WriteStringAt(part, static_cast<uint8_t>(Row), static_cast<uint8_t>(start), Attr);
  }
}

void PromptUnit::CursorTo(int Col, int Row) {
  if (PositionsInWindow == 1) {
    // The screen unit leaves a cell outside its console window alone itself.
    if (Col < 1 || Col > 0xFF || Row < 1 || Row > 0xFF) return;
    screen_.MoveCursorInWindow(static_cast<uint8_t>(Col), static_cast<uint8_t>(Row));
    return;
  }
  if (Row < 1 || Row > screen_.LastScreenRow + 1 || Col < 1 || Col > screen_.ScreenCols) return;
  screen_.MoveCursorTo(static_cast<uint8_t>(Col), static_cast<uint8_t>(Row));
}

uint16_t PromptUnit::ReadEditKey() {
  uint16_t key = screen_.WaitForKeyWord();
  const uint8_t ch = static_cast<uint8_t>(key);
  // Changes the character byte only: 1E61h becomes 1E41h. Extended keys have character 0 and pass
  // unchanged.
  if (UpcaseInput == 1 && ch >= 'a' && ch <= 'z') key = static_cast<uint16_t>(key - 'a' + 'A');
  return key;
}

}  // namespace pc::prompts
