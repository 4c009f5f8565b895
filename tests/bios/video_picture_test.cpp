// The picture the host reads in graphics modes: dots put in with INT 10h 0Ch come back at
// their place with the colour each adapter would send the monitor, and the colour select
// register, the palette registers, the colour table and the CRT controller's start address
// change what shows.
#include <gtest/gtest.h>

#include "pc/video/picture_decoder.h"
#include "tests/bios/video_test_support.h"

namespace pc::testing {
namespace {

using A = AdapterType;

constexpr Rgb24 kBlack{0x00, 0x00, 0x00};
constexpr Rgb24 kBlue{0x00, 0x00, 0xAA};
constexpr Rgb24 kGreen{0x00, 0xAA, 0x00};
constexpr Rgb24 kRed{0xAA, 0x00, 0x00};
constexpr Rgb24 kBrown{0xAA, 0x55, 0x00};
constexpr Rgb24 kLightGreen{0x55, 0xFF, 0x55};
constexpr Rgb24 kLightCyan{0x55, 0xFF, 0xFF};
constexpr Rgb24 kLightRed{0xFF, 0x55, 0x55};
constexpr Rgb24 kLightMagenta{0xFF, 0x55, 0xFF};
constexpr Rgb24 kYellow{0xFF, 0xFF, 0x55};
constexpr Rgb24 kWhite{0xFF, 0xFF, 0xFF};

std::string Describe(const Rgb24& c) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X%02X%02X", c.r, c.g, c.b);
  return text;
}

void WriteDot(VideoMachine& pc, int x, int y, uint8_t colour) {
  pc.Video(static_cast<uint16_t>(0x0C00 | colour), 0, static_cast<uint16_t>(x),
           static_cast<uint16_t>(y));
}

DisplayedPicture PictureOf(VideoMachine& pc) {
  auto picture = pc.m.Picture();
  if (!picture) ADD_FAILURE() << "no picture";
  return picture.value_or(DisplayedPicture{});
}

void ExpectDot(const DisplayedPicture& p, int x, int y, uint8_t index, const Rgb24& colour) {
  SCOPED_TRACE("dot " + std::to_string(x) + "," + std::to_string(y));
  ASSERT_LT(x, p.width);
  ASSERT_LT(y, p.height);
  EXPECT_EQ(p.Index(x, y), index);
  EXPECT_EQ(Describe(p.Colour(x, y)), Describe(colour));
}

TEST(VideoPicture, DotsShowWithTheColoursOfEachAdapter) {
  struct Case {
    AdapterType adapter;
    uint8_t mode;
    int width;
    int height;
    uint8_t colour;
    Rgb24 shown;
  };
  // Modes 04h and 05h start on the bright palettes (cyan, magenta, white and cyan, red,
  // white), 06h and 11h are white on black.
  const Case cases[] = {
      {A::kCga, 4, 320, 200, 1, kLightCyan},  {A::kCga, 4, 320, 200, 2, kLightMagenta},
      {A::kCga, 4, 320, 200, 3, kWhite},      {A::kCga, 5, 320, 200, 2, kLightRed},
      {A::kCga, 6, 640, 200, 1, kWhite},      {A::kMcga, 4, 320, 200, 1, kLightCyan},
      {A::kMcga, 0x11, 640, 480, 1, kWhite},  {A::kEgaColor, 4, 320, 200, 2, kLightMagenta},
      {A::kEgaColor, 6, 640, 200, 1, kWhite}, {A::kVga, 4, 320, 200, 2, kLightMagenta},
      {A::kVga, 5, 320, 200, 2, kLightRed},   {A::kVga, 6, 640, 200, 1, kWhite},
      {A::kVga, 0x11, 640, 480, 1, kWhite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AdapterName(c.adapter) + " mode " + HexByte(c.mode));
    VideoMachine pc(c.adapter);
    pc.SetMode(c.mode);
    // Both banks of the CGA layout, both ends of a line, and the last line.
    const int last_x = c.width - 1;
    const int last_y = c.height - 1;
    WriteDot(pc, 0, 0, c.colour);
    WriteDot(pc, last_x, 1, c.colour);
    WriteDot(pc, last_x, last_y, c.colour);
    const DisplayedPicture p = PictureOf(pc);
    EXPECT_EQ(p.bios_mode, c.mode);
    ASSERT_EQ(p.width, c.width);
    ASSERT_EQ(p.height, c.height);
    ExpectDot(p, 0, 0, c.colour, c.shown);
    ExpectDot(p, last_x, 1, c.colour, c.shown);
    ExpectDot(p, last_x, last_y, c.colour, c.shown);
    ExpectDot(p, 1, 0, 0, kBlack);
    ExpectDot(p, 0, 1, 0, kBlack);
    ExpectDot(p, last_x - 1, last_y, 0, kBlack);
  }
}

TEST(VideoPicture, TextModesAndTheMdaHaveNoPicture) {
  VideoMachine vga(A::kVga);
  EXPECT_FALSE(vga.m.Picture().has_value());
  VideoMachine mda(A::kMda);
  mda.SetMode(4);  // its BIOS stays in mode 7
  EXPECT_FALSE(mda.m.Picture().has_value());
}

// INT 10h 0Bh: palette 0 (green, red, brown), the background and its intensity bit, on the CGA
// through its colour select register and on the EGA and VGA through their palette registers.
TEST(VideoPicture, ColourPaletteFunctionChangesTheCgaLayoutColours) {
  for (const A adapter : {A::kCga, A::kMcga, A::kEgaColor, A::kVga}) {
    SCOPED_TRACE(AdapterName(adapter));
    VideoMachine pc(adapter);
    pc.SetMode(4);
    for (uint8_t colour = 1; colour <= 3; ++colour) WriteDot(pc, colour, 0, colour);
    pc.Video(0x0B00, 0x0100);  // colour set 0
    pc.Video(0x0B00, 0x0001);  // background blue, and bit 4 clear: colours 1-3 dark
    DisplayedPicture p = PictureOf(pc);
    ExpectDot(p, 0, 0, 0, kBlue);
    ExpectDot(p, 1, 0, 1, kGreen);
    ExpectDot(p, 2, 0, 2, kRed);
    ExpectDot(p, 3, 0, 3, kBrown);
    pc.Video(0x0B00, 0x0010);  // black background, bright colours
    p = PictureOf(pc);
    ExpectDot(p, 0, 0, 0, kBlack);
    ExpectDot(p, 1, 0, 1, kLightGreen);
    ExpectDot(p, 2, 0, 2, kLightRed);
    ExpectDot(p, 3, 0, 3, kYellow);
  }
}

TEST(VideoPicture, CgaFollowsItsColourSelectAndModeControlRegisters) {
  VideoMachine pc(A::kCga);
  pc.SetMode(4);
  for (uint8_t colour = 1; colour <= 3; ++colour) WriteDot(pc, colour, 0, colour);
  // Palette 0 without intensity: green, red, brown.
  pc.m.cpu().Out(video_port::kColorSelect, 0x00);
  DisplayedPicture p = PictureOf(pc);
  ExpectDot(p, 1, 0, 1, kGreen);
  ExpectDot(p, 2, 0, 2, kRed);
  ExpectDot(p, 3, 0, 3, kBrown);
  // The black-and-white bit picks the third palette: cyan, red, grey.
  pc.m.cpu().Out(video_port::kColorModeControl, 0x0E);
  p = PictureOf(pc);
  ExpectDot(p, 2, 0, 2, kRed);
  EXPECT_EQ(Describe(p.colours[1]), Describe(Rgb24{0x00, 0xAA, 0xAA}));
  // 640 dots from the same bytes: dot 1 (bits 01) is now dots 2 and 3, off and on.
  pc.m.cpu().Out(video_port::kColorSelect, 0x0E);  // yellow foreground
  pc.m.cpu().Out(video_port::kColorModeControl, 0x1E);
  p = PictureOf(pc);
  ASSERT_EQ(p.width, 640);
  ExpectDot(p, 2, 0, 0, kBlack);
  ExpectDot(p, 3, 0, 1, kYellow);
  // With the video off the screen is black.
  pc.m.cpu().Out(video_port::kColorModeControl, 0x16);
  p = PictureOf(pc);
  ExpectDot(p, 3, 0, 1, kBlack);
}

TEST(VideoPicture, VgaPaletteRegistersAndColourTableChangeWhatShows) {
  VideoMachine pc(A::kVga);
  pc.SetMode(4);
  WriteDot(pc, 0, 0, 1);
  pc.Video(0x1000, 0x0401);  // palette register 1 = red
  ExpectDot(PictureOf(pc), 0, 0, 1, kRed);

  pc.SetMode(0x13);
  WriteDot(pc, 100, 50, 0x21);
  pc.Video(0x1010, 0x0021, 0x3F00, 0x1F00);  // colour 21h: red 1Fh, green 3Fh, blue 00h
  ExpectDot(PictureOf(pc), 100, 50, 0x21, Rgb24{0x7D, 0xFF, 0x00});
  // The DAC's mask reaches colour 01h instead.
  pc.Video(0x1010, 0x0001, 0x0000, 0x3F00);
  pc.m.cpu().Out(video_port::kDacMask, 0x0F);
  ExpectDot(PictureOf(pc), 100, 50, 0x21, Rgb24{0xFF, 0x00, 0x00});
}

TEST(VideoPicture, McgaShowsItsColourTableInMode13h) {
  VideoMachine pc(A::kMcga);
  pc.SetMode(0x13);
  WriteDot(pc, 319, 199, 0xC0);
  pc.Video(0x1010, 0x00C0, 0x003F, 0x0000);  // blue
  ExpectDot(PictureOf(pc), 319, 199, 0xC0, Rgb24{0x00, 0x00, 0xFF});
}

TEST(VideoPicture, PictureStartsAtTheCrtcStartAddress) {
  struct Case {
    AdapterType adapter;
    uint8_t mode;
    uint16_t start;  // one line pair of the CGA layout (40 words), one line of mode 13h
    int line;        // the line that then shows at the top
  };
  for (const Case& c : {Case{A::kCga, 4, 40, 2}, Case{A::kVga, 4, 40, 2},
                        Case{A::kVga, 0x13, 80, 1}, Case{A::kVga, 0x11, 80, 1}}) {
    SCOPED_TRACE(AdapterName(c.adapter) + " mode " + HexByte(c.mode));
    VideoMachine pc(c.adapter);
    pc.SetMode(c.mode);
    WriteDot(pc, 5, c.line, 1);
    WriteDot(pc, 5, c.line + 1, 1);
    pc.m.cpu().Out(video_port::kColorCrtcIndex, crtc::kStartAddressHigh);
    pc.m.cpu().Out(video_port::kColorCrtcData, static_cast<uint8_t>(c.start >> 8));
    pc.m.cpu().Out(video_port::kColorCrtcIndex, crtc::kStartAddressLow);
    pc.m.cpu().Out(video_port::kColorCrtcData, static_cast<uint8_t>(c.start));
    const DisplayedPicture p = PictureOf(pc);
    EXPECT_EQ(p.Index(5, 0), 1);
    EXPECT_EQ(p.Index(5, 1), 1);
    EXPECT_EQ(p.Index(5, 2), 0);
  }
}

// Eight dots of one colour at a byte offset of the planes: the map mask picks the planes
// whose bits are set, then those whose bits are clear.
void FillPlaneByte(VideoMachine& pc, uint16_t offset, uint8_t colour) {
  constexpr uint8_t kMapMask = 0x02;
  const FarPtr at(video_memory::kGraphicsSegment, offset);
  pc.m.cpu().Out(video_port::kSequencerIndex, kMapMask);
  pc.m.cpu().Out(video_port::kSequencerData, colour);
  pc.m.memory().WriteByte(at, 0xFF);
  pc.m.cpu().Out(video_port::kSequencerData, static_cast<uint8_t>(~colour & 0x0F));
  pc.m.memory().WriteByte(at, 0x00);
  pc.m.cpu().Out(video_port::kSequencerData, 0x0F);
}

TEST(VideoPicture, PlanarModesTakeEachDotsColourFromTheFourPlanes) {
  struct Case {
    AdapterType adapter;
    uint8_t mode;
    int width;
    int height;
    uint8_t colour;
    uint8_t index;  // what the colour plane enable lets through
    Rgb24 shown;
  };
  // The VGA's through its colour table, the EGA's as 64 colours on 350 lines and as 16
  // on 200, the monochrome EGA's video and intensity planes (0 and 2).
  const Case cases[] = {
      {A::kVga, 0x12, 640, 480, 14, 14, kYellow},
      {A::kVga, 0x0D, 320, 200, 9, 9, Rgb24{0x55, 0x55, 0xFF}},
      {A::kVga, 0x0E, 640, 200, 4, 4, kRed},
      {A::kVga, 0x10, 640, 350, 6, 6, kBrown},
      {A::kEgaColor, 0x10, 640, 350, 6, 6, kBrown},
      {A::kEgaColor, 0x0E, 640, 200, 14, 14, kYellow},
      {A::kEgaColor, 0x0D, 320, 200, 10, 10, kLightGreen},
      {A::kEgaMono, 0x0F, 640, 350, 1, 1, Rgb24{0xAA, 0xAA, 0xAA}},
      {A::kEgaMono, 0x0F, 640, 350, 7, 5, kWhite},
      {A::kEgaMono, 0x0F, 640, 350, 2, 0, kBlack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AdapterName(c.adapter) + " mode " + HexByte(c.mode) + " colour " +
                 std::to_string(c.colour));
    VideoMachine pc(c.adapter);
    pc.SetMode(c.mode);
    const int bytes_per_line = c.width / 8;
    const auto last_line = static_cast<uint16_t>((c.height - 1) * bytes_per_line);
    FillPlaneByte(pc, 1, c.colour);
    FillPlaneByte(pc, static_cast<uint16_t>(last_line + bytes_per_line - 1), c.colour);
    const DisplayedPicture p = PictureOf(pc);
    EXPECT_EQ(p.bios_mode, c.mode);
    ASSERT_EQ(p.width, c.width);
    ASSERT_EQ(p.height, c.height);
    ExpectDot(p, 8, 0, c.index, c.shown);
    ExpectDot(p, 15, 0, c.index, c.shown);
    ExpectDot(p, c.width - 1, c.height - 1, c.index, c.shown);
    ExpectDot(p, 7, 0, 0, kBlack);
    ExpectDot(p, 16, 0, 0, kBlack);
    ExpectDot(p, c.width - 9, c.height - 1, 0, kBlack);
  }
}

TEST(VideoPicture, PlanarPicturesFollowTheStartAddressAndThePalette) {
  VideoMachine pc(A::kVga);
  pc.SetMode(0x12);
  FillPlaneByte(pc, 80, 14);  // line 1
  pc.m.cpu().Out(video_port::kColorCrtcIndex, crtc::kStartAddressLow);
  pc.m.cpu().Out(video_port::kColorCrtcData, 80);
  ExpectDot(PictureOf(pc), 0, 0, 14, kYellow);
  pc.Video(0x1000, 0x010E);                  // palette register 14: colour 01h
  pc.Video(0x1010, 0x0001, 0x0000, 0x3F00);  // colour 01h: red
  ExpectDot(PictureOf(pc), 0, 0, 14, Rgb24{0xFF, 0x00, 0x00});
}

// Mode 13h with chain-4 turned off keeps its picture, now spread over the planes.
TEST(VideoPicture, The256ColourPictureStaysWhenChainFourIsTurnedOff) {
  VideoMachine pc(A::kVga);
  pc.SetMode(0x13);
  WriteDot(pc, 10, 0, 7);
  WriteDot(pc, 319, 199, 9);
  const DisplayedPicture chained = PictureOf(pc);
  constexpr uint8_t kMemoryMode = 0x04;
  constexpr uint8_t kUnchained = 0x06;  // extended memory, sequential: no chain-4
  pc.m.cpu().Out(video_port::kSequencerIndex, kMemoryMode);
  pc.m.cpu().Out(video_port::kSequencerData, kUnchained);
  ASSERT_TRUE(pc.m.video().PlanesMapped());
  const DisplayedPicture planar = PictureOf(pc);
  EXPECT_EQ(planar.Index(10, 0), 7);
  EXPECT_EQ(planar.Index(319, 199), 9);
  EXPECT_EQ(planar.pixels, chained.pixels);
}

}  // namespace
}  // namespace pc::testing
