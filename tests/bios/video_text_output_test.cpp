// Character output: teletype (0Eh) with its controls, wrapping and scrolling at the edges,
// writing characters without moving the cursor (09h, 0Ah), reading them (08h), and
// writing strings (13h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/bios/video_test_support.h"

namespace pc::testing {
namespace {

using A = AdapterType;

// Prepares a screen, places the cursor, makes one INT 10h character call and compares video memory
// and the cursor with a table of expected results. Loops build a new machine for each case, so no
// screen contents or cursor carry over from one case to the next. Expected cells are words with
// the attribute in the high byte and the character in the low byte, and expected cursors hold the
// row above the column in the same way.
struct TeletypeCase {
  const char* name;
  uint8_t row, col;  // cursor before
  std::string text;
  uint8_t end_row, end_col;
  // Cells expected afterwards: row, col, word.
  std::vector<std::array<int, 3>> cells;
};

// In the wrap case X fills (5,79), the cursor goes on to (6,0), Y lands there and the cursor ends
// at (6,1). In the backspace case x is written at column 5, the cursor reaches 6, and two steps
// back leave it at 4 with the x still on screen.
const TeletypeCase kTeletypeCases[] = {
    {"plain characters keep the attribute on screen",
     0,
     0,
     "AB",
     0,
     2,
     {{0, 0, 0x1F41}, {0, 1, 0x1F42}, {0, 2, 0x1F20}}},
    {"carriage return", 7, 33, "\r", 7, 0, {{7, 33, 0x1F20}}},
    {"line feed keeps the column", 7, 33, "\n", 8, 33, {{7, 33, 0x1F20}}},
    {"backspace steps back without erasing", 3, 5, "x\b\b", 3, 4, {{3, 5, 0x1F78}}},
    {"backspace at column 0 stays", 3, 0, "\b", 3, 0, {}},
    {"right edge wraps to the next row", 5, 79, "XY", 6, 1, {{5, 79, 0x1F58}, {6, 0, 0x1F59}}},
    {"bell writes nothing", 2, 2, "\a", 2, 2, {{2, 2, 0x1F20}}},
};

TEST(VideoTeletype, ControlsAndEdges) {
  for (const TeletypeCase& c : kTeletypeCases) {
    SCOPED_TRACE(c.name);
    VideoMachine pc(A::kVga);
    pc.Video(0x0600, 0x1F00, 0x0000, 0x184F);  // whole screen blank in 1Fh
    pc.SetCursor(0, c.row, c.col);
    pc.Teletype(c.text);
    EXPECT_EQ(pc.CursorOf(0), (c.end_row << 8) | c.end_col);
    for (const auto& [row, col, word] : c.cells) {
      EXPECT_EQ(pc.TextCell(row, col), word) << row << "," << col;
    }
    // The displayed screen reports a cursor of its own, which must agree with the word in the BIOS
    // data area.
    const DisplayedScreen s = pc.m.Screen();
    EXPECT_EQ(s.cursor_row, c.end_row);
    EXPECT_EQ(s.cursor_col, c.end_col);
  }
}

TEST(VideoTeletype, BottomRowScrollsWithTheAttributeAtTheCursor) {
  struct Case {
    const char* name;
    uint8_t col;
    std::string text;
    uint8_t end_col;
    uint8_t fill_source_col;  // whose attribute the new bottom row takes
  };
  const Case cases[] = {
      {"line feed", 10, "\n", 10, 10},
      {"wrap past the last cell", 79, "Z", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VideoMachine pc(A::kCga);
    pc.PokeTextCell(23, 0, 0x0723);  // '#', goes up one row
    pc.PokeTextCell(24, 5, 0x0724);  // '$'
    // The test puts attribute 4Fh in this one cell of the bottom row, so finding 4F20h at columns
    // 0, 40 and 79 afterwards shows where the fill came from. A line feed takes it from the
    // cursor's column, 10. After Z in column 79 the cursor has already wrapped, so column 0
    // supplies it.
    pc.PokeTextCell(24, c.fill_source_col, 0x4F20);
    pc.SetCursor(0, 24, c.col);
    pc.Teletype(c.text);
    EXPECT_EQ(pc.CursorOf(0), (24 << 8) | c.end_col);
    EXPECT_EQ(pc.TextCell(22, 0), 0x0723);
    EXPECT_EQ(pc.TextCell(23, 5), 0x0724);
    for (const int col : {0, 40, 79}) EXPECT_EQ(pc.TextCell(24, col), 0x4F20) << col;
  }
}

TEST(VideoTeletype, WrapAndScrollFollowTheModesGrid) {
  struct Case {
    AdapterType adapter;
    uint16_t font;  // AX for function 11h, or 0
    uint8_t mode;
    uint8_t last_row, last_col;
  };
  // The last row follows from the scan lines and the font height: 350 / 8 gives 43 rows on the
  // EGA, 400 / 8 gives 50 and 400 / 14 gives 28 on the VGA, each less one because rows count from
  // 0.
  const Case cases[] = {{A::kCga, 0, 1, 24, 39},
                        {A::kEgaColor, 0x1112, 3, 42, 79},
                        {A::kVga, 0x1112, 3, 49, 79},
                        {A::kVga, 0x1111, 3, 27, 79},
                        {A::kMda, 0, 7, 24, 79}};
  for (const Case& c : cases) {
    SCOPED_TRACE(AdapterName(c.adapter) + " font " + HexWord(c.font));
    VideoMachine pc(c.adapter);
    pc.SetMode(c.mode);
    // The font must be loaded after the mode set, which would bring back the mode's default font
    // and row count.
    if (c.font != 0) pc.Video(c.font);
    pc.PokeTextCell(c.last_row, 0, 0x0741);
    pc.SetCursor(0, c.last_row, c.last_col);
    // Writing the last cell wraps and scrolls at once, so the character ends up one row higher and
    // the cursor at column 0 of the last row.
    pc.Teletype("!");
    EXPECT_EQ(pc.CursorOf(0), c.last_row << 8);
    EXPECT_EQ(pc.TextCell(c.last_row - 1, c.last_col), 0x0721);
    EXPECT_EQ(pc.TextCell(c.last_row - 1, 0), 0x0741);
  }
}

TEST(VideoTeletype, BellSoundsABeep) {
  VideoMachine pc(A::kCga);
  // The log's length before the call marks where this test's events begin, so sounds made earlier
  // are not counted.
  const size_t before = pc.m.speaker().log().size();
  pc.Teletype("\a");
  const std::vector<SpeakerEvent> events = pc.m.speaker().EventsSince(before);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, SoundKind::kBeep);
  ASSERT_TRUE(events[0].stop.has_value());
  EXPECT_GT(*events[0].stop, events[0].start);
  // The timer kept ticking through the quarter second.
  EXPECT_GE(pc.BdaWord(bda::kTickCount), 4);
}

TEST(VideoTeletype, WritesOnTheActivePageWhateverBhSays) {
  VideoMachine pc(A::kCga);
  pc.Video(0x0501);
  pc.SetCursor(1, 0, 0);
  // BH names page 3 while page 1 is active. In this mode pages are 1000h bytes apart, so the
  // letter must appear at offset 1000h and not at 3000h.
  pc.Video(0x0E41, 0x0300);
  EXPECT_EQ(pc.TextCell(0, 0, 0x1000) & 0xFF, 'A');
  EXPECT_EQ(pc.TextCell(0, 0, 0x3000) & 0xFF, ' ');
  EXPECT_EQ(pc.CursorOf(1), 0x0001);
  // The CRTC counts in words: page 1 starts at 1000h / 2 = 0800h, and the cursor is one cell
  // further on.
  EXPECT_EQ(pc.CrtcPair(crtc::kCursorLocationHigh), 0x0800 + 1);
}

TEST(VideoCharacters, WriteRepeatsWithoutMovingTheCursor) {
  struct Case {
    uint16_t ax;
    uint8_t attr;
    uint16_t count;
    uint16_t first, last;  // words expected in the first and last cell written
  };
  // The second case passes 1Eh too, but function 0Ah ignores it and the 35h already on screen
  // stays. A count of 0 writes nothing, so the third case still finds the 3541h put there
  // beforehand.
  const Case cases[] = {{0x092A, 0x1E, 3, 0x1E2A, 0x1E2A},  // char and attribute
                        {0x0A2A, 0x1E, 3, 0x352A, 0x352A},  // character only
                        {0x092A, 0x1E, 0, 0x3541, 0x3541}};
  for (const Case& c : cases) {
    SCOPED_TRACE(HexWord(c.ax) + " x" + std::to_string(c.count));
    VideoMachine pc(A::kVga);
    pc.Video(0x0600, 0x3500, 0x0000, 0x184F);
    pc.PokeTextCell(2, 78, 0x3541);
    pc.SetCursor(0, 2, 78);
    pc.Video(c.ax, c.attr, c.count);
    EXPECT_EQ(pc.TextCell(2, 78), c.first);
    // Three cells run on from the row's end into the next row.
    if (c.count == 3) {
      EXPECT_EQ(pc.TextCell(3, 0), c.last);
    }
    // The cell just past the third one must still be blank, which catches a write of one too many.
    EXPECT_EQ(pc.TextCell(3, 1), 0x3520);
    EXPECT_EQ(pc.CursorOf(0), (2 << 8) | 78);
  }
}

TEST(VideoCharacters, ReadReturnsCharacterAndAttributeAtTheCursor) {
  for (const A adapter : {A::kMda, A::kCga, A::kVga}) {
    SCOPED_TRACE(AdapterName(adapter));
    VideoMachine pc(adapter);
    pc.PokeTextCell(4, 9, 0x8F41);
    pc.SetCursor(0, 4, 9);
    EXPECT_EQ(pc.Video(0x0800).ax, 0x8F41);
  }
}

TEST(VideoCharacters, WriteStringPlacesTextAndOptionallyTheCursor) {
  struct Case {
    uint8_t al;
    std::vector<uint8_t> bytes;
    uint16_t count;
    std::vector<uint16_t> cells;  // from (10, 78) on, wrapping
    uint16_t cursor;
  };
  // Bit 0 of AL moves the cursor, and bit 1 means each character is followed by its attribute. The
  // count is in characters, so four bytes go with a count of 2. From (10,78), three characters end
  // at (11,0) and leave the cursor at 0B01h. In the last case the carriage return sends b to
  // (10,0).
  const Case cases[] = {
      {0x00, {'a', 'b', 'c'}, 3, {0x1E61, 0x1E62, 0x1E63}, 0x0000},
      {0x01, {'a', 'b', 'c'}, 3, {0x1E61, 0x1E62, 0x1E63}, 0x0B01},
      {0x03, {'a', 0x4F, 'b', 0x2F}, 2, {0x4F61, 0x2F62, 0x0720}, 0x0B00},
      {0x01, {'a', '\r', 'b'}, 3, {0x1E61, 0x0720, 0x0720}, 0x0A01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("AL=" + HexByte(c.al) + " count " + std::to_string(c.count));
    VideoMachine pc(A::kVga);
    pc.m.memory().PokeBlock(FarPtr(0x3000, 0x0010).Linear(), c.bytes);
    pc.r().es = 0x3000;
    pc.r().bp = 0x0010;
    // DX=0A4Eh is row 10, column 78, and BL=1Eh is the attribute for strings that carry none.
    pc.Video(static_cast<uint16_t>(0x1300 | c.al), 0x001E, c.count, 0x0A4E);
    for (size_t i = 0; i < c.cells.size(); ++i) {
      // Numbering the cells through the whole screen handles the wrap: i = 2 gives cell 880, which
      // is row 11, column 0.
      const int cell = 10 * 80 + 78 + static_cast<int>(i);
      EXPECT_EQ(pc.TextCell(cell / 80, cell % 80), c.cells[i]) << i;
    }
    EXPECT_EQ(pc.CursorOf(0), c.cursor);
    if (c.al == 0x01 && c.bytes[1] == '\r') {
      EXPECT_EQ(pc.TextCell(10, 0), 0x1E62);
    }
  }
}

}  // namespace
}  // namespace pc::testing
