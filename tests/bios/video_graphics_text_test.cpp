// Characters in graphics modes beyond the per-mode round trips of the audit: where the
// glyphs come from (INT 1Fh for 80h..FFh in the CGA modes, INT 43h and 0040h:0085h in the
// others), the teletype's wrapping and scrolling, and write string's colours.
#include <gtest/gtest.h>

#include <vector>

#include "host/fonts/cell_fonts.h"
#include "pc/bios/video_modes.h"
#include "pc/bios/video_state.h"
#include "tests/bios/video_test_support.h"

namespace pc::testing {
namespace {

using A = AdapterType;

constexpr uint16_t kUserFont = 0x4000;  // a segment of RAM for fonts the tests make

// The dots of a cell as bit rows (bit 7 leftmost; any colour but 0 counts).
std::vector<uint8_t> CellRows(VideoMachine& pc, int row, int col, int height) {
  std::vector<uint8_t> rows;
  for (int y = 0; y < height; ++y) {
    uint8_t bits = 0;
    for (int x = 0; x < 8; ++x) {
      const auto dx = static_cast<uint16_t>(col * 8 + x);
      const auto dy = static_cast<uint16_t>(row * height + y);
      if (pc.Video(0x0D00, 0, dx, dy).al() != 0) bits = static_cast<uint8_t>(bits | 0x80 >> x);
    }
    rows.push_back(bits);
  }
  return rows;
}

std::vector<uint8_t> FontRows(uint8_t ch, int height) {
  const fonts::PsfFont font = fonts::LoadCellFont(height);
  std::vector<uint8_t> rows;
  for (int y = 0; y < height; ++y) {
    uint8_t bits = 0;
    for (int x = 0; x < 8; ++x) {
      if (font.Pixel(ch, x, y)) bits = static_cast<uint8_t>(bits | 0x80 >> x);
    }
    rows.push_back(bits);
  }
  return rows;
}

// A font of `count` glyphs of `height` lines where glyph n's lines are n, n+1, ...: no two
// glyphs alike.
std::vector<uint8_t> NumberedFont(int count, int height) {
  std::vector<uint8_t> bytes;
  for (int n = 0; n < count; ++n) {
    for (int y = 0; y < height; ++y) bytes.push_back(static_cast<uint8_t>(n * 7 + y + 1));
  }
  return bytes;
}

void DrawAt(VideoMachine& pc, uint8_t row, uint8_t col, uint8_t ch, uint8_t color) {
  pc.SetCursor(0, row, col);
  pc.Video(static_cast<uint16_t>(0x0900 | ch), color, 1);
}

uint8_t ReadAt(VideoMachine& pc, uint8_t row, uint8_t col) {
  pc.SetCursor(0, row, col);
  return pc.Video(0x0800).al();
}

TEST(VideoGraphicsText, CgaModesDrawTheUpperHalfFromInt1Fh) {
  for (const A adapter : {A::kCga, A::kEgaColor, A::kVga, A::kMcga}) {
    for (const uint8_t mode : {0x04, 0x06}) {
      SCOPED_TRACE(AdapterName(adapter) + " mode " + HexByte(mode));
      VideoMachine pc(adapter);
      pc.SetMode(mode);
      const std::vector<uint8_t> font = NumberedFont(128, 8);
      pc.m.memory().PokeBlock(FarPtr(kUserFont, 0).Linear(), font);
      pc.m.memory().WriteFarPtr(video::VectorSlot(vec::kGraphicsChars), FarPtr(kUserFont, 0));
      DrawAt(pc, 3, 4, 0x85, 0x03);
      EXPECT_EQ(CellRows(pc, 3, 4, 8),
                std::vector<uint8_t>(font.begin() + 5 * 8, font.begin() + 6 * 8));
      EXPECT_EQ(ReadAt(pc, 3, 4), 0x85);
      DrawAt(pc, 3, 5, 'g', 0x03);
      EXPECT_EQ(CellRows(pc, 3, 5, 8), FontRows('g', 8)) << "the lower half stays the ROM's";
      EXPECT_EQ(ReadAt(pc, 3, 5), 'g');
    }
  }
}

// The PC leaves INT 1Fh at 0000h:0000h: characters 80h..FFh are then drawn from the
// interrupt vectors' bytes.
TEST(VideoGraphicsText, ANullInt1FhDrawsFromAddressZero) {
  VideoMachine pc(A::kCga);
  pc.SetMode(0x06);
  DrawAt(pc, 0, 0, 0x81, 0x01);
  std::vector<uint8_t> vectors(8);
  pc.m.memory().PeekBlock(FarPtr(0, 8).Linear(), vectors);
  EXPECT_EQ(CellRows(pc, 0, 0, 8), vectors);
}

// In the other graphics modes all 256 characters come from INT 43h, as tall as
// 0040h:0085h says; 1121h points INT 43h at a program's font and sets both.
TEST(VideoGraphicsText, OtherModesDrawFromInt43hWithItsHeight) {
  struct Case {
    AdapterType adapter;
    uint8_t mode;
    int rom_height;
  };
  for (const Case c : {Case{A::kVga, 0x13, 8}, Case{A::kVga, 0x11, 16}, Case{A::kMcga, 0x13, 8},
                       Case{A::kMcga, 0x11, 16}}) {
    SCOPED_TRACE(AdapterName(c.adapter) + " mode " + HexByte(c.mode));
    VideoMachine pc(c.adapter);
    pc.SetMode(c.mode);
    DrawAt(pc, 2, 1, 0xE4, 0x0F);
    EXPECT_EQ(CellRows(pc, 2, 1, c.rom_height), FontRows(0xE4, c.rom_height));
    EXPECT_EQ(ReadAt(pc, 2, 1), 0xE4);
    if (c.adapter == A::kMcga) continue;  // the MCGA keeps its ROM fonts

    // A 10-line font, 12 rows.
    const std::vector<uint8_t> font = NumberedFont(256, 10);
    pc.m.memory().PokeBlock(FarPtr(kUserFont, 0).Linear(), font);
    pc.r().es = kUserFont;
    pc.r().bp = 0;
    pc.Video(0x1121, 0x0000, 10, 12);
    EXPECT_EQ(pc.BdaWord(bda::kCharHeight), 10);
    DrawAt(pc, 11, 2, 0xE4, 0x0F);
    EXPECT_EQ(CellRows(pc, 11, 2, 10),
              std::vector<uint8_t>(font.begin() + 0xE4 * 10, font.begin() + 0xE5 * 10));
    EXPECT_EQ(ReadAt(pc, 11, 2), 0xE4);
  }
}

// The teletype draws in BL's colour at the active page's cursor, wraps at the right edge
// and scrolls at the bottom, the new row in colour 0.
TEST(VideoGraphicsText, TeletypeWrapsAndScrolls) {
  struct Case {
    AdapterType adapter;
    uint8_t mode;
  };
  for (const Case c :
       {Case{A::kCga, 0x04}, Case{A::kVga, 0x04}, Case{A::kVga, 0x11}, Case{A::kVga, 0x13}}) {
    SCOPED_TRACE(AdapterName(c.adapter) + " mode " + HexByte(c.mode));
    VideoMachine pc(c.adapter);
    pc.SetMode(c.mode);
    const bool ega_fields = video::HasRowsField(c.adapter);
    const auto last = static_cast<uint8_t>(ega_fields ? pc.Bda(bda::kRowsMinusOne) : 24);
    const int height = ega_fields ? pc.BdaWord(bda::kCharHeight) : 8;
    const auto right = static_cast<uint8_t>(pc.BdaWord(bda::kColumns) - 1);
    DrawAt(pc, last, 0, 'b', 0x01);
    pc.SetCursor(0, last, static_cast<uint8_t>(right - 1));
    pc.Video(0x0E00 | 'y', 0x0301);  // BH names a page the mode does not have: ignored
    EXPECT_EQ(pc.CursorOf(0), video::MakePosition(last, right));
    pc.Video(0x0E00 | 'z', 0x0001);
    EXPECT_EQ(pc.CursorOf(0), video::MakePosition(last, 0)) << "wrapped onto a new last row";
    EXPECT_EQ(ReadAt(pc, last - 1, right - 1), 'y');
    EXPECT_EQ(ReadAt(pc, last - 1, right), 'z');
    EXPECT_EQ(ReadAt(pc, last - 1, 0), 'b');
    EXPECT_EQ(CellRows(pc, last, 0, height), std::vector<uint8_t>(height, 0))
        << "the new row is blank";
    pc.SetCursor(0, last, 5);
    for (const char ch : {'\r', '\n', 'k'}) pc.Video(static_cast<uint16_t>(0x0E00 | ch), 0x0001);
    EXPECT_EQ(ReadAt(pc, last - 2, 0), 'b');
    EXPECT_EQ(ReadAt(pc, last, 0), 'k');
  }
}

// In the four-colour mode the teletype's dots take BL's two bits.
TEST(VideoGraphicsText, TeletypeDrawsInBlsColour) {
  VideoMachine pc(A::kVga);
  pc.SetMode(0x04);
  pc.Video(0x0E00 | 0xDB, 0x0002);
  EXPECT_EQ(pc.Video(0x0D00, 0, 3, 3).al(), 0x02);
}

// 13h in the 256-colour mode: characters in BL's colour, or each in its own attribute.
TEST(VideoGraphicsText, WriteStringDrawsInItsColours) {
  VideoMachine pc(A::kVga);
  pc.SetMode(0x13);
  const std::vector<uint8_t> pairs{'O', 0x2A, 'K', 0x4F};
  pc.m.memory().PokeBlock(FarPtr(kUserFont, 0).Linear(), pairs);
  pc.r().es = kUserFont;
  pc.r().bp = 0;
  pc.Video(0x1303, 0x0000, 2, video::MakePosition(4, 10));
  EXPECT_EQ(pc.CursorOf(0), video::MakePosition(4, 12));
  EXPECT_EQ(ReadAt(pc, 4, 10), 'O');
  EXPECT_EQ(ReadAt(pc, 4, 11), 'K');
  auto color_of = [&](int row, int col, uint8_t ch) {
    const std::vector<uint8_t> rows = FontRows(ch, 8);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        if (rows[static_cast<size_t>(y)] & (0x80 >> x)) {
          return pc
              .Video(0x0D00, 0, static_cast<uint16_t>(col * 8 + x),
                     static_cast<uint16_t>(row * 8 + y))
              .al();
        }
      }
    }
    return uint8_t{0};
  };
  EXPECT_EQ(color_of(4, 10, 'O'), 0x2A);
  EXPECT_EQ(color_of(4, 11, 'K'), 0x4F);
  pc.r().es = kUserFont;
  pc.r().bp = 0;
  pc.Video(0x1300, 0x0033, 1, video::MakePosition(6, 0));
  EXPECT_EQ(color_of(6, 0, 'O'), 0x33);
}

