/*
 * Builds the candidate escape sequences for a cursor move and appends the shortest. The absolute
 * position is the starting candidate because it works from anywhere; relative and column moves
 * compete only when the old position is known and shares a row or column with the target.
 */
#include "host/render/cursor_moves.h"

#include "host/render/sgr.h"

namespace pc::render {

namespace {

constexpr char kCarriageReturn = '\r';
namespace final_byte {
constexpr char kUp = 'A';
constexpr char kDown = 'B';
constexpr char kForward = 'C';
constexpr char kBack = 'D';
constexpr char kColumn = 'G';
constexpr char kPosition = 'H';
}  // namespace final_byte

// CSI n X, with n left out when it is the default 1.
void AppendCsiCount(unsigned n, char final, std::string& out) {
  out.append(kCsi);
  if (n != 1) AppendDecimal(n, out);
  out.push_back(final);
}

// Leaves out parameters that default to 1: row 4, column 0 gives "5H", and the origin just "H". A
// row of 1 is still written before a column, as in "1;5H".
void AppendPosition(TerminalPosition to, std::string& out) {
  out.append(kCsi);
  if (to.row != 0 || to.col != 0) AppendDecimal(static_cast<unsigned>(to.row + 1), out);
  if (to.col != 0) {
    out.push_back(';');
    AppendDecimal(static_cast<unsigned>(to.col + 1), out);
  }
  out.push_back(final_byte::kPosition);
}

}  // namespace

void AppendMove(const std::optional<TerminalPosition>& from, TerminalPosition to,
                std::string& out) {
  // Also keeps the counts below from being 0, which terminals take as 1.
  if (from && *from == to) return;
  std::string best;
  AppendPosition(to, best);
  if (from) {
    auto consider = [&best](std::string candidate) {
      // On a tie the earlier candidate stays.
      if (candidate.size() < best.size()) best = std::move(candidate);
    };
    std::string c;
    if (from->row == to.row) {
      if (to.col == 0) consider(std::string(1, kCarriageReturn));
      c.clear();
      if (to.col > from->col) {
        AppendCsiCount(static_cast<unsigned>(to.col - from->col), final_byte::kForward, c);
      } else {
        AppendCsiCount(static_cast<unsigned>(from->col - to.col), final_byte::kBack, c);
      }
      consider(c);
      // The absolute column can beat a relative move: from column 12 to 2, "3G" is shorter than
      // "10D".
      c.clear();
      AppendCsiCount(static_cast<unsigned>(to.col + 1), final_byte::kColumn, c);
      consider(c);
    } else if (from->col == to.col) {
      c.clear();
      if (to.row > from->row) {
        AppendCsiCount(static_cast<unsigned>(to.row - from->row), final_byte::kDown, c);
      } else {
        AppendCsiCount(static_cast<unsigned>(from->row - to.row), final_byte::kUp, c);
      }
      consider(c);
    }
  }
  out.append(best);
}

}  // namespace pc::render
