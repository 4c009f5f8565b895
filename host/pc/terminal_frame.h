// Everything the front end shows in the terminal, as bytes to write: the PC's screen at
// the top left (through the ANSI renderer's shadow copy, so only changes go out), the
// status beside it, or a note when the terminal is too small to show the screen whole.
#pragma once

#include <optional>
#include <string>

#include "host/pc/status_line.h"
#include "host/render/ansi_renderer.h"
#include "host/render/picture_renderer.h"
#include "pc/displayed_picture.h"
#include "pc/displayed_screen.h"

namespace pc::host {

struct TerminalSize {
  int cols = 80;
  int rows = 24;
  bool operator==(const TerminalSize&) const = default;
};

enum class StatusPlace : uint8_t { kNone, kBelow, kRight };

// Where the status goes for a screen in a terminal: a row under it, else columns to its
// right when at least `kMinStatusColumns` are spare, else nowhere; then the status's note
// (StatusNote) stands at the right end of the screen's last row while there is one. A
// graphics mode's picture is scaled to the terminal less a row, so the status has the row
// under it; a graphics mode with no picture to show is a one-line note that fits any
// terminal, the status on the row after it.
inline constexpr int kMinStatusColumns = 16;
StatusPlace StatusPlaceFor(const DisplayedScreen& screen, TerminalSize size, bool picture = false);
bool FitsScreen(const DisplayedScreen& screen, TerminalSize size, bool picture = false);

class TerminalFrame {
 public:
  explicit TerminalFrame(TerminalSize size, render::AnsiOptions options = {})
      : renderer_(options), picture_renderer_(options.colours), size_(size) {}

  // After a resize everything is drawn again.
  void Resize(TerminalSize size);
  TerminalSize size() const { return size_; }

  // The bytes that take the terminal from the last frame to this one (often none). In a
  // graphics mode the picture, when there is one, is drawn instead of the note.
  std::string Draw(const DisplayedScreen& screen, const StatusInfo& status,
                   const DisplayedPicture* picture = nullptr);

 private:
  std::string DrawTooSmall(const DisplayedScreen& screen);
  void DrawStatus(const DisplayedScreen& screen, const StatusInfo& status, bool picture,
                  std::string& out);
  void DrawNote(const DisplayedScreen& screen, const StatusInfo& status, std::string& out);

  render::AnsiRenderer renderer_;
  render::PictureRenderer picture_renderer_;
  bool showing_picture_ = false;
  TerminalSize size_;
  std::optional<StatusInfo> drawn_status_;
  std::optional<int> note_row_;  // the screen row the note stands on, while it does
  // The screen geometry the too-small note was drawn for, while it is shown.
  std::optional<std::pair<int, int>> too_small_for_;
};

}  // namespace pc::host
