// A snapshot: one 80 x 25 text screen exactly as it lies in video memory, character and
// attribute byte per cell, row by row. The file is these 4000 bytes and nothing else, so
// neither side converts anything; the image does not say which adapter, mode or page it
// came from.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pc/displayed_screen.h"

namespace pc::snapshot {

inline constexpr int kRows = 25;
inline constexpr int kCols = 80;
inline constexpr size_t kCellBytes = 2;
inline constexpr size_t kRowBytes = kCols * kCellBytes;
inline constexpr size_t kImageBytes = kRows * kRowBytes;  // 4000
inline constexpr std::string_view kExtension = "KVR";

using SnapshotImage = std::array<uint8_t, kImageBytes>;

// Where a cell starts (rows and columns from 0): the character, then the attribute.
constexpr size_t CellOffset(int row, int col) {
  return static_cast<size_t>(row) * kRowBytes + static_cast<size_t>(col) * kCellBytes;
}

// The image as a colour 80 x 25 text screen with blinking on, as a VGA in mode 3 shows it
// after the image was copied to page 0 (cursor at the top left).
DisplayedScreen ScreenOfImage(const SnapshotImage& image);

}  // namespace pc::snapshot
