// The video BIOS in the EGA's and VGA's 16-colour modes: window scrolls move all four planes
// and fill with BH's colour, dots land on the page BH names, a mode set clears the planes
// unless AL bit 7 keeps them, and each call leaves the graphics controller as it found it.
#include <gtest/gtest.h>

#include <string>

#include "tests/bios/video_test_support.h"

namespace pc::testing {
namespace {

using A = AdapterType;

void Dot(VideoMachine& pc, int x, int y, uint8_t color, uint8_t page = 0) {
  pc.Video(static_cast<uint16_t>(0x0C00 | color), static_cast<uint16_t>(page << 8),
           static_cast<uint16_t>(x), static_cast<uint16_t>(y));
}

uint8_t DotAt(VideoMachine& pc, int x, int y, uint8_t page = 0) {
  // AL stays FFh when the BIOS reads no dot.
  return pc
      .Video(0x0DFF, static_cast<uint16_t>(page << 8), static_cast<uint16_t>(x),
             static_cast<uint16_t>(y))
      .al();
}

void ExpectNeutralRegisters(VideoMachine& pc) {
  const PlanarMemory& planes = pc.m.video().planes();
  EXPECT_EQ(planes.graphics(graphics::kMode), 0x00);
  EXPECT_EQ(planes.graphics(graphics::kBitMask), 0xFF);
  EXPECT_EQ(planes.graphics(graphics::kEnableSetReset), 0x00);
  EXPECT_EQ(planes.graphics(graphics::kDataRotate), 0x00);
  EXPECT_EQ(planes.graphics(graphics::kReadMapSelect), 0x00);
}

// Rows 0-5 each carry markers in columns 10 and 11 (a dot near the top-left of the cell
// and one at its bottom-right) coloured by the row, and one in column 12, outside the
// window of rows 1-4, columns 10-11 that is scrolled.
TEST(VideoPlanarBios, ScrollsMoveEveryPlaneAndFillWithBhsColour) {
  struct Mode {
    A adapter;
    uint8_t mode;
  };
  struct Case {
    const char* name;
    uint8_t function, lines;
    const char* rows;  // rows 0-5: the row whose markers each shows, or F for the fill
  };
  const Case cases[] = {
      {"up one", 0x06, 1, "0234F5"},
      {"down two", 0x07, 2, "0FF125"},
      {"zero lines fills", 0x06, 0, "0FFFF5"},
  };
  constexpr uint8_t kFill = 0x0C;
  for (const Mode mode : {Mode{A::kVga, 0x12}, Mode{A::kEgaColor, 0x10}, Mode{A::kEgaColor, 0x0D},
                          Mode{A::kEgaMono, 0x0F}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(AdapterName(mode.adapter) + " mode " + HexByte(mode.mode) + ": " + c.name);
      VideoMachine pc(mode.adapter);
      pc.SetMode(mode.mode);
      const int height = pc.Bda(bda::kCharHeight);
      auto top = [&](int row) { return row * height + 3; };
      auto bottom = [&](int row) { return row * height + height - 1; };
      auto first = [](int row) { return static_cast<uint8_t>(row + 1); };
      auto second = [](int row) { return static_cast<uint8_t>((row + 9) & 0x0F); };
      for (int row = 0; row < 6; ++row) {
        Dot(pc, 80, top(row), first(row));
        Dot(pc, 95, bottom(row), second(row));
        Dot(pc, 96, top(row), 0x07);
      }
      pc.Video(static_cast<uint16_t>((c.function << 8) | c.lines), kFill << 8, 0x010A, 0x040B);
      for (int row = 0; row < 6; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        const char from = c.rows[row];
        if (from == 'F') {
          EXPECT_EQ(DotAt(pc, 80, top(row)), kFill);
          EXPECT_EQ(DotAt(pc, 95, bottom(row)), kFill);
          EXPECT_EQ(DotAt(pc, 81, row * height), kFill);
        } else {
          EXPECT_EQ(DotAt(pc, 80, top(row)), first(from - '0'));
          EXPECT_EQ(DotAt(pc, 95, bottom(row)), second(from - '0'));
          EXPECT_EQ(DotAt(pc, 81, top(row)), 0);
        }
        EXPECT_EQ(DotAt(pc, 96, top(row)), 0x07) << "outside the window";
        EXPECT_EQ(DotAt(pc, 79, top(row)), 0x00) << "outside the window";
      }
      ExpectNeutralRegisters(pc);
    }
  }
}

TEST(VideoPlanarBios, DotsGoToThePageBhNames) {
  VideoMachine pc(A::kEgaColor);
  pc.SetMode(0x0D);  // 320 x 200, eight pages of 2000h bytes a plane
  Dot(pc, 10, 10, 0x05, 3);
  EXPECT_EQ(DotAt(pc, 10, 10, 3), 0x05);
  EXPECT_EQ(DotAt(pc, 10, 10, 0), 0x00);
  const uint32_t offset = 3 * 0x2000 + 10 * 40 + 1;
  EXPECT_EQ(pc.m.video().PlaneByte(0, offset), 0x20);
  EXPECT_EQ(pc.m.video().PlaneByte(1, offset), 0x00);
  EXPECT_EQ(pc.m.video().PlaneByte(2, offset), 0x20);
  // A page the mode lacks takes no dot and reads none.
  Dot(pc, 10, 10, 0x0F, 8);
  EXPECT_EQ(DotAt(pc, 10, 10, 8), 0xFF);
  EXPECT_EQ(pc.m.video().PlaneByte(3, offset), 0x00);
  ExpectNeutralRegisters(pc);
}

TEST(VideoPlanarBios, AModeSetClearsThePlanesUnlessAlBit7KeepsThem) {
  VideoMachine pc(A::kVga);
  pc.SetMode(0x12);
  Dot(pc, 0, 479, 0x0F);
  const uint32_t offset = 479 * 80;
  pc.SetMode(0x92);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(pc.m.video().PlaneByte(p, offset), 0x80) << p;
  pc.SetMode(0x12);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(pc.m.video().PlaneByte(p, offset), 0x00) << p;
}

}  // namespace
}  // namespace pc::testing
