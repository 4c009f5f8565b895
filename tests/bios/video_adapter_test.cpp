// The adapter model as programs and the host see it: the displayed screen's attribute
// rules (monochrome, blinking), the status port's retrace timing, and CGA snow from
// writes while the beam draws.
#include <gtest/gtest.h>

#include <vector>

#include "tests/bios/video_test_support.h"

namespace pc::testing {
namespace {

using A = AdapterType;

// The mode decides, not the card: the VGA is listed twice, in colour for mode 3 and monochrome for
// mode 7.
TEST(VideoAdapter, MonochromeAttributesFollowTheCrtcInUse) {
  struct Case {
    AdapterType adapter;
    uint8_t mode;
    bool monochrome;
  };
  const Case cases[] = {{A::kMda, 7, true},       {A::kCga, 3, false},    {A::kCga, 2, false},
                        {A::kEgaColor, 3, false}, {A::kEgaMono, 7, true}, {A::kVga, 3, false},
                        {A::kVga, 7, true},       {A::kMcga, 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(AdapterName(c.adapter) + " mode " + HexByte(c.mode));
    VideoMachine pc(c.adapter);
    pc.SetMode(c.mode);
    EXPECT_EQ(pc.m.Screen().monochrome, c.monochrome);
  }
}

// The two values written, 09h and 29h, differ in bit 5 (20h) alone, which ties the change on the
// screen to that bit.
TEST(VideoAdapter, CgaAndMdaBlinkFollowsModeControlBit5) {
  struct Case {
    AdapterType adapter;
    uint16_t port;
  };
  for (const Case& c : {Case{A::kCga, video_port::kColorModeControl},
                        Case{A::kMda, video_port::kMonoModeControl}}) {
    SCOPED_TRACE(AdapterName(c.adapter));
    VideoMachine pc(c.adapter);
    EXPECT_TRUE(pc.m.Screen().blink_enabled);
    pc.m.cpu().Out(c.port, 0x09);
    EXPECT_FALSE(pc.m.Screen().blink_enabled);
    // Blinking has to be on again before the BIOS call below, whose BL = 0 would otherwise have
    // nothing to turn off.
    pc.m.cpu().Out(c.port, 0x29);
    EXPECT_TRUE(pc.m.Screen().blink_enabled);
    // Their BIOS has no function 10h.
    pc.Video(0x1003, 0x0000);
    EXPECT_TRUE(pc.m.Screen().blink_enabled);
  }
}

// The setting shows in three places that must agree: the displayed screen, bit 5 of the mode byte
// in the data area, and the adapter's own register.
TEST(VideoAdapter, Function1003hTogglesBlinkAndIntensity) {
  for (const A adapter : {A::kEgaColor, A::kEgaMono, A::kVga, A::kMcga}) {
    SCOPED_TRACE(AdapterName(adapter));
    VideoMachine pc(adapter);
    pc.Video(0x1003, 0x0000);
    EXPECT_FALSE(pc.m.Screen().blink_enabled);
    EXPECT_EQ(pc.Bda(bda::kModeControl) & 0x20, 0);
    // The MCGA has no attribute controller and keeps the setting in bit 5 of mode control, as a
    // CGA does; the others use bit 3 of the attribute mode register.
    if (adapter == A::kMcga) {
      EXPECT_EQ(pc.m.video().mode_control() & 0x20, 0);
    } else {
      EXPECT_EQ(pc.m.video().attribute_register(attribute::kModeRegister) & 0x08, 0);
    }
    pc.Video(0x1003, 0x0001);
    EXPECT_TRUE(pc.m.Screen().blink_enabled);
    EXPECT_EQ(pc.Bda(bda::kModeControl) & 0x20, 0x20);
    // Off once more, so that the mode set has something to undo. The mode is read from the data
    // area because the adapters do not all run the same one.
    pc.Video(0x1003, 0x0000);
    pc.SetMode(pc.Bda(bda::kVideoMode));
    EXPECT_TRUE(pc.m.Screen().blink_enabled) << "a mode set turns blinking back on";
  }
}

// Index and data take turns on one port, and reading the status port makes the next write an
// index. That is why such a read comes before each index write here.
TEST(VideoAdapter, VgaReadsItsAttributeControllerBack) {
  VideoMachine pc(A::kVga);
  Cpu& cpu = pc.m.cpu();
  pc.Video(0x1000, 0x3F01);  // palette register 1 := 3Fh
  cpu.In(video_port::kColorStatus);
  cpu.Out(video_port::kAttributeController, 0x01);
  // Reading the register does not move the flip-flop, so the write after it is still taken as
  // data.
  EXPECT_EQ(cpu.In(video_port::kAttributeRead), 0x3F);
  cpu.Out(video_port::kAttributeController, 0x3F);  // writes data, flip-flop back to index
  cpu.In(video_port::kColorStatus);
  // Index 1 with bit 5 (20h) set, which gives the palette back to the display. Taken as data
  // instead, it would replace the 3Fh checked at the end.
  cpu.Out(video_port::kAttributeController, 0x21);
  EXPECT_EQ(cpu.In(video_port::kAttributeController), 0x21);
  EXPECT_EQ(pc.m.video().attribute_register(1), 0x3F);
}

TEST(VideoAdapter, StatusPortShowsRetracesOnItsOwnPortOnly) {
  struct Case {
    AdapterType adapter;
    uint16_t status;
    uint16_t other;
  };
  const Case cases[] = {{A::kCga, video_port::kColorStatus, video_port::kMonoStatus},
                        {A::kMda, video_port::kMonoStatus, video_port::kColorStatus},
                        {A::kVga, video_port::kColorStatus, video_port::kMonoStatus}};
  for (const Case& c : cases) {
    SCOPED_TRACE(AdapterName(c.adapter));
    VideoMachine pc(c.adapter);
    Cpu& cpu = pc.m.cpu();
    bool saw_vertical = false;
    bool saw_display = false;
    int horizontal_edges = 0;
    bool was_inactive = false;
    // A little over one frame of reads.
    const PitTicks end = pc.m.now() + 25000;
    // The loop relies on port reads taking virtual time. 25000 ticks of the 1.193182 MHz timer are
    // about 21 ms, just over a 50 Hz frame.
    while (pc.m.now() < end) {
      const uint8_t s = cpu.In(c.status);
      const bool inactive = (s & status_bit::kDisplayInactive) != 0;
      if (s & status_bit::kVerticalRetrace) {
        saw_vertical = true;
        EXPECT_TRUE(inactive) << "vertical retrace is a retrace";
      }
      if (!inactive) saw_display = true;
      // Counts the change from drawing to retrace, so a retrace seen by several reads in a row
      // counts once.
      if (inactive && !was_inactive) ++horizontal_edges;
      was_inactive = inactive;
    }
    EXPECT_TRUE(saw_vertical);
    EXPECT_TRUE(saw_display);
    // The CGA draws the fewest lines of the three, 200, each followed by a retrace; 190 leaves
    // room for a few the reads miss.
    EXPECT_GT(horizontal_edges, 190);
    EXPECT_EQ(cpu.In(c.other), 0xFF);
  }
}

// Lets the clock run to a moment when the beam draws (or does not).
void RunUntilDisplay(VideoMachine& pc, bool drawing) {
  while (pc.m.video().InDisplay() != drawing) pc.m.clock().Advance(1);
}

TEST(VideoSnow, WritesWhileTheBeamDrawsCount) {
  VideoMachine pc(A::kCga);
  Memory& mem = pc.m.memory();
  const uint64_t before = pc.m.video().snow_writes();
  RunUntilDisplay(pc, true);
  mem.WriteByte(FarPtr(kColorText, 0), 'A');
  EXPECT_EQ(pc.m.video().snow_writes(), before + 1);
  // Stops on the first tick out of the display, which leaves the write below the most time before
  // the beam draws again.
  RunUntilDisplay(pc, false);
  mem.WriteByte(FarPtr(kColorText, 0), 'B');
  EXPECT_EQ(pc.m.video().snow_writes(), before + 1) << "in retrace";
  // A block written at full speed snows for most of its bytes.
  const std::vector<uint8_t> screen(4000, 0x41);
  mem.WriteBlock(FarPtr(kColorText, 0), screen);
  // A loose bound, a quarter of the 4000 bytes, because those that fall into a retrace add
  // nothing.
  EXPECT_GT(pc.m.video().snow_writes(), before + 1000);
}

TEST(VideoSnow, WritesWaitingForRetraceAsTheScreenUnitDoesMakeNone) {
  VideoMachine pc(A::kCga);
  Cpu& cpu = pc.m.cpu();
  Memory& mem = pc.m.memory();
  const uint64_t before = pc.m.video().snow_writes();
  for (uint16_t i = 0; i < 2000; ++i) {
    const bool vertical = (cpu.In(video_port::kColorStatus) & status_bit::kVerticalRetrace) != 0;
    // In vertical retrace there is time to write at once. Otherwise the first loop lets a retrace
    // already under way run out and the second waits for the next to begin, so the write never
    // starts in the tail of one.
    if (!vertical) {
      while (cpu.In(video_port::kColorStatus) & status_bit::kDisplayInactive) {
      }
      while (!(cpu.In(video_port::kColorStatus) & status_bit::kDisplayInactive)) {
      }
    }
    mem.WriteWord(FarPtr(kColorText, static_cast<uint16_t>(2 * i)), 0x1E41);
  }
  EXPECT_EQ(pc.m.video().snow_writes(), before);
}

TEST(VideoSnow, OnlyEightyColumnCgaTextWithThePictureOnSnows) {
  struct Case {
    const char* name;
    AdapterType adapter;
    uint8_t mode;
    uint8_t mode_control;  // written after the mode set, 0 for none
    bool snows;
  };
  const Case cases[] = {
      {"CGA 80 columns", A::kCga, 3, 0, true},
      {"CGA 80 columns black and white", A::kCga, 2, 0, true},
      {"CGA 40 columns", A::kCga, 1, 0, false},
      {"CGA graphics", A::kCga, 4, 0, false},
      {"CGA picture off", A::kCga, 3, 0x21, false},
      {"EGA", A::kEgaColor, 3, 0, false},
      {"VGA", A::kVga, 3, 0, false},
      {"MCGA", A::kMcga, 3, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VideoMachine pc(c.adapter);
    pc.SetMode(c.mode);
    // 21h is 29h without bit 3 (08h), the picture enable, so the row stays in 80 columns and
    // differs from the first in the picture alone. It has to follow SetMode, which turns the
    // picture on.
    if (c.mode_control != 0) pc.m.cpu().Out(video_port::kColorModeControl, c.mode_control);
    // Taken after the mode set, so that only the block write below can raise the count.
    const uint64_t before = pc.m.video().snow_writes();
    pc.m.memory().WriteBlock(FarPtr(kColorText, 0), std::vector<uint8_t>(4000, 0x41));
    EXPECT_EQ(pc.m.video().snow_writes() > before, c.snows);
  }
}

TEST(VideoSnow, TheBiosItselfNeverSnows) {
  VideoMachine pc(A::kCga);
  const uint64_t before = pc.m.video().snow_writes();
  pc.Teletype(std::string(300, 'x'));        // writes, wraps and scrolls
  pc.Video(0x0941, 0x001E, 500);             // repeated character
  pc.Video(0x0600, 0x0700, 0x0000, 0x184F);  // clear
  pc.Video(0x0703, 0x0700, 0x0000, 0x184F);  // scroll down
  pc.SetMode(3);
  // Function 08h reads the cell at the cursor, here the top left one, which the mode set cleared
  // to a space (20h) with attribute 07h.
  pc.SetCursor(0, 0, 0);
  EXPECT_EQ(pc.Video(0x0800).ax, 0x0720);
  EXPECT_EQ(pc.m.video().snow_writes(), before);
  // And the picture is on again after each scroll.
  EXPECT_EQ(pc.m.video().mode_control() & mode_control::kVideoEnable, mode_control::kVideoEnable);
}

}  // namespace
}  // namespace pc::testing
