// Titled frames: a rectangle of the screen unit's box characters with a title centred in
// its top edge, whose inside then becomes the text window. Nothing beneath is saved and
// the inside is not cleared.
#include "screen/screen_unit.h"
#include "windows/window_unit.h"

namespace pc::windows {

void WindowUnit::DrawTitledFrame(uint8_t X1, uint8_t Y1, uint8_t X2, uint8_t Y2, uint8_t FrameAttr,
                                 uint8_t TitleAttr, const runtime::PString& Title) {
  runtime::PString title = Title;
  if (WindowUnitActive == 0 || screen_.TextModeActive == 0) return;
  const ScreenRecord& s = Screen();
  // A frame needs two columns at least: one column would leave no room for its corners.
  if (X1 < 1 || Y1 < 1 || X2 > s.Cols || Y2 > s.Rows || Y2 < Y1 || X2 <= X1) return;
  const uint8_t saved_attr = screen_.CurrentAttr;
  screen_.CurrentAttr = FrameAttr;
  SetTextWindow(1, 1, s.Cols, s.Rows);

  auto box = [this](int which) { return static_cast<char>(screen_.BoxChars[which].Get()); };
  const int width = X2 - X1 + 1;
  const int inner = width - 2;
  runtime::PString line;
  line += box(screen::box::kTopLeft);
  for (int i = 0; i < inner; ++i) line += box(screen::box::kHorizontal);
  line += box(screen::box::kTopRight);
  GotoScreenXY(X1, Y1);
  WriteWindowString(line);

  runtime::PString vertical;
  vertical += box(screen::box::kVertical);
  for (int row = Y1 + 1; row <= Y2 - 1; ++row) {
    GotoScreenXY(X1, static_cast<uint8_t>(row));
    WriteWindowString(vertical);
    GotoScreenXY(X2, static_cast<uint8_t>(row));
    WriteWindowString(vertical);
  }

  runtime::PString bottom;
  bottom += box(screen::box::kBottomLeft);
  bottom += line.Copy(2, static_cast<size_t>(inner));
  bottom += box(screen::box::kBottomRight);
  GotoScreenXY(X1, Y2);
  WriteWindowString(bottom);

  if (!title.empty()) {
    screen_.CurrentAttr = TitleAttr;
    if (title.length() > static_cast<size_t>(inner))
      title = title.Copy(1, static_cast<size_t>(inner));
    const int length = static_cast<int>(title.length());
    GotoScreenXY(static_cast<uint8_t>(X1 + (width - length) / 2), Y1);
    WriteWindowString(title);
  }

  SetTextWindow(static_cast<uint8_t>(X1 + 1), static_cast<uint8_t>(Y1 + 1),
                static_cast<uint8_t>(X2 - 1), static_cast<uint8_t>(Y2 - 1));
  screen_.CurrentAttr = saved_attr;
}

}  // namespace pc::windows
