// The front end's status: what machine this is, the drives, a note while the speaker
// sounds, and the front end's keys. Drawn under the PC's screen, or to its right when
// the terminal has no row to spare.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc::host {

struct StatusInfo {
  std::string adapter;  // "VGA"
  uint8_t bios_mode = 3;
  std::vector<std::string> drives;  // "C: ~/.local/share/quill-pc/c"
  bool sounding = false;            // the speaker sounds, or just did
  bool prefix_armed = false;        // Ctrl-] was pressed; the next key is ours
  std::string keyboard;             // how keys are read: "kitty keys", "xterm keys"
  bool halted = false;              // the CPU stopped at HLT with interrupts disabled
  bool operator==(const StatusInfo&) const = default;
};

// One line, for the row under the screen.
std::string StatusLine(const StatusInfo& info);
// Short lines, for the columns to the right of the screen.
std::vector<std::string> StatusColumn(const StatusInfo& info);

// The text cut or padded with spaces to exactly `width` terminal columns (one column per
// code point: the status holds no wide characters but what a folder name brings).
std::string FitToColumns(const std::string& text, int width);

// A host path with the home folder shown as ~.
std::string ShortPath(const std::string& path);

}  // namespace pc::host
