/*
 * Turns a raw snapshot into a DisplayedScreen with fixed text-mode geometry, joining each byte
 * pair of the image into one 16-bit cell.
 */
#include "snapshot/snapshot_image.h"

namespace pc::snapshot {

namespace {
constexpr uint8_t kColourTextMode = 3;
constexpr int kVgaCharHeight = 16;
}  // namespace

DisplayedScreen ScreenOfImage(const SnapshotImage& image) {
  DisplayedScreen screen;
  screen.text_mode = true;
  screen.bios_mode = kColourTextMode;
  screen.rows = kRows;
  screen.cols = kCols;
  screen.char_height = kVgaCharHeight;
  screen.cells.resize(static_cast<size_t>(kRows * kCols));
  for (size_t cell = 0; cell < screen.cells.size(); ++cell) {
    const size_t at = cell * kCellBytes;
    // Character low, attribute high: bytes 41h, 07h become 0741h.
    screen.cells[cell] = static_cast<uint16_t>(image[at] | image[at + 1] << 8);
  }
  return screen;
}

}  // namespace pc::snapshot
