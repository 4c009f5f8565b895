// The front end's status: what machine this is, its screen's rows and displayed page, the
// drives, a note while the speaker sounds, and the front end's keys. Drawn under the PC's
// screen, or to its right when the terminal has no row to spare. A terminal with room for
// neither gets a note over the screen's last row instead: the quit key at start, fading
// out, and the keys while they are asked for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc::host {

// How much of the note at start is left.
enum class Fade : uint8_t { kGone, kFull, kDim };

struct StatusInfo {
  std::string adapter;  // "VGA"
  uint8_t bios_mode = 3;
  int rows = 25;                    // of the PC's screen
  int page = 0;                     // the video page on display
  std::vector<std::string> drives;  // "C: ~/.local/share/quill-pc/c"
  bool sounding = false;            // the speaker sounds, or just did
  bool prefix_armed = false;        // Ctrl-] was pressed; the next key is ours
  bool keys_asked = false;          // Ctrl-] and a key that is none of ours: list them
  std::string keyboard;             // how keys are read: "kitty keys", "xterm keys"
  bool halted = false;              // the CPU stopped at HLT with interrupts disabled
  std::string note;                 // the latest thing a program asked that the PC lacks
  Fade start_note = Fade::kGone;    // the quit key's note, where no status shows
  bool operator==(const StatusInfo&) const = default;
};

// One line, for the row under the screen.
std::string StatusLine(const StatusInfo& info);
// Short lines, for the columns to the right of the screen.
std::vector<std::string> StatusColumn(const StatusInfo& info);
// The note over the screen where no status shows: the keys while the prefix waits for its
// key or they were asked for, else the quit key while the start note lasts, else nothing.
std::string StatusNote(const StatusInfo& info);

// The text cut or padded with spaces to exactly `width` terminal columns (one column per
// code point: the status holds no wide characters but what a folder name brings).
std::string FitToColumns(const std::string& text, int width);
// The terminal columns the text takes, by the same rule.
int TextColumns(const std::string& text);

// A host path with the home folder shown as ~.
std::string ShortPath(const std::string& path);

}  // namespace pc::host