// The dot's colour in a planar mode, from the four planes' bits.
uint8_t PlanarDot(VideoMachine& pc, uint16_t page_start, int x, int y) {
  const int cols = pc.BdaWord(bda::kColumns);
  const auto offset = static_cast<uint32_t>(page_start + y * cols + x / 8);
  uint8_t color = 0;
  for (int plane = 0; plane < 4; ++plane) {
    if (pc.m.video().PlaneByte(plane, offset) & (0x80 >> (x % 8))) {
      color = static_cast<uint8_t>(color | 1 << plane);
    }
  }
  return color;
}

// In the EGA's and VGA's planar modes the set dots take all four bits of the colour, the
// others colour 0; bit 7 combines by exclusive or, plane by plane; each page has its own
// cells (BH), and the graphics controller is left as the mode set made it.
TEST(VideoGraphicsText, PlanarModesDrawThroughTheGraphicsController) {
  struct Case {
    AdapterType adapter;
    uint8_t mode;
  };
  for (const Case c : {Case{A::kEgaColor, 0x0D}, Case{A::kEgaColor, 0x10}, Case{A::kVga, 0x0E},
                       Case{A::kVga, 0x12}}) {
    SCOPED_TRACE(AdapterName(c.adapter) + " mode " + HexByte(c.mode));
    VideoMachine pc(c.adapter);
    pc.SetMode(c.mode);
    const int height = pc.BdaWord(bda::kCharHeight);
    const std::vector<uint8_t> glyph = FontRows(0xDB, height);
    pc.SetCursor(0, 1, 2);
    pc.Video(0x09DB, 0x0A, 1);  // colour 1010b
    EXPECT_EQ(PlanarDot(pc, 0, 2 * 8, height), 0x0A);
    EXPECT_EQ(PlanarDot(pc, 0, 2 * 8 + 7, 2 * height - 1), 0x0A);
    EXPECT_EQ(PlanarDot(pc, 0, 3 * 8, height), 0x00) << "the next cell";
    pc.Video(0x09DB, 0x86, 1);  // exclusive or with 0110b
    EXPECT_EQ(PlanarDot(pc, 0, 2 * 8 + 3, height + 3), 0x0C);
    pc.Video(0x0941, 0x0F, 1);  // a new character replaces the cell's dots
    EXPECT_EQ(pc.Video(0x0800).al(), 'A');
    const std::vector<uint8_t> a = FontRows('A', height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < 8; ++x) {
        const bool set = (a[static_cast<size_t>(y)] & (0x80 >> x)) != 0;
        ASSERT_EQ(PlanarDot(pc, 0, 2 * 8 + x, height + y), set ? 0x0F : 0x00) << x << "," << y;
      }
    }
    EXPECT_EQ(pc.m.video().planes().graphics(graphics::kMode), 0x00);
    EXPECT_EQ(pc.m.video().planes().graphics(graphics::kBitMask), 0xFF);
    EXPECT_EQ(pc.m.video().planes().graphics(graphics::kDataRotate), 0x00);

    // Page 1 has cells of its own, where the mode has one.
    if (video::FindMode(c.adapter, c.mode)->graphics_pages < 2) continue;
    const uint16_t page_length = pc.BdaWord(bda::kPageSize);
    pc.SetCursor(1, 1, 2);
    pc.Video(0x0942, 0x0109, 1);
    EXPECT_EQ(pc.Video(0x0800, 0x0100).al(), 'B');
    EXPECT_EQ(pc.Video(0x0800, 0x0000).al(), 'A') << "page 0 keeps its own";
    const std::vector<uint8_t> b = FontRows('B', height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < 8; ++x) {
        const bool set = (b[static_cast<size_t>(y)] & (0x80 >> x)) != 0;
        ASSERT_EQ(PlanarDot(pc, page_length, 2 * 8 + x, height + y), set ? 0x09 : 0x00);
      }
    }
  }
}

}  // namespace
}  // namespace pc::testing
