// The colours the VGA's and MCGA's BIOS loads on a mode set, gray summing, and the
// switches of INT 10h 12h BL = 31h..36h.
#include "pc/bios/video_colors.h"

#include <gtest/gtest.h>

#include <string>

#include "pc/bios/video_palette.h"
#include "pc/bios/video_state.h"
#include "tests/bios/video_test_support.h"

namespace pc {
namespace {

using testing::VideoMachine;

constexpr std::array<AdapterType, 2> kDacAdapters{AdapterType::kVga, AdapterType::kMcga};

uint8_t Gray(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint8_t>((30 * r + 59 * g + 11 * b + 50) / 100);
}

// Mode 13h's table: the CGA colours, the grays, nine blocks of hues, black.
TEST(VideoColors, Mode13hLoadsTheDefault256ColourTable) {
  struct Entry {
    int index;
    Rgb rgb;
  };
  const Entry entries[] = {
      {0, {0, 0, 0}},      {1, {0, 0, 42}},     {6, {42, 21, 0}},    {7, {42, 42, 42}},
      {8, {21, 21, 21}},   {14, {63, 63, 21}},  {15, {63, 63, 63}},  {16, {0, 0, 0}},
      {31, {63, 63, 63}},  {32, {0, 0, 63}},    {33, {16, 0, 63}},   {34, {31, 0, 63}},
      {36, {63, 0, 63}},   {40, {63, 0, 0}},    {44, {63, 63, 0}},   {48, {0, 63, 0}},
      {52, {0, 63, 63}},   {55, {0, 16, 63}},   {56, {31, 31, 63}},  {57, {39, 31, 63}},
      {80, {45, 45, 63}},  {81, {49, 45, 63}},  {104, {0, 0, 28}},   {105, {7, 0, 28}},
      {128, {14, 14, 28}}, {129, {17, 14, 28}}, {152, {20, 20, 28}}, {176, {0, 0, 16}},
      {200, {8, 8, 16}},   {224, {11, 11, 16}}, {247, {11, 12, 16}}, {248, {0, 0, 0}},
      {255, {0, 0, 0}},
  };
  for (const AdapterType adapter : kDacAdapters) {
    VideoMachine pc(adapter);
    pc.SetMode(0x13);
    for (const Entry& e : entries) {
      SCOPED_TRACE(AdapterName(adapter) + " entry " + std::to_string(e.index));
      EXPECT_EQ(pc.m.video().dac_color(static_cast<uint8_t>(e.index)), e.rgb);
    }
    // The grays climb from black to white with no step back or repeat.
    for (int i = 16; i < 32; ++i) {
      SCOPED_TRACE(AdapterName(adapter) + " gray " + std::to_string(i));
      const Rgb gray = pc.m.video().dac_color(static_cast<uint8_t>(i));
      EXPECT_EQ(gray[0], gray[1]);
      EXPECT_EQ(gray[1], gray[2]);
      if (i > 16) {
        EXPECT_GT(gray[0], pc.m.video().dac_color(static_cast<uint8_t>(i - 1))[0]);
      }
    }
    // Each block of 24 spans its intensity's brightest and its saturation's weakest level.
    const int brightest[] = {63, 28, 16};
    const int weakest[3][3] = {{0, 31, 45}, {0, 14, 20}, {0, 8, 11}};
    for (int block = 0; block < 9; ++block) {
      SCOPED_TRACE(AdapterName(adapter) + " block " + std::to_string(block));
      int high = 0, low = 63;
      for (int hue = 0; hue < 24; ++hue) {
        for (uint8_t v : pc.m.video().dac_color(static_cast<uint8_t>(32 + block * 24 + hue))) {
          high = std::max<int>(high, v);
          low = std::min<int>(low, v);
        }
      }
      EXPECT_EQ(high, brightest[block / 3]);
      EXPECT_EQ(low, weakest[block / 3][block % 3]);
    }
  }
}

// What each mode set loads: the VGA's palette-register modes take the EGA's 64 colours
// into the first 64 entries and leave the rest; mode 13h and every MCGA mode take the
// 256-colour table whole.
TEST(VideoColors, EachModeSetLoadsItsTable) {
  struct Case {
    AdapterType adapter;
    uint8_t mode;
    int index;
    Rgb rgb;
  };
  const Case cases[] = {
      {AdapterType::kVga, 0x03, 6, {42, 42, 0}},   {AdapterType::kVga, 0x03, 20, {42, 21, 0}},
      {AdapterType::kVga, 0x03, 63, {63, 63, 63}}, {AdapterType::kVga, 0x03, 64, {7, 0, 0}},
      {AdapterType::kVga, 0x12, 56, {21, 21, 21}}, {AdapterType::kVga, 0x12, 104, {7, 0, 0}},
      {AdapterType::kVga, 0x04, 7, {42, 42, 42}},  {AdapterType::kVga, 0x07, 63, {63, 63, 63}},
      {AdapterType::kVga, 0x13, 20, {17, 17, 17}}, {AdapterType::kMcga, 0x03, 6, {42, 21, 0}},
      {AdapterType::kMcga, 0x03, 104, {0, 0, 28}}, {AdapterType::kMcga, 0x11, 20, {17, 17, 17}},
  };
  constexpr Rgb kMarker{7, 0, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(AdapterName(c.adapter) + " mode " + HexByte(c.mode) + " entry " +
                 std::to_string(c.index));
    VideoMachine pc(c.adapter);
    for (int i = 0; i < 256; ++i) pc.m.video().set_dac_color(static_cast<uint8_t>(i), kMarker);
    pc.SetMode(c.mode);
    EXPECT_EQ(pc.m.video().dac_color(static_cast<uint8_t>(c.index)), c.rgb);
  }
}

// The palette registers an EGA or VGA mode set loads pick each mode's colours from the
// colour table (an EGA on 200 lines sends bit 4 as the intensity); mode 13h passes the
// low nibble through.
TEST(VideoColors, ModeSetsLoadThePaletteRegisters) {
  struct Case {
    AdapterType adapter;
    uint8_t mode;
    uint8_t index;
    uint8_t value;
  };
  const Case cases[] = {
      {AdapterType::kVga, 0x03, 0x06, 0x14},
      {AdapterType::kVga, 0x03, 0x08, 0x38},
      {AdapterType::kVga, 0x03, 0x0F, 0x3F},
      {AdapterType::kVga, 0x12, 0x07, 0x07},
      {AdapterType::kEgaColor, 0x10, 0x06, 0x14},
      {AdapterType::kEgaColor, 0x0D, 0x09, 0x11},
      {AdapterType::kVga, 0x13, 0x06, 0x06},
      {AdapterType::kVga, 0x13, 0x0A, 0x0A},
      {AdapterType::kVga, 0x04, 0x01, 0x3B},
      {AdapterType::kVga, 0x04, 0x02, 0x3D},
      {AdapterType::kVga, 0x04, 0x03, 0x3F},
      {AdapterType::kVga, 0x05, 0x02, 0x3C},
      {AdapterType::kVga, 0x06, 0x01, 0x3F},
      {AdapterType::kVga, 0x11, 0x01, 0x3F},
      {AdapterType::kVga, 0x07, 0x01, 0x08},
      {AdapterType::kVga, 0x07, 0x08, 0x10},
      {AdapterType::kVga, 0x07, 0x0F, 0x18},
      {AdapterType::kEgaMono, 0x0F, 0x01, 0x08},
      {AdapterType::kEgaMono, 0x0F, 0x04, 0x18},
      {AdapterType::kEgaMono, 0x0F, 0x02, 0x00},
      {AdapterType::kVga, 0x12, video::kColourPlaneEnableRegister, 0x0F},
      {AdapterType::kVga, 0x12, attribute::kOverscan, 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AdapterName(c.adapter) + " mode " + HexByte(c.mode) + " register " +
                 HexByte(c.index));
    VideoMachine pc(c.adapter);
    pc.Video(0x1000, 0x2A00 | c.index);  // a leftover the mode set replaces
    pc.Video(0x1001, 0x2A00);
    pc.SetMode(c.mode);
    EXPECT_EQ(pc.m.video().attribute_register(c.index), c.value);
  }
}

// With summing on, mode sets and the 10h loads store grays; 1Bh sums a range now; with
// summing off, colours go in as given. 12h BL = 33h switches it, in 0040h:0089h bit 1.
TEST(VideoColors, GraySumming) {
  for (const AdapterType adapter : kDacAdapters) {
    SCOPED_TRACE(AdapterName(adapter));
    VideoMachine pc(adapter);
    Registers& r = pc.r();
    EXPECT_EQ(pc.Video(0x1200, 0x0033).al(), 0x12);
    EXPECT_EQ(pc.Bda(bda::kVgaFlags) & 0x02, 0x02);
    pc.SetMode(0x13);
    const uint8_t blue = Gray(0, 0, 63);
    EXPECT_EQ(pc.m.video().dac_color(32), (Rgb{blue, blue, blue}));
    const uint8_t brown = Gray(42, 21, 0);
    EXPECT_EQ(pc.m.video().dac_color(6), (Rgb{brown, brown, brown}));

    pc.Video(0x1010, 0x0005, 0x2211, 0x3300);
    const uint8_t g = Gray(0x33, 0x22, 0x11);
    EXPECT_EQ(pc.m.video().dac_color(5), (Rgb{g, g, g}));
    const std::array<uint8_t, 6> block{63, 0, 0, 0, 63, 0};
    pc.m.memory().PokeBlock(FarPtr(0x3000, 0).Linear(), block);
    r.es = 0x3000;
    pc.Video(0x1012, 0x0040, 2, 0);
    EXPECT_EQ(pc.m.video().dac_color(0x40), (Rgb{19, 19, 19}));
    EXPECT_EQ(pc.m.video().dac_color(0x41), (Rgb{37, 37, 37}));

    EXPECT_EQ(pc.Video(0x1201, 0x0033).al(), 0x12);
    EXPECT_EQ(pc.Bda(bda::kVgaFlags) & 0x02, 0);
    pc.Video(0x1010, 0x0005, 0x2211, 0x3300);
    EXPECT_EQ(pc.m.video().dac_color(5), (Rgb{0x33, 0x22, 0x11}));
    pc.SetMode(0x13);
    EXPECT_EQ(pc.m.video().dac_color(32), (Rgb{0, 0, 63}));

    // 1Bh: the range and nothing past it, wrapping at the table's end.
    pc.Video(0x101B, 0x00FF, 2);
    EXPECT_EQ(pc.m.video().dac_color(0), (Rgb{0, 0, 0}));
    EXPECT_EQ(pc.m.video().dac_color(1), (Rgb{0, 0, 42}));
    pc.Video(0x101B, 0x0020, 1);
    EXPECT_EQ(pc.m.video().dac_color(32), (Rgb{blue, blue, blue}));
    EXPECT_EQ(pc.m.video().dac_color(33), (Rgb{16, 0, 63}));
  }
}

// A VGA on a monochrome display starts in mode 7, sums by default and says so in its
// display combination code.
TEST(VideoColors, MonochromeDisplaySumsByDefault) {
  MachineConfig config = testing::WithAdapter(AdapterType::kVga);
  config.vga_mono_display = true;
  VideoMachine pc(config);
  EXPECT_EQ(pc.Bda(bda::kVideoMode), 7);
  EXPECT_EQ(pc.Bda(bda::kVgaFlags) & 0x06, 0x06);
  EXPECT_EQ(pc.Video(0x1A00).bl(), 0x07);
  pc.SetMode(0x13);
  const uint8_t red = Gray(63, 0, 0);
  EXPECT_EQ(pc.m.video().dac_color(40), (Rgb{red, red, red}));
}

// 12h BL = 31h: with default palette loading off a mode set leaves the colours alone.
TEST(VideoColors, DefaultPaletteLoadingCanBeTurnedOff) {
  for (const AdapterType adapter : kDacAdapters) {
    SCOPED_TRACE(AdapterName(adapter));
    VideoMachine pc(adapter);
    pc.Video(0x1010, 0x0001, 0x0102, 0x0300);
    pc.Video(0x1000, 0x2A01);
    EXPECT_EQ(pc.Video(0x1201, 0x0031).al(), 0x12);
    EXPECT_EQ(pc.Bda(bda::kVgaFlags) & 0x08, 0x08);
    pc.SetMode(0x13);
    EXPECT_EQ(pc.m.video().dac_color(1), (Rgb{3, 1, 2}));
    if (adapter == AdapterType::kVga) {
      EXPECT_EQ(pc.m.video().attribute_register(1), 0x2A);
    }
    EXPECT_EQ(pc.Video(0x1200, 0x0031).al(), 0x12);
    pc.SetMode(0x13);
    EXPECT_EQ(pc.m.video().dac_color(1), (Rgb{0, 0, 42}));
    if (adapter == AdapterType::kVga) {
      EXPECT_EQ(pc.m.video().attribute_register(1), 0x01);
    }
  }
}

// The other switches: AL 00h on, 01h off, any other AL no answer; the cursor emulation
// and the screen's refresh are the VGA's alone.
TEST(VideoColors, SwitchesOfFunction12h) {
  struct Case {
    const char* name;
    uint8_t bl;
    bool vga_only;
    // The switch's effect on a fresh machine, before and after turning it off.
    std::function<bool(VideoMachine&)> on;
  };
  const Case cases[] = {
      {"32h video addressing", 0x32, false,
       [](VideoMachine& pc) { return pc.m.cpu().In(video_port::kColorCrtcIndex) != 0xFF; }},
      {"34h cursor emulation", 0x34, true,
       [](VideoMachine& pc) {
         pc.Video(0x0100, 0, 0x0607);
         return pc.CrtcPair(crtc::kCursorStart) != 0x0607;
       }},
      {"36h screen refresh", 0x36, true,
       [](VideoMachine& pc) {
         pc.PokeTextCell(0, 0, 0x1E41);
         const DisplayedScreen s = pc.m.Screen();
         return s.Cell(0, 0) == 0x1E41 && s.cursor_visible;
       }},
  };
  for (const AdapterType adapter : kDacAdapters) {
    for (const Case& c : cases) {
      SCOPED_TRACE(AdapterName(adapter) + " " + c.name);
      VideoMachine pc(adapter);
      const bool has = adapter == AdapterType::kVga || !c.vga_only;
      EXPECT_TRUE(c.on(pc));
      EXPECT_EQ(pc.Video(0x1202, c.bl).al(), 0x02) << "AL 02h is no choice";
      EXPECT_TRUE(c.on(pc));
      EXPECT_EQ(pc.Video(0x1201, c.bl).al(), has ? 0x12 : 0x01);
      EXPECT_EQ(c.on(pc), !has);
      EXPECT_EQ(pc.Video(0x1200, c.bl).al(), has ? 0x12 : 0x00);
      EXPECT_TRUE(c.on(pc));
    }
  }
}

}  // namespace
}  // namespace pc
