/*
 * Compares a screen's cell count with its dimensions and throws with all three numbers on a
 * mismatch.
 */
#include "host/render/screen_shape.h"

#include <stdexcept>
#include <string>

namespace pc::render {

void CheckScreenShape(const DisplayedScreen& screen) {
  // Signs come first: -1 by -1 cast to size_t multiplies to 1.
  if (screen.rows < 0 || screen.cols < 0 ||
      screen.cells.size() != static_cast<size_t>(screen.rows) * static_cast<size_t>(screen.cols)) {
    throw std::invalid_argument("screen of " + std::to_string(screen.rows) + " rows by " +
                                std::to_string(screen.cols) + " columns holds " +
                                std::to_string(screen.cells.size()) + " cells");
  }
}

}  // namespace pc::render
