// Display pages: function 05h, the data area and CRT controller start address it sets,
// the pages each adapter has, and the displayed screen following the start address.
#include <gtest/gtest.h>

#include <string>

#include "tests/bios/video_test_support.h"

namespace pc::testing {
namespace {

using A = AdapterType;

// Puts characters straight into video memory as cells, attribute 07h in the high byte, without
// moving a cursor. The inner cast to uint8_t stops a char above 7Fh from being sign-extended over
// the attribute. "PAGE" at 1000h puts its 'A' at 1002h.
void WriteText(VideoMachine& pc, uint16_t segment, uint16_t offset, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    pc.m.memory().WriteWord(FarPtr(segment, static_cast<uint16_t>(offset + 2 * i)),
                            static_cast<uint16_t>(0x0700 | static_cast<uint8_t>(text[i])));
  }
}

TEST(VideoPages, SelectingAPageMovesTheDisplayToIt) {
  struct Case {
    AdapterType adapter;
    uint8_t mode;
    uint8_t page;
    // The page number times the page length of the mode: page 7 in 40 columns is 7 * 0800h =
    // 3800h.
    uint16_t offset;  // 0040h:004Eh
  };
  const Case cases[] = {
      {A::kCga, 3, 1, 0x1000},      {A::kCga, 3, 3, 0x3000},     {A::kCga, 1, 7, 0x3800},
      {A::kEgaColor, 3, 7, 0x7000}, {A::kEgaMono, 7, 2, 0x2000}, {A::kVga, 0, 5, 0x2800},
      {A::kVga, 7, 1, 0x1000},      {A::kMcga, 3, 7, 0x7000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AdapterName(c.adapter) + " mode " + HexByte(c.mode) + " page " +
                 std::to_string(c.page));
    VideoMachine pc(c.adapter);
    pc.SetMode(c.mode);
    const uint16_t segment = pc.TextSegment();
    // The text and the cursor position go to the page while page 0 is still showing, so selecting
    // it has to bring up what is already there.
    WriteText(pc, segment, c.offset, "PAGE");
    pc.SetCursor(c.page, 3, 4);

    pc.Video(static_cast<uint16_t>(0x0500 | c.page));
    EXPECT_EQ(pc.Bda(bda::kActivePage), c.page);
    EXPECT_EQ(pc.BdaWord(bda::kPageOffset), c.offset);
    // The CRT controller counts cells, not bytes, so byte offset 1000h becomes start address
    // 0800h.
    EXPECT_EQ(pc.CrtcPair(crtc::kStartAddressHigh), c.offset / 2);
    EXPECT_EQ(pc.Video(0x0F00).bh(), c.page);
    const DisplayedScreen s = pc.m.Screen();
    EXPECT_EQ(s.RowBytes(0).substr(0, 4), "PAGE");
    EXPECT_EQ(s.cursor_row, 3);
    EXPECT_EQ(s.cursor_col, 4);
    // The cursor register is absolute, not relative to the page. For page 1 of mode 3 on the CGA
    // it is 0800h + 3 * 80 + 4 = 2292.
    EXPECT_EQ(pc.CrtcPair(crtc::kCursorLocationHigh),
              c.offset / 2 + 3 * pc.BdaWord(bda::kColumns) + 4);
  }
}

TEST(VideoPages, PagesBeyondTheAdaptersMemoryAreRefused) {
  struct Case {
    AdapterType adapter;
    uint8_t mode;
    uint8_t page;
  };
  // Several rows ask for the first page that does not fit. The CGA's 4000h bytes hold four pages
  // of 1000h, so page 4 is refused, and eight of 0800h, so page 8 is. Mode 4 fills the memory with
  // page 0 alone.
  const Case cases[] = {{A::kMda, 7, 1},   {A::kCga, 3, 4},      {A::kCga, 1, 8},
                        {A::kCga, 4, 1},   {A::kEgaColor, 3, 8}, {A::kVga, 0x13, 1},
                        {A::kVga, 3, 0xFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(AdapterName(c.adapter) + " mode " + HexByte(c.mode) + " page " +
                 std::to_string(c.page));
    VideoMachine pc(c.adapter);
    pc.SetMode(c.mode);
    pc.Video(static_cast<uint16_t>(0x0500 | c.page));
    EXPECT_EQ(pc.Bda(bda::kActivePage), 0);
    EXPECT_EQ(pc.BdaWord(bda::kPageOffset), 0);
    EXPECT_EQ(pc.CrtcPair(crtc::kStartAddressHigh), 0);
  }
}

// Runs in the 80-column mode the machine starts in, where page 1 begins at 1000h.
TEST(VideoPages, BackToPageZeroShowsItAgain) {
  VideoMachine pc(A::kCga);
  WriteText(pc, kColorText, 0, "ZERO");
  WriteText(pc, kColorText, 0x1000, "ONE");
  pc.Video(0x0501);
  EXPECT_EQ(pc.m.Screen().RowBytes(0).substr(0, 3), "ONE");
  pc.Video(0x0500);
  EXPECT_EQ(pc.m.Screen().RowBytes(0).substr(0, 4), "ZERO");
  EXPECT_EQ(pc.BdaWord(bda::kPageOffset), 0);
}

TEST(VideoPages, TheDisplayFollowsAStartAddressAProgramWrites) {
  VideoMachine pc(A::kCga);
  // 00A0h is 160 bytes, or 80 cells: the start of row 1.
  WriteText(pc, kColorText, 0x00A0, "ROW ONE");
  Cpu& cpu = pc.m.cpu();
  // Each register takes two writes, its number to the index port and then its value to the data
  // port. The address is split over a high and a low register.
  cpu.Out(video_port::kColorCrtcIndex, crtc::kStartAddressHigh);
  cpu.Out(video_port::kColorCrtcData, 0);
  cpu.Out(video_port::kColorCrtcIndex, crtc::kStartAddressLow);
  cpu.Out(video_port::kColorCrtcData, 80);
  EXPECT_EQ(pc.m.Screen().RowBytes(0).substr(0, 7), "ROW ONE");
  // The address counter wraps inside the CGA's 16 KiB.
  cpu.Out(video_port::kColorCrtcIndex, crtc::kStartAddressHigh);
  // Start address 2050h is 8272 cells. The memory holds 2000h (8192), so the display has to land
  // on cell 80 again.
  cpu.Out(video_port::kColorCrtcData, 0x20);
  cpu.Out(video_port::kColorCrtcIndex, crtc::kStartAddressLow);
  cpu.Out(video_port::kColorCrtcData, 80);
  EXPECT_EQ(pc.m.Screen().RowBytes(0).substr(0, 7), "ROW ONE");
  // A screen that begins 40 cells before the end goes on at the start of the memory.
  WriteText(pc, kColorText, 0x3FB0, "TAIL");
  WriteText(pc, kColorText, 0x0000, "HEAD");
  cpu.Out(video_port::kColorCrtcIndex, crtc::kStartAddressHigh);
  // 1FD8h is 2000h less 40, the cell form of byte offset 3FB0h.
  cpu.Out(video_port::kColorCrtcData, 0x1F);
  cpu.Out(video_port::kColorCrtcIndex, crtc::kStartAddressLow);
  cpu.Out(video_port::kColorCrtcData, 0xD8);
  const std::string row = pc.m.Screen().RowBytes(0);
  EXPECT_EQ(row.substr(0, 4), "TAIL");
  EXPECT_EQ(row.substr(40, 4), "HEAD");
  // Row 1, column 40 is cell 1FD8h + 120 = 2050h, which wraps to cell 80, where the text still
  // stands.
  EXPECT_EQ(pc.m.Screen().RowBytes(1).substr(40, 7), "ROW ONE");
}

// Page 2 is never selected. The functions have to find the cell from BH and that page's own cursor
// while page 0 stays on display.
TEST(VideoPages, CharacterFunctionsWorkOnThePageInBh) {
  VideoMachine pc(A::kCga);
  pc.SetCursor(2, 1, 1);
  pc.Video(0x0941, 0x021E, 2);  // 'A' in 1Eh, twice, on page 2
  EXPECT_EQ(pc.TextCell(1, 1, 0x2000), 0x1E41);
  EXPECT_EQ(pc.TextCell(1, 2, 0x2000), 0x1E41);
  EXPECT_EQ(pc.TextCell(1, 1), 0x0720) << "page 0 untouched";
  // Function 08h returns the attribute in AH and the character in AL, read at the cursor of the
  // page in BH. Page 0, asked next, has to give its own blank cell.
  EXPECT_EQ(pc.Video(0x0800, 0x0200).ax, 0x1E41);
  EXPECT_EQ(pc.Video(0x0800, 0x0000).ax, 0x0720);
}

}  // namespace
}  // namespace pc::testing
