/*
 * Converts a cursor shape meant for 8-line cells into one for a taller cell, treating the start
 * and end lines separately.
 */
#include "pc/bios/video_cursor.h"

#include "pc/video/video_adapter.h"

namespace pc::video {

namespace {
constexpr int kCgaCell = 8;
constexpr int kCgaLastLine = kCgaCell - 1;
constexpr int kTopHalfEnd = kCgaCell / 2;

uint8_t CarryOver(uint8_t line, int char_height) {
  if (line < kTopHalfEnd) return line;
  return static_cast<uint8_t>(line + char_height - kCgaCell - 1);
}
}  // namespace

uint16_t EmulatedCursorShape(uint16_t shape, int char_height) {
  const auto start = static_cast<uint8_t>(shape >> 8);
  const auto end = static_cast<uint8_t>(shape);
  // Lower lines move by the height less 9: nothing at 9 lines, and one line up at 8.
  if (char_height <= kCgaCell + 1) return shape;
  if ((start & crtc::kCursorDisable) != 0) return shape;
  if (start > kCgaLastLine || end > kCgaLastLine) return shape;
  return static_cast<uint16_t>((CarryOver(start, char_height) << 8) | CarryOver(end, char_height));
}

}  // namespace pc::video
