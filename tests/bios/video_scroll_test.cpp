// Functions 06h and 07h: window scrolls on the active page, with their edges: whole-window
// blanking, windows reaching past the screen, and graphics modes.
#include <gtest/gtest.h>

#include <string>

#include "tests/bios/video_test_support.h"

namespace pc::testing {
namespace {

using A = AdapterType;

// Every cell of row r holds the character 'A' + r in attribute 07h.
void FillRows(VideoMachine& pc, int rows, int cols, uint16_t page_offset = 0) {
  // Each row gets its own character, so a cell read back after a scroll tells which row it came
  // from: 25 rows run from 'A' to 'Y', and 43 rows run on past the letters 'Z' to 'k'.
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      pc.PokeTextCell(r, c, static_cast<uint16_t>(0x0700 | ('A' + r)), page_offset);
    }
  }
}

// The cast drops the attribute in the high byte, so checks made through this say nothing about
// colour.
uint8_t CharAt(VideoMachine& pc, int row, int col, uint16_t page_offset = 0) {
  return static_cast<uint8_t>(pc.TextCell(row, col, page_offset));
}

struct ScrollCase {
  const char* name;
  uint8_t function;  // 06h up, 07h down
  uint8_t lines;
  uint8_t top, left, bottom, right;
  // The rows of column `probe` from `top` on (letters name the row a character came from,
  // '_' a blank), and the column just right of the window, which must not change.
  const char* column;
  // Must lie within left..right; the cases vary it over both edges and the middle so that a scroll
  // of only part of the width shows.
  int probe;
};

// Rows 2 to 5 start as C, D, E, F: up one leaves D, E, F and a blank, down one a blank and then C,
// D, E.
const ScrollCase kScrollCases[] = {
    {"up one", 0x06, 1, 2, 10, 5, 19, "DEF_", 10},
    {"up two", 0x06, 2, 2, 10, 5, 19, "EF__", 19},
    {"down one", 0x07, 1, 2, 10, 5, 19, "_CDE", 15},
    {"down three", 0x07, 3, 2, 10, 5, 19, "___C", 10},
    {"zero lines blanks", 0x06, 0, 2, 10, 5, 19, "____", 12},
    {"more lines than rows blanks", 0x06, 9, 2, 10, 5, 19, "____", 12},
    {"down more lines than rows blanks", 0x07, 200, 2, 10, 5, 19, "____", 12},
    {"one-row window", 0x06, 1, 7, 0, 7, 0, "_", 0},
};

TEST(VideoScroll, MovesTheWindowAndBlanksWithTheFillAttribute) {
  for (const ScrollCase& c : kScrollCases) {
    SCOPED_TRACE(c.name);
    VideoMachine pc(A::kVga);
    FillRows(pc, 25, 80);
    // AH is the function, AL the line count, BH the fill attribute, CX the top left corner and DX
    // the bottom right. "up one" goes out as AX=0601h, CX=020Ah, DX=0513h.
    pc.Video(static_cast<uint16_t>((c.function << 8) | c.lines), 0x1E00,
             static_cast<uint16_t>((c.top << 8) | c.left),
             static_cast<uint16_t>((c.bottom << 8) | c.right));
    const std::string column = c.column;
    for (size_t i = 0; i < column.size(); ++i) {
      const int row = c.top + static_cast<int>(i);
      SCOPED_TRACE("row " + std::to_string(row));
      const uint16_t cell = pc.TextCell(row, c.probe);
      if (column[i] == '_') {
        // A space in the fill attribute 1Eh, which differs from the 07h of the filled rows, so a
        // blank that kept the old attribute fails.
        EXPECT_EQ(cell, 0x1E20);
      } else {
        EXPECT_EQ(cell, 0x0700 | static_cast<uint8_t>(column[i]));
      }
    }
    // Outside the window nothing moves.
    EXPECT_EQ(CharAt(pc, c.top, c.right + 1), 'A' + c.top);
    // These two checks need a row above and a row below the window: for rows 2 to 5 they read rows
    // 1 and 6, 'B' and 'G'.
    EXPECT_EQ(CharAt(pc, c.top - 1 < 0 ? 0 : c.top - 1, c.left), 'A' + (c.top ? c.top - 1 : 0));
    EXPECT_EQ(CharAt(pc, c.bottom + 1, c.left), 'A' + c.bottom + 1);
  }
}

