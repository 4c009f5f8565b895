// What the Z: programs find out about the display, the way a DOS program does: the
// adapter from INT 10h 1A00h, then INT 10h 12h (BL = 10h), then the equipment word; the
// mode, columns and page from INT 10h 0Fh; rows and the page offset from the BIOS data
// area.
#pragma once

#include <cstdint>
#include <string_view>

#include "pc/shell/dos_client.h"

namespace pc::shell {

enum class DisplayKind : uint8_t { kMonochrome, kCga, kMcga, kEgaColor, kEgaMono, kVga };

DisplayKind DetectDisplay(DosClient& dos);
// "monochrome", "CGA", "MCGA", "EGA", "VGA".
std::string_view DisplayName(DisplayKind kind);
// Whether the adapter's BIOS has a video mode.
bool DisplayHasMode(DisplayKind kind, uint8_t mode);
bool IsTextMode(uint8_t mode);

inline constexpr uint8_t kMonoTextMode = 0x07;
inline constexpr uint8_t kColorTextMode = 0x03;

struct VideoState {
  uint8_t mode = kColorTextMode;  // bit 7 (memory kept) cleared
  uint8_t cols = 80;
  uint8_t page = 0;
  int rows = 25;
  uint16_t page_offset = 0;  // bytes from the start of the mode's memory
  uint16_t page_bytes = 0;

  // The segment of the active page's first cell in a text mode.
  uint16_t TextSegment() const;
};
VideoState ReadVideoState(DosClient& dos);

// INT 10h services the programs use.
void SetVideoMode(DosClient& dos, uint8_t mode);
void SetCursor(DosClient& dos, uint8_t page, uint8_t row, uint8_t col);
// Cursor position (row high, column low) and shape (start line high, end line low).
std::pair<uint16_t, uint16_t> GetCursor(DosClient& dos, uint8_t page);
void SetCursorShape(DosClient& dos, uint16_t shape);

}  // namespace pc::shell
