// Function 11h: the ROM fonts that change the number of text rows (1111h, 1112h, 1114h),
// and the font information call (1130h) with its table pointers.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <span>
#include <vector>

#include "pc/bios/rom_font_glyphs.h"
#include "tests/bios/video_test_support.h"

namespace pc::testing {
namespace {

using A = AdapterType;

// One 11h font call and the state expected after it. For text modes rows is the scan lines divided
// by the character height, fraction dropped: 350 / 8 gives 43, 400 / 14 gives 28.
struct FontCase {
  AdapterType adapter;
  uint8_t mode;
  uint16_t ax;
  uint8_t rows;  // afterwards; unchanged where the adapter has no such font
  uint8_t char_height;
  // In the text rows this is columns times rows times 2 bytes, rounded up to a multiple of 100h:
  // 80 * 43 * 2 = 1AE0h becomes 1B00h, and 40 * 43 * 2 = 0D70h becomes 0E00h.
  uint16_t page_length;
};

const FontCase kFontCases[] = {
    {A::kEgaColor, 3, 0x1112, 43, 8, 0x1B00},
    {A::kEgaColor, 3, 0x1111, 25, 14, 0x1000},
    {A::kEgaColor, 3, 0x1114, 25, 14, 0x1000},  // the EGA has no 8x16 font
    {A::kEgaColor, 1, 0x1112, 43, 8, 0x0E00},
    {A::kEgaMono, 7, 0x1112, 43, 8, 0x1B00},
    {A::kVga, 3, 0x1112, 50, 8, 0x2000},
    {A::kVga, 3, 0x1111, 28, 14, 0x1200},
    {A::kVga, 3, 0x1114, 25, 16, 0x1000},
    {A::kVga, 7, 0x1112, 50, 8, 0x2000},
    // No text to reshape in graphics, and no such function on the others.
    {A::kVga, 0x12, 0x1112, 30, 16, 0xA000},
    {A::kMcga, 3, 0x1112, 25, 16, 0x1000},
};

// Each case checks the new shape twice, in the BIOS data area that programs read and in the
// display's own mode record, so the two cannot drift apart unnoticed.
TEST(VideoFonts, RomFontsSetTheRowsFromTheScanLines) {
  for (const FontCase& c : kFontCases) {
    SCOPED_TRACE(AdapterName(c.adapter) + " mode " + HexByte(c.mode) + " AX=" + HexWord(c.ax));
    VideoMachine pc(c.adapter);
    pc.SetMode(c.mode);
    pc.Video(c.ax);
    EXPECT_EQ(pc.Bda(bda::kRowsMinusOne), c.rows - 1);
    EXPECT_EQ(pc.BdaWord(bda::kCharHeight), c.char_height);
    EXPECT_EQ(pc.BdaWord(bda::kPageSize), c.page_length);
    const HardwareMode& hw = pc.m.video().hardware_mode();
    EXPECT_EQ(hw.rows, c.rows);
    EXPECT_EQ(hw.char_height, c.char_height);
    // The mode 12h case is graphics and skips these checks. In text the register holds the last
    // line of a cell, so an 8-line font programs 7.
    if (hw.text) {
      EXPECT_EQ(pc.m.video().crtc_register(crtc::kMaxScanLine), c.char_height - 1);
      EXPECT_EQ(pc.m.Screen().rows, c.rows);
    }
  }
}

// 12h BL = 30h chooses the scan lines of the next text mode set: on a VGA only, which
// says so with AL = 12h; the fonts then make 43 rows of 350 lines, 50 of 400.
TEST(VideoFonts, VgaChoosesTheScanLinesOfTheNextTextMode) {
  struct Case {
    AdapterType adapter;
    uint8_t al;
    uint8_t answer;  // AL afterwards
    uint8_t mode;
    uint8_t char_height;  // of the mode set
    uint8_t small_rows;   // after 1112h
  };
  // The VGA takes AL 0, 1 and 2 as 200, 350 and 400 lines. Mode 7 treats the 200-line choice like
  // the 350-line one, with 14-line cells. AL = 03h is refused: AL comes back as it went in and the
  // default 16-line cell stays, as happens on the other adapters for every AL tried here.
  const Case cases[] = {
      {A::kVga, 0x01, 0x12, 3, 14, 43},  {A::kVga, 0x02, 0x12, 3, 16, 50},
      {A::kVga, 0x00, 0x12, 3, 8, 25},   {A::kVga, 0x01, 0x12, 1, 14, 43},
      {A::kVga, 0x01, 0x12, 7, 14, 43},  {A::kVga, 0x00, 0x12, 7, 14, 43},
      {A::kVga, 0x03, 0x03, 3, 16, 50},  {A::kEgaColor, 0x02, 0x02, 3, 14, 43},
      {A::kMcga, 0x01, 0x01, 3, 16, 25}, {A::kCga, 0x01, 0x01, 3, 8, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AdapterName(c.adapter) + " AL=" + HexByte(c.al) + " mode " + HexByte(c.mode));
    VideoMachine pc(c.adapter);
    const uint8_t flags_before = pc.Bda(bda::kVgaFlags);
    EXPECT_EQ(pc.Video(static_cast<uint16_t>(0x1200 | c.al), 0x0030).al(), c.answer);
    if (c.adapter != A::kVga) {
      EXPECT_EQ(pc.Bda(bda::kVgaFlags), flags_before);
    }
    pc.SetMode(c.mode);
    // The CGA's character height is checked only in the hardware mode below, not in the BIOS data
    // area.
    if (c.adapter != A::kCga) {
      EXPECT_EQ(pc.BdaWord(bda::kCharHeight), c.char_height);
    }
    EXPECT_EQ(pc.m.video().hardware_mode().char_height, c.char_height);
    // Still 25 rows whatever the choice, since the cell height changes along with the scan lines:
    // 200 / 8, 350 / 14 and 400 / 16. Only the 8-line font called next makes the difference
    // visible.
    EXPECT_EQ(pc.m.Screen().rows, 25);
    pc.Video(0x1112);
    EXPECT_EQ(pc.m.Screen().rows, c.small_rows);
    if (c.adapter != A::kCga) {
      EXPECT_EQ(pc.Bda(bda::kRowsMinusOne), c.small_rows - 1);
    }
    // The choice holds for later mode sets too, and leaves the VGA's other flags alone.
    pc.SetMode(c.mode);
    EXPECT_EQ(pc.m.video().hardware_mode().char_height, c.char_height);
    if (c.adapter == A::kVga) {
      EXPECT_EQ(pc.Bda(bda::kVgaFlags) & 0x01, 0x01);
    }
  }
}

TEST(VideoFonts, ScanLineChoiceLeavesGraphicsModesAlone) {
  VideoMachine pc(A::kVga);
  // Asks for 350 lines, which mode 12h must ignore: it keeps 480 lines, and 480 / 16 is 30 rows,
  // stored as 29.
  pc.Video(0x1201, 0x0030);
  pc.SetMode(0x12);
  EXPECT_EQ(pc.m.video().hardware_mode().scan_lines, 480);
  EXPECT_EQ(pc.Bda(bda::kRowsMinusOne), 29);
  // The 400-line choice replaces the earlier 350-line one, which would otherwise still apply to
  // the mode 3 set next.
  pc.Video(0x1202, 0x0030);
  pc.SetMode(3);
  EXPECT_EQ(pc.m.video().hardware_mode().scan_lines, 400);
}

TEST(VideoFonts, MdaAndCgaHaveNoCharacterGenerator) {
  for (const A adapter : {A::kMda, A::kCga}) {
    SCOPED_TRACE(AdapterName(adapter));
    VideoMachine pc(adapter);
    for (const uint16_t ax : {0x1111, 0x1112, 0x1114}) pc.Video(ax);
    // The rows field stays 0 on these two adapters even though the screen has 25 rows, so code
    // that needs the row count cannot take it from there.
    EXPECT_EQ(pc.Bda(bda::kRowsMinusOne), 0);
    EXPECT_EQ(pc.m.Screen().rows, 25);
    // CX and DX go in with marker values because an adapter that has 1130h returns the character
    // height in CX and the last row in DL.
    const Registers& r = pc.Video(0x1130, 0x0300, 0x1234, 0x5678);
    EXPECT_EQ(r.cx, 0x1234);
    EXPECT_EQ(r.dx, 0x5678);
  }
}

TEST(VideoFonts, SmallFontTextShowsAllRowsAndScrollsAtTheLast) {
  VideoMachine pc(A::kVga);
  pc.Video(0x1112);
  // Row 49 is the last of 50; 0741h is character 41h ('A') with attribute 07h.
  pc.PokeTextCell(49, 0, 0x0741);
  EXPECT_EQ(pc.m.Screen().Char(49, 0), 'A');
  pc.SetCursor(0, 49, 0);
  EXPECT_TRUE(pc.m.Screen().cursor_visible);
  // The cursor shape fits the 8-line cell again: no carrying over.
  EXPECT_EQ(pc.CrtcPair(crtc::kCursorStart), 0x0607);
  pc.Video(0x1114);
  EXPECT_EQ(pc.CrtcPair(crtc::kCursorStart), 0x0D0E);
  EXPECT_FALSE(pc.m.Screen().cursor_visible) << "row 49 is off a 25-row screen";
}

TEST(VideoFonts, ReshapingKeepsTheActivePageWhereItStillFits) {
  VideoMachine pc(A::kVga);
  // Page 3 exists both before and after the reshaping, so it stays active, but its offset must be
  // worked out again: 3 * 2000h = 6000h bytes, which the CRTC counts as 3000h words.
  pc.Video(0x0503);
  pc.Video(0x1112);  // 2000h per page: four pages in 32 KiB
  EXPECT_EQ(pc.Bda(bda::kActivePage), 3);
  EXPECT_EQ(pc.BdaWord(bda::kPageOffset), 0x6000);
  EXPECT_EQ(pc.CrtcPair(crtc::kStartAddressHigh), 0x3000);
  // With 25 rows a page is 1000h bytes again and page 7 can be chosen. The small font then leaves
  // only pages 0 to 3, so the display falls back to page 0.
  pc.Video(0x1114);
  pc.Video(0x0507);
  pc.Video(0x1112);
  EXPECT_EQ(pc.Bda(bda::kActivePage), 0);
  EXPECT_EQ(pc.CrtcPair(crtc::kStartAddressHigh), 0);
}

TEST(VideoFonts, UserFontHeightSetsTheRows) {
  VideoMachine pc(A::kVga);
  pc.Video(0x1110, 0x0A00);  // BH = 10 lines a character
  // 400 lines / 10 gives 40 rows, stored as 39.
  EXPECT_EQ(pc.Bda(bda::kRowsMinusOne), 39);
  EXPECT_EQ(pc.BdaWord(bda::kCharHeight), 10);
}

TEST(VideoFonts, InformationPointsAtDistinctRomTables) {
  struct Case {
    AdapterType adapter;
    uint16_t segment;
    std::set<uint8_t> tables;  // BH values that name a table of this adapter
  };
  const Case cases[] = {{A::kEgaColor, 0xC000, {2, 3, 4, 5}},
                        {A::kVga, 0xC000, {2, 3, 4, 5, 6, 7}},
                        {A::kMcga, 0xF000, {3, 4, 6}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(AdapterName(c.adapter));
    VideoMachine pc(c.adapter);
    std::set<uint32_t> seen;
    for (uint8_t bh = 2; bh <= 7; ++bh) {
      SCOPED_TRACE("BH=" + std::to_string(bh));
      // The markers are set again on each pass, because an earlier call may have left a table
      // pointer in ES:BP. A BH value without a table must leave them alone, while CX and DL are
      // still answered.
      pc.r().es = 0x1111;
      pc.r().bp = 0x2222;
      const Registers& r = pc.Video(0x1130, static_cast<uint16_t>(bh << 8));
      EXPECT_EQ(r.cx, pc.BdaWord(bda::kCharHeight));
      EXPECT_EQ(r.dl(), 24);
      if (c.tables.count(bh) == 0) {
        EXPECT_EQ(r.es, 0x1111);
        EXPECT_EQ(r.bp, 0x2222);
        continue;
      }
      EXPECT_EQ(r.es, c.segment);
      // Linear addresses are compared, since two different segment and offset pairs can name the
      // same byte.
      EXPECT_TRUE(seen.insert(FarPtr(r.es, r.bp).Linear().value()).second) << "distinct";
      EXPECT_EQ(pc.m.memory().KindAt(FarPtr(r.es, r.bp).Linear()), PageKind::kRom);
    }
    // The two halves of the 8x8 font lie 128 characters apart.
    const uint16_t low = pc.Video(0x1130, 0x0300).bp;
    EXPECT_EQ(pc.Video(0x1130, 0x0400).bp, low + 128 * 8);
    // BH 0 and 1 give the vectors that the BIOS set to the 8x8 font.
    EXPECT_EQ(pc.Video(0x1130, 0x0100).bp, low);
    EXPECT_EQ(pc.Video(0x1130, 0x0000).bp, low + 128 * 8);
  }
}

TEST(VideoFonts, InformationFollowsTheSmallFont) {
  struct Case {
    AdapterType adapter;
    uint8_t last_row;
  };
  for (const Case& c : {Case{A::kEgaColor, 42}, Case{A::kVga, 49}}) {
    SCOPED_TRACE(AdapterName(c.adapter));
    VideoMachine pc(c.adapter);
    // BH = 2 below asks for the 8x14 table, yet CX must be 8: it reports the height of the
    // characters in use, not that of the table asked for.
    pc.Video(0x1112);
    const Registers& r = pc.Video(0x1130, 0x0200);
    EXPECT_EQ(r.cx, 8);
    EXPECT_EQ(r.dl(), c.last_row);
  }
}

TEST(VideoFonts, VideoRomHasAnOptionRomHeaderAndIgnoresWrites) {
  for (const A adapter : {A::kEgaColor, A::kVga}) {
    SCOPED_TRACE(AdapterName(adapter));
    VideoMachine pc(adapter);
    Memory& mem = pc.m.memory();
    const LinearAddress rom = FarPtr(0xC000, 0).Linear();
    EXPECT_EQ(mem.PeekWord(rom), 0xAA55);
    // The third byte of the header gives the size in blocks of 512 bytes.
    const uint32_t size = mem.Peek(rom + 2) * 512u;
    uint8_t sum = 0;
    // The sum is cut to a byte at each step; the whole image, its checksum byte included, must add
    // up to 0 modulo 256.
    for (uint32_t i = 0; i < size; ++i) sum = static_cast<uint8_t>(sum + mem.Peek(rom + i));
    EXPECT_EQ(sum, 0);
    const Registers& r = pc.Video(0x1130, 0x0300);
    const FarPtr font(r.es, r.bp);
    mem.WriteByte(font, 0x5A);
    // The font starts with the glyph of character 0, whose first line is blank, so reading 0 shows
    // that the 5Ah was dropped.
    EXPECT_EQ(mem.Peek(font.Linear()), 0);
  }
  VideoMachine cga(A::kCga);
  EXPECT_EQ(cga.m.memory().PeekWord(FarPtr(0xC000, 0).Linear()), 0xFFFF) << "no video ROM";
}

TEST(VideoFonts, VideoRomIsItsTablesInZerosAndComesBackWholeAtReset) {
  struct Table {
    uint16_t bx;  // 1130h's selector in BH
    std::span<const uint8_t> glyphs;
  };
  struct Case {
    AdapterType adapter;
    std::vector<Table> tables;
  };
  const Case cases[] = {
      {A::kEgaColor, {{0x0300, video::kRomGlyphs8x8}, {0x0200, video::kRomGlyphs8x14}}},
      {A::kVga,
       {{0x0300, video::kRomGlyphs8x8},
        {0x0200, video::kRomGlyphs8x14},
        {0x0600, video::kRomGlyphs8x16}}},
  };
  constexpr uint32_t kHeaderBytes = 4;  // signature, size, entry
  for (const Case& c : cases) {
    SCOPED_TRACE(AdapterName(c.adapter));
    VideoMachine pc(c.adapter);
    Memory& mem = pc.m.memory();
    const LinearAddress rom = FarPtr(0xC000, 0).Linear();
    const uint32_t size = mem.Peek(rom + 2) * 512u;
    std::vector<uint8_t> image(size);
    mem.PeekBlock(rom, image);
    // Marks the bytes that belong to a table, so that the scan below can tell glyph data from
    // stray bytes.
    std::vector<bool> in_table(size, false);
    for (const Table& t : c.tables) {
      const Registers& r = pc.Video(0x1130, t.bx);
      const uint32_t at = FarPtr(r.es, r.bp).Linear().value() - rom.value();
      // This must stop the test on failure: with an offset too large, the comparison below would
      // read past the end of the image.
      ASSERT_LE(at + t.glyphs.size(), size);
      EXPECT_TRUE(std::equal(t.glyphs.begin(), t.glyphs.end(), image.begin() + at));
      std::fill_n(in_table.begin() + at, t.glyphs.size(), true);
    }
    size_t stray = 0;
    // Starts after the header and stops one byte short of the end, where the checksum lies, since
    // both may be nonzero.
    for (uint32_t i = kHeaderBytes; i + 1 < size; ++i) stray += !in_table[i] && image[i] != 0;
    EXPECT_EQ(stray, 0u) << "bytes outside the header, the tables and the checksum";

    // Whatever the host poked over it, a reset installs the same image again.
    mem.PokeBlock(rom, std::vector<uint8_t>(size, 0xEE));
    pc.m.PowerOnReset();
    std::vector<uint8_t> again(size);
    mem.PeekBlock(rom, again);
    EXPECT_TRUE(again == image);
  }
}

TEST(VideoFonts, GraphicsModesPointInt43hAtTheirFont) {
  VideoMachine pc(A::kVga);
  // Reads the vector afresh at each use, as every mode set or font call below may change it.
  const auto vector43 = [&] { return pc.m.memory().ReadFarPtr(VectorAddress(0x43)); };
  pc.SetMode(0x12);
  const Registers& r16 = pc.Video(0x1130, 0x0600);
  EXPECT_EQ(vector43(), FarPtr(r16.es, r16.bp));
  pc.SetMode(0x10);
  const Registers& r14 = pc.Video(0x1130, 0x0200);
  EXPECT_EQ(vector43(), FarPtr(r14.es, r14.bp));
  pc.Video(0x1123, 0x0002);  // 8x8 graphics font, 25 rows
  const Registers& r8 = pc.Video(0x1130, 0x0300);
  EXPECT_EQ(vector43(), FarPtr(r8.es, r8.bp));
  // The row count follows the call here, not the scan lines as in text: 25 rows of 8 lines cover
  // only 200 of the mode's 350.
  EXPECT_EQ(pc.Bda(bda::kRowsMinusOne), 24);
  EXPECT_EQ(pc.BdaWord(bda::kCharHeight), 8);
}

}  // namespace
}  // namespace pc::testing