TEST(VideoScroll, CornersPastTheScreenAreClippedToIt) {
  struct Case {
    AdapterType adapter;
    uint8_t mode;
    int rows, cols;
  };
  const Case cases[] = {{A::kCga, 3, 25, 80}, {A::kCga, 1, 25, 40}, {A::kMda, 7, 25, 80}};
  for (const Case& c : cases) {
    SCOPED_TRACE(AdapterName(c.adapter) + " mode " + HexByte(c.mode));
    VideoMachine pc(c.adapter);
    pc.SetMode(c.mode);
    FillRows(pc, c.rows, c.cols);
    // The first byte after the visible cells: 4000 for 80 columns by 25 rows, 2000 for 40 columns.
    const auto past_screen = static_cast<uint16_t>(c.rows * c.cols * 2);
    pc.PokeCell(pc.TextSegment(), past_screen, 0x0758);
    // DX=FFFFh asks for row 255, column 255, far past both edges.
    pc.Video(0x0601, 0x0700, 0x0000, 0xFFFF);
    EXPECT_EQ(CharAt(pc, 0, 0), 'B');
    EXPECT_EQ(CharAt(pc, c.rows - 2, c.cols - 1), 'A' + c.rows - 1);
    EXPECT_EQ(pc.TextCell(c.rows - 1, c.cols - 1), 0x0720);
    EXPECT_EQ(pc.Cell(pc.TextSegment(), past_screen), 0x0758) << "nothing past the screen";
  }
}

TEST(VideoScroll, WorksOnTheActivePageOnly) {
  VideoMachine pc(A::kCga);
  FillRows(pc, 25, 80);
  // Page 1 starts at 1000h in 80-column text. Both pages get the same rows, so only a scroll can
  // make them differ.
  FillRows(pc, 25, 80, 0x1000);
  pc.Video(0x0501);
  pc.Video(0x0601, 0x0700, 0x0000, 0x184F);
  EXPECT_EQ(CharAt(pc, 0, 0, 0x1000), 'B');
  EXPECT_EQ(CharAt(pc, 0, 0), 'A');
}

TEST(VideoScroll, FollowsTheRowCountOf43RowText) {
  VideoMachine pc(A::kEgaColor);
  pc.Video(0x1112);
  FillRows(pc, 43, 80);
  // DH=FFh leaves the bottom row to the clipping. Clipped to 25 rows instead of 43, row 41 would
  // still hold its own character.
  pc.Video(0x0601, 0x0700, 0x0000, 0xFF4F);
  EXPECT_EQ(CharAt(pc, 41, 0), 'A' + 42);
  EXPECT_EQ(pc.TextCell(42, 0), 0x0720);
}

TEST(VideoScroll, CgaGraphicsMovesCharacterRowsOfDotsInBothBanks) {
  for (const uint8_t mode : {4, 6}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    VideoMachine pc(A::kCga);
    pc.SetMode(mode);
    Memory& mem = pc.m.memory();
    // Character row 1 is scan lines 8..15: even lines in the first bank, odd in the second.
    for (int line = 8; line < 16; ++line) {
      const auto offset = static_cast<uint16_t>((line & 1) * 0x2000 + (line >> 1) * 80);
      mem.PokeBlock(FarPtr(kColorText, offset).Linear(), std::vector<uint8_t>(80, 0x55));
    }
    // In graphics modes BH is the byte that fills the blanked lines, here AAh.
    pc.Video(0x0601, 0xAA00, 0x0000, 0x184F);
    for (int line = 0; line < 8; ++line) {
      const auto offset = static_cast<uint16_t>((line & 1) * 0x2000 + (line >> 1) * 80);
      EXPECT_EQ(mem.Peek(FarPtr(kColorText, offset + 79).Linear()), 0x55) << line;
    }
    const uint16_t last_line = 199;
    const auto last = static_cast<uint16_t>(0x2000 + (last_line >> 1) * 80);
    EXPECT_EQ(mem.Peek(FarPtr(kColorText, last).Linear()), 0xAA);
    EXPECT_EQ(mem.Peek(FarPtr(kColorText, 8 / 2 * 80).Linear()), 0) << "row 1 came from row 2";
  }
}

TEST(VideoScroll, Mode13hMovesRowsOfEightLines) {
  VideoMachine pc(A::kVga);
  pc.SetMode(0x13);
  Memory& mem = pc.m.memory();
  // Dot 17 lies in column 2 as 17 / 8 = 2; one character row up is 8 lines less, which leaves
  // offset 17.
  mem.Poke(FarPtr(0xA000, 8 * 320 + 17).Linear(), 0x2A);  // row 1, column 2
  pc.Video(0x0601, 0x0900, 0x0000, 0x1827);
  EXPECT_EQ(mem.Peek(FarPtr(0xA000, 17).Linear()), 0x2A);
  EXPECT_EQ(mem.Peek(FarPtr(0xA000, 199 * 320 + 319).Linear()), 0x09);
}

}  // namespace
}  // namespace pc::testing
