#include "host/pc/terminal_frame.h"

#include <algorithm>
#include <string_view>

#include "host/render/cursor_moves.h"

namespace pc::host {

namespace {

constexpr std::string_view kClearScreen = "\x1b[2J";
constexpr std::string_view kResetAndClear = "\x1b[0m\x1b[2J";
constexpr std::string_view kHideCursor = "\x1b[?25l";
// DECSC/DECRC keep the renderer's idea of the cursor and colours true across the status.
constexpr std::string_view kSaveCursor =
    "\x1b"
    "7";
constexpr std::string_view kRestoreCursor =
    "\x1b"
    "8";
constexpr std::string_view kStatusStyle = "\x1b[0;7m";
constexpr std::string_view kResetStyle = "\x1b[0m";
constexpr std::string_view kFadingStyle = "\x1b[0;2m";

void MoveTo(int row, int col, std::string& out) {
  render::AppendMove(std::nullopt, render::TerminalPosition{row, col}, out);
}

// The part of the terminal the screen takes: all its cells in a text mode; in a graphics
// mode the picture, scaled to leave the last row free, or only the renderer's one-line
// note, which any terminal shows (cut at its width).
TerminalSize Footprint(const DisplayedScreen& screen, TerminalSize size, bool picture) {
  if (screen.text_mode) return {screen.cols, screen.rows};
  if (picture) {
    const render::CellArea area = render::FitPicture(size.cols, std::max(1, size.rows - 1));
    return {area.cols, area.rows};
  }
  return {std::min(screen.cols, size.cols), 1};
}

}  // namespace

bool FitsScreen(const DisplayedScreen& screen, TerminalSize size, bool picture) {
  const TerminalSize used = Footprint(screen, size, picture);
  return size.cols >= used.cols && size.rows >= used.rows;
}

StatusPlace StatusPlaceFor(const DisplayedScreen& screen, TerminalSize size, bool picture) {
  if (!FitsScreen(screen, size, picture)) return StatusPlace::kNone;
  const TerminalSize used = Footprint(screen, size, picture);
  if (size.rows > used.rows) return StatusPlace::kBelow;
  if (size.cols - used.cols - 1 >= kMinStatusColumns) return StatusPlace::kRight;
  return StatusPlace::kNone;
}

void TerminalFrame::Resize(TerminalSize size) {
  size_ = size;
  renderer_.Invalidate();
  picture_renderer_.Invalidate();
  drawn_status_.reset();
  note_row_.reset();
  too_small_for_.reset();
}

std::string TerminalFrame::Draw(const DisplayedScreen& screen, const StatusInfo& status,
                                const DisplayedPicture* picture) {
  const bool pictured = !screen.text_mode && picture != nullptr;
  if (!FitsScreen(screen, size_, pictured)) return DrawTooSmall(screen);
  // Text and picture each start on a cleared terminal when the other was shown.
  if (too_small_for_ || pictured != showing_picture_) {
    too_small_for_.reset();
    renderer_.Invalidate();
    picture_renderer_.Invalidate();
    showing_picture_ = pictured;
  }
  const bool noted = StatusPlaceFor(screen, size_, pictured) == StatusPlace::kNone &&
                     screen.text_mode && !StatusNote(status).empty();
  // A note that is over gives its row back to the screen.
  if (note_row_ && !noted) {
    renderer_.InvalidateRow(*note_row_);
    note_row_.reset();
  }
  std::string out;
  if (pictured) {
    const TerminalSize used = Footprint(screen, size_, true);
    picture_renderer_.Render(*picture, {used.cols, used.rows}, out);
  } else {
    renderer_.Render(screen, out);
  }
  // A full redraw cleared the terminal, status and all. Screen cells never put ESC in
  // the output, so the clear can only be the renderer's own.
  if (out.find(kClearScreen) != std::string::npos) {
    drawn_status_.reset();
    note_row_.reset();
  }
  // The start note counts only where it shows.
  StatusInfo shown = status;
  if (StatusPlaceFor(screen, size_, pictured) != StatusPlace::kNone) {
    shown.start_note = Fade::kGone;
  }
  // The screen's cells may have been drawn over the note: it goes on top again.
  if (drawn_status_ != shown || (noted && !out.empty())) DrawStatus(screen, shown, pictured, out);
  return out;
}

void TerminalFrame::DrawNote(const DisplayedScreen& screen, const StatusInfo& status,
                             std::string& out) {
  const std::string note = StatusNote(status);
  if (note.empty() || !screen.text_mode) return;
  const int width = std::min(TextColumns(note), screen.cols);
  const int row = screen.rows - 1;
  if (note_row_ && *note_row_ != row) renderer_.InvalidateRow(*note_row_);
  note_row_ = row;
  out.append(kSaveCursor);
  MoveTo(row, screen.cols - width, out);
  out.append(status.start_note == Fade::kDim && !status.prefix_armed && !status.keys_asked
                 ? kFadingStyle
                 : kStatusStyle);
  out.append(FitToColumns(note, width));
  out.append(kResetStyle);
  out.append(kRestoreCursor);
}

void TerminalFrame::DrawStatus(const DisplayedScreen& screen, const StatusInfo& status,
                               bool picture, std::string& out) {
  drawn_status_ = status;
  const StatusPlace place = StatusPlaceFor(screen, size_, picture);
  if (place == StatusPlace::kNone) {
    DrawNote(screen, status, out);
    return;
  }
  const TerminalSize used = Footprint(screen, size_, picture);
  out.append(kSaveCursor);
  if (place == StatusPlace::kBelow) {
    MoveTo(used.rows, 0, out);
    out.append(kStatusStyle);
    out.append(FitToColumns(StatusLine(status), size_.cols));
  } else {
    const int col = used.cols + 1;
    const int width = size_.cols - col;
    const auto lines = StatusColumn(status);
    // Every row of the column is written, so a line that got shorter leaves nothing behind.
    for (int row = 0; row < size_.rows; ++row) {
      MoveTo(row, col, out);
      out.append(row < static_cast<int>(lines.size()) ? kStatusStyle : kResetStyle);
      out.append(FitToColumns(
          row < static_cast<int>(lines.size()) ? lines[static_cast<size_t>(row)] : std::string(),
          width));
    }
  }
  out.append(kResetStyle);
  out.append(kRestoreCursor);
}

std::string TerminalFrame::DrawTooSmall(const DisplayedScreen& screen) {
  const std::pair<int, int> geometry{screen.cols, screen.rows};
  if (too_small_for_ == geometry) return {};
  too_small_for_ = geometry;
  drawn_status_.reset();
  renderer_.Invalidate();
  std::string out(kResetAndClear);
  out.append(kHideCursor);
  const std::string lines[] = {
      "This terminal is " + std::to_string(size_.cols) + "x" + std::to_string(size_.rows) + ";",
      "the PC's screen needs " + std::to_string(screen.cols) + "x" + std::to_string(screen.rows) +
          ".",
      "Enlarge the window, or press Ctrl-] q to quit.",
  };
  int row = 0;
  for (const auto& line : lines) {
    if (row >= size_.rows) break;
    MoveTo(row++, 0, out);
    out.append(FitToColumns(line, std::min<int>(size_.cols, static_cast<int>(line.size()))));
  }
  return out;
}

}  // namespace pc::host
