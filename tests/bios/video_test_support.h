// A powered-on machine with a chosen display adapter, and short ways to call INT 10h and
// to look at video memory, the BIOS data area and the CRT controller.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "pc/bios/bios_data_area.h"
#include "pc/video/video_adapter.h"
#include "tests/support/bios_machine.h"

namespace pc::testing {

// Loads registers, raises INT 10h, and lets a test look at what the call left behind. The mode,
// cursor and teletype helpers all go through Video, while the cell, cursor-word and CRTC readers
// bypass the BIOS. The text cell helpers take the column count and the segment from the BIOS data
// area, so they follow the mode in force at the time of the call.
inline constexpr uint16_t kMonoText = 0xB000;
inline constexpr uint16_t kColorText = 0xB800;
inline constexpr uint8_t kVideoInt = 0x10;

inline MachineConfig WithAdapter(AdapterType adapter) {
  MachineConfig config;
  config.adapter = adapter;
  return config;
}

class VideoMachine : public BiosMachine {
 public:
  explicit VideoMachine(AdapterType adapter) : BiosMachine(WithAdapter(adapter)) {}
  explicit VideoMachine(MachineConfig config) : BiosMachine(std::move(config)) {}

  // Overwrites AX to DX on each call, so an argument left out becomes 0. Other inputs, such as
  // ES:BP, must be set through r() beforehand.
  Registers& Video(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    r().ax = ax;
    r().bx = bx;
    r().cx = cx;
    r().dx = dx;
    return Int(kVideoInt);
  }
  void SetMode(uint8_t mode) { Video(mode); }
  void SetCursor(uint8_t page, uint8_t row, uint8_t col) {
    // BH takes the page, DH the row and DL the column: row 24, column 79 gives DX=184Fh.
    Video(0x0200, static_cast<uint16_t>(page << 8), 0, static_cast<uint16_t>((row << 8) | col));
  }
  uint16_t CursorOf(uint8_t page) {
    return BdaWord(static_cast<uint16_t>(bda::kCursorPositions + 2 * page));
  }
  void Teletype(const std::string& text) {
    // The cast to uint8_t keeps a character of 80h or more from sign-extending over the 0Eh in AH.
    for (const char c : text) Video(static_cast<uint16_t>(0x0E00 | static_cast<uint8_t>(c)));
  }

  uint16_t Cell(uint16_t segment, uint16_t offset) {
    return m.memory().PeekWord(FarPtr(segment, offset).Linear());
  }
  void PokeCell(uint16_t segment, uint16_t offset, uint16_t word) {
    m.memory().PokeWord(FarPtr(segment, offset).Linear(), word);
  }
  // Text cell (row, col) of an 80- or 40-column page at its byte offset.
  uint16_t TextCell(int row, int col, uint16_t page_offset = 0) {
    const uint16_t cols = BdaWord(bda::kColumns);
    // Two bytes a cell: at 80 columns, row 3, column 5 is (3 * 80 + 5) * 2 = 490.
    return Cell(TextSegment(), static_cast<uint16_t>(page_offset + (row * cols + col) * 2));
  }
  void PokeTextCell(int row, int col, uint16_t word, uint16_t page_offset = 0) {
    const uint16_t cols = BdaWord(bda::kColumns);
    PokeCell(TextSegment(), static_cast<uint16_t>(page_offset + (row * cols + col) * 2), word);
  }
  uint16_t TextSegment() { return Bda(bda::kVideoMode) == 7 ? kMonoText : kColorText; }

  uint16_t CrtcPair(int high_index) {
    return static_cast<uint16_t>((m.video().crtc_register(high_index) << 8) |
                                 m.video().crtc_register(high_index + 1));
  }
};

}  // namespace pc::testing
