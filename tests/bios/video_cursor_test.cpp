// Cursor shape and position: functions 01h, 02h and 03h, the CRT controller registers they
// program, the EGA/VGA carrying of CGA shapes over to taller cells, and what the display
// then shows.
#include "pc/bios/video_cursor.h"

#include <gtest/gtest.h>

#include "tests/bios/video_test_support.h"

namespace pc::testing {
namespace {

using A = AdapterType;

uint16_t CursorLines(VideoMachine& pc) {
  return pc.CrtcPair(crtc::kCursorStart);
}

TEST(VideoCursor, ShapeIsKeptAsGivenAndReadBack) {
  for (const A adapter : {A::kMda, A::kCga, A::kEgaColor, A::kEgaMono, A::kVga, A::kMcga}) {
    SCOPED_TRACE(AdapterName(adapter));
    VideoMachine pc(adapter);
    for (const uint16_t shape : {0x0405, 0x2000, 0x0007, 0x0C0D}) {
      pc.Video(0x0100, 0, shape);
      EXPECT_EQ(pc.BdaWord(bda::kCursorShape), shape);
      EXPECT_EQ(pc.Video(0x0300).cx, shape);
    }
  }
}

TEST(VideoCursor, ShapeReachesTheCrtcCarriedOverToTallerCells) {
  struct Case {
    AdapterType adapter;
    uint8_t mode;
    uint16_t shape;
    uint16_t programmed;
  };
  const Case cases[] = {
      // The CGA and MDA take the lines as they are.
      {A::kCga, 3, 0x0607, 0x0607},
      {A::kMda, 7, 0x0B0C, 0x0B0C},
      {A::kMda, 7, 0x0607, 0x0607},
      // 14-line cells: the underline moves to lines 11-12.
      {A::kEgaColor, 3, 0x0607, 0x0B0C},
      {A::kEgaColor, 3, 0x0007, 0x000C},
      {A::kEgaColor, 3, 0x0507, 0x0A0C},
      {A::kEgaColor, 3, 0x0104, 0x0109},
      // 16-line cells: lines 13-14.
      {A::kVga, 3, 0x0607, 0x0D0E},
      {A::kVga, 3, 0x0007, 0x000E},
      {A::kVga, 3, 0x0303, 0x0303},
      {A::kMcga, 3, 0x0607, 0x0D0E},
      // Hidden cursors and lines beyond an 8-line cell pass unchanged.
      {A::kVga, 3, 0x2000, 0x2000},
      {A::kVga, 3, 0x0E0F, 0x0E0F},
      {A::kEgaMono, 7, 0x0B0C, 0x0B0C},
      {A::kVga, 7, 0x0B0C, 0x0B0C},
      // No emulation for the 8-line cells of the CGA-compatible graphics modes... nor any
      // cursor to show there; the registers still take the shape.
      {A::kVga, 4, 0x0607, 0x0607},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AdapterName(c.adapter) + " mode " + HexByte(c.mode) + " shape " +
                 HexWord(c.shape));
    VideoMachine pc(c.adapter);
    pc.SetMode(c.mode);
    pc.Video(0x0100, 0, c.shape);
    EXPECT_EQ(CursorLines(pc), c.programmed);
  }
}

TEST(VideoCursor, ModeSetProgramsTheDefaultShapeForTheCell) {
  struct Case {
    AdapterType adapter;
    uint8_t mode;
    uint16_t programmed;
  };
  const Case cases[] = {{A::kCga, 3, 0x0607},     {A::kMda, 7, 0x0B0C}, {A::kEgaColor, 3, 0x0B0C},
                        {A::kEgaMono, 7, 0x0B0C}, {A::kVga, 3, 0x0D0E}, {A::kMcga, 1, 0x0D0E}};
  for (const Case& c : cases) {
    SCOPED_TRACE(AdapterName(c.adapter));
    VideoMachine pc(c.adapter);
    pc.SetMode(c.mode);
    EXPECT_EQ(CursorLines(pc), c.programmed);
    const DisplayedScreen s = pc.m.Screen();
    EXPECT_EQ(s.cursor_start, c.programmed >> 8);
    EXPECT_EQ(s.cursor_end, c.programmed & 0xFF);
    EXPECT_TRUE(s.cursor_visible);
  }
}

TEST(VideoCursor, EmulationOffTakesTheLinesLiterally) {
  for (const A adapter : {A::kEgaColor, A::kVga}) {
    SCOPED_TRACE(AdapterName(adapter));
    VideoMachine pc(adapter);
    Memory& mem = pc.m.memory();
    mem.Poke(bda::At(bda::kEgaInfo).Linear(), static_cast<uint8_t>(pc.Bda(bda::kEgaInfo) | 1));
    pc.Video(0x0100, 0, 0x0607);
    EXPECT_EQ(CursorLines(pc), 0x0607);
    // The choice outlives a mode set, and the mode set's own shape follows it.
    pc.SetMode(3);
    EXPECT_EQ(pc.Bda(bda::kEgaInfo) & 1, 1);
    EXPECT_EQ(CursorLines(pc), 0x0607);
  }
}

TEST(VideoCursor, CarryOverRuleByCellHeight) {
  struct Case {
    uint16_t shape;
    int height;
    uint16_t lines;
  };
  const Case cases[] = {{0x0607, 8, 0x0607},  {0x0607, 9, 0x0607},  {0x0607, 14, 0x0B0C},
                        {0x0607, 16, 0x0D0E}, {0x0406, 16, 0x0B0D}, {0x0003, 16, 0x0003},
                        {0x0706, 16, 0x0E0D}, {0x2607, 16, 0x2607}, {0x0608, 16, 0x0608}};
  for (const Case& c : cases) {
    SCOPED_TRACE(HexWord(c.shape) + " in " + std::to_string(c.height) + " lines");
    EXPECT_EQ(video::EmulatedCursorShape(c.shape, c.height), c.lines);
  }
}

TEST(VideoCursor, PositionIsKeptPerPageAndProgrammedForTheActivePage) {
  struct Case {
    AdapterType adapter;
    uint8_t mode;
    uint8_t page;
    uint8_t row, col;
    uint16_t page_offset;  // of the active page
    uint16_t address;      // expected CRTC cursor location
  };
  const Case cases[] = {
      {A::kCga, 3, 0, 12, 40, 0x0000, 0x03E8},
      {A::kCga, 3, 1, 12, 40, 0x1000, 0x0BE8},
      {A::kCga, 1, 3, 24, 39, 0x1800, 0x0C00 + 24 * 40 + 39},
      {A::kMda, 7, 0, 24, 79, 0x0000, 0x07CF},
      {A::kVga, 3, 7, 1, 1, 0x7000, 0x3800 + 81},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AdapterName(c.adapter) + " page " + std::to_string(c.page));
    VideoMachine pc(c.adapter);
    pc.SetMode(c.mode);
    pc.Video(static_cast<uint16_t>(0x0500 | c.page));
    ASSERT_EQ(pc.BdaWord(bda::kPageOffset), c.page_offset);
    pc.SetCursor(c.page, c.row, c.col);
    EXPECT_EQ(pc.CursorOf(c.page), (c.row << 8) | c.col);
    EXPECT_EQ(pc.CrtcPair(crtc::kCursorLocationHigh), c.address);
    const Registers& r = pc.Video(0x0300, static_cast<uint16_t>(c.page << 8));
    EXPECT_EQ(r.dh(), c.row);
    EXPECT_EQ(r.dl(), c.col);
    const DisplayedScreen s = pc.m.Screen();
    EXPECT_EQ(s.cursor_row, c.row);
    EXPECT_EQ(s.cursor_col, c.col);
    EXPECT_TRUE(s.cursor_visible);
  }
}

