// The video modes each adapter's BIOS offers, and what a mode set programs for them: the
// character grid, the memory window and page length, the CGA-compatible mode control and
// palette bytes, and the 6845 timing registers of the MDA and CGA.
#pragma once

#include <array>
#include <cstdint>

#include "pc/video/video_adapter.h"

namespace pc::video {

using video_memory::kColorTextSegment;
using video_memory::kGraphicsSegment;
using video_memory::kMonoTextSegment;
inline constexpr uint8_t kColor80TextMode = 0x03;
inline constexpr uint8_t kMonoTextMode = 0x07;
inline constexpr uint8_t kMaxPages = 8;
// Character cell heights of the ROM fonts.
inline constexpr uint8_t kCell8 = 8;
inline constexpr uint8_t kCell14 = 14;
inline constexpr uint8_t kCell16 = 16;
// The vertical resolutions of the text modes.
inline constexpr uint16_t kScanLines200 = 200;
inline constexpr uint16_t kScanLines350 = 350;
inline constexpr uint16_t kScanLines400 = 400;
inline constexpr uint8_t kNoUnderline = 0x1F;  // EGA/VGA underline row past every cell

// Display combination codes (INT 10h 1Ah).
inline constexpr uint8_t kDisplayCodeNone = 0x00;
inline constexpr uint8_t kDisplayCodeVgaMono = 0x07;
inline constexpr uint8_t kDisplayCodeVgaColor = 0x08;
inline constexpr uint8_t kDisplayCodeMcgaColor = 0x0C;

// How a mode lays out video memory.
enum class Layout : uint8_t {
  kText,         // character and attribute words, row after row
  kCgaGraphics,  // two interleaved banks of scan lines at B800h
  kPlanar,       // EGA/VGA bit planes at A000h
  kLinear,       // one byte per dot at A000h (256 colours)
};

struct ModeInfo {
  uint8_t mode;
  Layout layout;
  uint8_t cols;
  uint8_t rows;
  uint8_t char_height;  // scan lines of a character cell
  uint16_t segment;
  uint16_t page_length;    // bytes, as the BIOS keeps it at 0040h:004Ch
  uint8_t graphics_pages;  // text modes count their pages from the memory window
  uint16_t scan_lines;     // displayed lines, from which a new font sets the rows
  uint8_t mode_control;    // 3D8h/3B8h value, kept at 0040h:0065h
  uint8_t palette;         // 3D9h value, kept at 0040h:0066h
  uint8_t bits_per_dot;    // graphics modes

  bool text() const { return layout == Layout::kText; }
  bool monochrome() const { return mode == kMonoTextMode; }
};

// The mode as the adapter's BIOS sets it, or nullptr when that BIOS has no such mode.
const ModeInfo* FindMode(AdapterType adapter, uint8_t mode);

// A VGA text mode shown on 200, 350 or 400 lines: 8x8, 8x14 or 8x16 cells (the
// monochrome mode has no 200-line form and takes 350).
ModeInfo VgaTextModeOn(const ModeInfo& mode, uint16_t scan_lines);

// Pages of a text mode with the given page length in the adapter's memory window.
uint8_t TextPages(AdapterType adapter, uint16_t page_length);

// Page length for a text grid: the bytes of its cells rounded up to whole 256-byte blocks.
uint16_t TextPageLength(int cols, int rows);

// The 6845's registers 00h..09h for an MDA or CGA mode (the cursor and address registers
// are written separately).
inline constexpr int kTimingRegisterCount = 10;
using TimingRegisters = std::array<uint8_t, kTimingRegisterCount>;
const TimingRegisters& TimingFor(const ModeInfo& mode);

// What a mode set writes to the EGA's and VGA's sequencer and graphics controller besides
// their neutral values (no set/reset, rotate or function, read map 0, bit mask open).
struct PlaneSetup {
  uint8_t map_mask;
  uint8_t memory_mode;
  uint8_t graphics_mode;
  uint8_t miscellaneous;
};
PlaneSetup PlaneSetupFor(const ModeInfo& mode);

// EGA/VGA attribute controller mode register for a mode.
uint8_t AttributeModeFor(AdapterType adapter, const ModeInfo& mode);

}  // namespace pc::video
