// What the video BIOS knows about the current mode, read afresh from the BIOS data area at
// each call (a program that changes those fields changes what the BIOS does, as on a PC),
// and the CRT controller's ports reached from the base the data area names.
#pragma once

#include <cstdint>

#include "pc/address.h"
#include "pc/bios/video_modes.h"

namespace pc {
class Machine;
}

namespace pc::video {

// 0040h:0087h, the EGA/VGA information byte.
namespace ega_info {
inline constexpr uint8_t kCursorEmulationOff = 0x01;
inline constexpr uint8_t kMonochrome = 0x02;
inline constexpr uint8_t kMemory256K = 0x60;
inline constexpr uint8_t kKeepMemory = 0x80;  // the last mode set kept video memory
}  // namespace ega_info

// 0040h:0089h, the VGA's flags (the MCGA keeps bits 1 and 3 there too): bits 7 and 4 hold the scan
// lines the next text mode set shows (INT 10h 12h BL = 30h chooses them): 10b 200, 00b 350, 01b
// 400.
namespace vga_flags {
inline constexpr uint8_t kActive = 0x01;
inline constexpr uint8_t kGraySumming = 0x02;       // colours load as their grays
inline constexpr uint8_t kMonoDisplay = 0x04;       // an analogue monochrome display
inline constexpr uint8_t kNoDefaultPalette = 0x08;  // mode sets leave the colours alone
inline constexpr uint8_t k400Lines = 0x10;
inline constexpr uint8_t k200Lines = 0x80;
inline constexpr uint8_t kLinesMask = k400Lines | k200Lines;
}  // namespace vga_flags

// The scan lines a VGA text mode set shows, by the flags byte.
uint16_t VgaTextScanLines(uint8_t flags);

// Where an interrupt vector lies in the table at 0000h:0000h.
constexpr FarPtr VectorSlot(uint8_t vector) {
  return FarPtr(0, static_cast<uint16_t>(vector * sizeof(uint32_t)));
}

struct VideoState {
  AdapterType adapter = AdapterType::kVga;
  uint8_t mode = 0;
  const ModeInfo* info = nullptr;  // nullptr when 0040h:0049h names no mode of the adapter
  uint16_t cols = 80;
  int rows = 25;
  int char_height = 8;
  uint16_t page_length = 0;
  uint16_t page_offset = 0;
  uint8_t active_page = 0;
  uint16_t crtc_base = 0;

  static VideoState Read(Machine& m);

  bool text() const { return info != nullptr && info->text(); }
  uint16_t segment() const { return info != nullptr ? info->segment : kColorTextSegment; }
  uint8_t pages() const;
  uint16_t PageStart(uint8_t page) const { return static_cast<uint16_t>(page * page_length); }
  // Byte offset of a text cell of a page in the mode's segment.
  uint16_t CellOffset(uint8_t page, int row, int col) const {
    return static_cast<uint16_t>(PageStart(page) + (row * cols + col) * 2);
  }
};

// The BIOS data area's EGA/VGA fields exist (rows, character height).
bool HasRowsField(AdapterType adapter);
// The EGA/VGA information byte and switch settings exist.
bool HasEgaInfo(AdapterType adapter);

// Cursor position word of a page: row in the high byte, column in the low byte.
uint16_t ReadCursorPosition(Machine& m, uint8_t page);
void WriteCursorPosition(Machine& m, uint8_t page, uint16_t position);
inline uint8_t PositionRow(uint16_t position) {
  return static_cast<uint8_t>(position >> 8);
}
inline uint8_t PositionCol(uint16_t position) {
  return static_cast<uint8_t>(position);
}
inline uint16_t MakePosition(int row, int col) {
  return static_cast<uint16_t>(((row & 0xFF) << 8) | (col & 0xFF));
}

// One CRT controller register, and a register pair holding a 16-bit value high byte first
// (start address, cursor location), written through the index and data ports.
void WriteCrtc(Machine& m, uint16_t base, int index, uint8_t value);
void WriteCrtcPair(Machine& m, uint16_t base, int high_index, uint16_t value);
// A register of the EGA's and VGA's sequencer or graphics controller, through its ports.
void WriteSequencer(Machine& m, uint8_t index, uint8_t value);
void WriteGraphics(Machine& m, uint8_t index, uint8_t value);

}  // namespace pc::video