TEST(VideoCursor, MovingTheCursorOfAnotherPageLeavesTheHardwareCursorAlone) {
  VideoMachine pc(A::kCga);
  pc.SetCursor(0, 2, 3);
  pc.SetCursor(2, 10, 10);
  EXPECT_EQ(pc.CursorOf(2), 0x0A0A);
  EXPECT_EQ(pc.CrtcPair(crtc::kCursorLocationHigh), 2 * 80 + 3);
  EXPECT_EQ(pc.Video(0x0300, 0x0200).dx, 0x0A0A);
  EXPECT_EQ(pc.Video(0x0300, 0x0000).dx, 0x0203);
}

TEST(VideoCursor, ACursorBelowTheScreenIsNotShown) {
  VideoMachine pc(A::kVga);
  pc.SetCursor(0, 25, 0);
  EXPECT_FALSE(pc.m.Screen().cursor_visible);
  pc.SetCursor(0, 24, 0);
  EXPECT_TRUE(pc.m.Screen().cursor_visible);
}

TEST(VideoCursor, StartLineBit5HidesTheCursor) {
  struct Case {
    AdapterType adapter;
    uint16_t shape;
    bool visible;
  };
  const Case cases[] = {
      {A::kCga, 0x2000, false},
      {A::kMda, 0x2000, false},
      {A::kVga, 0x2000, false},
      {A::kEgaColor, 0x2607, false},
      {A::kMcga, 0x2000, false},
      // The 6845's cursor modes 10b and 11b blink the cursor rather than hide it.
      {A::kCga, 0x6607, true},
      {A::kCga, 0x4607, true},
      {A::kVga, 0x6000, false},
      {A::kVga, 0x4607, true},
      {A::kCga, 0x0607, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AdapterName(c.adapter) + " shape " + HexWord(c.shape));
    VideoMachine pc(c.adapter);
    pc.Video(0x0100, 0, c.shape);
    EXPECT_EQ(pc.m.Screen().cursor_visible, c.visible);
  }
}

}  // namespace
}  // namespace pc::testing
