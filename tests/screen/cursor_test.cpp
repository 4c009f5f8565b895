// Cursor position through the BIOS data area and the CRT controller, or the BIOS; shapes
// per mode and font; saving and restoring.
#include <gtest/gtest.h>

#include <vector>

#include "tests/screen/screen_fixture.h"

namespace pc::screen::testing {
namespace {

// Records writes to the colour CRT controller's ports and the INT 10h functions called.
struct CrtcLog {
  // Port and value pairs in the order written, so a test can check both the register selected and
  // the byte that followed it.
  std::vector<std::pair<uint16_t, uint8_t>> writes;
};

// Puts a logging handler over the index and data ports. Reads and writes still go on to the
// adapter, so the controller behaves as before and its own state can be checked beside the log.
void LogCrtc(Machine& m, CrtcLog& log) {
  m.io().Map(
      video_port::kColorCrtcIndex, video_port::kColorCrtcData,
      [&m](uint16_t port) { return m.video().In(port); },
      [&m, &log](uint16_t port, uint8_t value) {
        log.writes.emplace_back(port, value);
        // Without this forwarding the adapter's cursor address would stay where it was, and the
        // cursor_address() check would fail.
        m.video().Out(port, value);
      });
}

// PlaceCursor takes a 0-based row and column. Row 12, column 40 is cell 12 * 80 + 40 = 1000 =
// 03E8h; the high byte goes to register 0Eh and the low byte to 0Fh, in that order.
TEST(ScreenCursor, PlaceOnPageZeroWritesTheDataAreaAndTheCrtController) {
  ScreenMachine pc(Config(AdapterType::kVga));
  pc.RunUnit([&](Units& u) {
    CrtcLog log;
    LogCrtc(pc.m, log);
    u.s.PlaceCursor(12, 40);
    // The data area keeps the row in the high byte and the column in the low byte: 12 = 0Ch, 40 =
    // 28h.
    EXPECT_EQ(pc.mem().ReadWord(bda::At(0x0050)), 0x0C28);
    const std::vector<std::pair<uint16_t, uint8_t>> expected = {
        {0x3D4, 0x0E}, {0x3D5, 0x03}, {0x3D4, 0x0F}, {0x3D5, 0xE8}};
    EXPECT_EQ(log.writes, expected);
    EXPECT_EQ(pc.m.video().cursor_address(), 0x03E8);
    EXPECT_EQ(u.s.ReadCursor().Row, 12);
    EXPECT_EQ(u.s.ReadCursor().Col, 40);
    // GetCursorPos counts from 1, unlike PlaceCursor and ReadCursor: row 13 = 0Dh, column 41 =
    // 29h.
    EXPECT_EQ(u.s.GetCursorPos(), 0x0D29);
  });
}

// The controller counts in character cells, not bytes. Page 1 starts at byte 1000h, which is cell
// 0800h, so the same position becomes 0800h + 03E8h = 0BE8h.
TEST(ScreenCursor, PlaceOnPageOneUsesItsSlotAndThePageOffset) {
  ScreenMachine pc(Config(AdapterType::kVga));
  pc.RunUnit([&](Units& u) {
    u.s.SetDisplayPage(1);
    ASSERT_EQ(pc.mem().ReadWord(bda::At(bda::kPageOffset)), 0x1000);
    // Kept to show that placing the cursor on page 1 leaves page 0's slot as it was.
    const uint16_t page0 = pc.mem().ReadWord(bda::At(0x0050));
    CrtcLog log;
    // Logging starts after the page switch, so that what the switch itself writes to the
    // controller stays out of the expected list.
    LogCrtc(pc.m, log);
    u.s.PlaceCursor(12, 40);
    EXPECT_EQ(pc.mem().ReadWord(bda::At(0x0052)), 0x0C28);
    EXPECT_EQ(pc.mem().ReadWord(bda::At(0x0050)), page0);
    const std::vector<std::pair<uint16_t, uint8_t>> expected = {
        {0x3D4, 0x0E}, {0x3D5, 0x0B}, {0x3D4, 0x0F}, {0x3D5, 0xE8}};
    EXPECT_EQ(log.writes, expected);
  });
}

TEST(ScreenCursor, MonochromeControllerFromTheDataArea) {
  ScreenMachine pc(Config(AdapterType::kMda));
  pc.RunUnit([&](Units& u) {
    u.s.PlaceCursor(1, 2);
    // Row 1, column 2 is cell 1 * 80 + 2 = 82. The adapter's own address is checked because
    // LogCrtc covers just the colour ports.
    EXPECT_EQ(pc.m.video().cursor_address(), 82);
  });
}

// Either setting alone must send the cursor through INT 10h: the first pass turns direct writing
// off, the second leaves it as it is and marks a shadow buffer as in use.
TEST(ScreenCursor, ThroughTheBiosWhenNotDirectOrShadowed) {
  for (const bool shadow : {false, true}) {
    ScreenMachine pc(Config(AdapterType::kVga));
    int set = 0, get = 0;
    pc.FrontVideo([&](Registers& r) {
      if (r.ah() == video_function::kSetCursorPosition) ++set;
      if (r.ah() == video_function::kGetCursor) ++get;
      // Returning false passes the call on to the previous handler, so the calls are counted and
      // still carried out.
      return false;
    });
    pc.RunUnit([&](Units& u) {
      if (shadow) {
        u.s.ShadowBufferInUse = 1;
      } else {
        u.s.WriteDirect = 0;
      }
      CrtcLog log;
      LogCrtc(pc.m, log);
      // Drops the calls made while the unit started, leaving one set and one get to be counted.
      set = get = 0;
      u.s.PlaceCursor(5, 6);
      const CursorCell at = u.s.ReadCursor();
      EXPECT_EQ(set, 1);
      EXPECT_EQ(get, 1);
      EXPECT_EQ(at.Row, 5);
      EXPECT_EQ(at.Col, 6);
      EXPECT_EQ(pc.mem().ReadWord(bda::At(0x0050)), 0x0506);  // the BIOS stored it
      // Only the BIOS's own programming reached the controller.
      EXPECT_EQ(log.writes.size(), 4u);
    });
  }
}

// Window positions count from 1 at the window's top left corner. A position outside the window
// leaves the cursor where it was; it is not clipped to the nearest edge.
TEST(ScreenCursor, MoveInWindowIgnoresPositionsOutsideIt) {
  ScreenMachine pc(Config(AdapterType::kVga));
  pc.RunUnit([&](Units& u) {
    u.s.SetConsoleWindow(11, 6, 20, 8);  // columns 10-19, rows 5-7 (0-based)
    u.s.MoveCursorInWindow(1, 1);
    // Window column 1 is screen column 11 = 0Bh, and window row 1 is screen row 6.
    EXPECT_EQ(u.s.GetCursorPos(), 0x060B);
    EXPECT_EQ(u.s.CursorColumnInWindow(), 1);
    EXPECT_EQ(u.s.CursorRowInWindow(), 1);
    // The window is 10 columns by 3 rows, so this is its last valid cell: column 20 = 14h, row 8.
    u.s.MoveCursorInWindow(10, 3);
    EXPECT_EQ(u.s.GetCursorPos(), 0x0814);
    for (const auto& [col, row] :
         {std::pair<uint8_t, uint8_t>{0, 1}, {1, 0}, {11, 1}, {1, 4}, {255, 255}, {250, 2}}) {
      // Zero and one past each edge are the near misses. The large values guard against byte wrap:
      // column 250 plus the window offset of 10 is 260, which would become 4 in a byte.
      u.s.MoveCursorInWindow(col, row);
      EXPECT_EQ(u.s.GetCursorPos(), 0x0814) << int(col) << "," << int(row);
    }
    // MoveCursorTo takes screen coordinates, so the window set above does not hold it back.
    u.s.MoveCursorTo(80, 25);
    EXPECT_EQ(u.s.CursorColumn(), 80);
    EXPECT_EQ(u.s.CursorRow(), 25);
  });
}

// A shape holds the start line in the high byte and the end line in the low byte. The expected
// lines depend on both the adapter and the font height, so a shape that fits one case can be wrong
// in another.
TEST(ScreenCursor, ShapesPerModeAndFont) {
  struct Case {
    AdapterType adapter;
    bool small;
    uint16_t underline, thick, block;
  };
  for (const Case c : {Case{AdapterType::kVga, false, 0x0607, 0x0507, 0x0007},
                       {AdapterType::kVga, true, 0x0507, 0x0307, 0x0007},
                       {AdapterType::kMda, false, 0x0B0C, 0x090C, 0x000C},
                       {AdapterType::kEgaMono, true, 0x0507, 0x0307, 0x0007}}) {
    ScreenMachine pc(Config(c.adapter));
    // Function 1112h loads the 8x8 ROM font. It runs before RunUnit, so the font is already in
    // place when the unit starts.
    if (c.small) pc.Video(0x1112);
    pc.RunUnit([&](Units& u) {
      u.s.SetUnderlineCursor();
      EXPECT_EQ(u.s.GetCursorShape(), c.underline);
      u.s.SetThickCursor();
      EXPECT_EQ(u.s.GetCursorShape(), c.thick);
      u.s.SetBlockCursor();
      EXPECT_EQ(u.s.GetCursorShape(), c.block);
      EXPECT_EQ(u.s.CursorStartLine(), c.block >> 8);
      EXPECT_EQ(u.s.CursorEndLine(), c.block & 0xFF);
      u.s.HideCursor();
      // Bit 5 of the start line turns the cursor off, which gives 2000h.
      EXPECT_EQ(u.s.GetCursorShape(), 0x2000);
    });
  }
}

TEST(ScreenCursor, SaveAndRestoreSetShapeBeforePosition) {
  ScreenMachine pc(Config(AdapterType::kVga));
  std::vector<uint8_t> calls;
  pc.FrontVideo([&](Registers& r) {
    calls.push_back(r.ah());
    return false;
  });
  pc.RunUnit([&](Units& u) {
    u.s.MoveCursorTo(7, 3);
    u.s.SetThickCursor();
    uint16_t pos = 0, shape = 0;
    // Both results come back through the reference arguments: row 3, column 7 as 0307h, and the
    // thick shape as 0507h.
    u.s.SaveCursor(pos, shape);
    EXPECT_EQ(pos, 0x0307);
    EXPECT_EQ(shape, 0x0507);
    // Position and shape are both changed, so that a restore which did nothing would be noticed.
    u.s.MoveCursorTo(1, 20);
    u.s.HideCursor();
    u.s.WriteDirect = 0;  // so that the move is seen as a BIOS call
    calls.clear();
    u.s.RestoreCursor(pos, shape);
    // Stops the test here if the count is wrong, since the next lines index into the list.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], video_function::kSetCursorShape);
    EXPECT_EQ(calls[1], video_function::kSetCursorPosition);
    EXPECT_EQ(u.s.GetCursorPos(), 0x0307);
    EXPECT_EQ(u.s.GetCursorShape(), 0x0507);
  });
}

}  // namespace
}  // namespace pc::screen::testing
