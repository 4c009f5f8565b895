// Terminal cursor movement: the shortest sequence from where the cursor is (when that is
// known) to a cell. Rows and columns count from 0 here and from 1 on the terminal. No
// move prints a character or a line feed, so none can scroll the terminal.
#pragma once

#include <optional>
#include <string>

namespace pc::render {

struct TerminalPosition {
  int row = 0;
  int col = 0;
  bool operator==(const TerminalPosition&) const = default;
};

// Appends the shortest of: nothing, CR, CUF/CUB/CHA on the same row, CUU/CUD in the same
// column, CUP. An unknown `from` always takes CUP.
void AppendMove(const std::optional<TerminalPosition>& from, TerminalPosition to, std::string& out);

}  // namespace pc::render
