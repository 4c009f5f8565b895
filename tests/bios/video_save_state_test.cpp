// INT 10h 1Ch on the VGA: the buffer size for the parts CX picks, saving them and putting
// them back after the screen has changed, and 12h BL = 35h's register save area.
#include <gtest/gtest.h>

#include <vector>

#include "pc/bios/video_modes.h"
#include "tests/bios/video_test_support.h"

namespace pc {
namespace {

using testing::VideoMachine;

constexpr uint16_t kBufferSeg = 0x3000;
constexpr uint16_t kBufferOff = 0x0100;
constexpr uint16_t kAllParts = 0x0007;
constexpr uint8_t kSentinel = 0xEE;

// The BIOS data area's video fields, 0040h:0049h..0066h and 0084h..008Ah.
std::vector<uint8_t> VideoData(VideoMachine& pc) {
  std::vector<uint8_t> bytes;
  for (uint16_t at = bda::kVideoMode; at <= bda::kPalette; ++at) bytes.push_back(pc.Bda(at));
  for (uint16_t at = bda::kRowsMinusOne; at <= bda::kDisplayCombination; ++at) {
    bytes.push_back(pc.Bda(at));
  }
  return bytes;
}

Registers& StateCall(VideoMachine& pc, uint8_t al, uint16_t parts, uint16_t offset = kBufferOff) {
  pc.r().es = kBufferSeg;
  return pc.Video(static_cast<uint16_t>(0x1C00 | al), offset, parts);
}

// A screen that differs from a fresh mode set in every part the state keeps: text with
// a second page on display, or the 16-colour planes with the latches loaded.
void MakeDistinctScreen(VideoMachine& pc, bool planar) {
  Memory& mem = pc.m.memory();
  Cpu& cpu = pc.m.cpu();
  if (planar) {
    pc.SetMode(0x12);
    mem.WriteByte(FarPtr(0xA000, 0), 0x10);     // into every plane, then a read that
    mem.ReadByte(FarPtr(0xA000, 0));            // loads the latches
    cpu.Out(video_port::kGraphicsIndex, 0x08);  // bit mask
    cpu.Out(video_port::kGraphicsData, 0x3C);
    cpu.Out(video_port::kSequencerIndex, 0x02);  // map mask
    cpu.Out(video_port::kSequencerData, 0x05);
  } else {
    pc.SetMode(0x03);
    pc.Video(0x0502);  // page 2
  }
  pc.SetCursor(2, 7, 9);                     // page 2's cursor
  pc.SetCursor(5, 3, 4);                     // another page's
  pc.Video(0x0100, 0, 0x0A0C);               // cursor shape
  pc.Video(0x1000, 0x2A03);                  // palette register 3
  pc.Video(0x1001, 0x1500);                  // overscan
  pc.Video(0x1010, 0x00C8, 0x0102, 0x0300);  // colour C8h
  pc.Video(0x1018, 0x00F0);                  // pel mask
  pc.Video(0x1003, 0x0000);                  // blink off
  // The ports' own state: a colour read left between components, an index chosen on
  // the CRT controller and on the attribute controller, whose flip-flop waits for an
  // index (the BIOS leaves it waiting for data).
  cpu.Out(video_port::kDacWriteIndex, 0x40);
  cpu.Out(video_port::kDacReadIndex, 0x21);
  cpu.In(video_port::kDacData);
  cpu.Out(video_port::kColorCrtcIndex, crtc::kCursorEnd);
  cpu.In(video_port::kColorStatus);
  cpu.Out(video_port::kAttributeController, attribute::kPaletteAddressSource | 0x05);
  cpu.Out(video_port::kAttributeController, 0x3A);
}

// Save everything, change the screen in each way a program might, restore: the adapter,
// the data area and what the display shows are as they were, down to the ports' indices.
TEST(VideoSaveState, RestoreAfterAModeChangeGivesBackTheScreen) {
  struct Change {
    const char* name;
    void (*apply)(VideoMachine&);
  };
  const Change changes[] = {
      {"mode 13h", [](VideoMachine& pc) { pc.SetMode(0x13); }},
      {"mode 12h, memory kept, a read",
       [](VideoMachine& pc) {
         pc.SetMode(0x92);
         pc.m.memory().ReadByte(FarPtr(0xA000, 1));  // latches a blank byte
       }},
      {"mode 7", [](VideoMachine& pc) { pc.SetMode(0x07); }},
      {"mode 1 with the 8x8 font",
       [](VideoMachine& pc) {
         pc.SetMode(0x01);
         pc.Video(0x1112);
       }},
      {"summing and 200 lines, then mode 3",
       [](VideoMachine& pc) {
         pc.Video(0x1200, 0x0033);
         pc.Video(0x1200, 0x0030);
         pc.SetMode(0x03);
       }},
  };
  for (const bool planar : {false, true}) {
    for (const Change& change : changes) {
      SCOPED_TRACE(std::string(planar ? "planar: " : "text: ") + change.name);
      VideoMachine pc(AdapterType::kVga);
      MakeDistinctScreen(pc, planar);
      if (planar) {
        ASSERT_NE(pc.m.video().planes().latch(0) | pc.m.video().planes().latch(2), 0);
      }
      const AdapterState adapter_before = pc.m.video().SaveState();
      const std::vector<uint8_t> data_before = VideoData(pc);
      const DisplayedScreen shown_before = pc.m.Screen();
      const FarPtr font_before = pc.m.memory().ReadFarPtr(FarPtr(0, 0x43 * 4));

      ASSERT_EQ(StateCall(pc, 0x00, kAllParts).al(), 0x1C);
      ASSERT_EQ(StateCall(pc, 0x01, kAllParts).al(), 0x1C);
      change.apply(pc);
      ASSERT_NE(pc.m.video().SaveState(), adapter_before);
      ASSERT_EQ(StateCall(pc, 0x02, kAllParts).al(), 0x1C);

      const AdapterState after = pc.m.video().SaveState();
      EXPECT_EQ(after.mode, adapter_before.mode);
      EXPECT_EQ(after.crtc, adapter_before.crtc);
      EXPECT_EQ(after.crtc_index, adapter_before.crtc_index);
      EXPECT_EQ(after.attribute, adapter_before.attribute);
      EXPECT_EQ(after.attribute_index, adapter_before.attribute_index);
      EXPECT_EQ(after.attribute_flip_flop, adapter_before.attribute_flip_flop);
      EXPECT_EQ(after.sequencer, adapter_before.sequencer);
      EXPECT_EQ(after.graphics, adapter_before.graphics);
      EXPECT_EQ(after.latches, adapter_before.latches);
      EXPECT_EQ(after.misc_output, adapter_before.misc_output);
      EXPECT_EQ(after.dac, adapter_before.dac);
      EXPECT_EQ(after, adapter_before);
      EXPECT_EQ(VideoData(pc), data_before);
      EXPECT_EQ(pc.m.memory().ReadFarPtr(FarPtr(0, 0x43 * 4)), font_before);
      const DisplayedScreen shown = pc.m.Screen();
      EXPECT_EQ(shown.bios_mode, shown_before.bios_mode);
      EXPECT_EQ(shown.cols, shown_before.cols);
      EXPECT_EQ(shown.rows, shown_before.rows);
      EXPECT_EQ(shown.cursor_row, shown_before.cursor_row);
      EXPECT_EQ(shown.cursor_col, shown_before.cursor_col);
      EXPECT_EQ(shown.blink_enabled, shown_before.blink_enabled);
      // The ports carry on where they were: the next colour component, the next write to
      // the attribute controller is an index.
      Cpu& cpu = pc.m.cpu();
      EXPECT_EQ(cpu.In(video_port::kDacData), pc.m.video().dac_color(0x21)[1]);
      EXPECT_EQ(cpu.In(video_port::kAttributeController), attribute::kPaletteAddressSource | 0x05);
      cpu.Out(video_port::kAttributeController, attribute::kPaletteAddressSource | 0x02);
      cpu.Out(video_port::kAttributeController, 0x3B);
      EXPECT_EQ(pc.m.video().attribute_register(2), 0x3B);
      EXPECT_EQ(cpu.In(video_port::kColorCrtcData), adapter_before.crtc[crtc::kCursorEnd]);
      EXPECT_EQ(pc.m.video().PlanesMapped(), planar);
      EXPECT_TRUE(pc.m.notes().all().empty());
    }
  }
}

// The size BX reports covers what a save writes, and a save writes nothing past it; the
// header names where each part went, and only the parts CX picked.
TEST(VideoSaveState, BufferHoldsThePartsCxPicks) {
  struct Case {
    uint16_t parts;
    uint16_t blocks;
    bool hardware, data, colors;
  };
  const Case cases[] = {
      {0x0000, 1, false, false, false}, {0x0001, 3, true, false, false},
      {0x0002, 2, false, true, false},  {0x0004, 13, false, false, true},
      {0x0005, 15, true, false, true},  {0x0007, 16, true, true, true},
      {0xFFF8, 1, false, false, false},  // bits above 2 pick nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("CX=" + HexWord(c.parts));
    VideoMachine pc(AdapterType::kVga);
    Memory& mem = pc.m.memory();
    const uint16_t blocks = StateCall(pc, 0x00, c.parts).bx;
    EXPECT_EQ(blocks, c.blocks);
    constexpr uint16_t kSpan = 0x800;
    for (uint16_t i = 0; i < kSpan; ++i) mem.Poke(FarPtr(kBufferSeg, i).Linear(), kSentinel);
    StateCall(pc, 0x01, c.parts);
    for (uint16_t i = static_cast<uint16_t>(kBufferOff + blocks * 64); i < kSpan; ++i) {
      ASSERT_EQ(mem.Peek(FarPtr(kBufferSeg, i).Linear()), kSentinel) << "written at " << i;
    }
    for (uint16_t i = 0; i < kBufferOff; ++i) {
      ASSERT_EQ(mem.Peek(FarPtr(kBufferSeg, i).Linear()), kSentinel) << "written at " << i;
    }
    const FarPtr header(kBufferSeg, kBufferOff);
    const bool picked[] = {c.hardware, c.data, c.colors};
    for (uint16_t part = 0; part < 3; ++part) {
      const uint16_t offset = mem.ReadWord(header + static_cast<uint16_t>(2 * part));
      if (picked[part]) {
        EXPECT_GE(offset, 0x20) << "part " << part;
        EXPECT_LT(offset, blocks * 64) << "part " << part;
      } else {
        EXPECT_EQ(offset, 0) << "part " << part;
      }
    }
  }
}

// A restore takes each part from where the header points and only the parts CX asks
// for: a program may move a part, or keep the colours of one save and the mode of another.
TEST(VideoSaveState, RestoreFollowsTheHeaderAndCx) {
  VideoMachine pc(AdapterType::kVga);
  Memory& mem = pc.m.memory();
  pc.SetMode(0x13);
  const DacState colors_13h = pc.m.video().dac();
  StateCall(pc, 0x01, 0x0004);  // the colours alone
  pc.SetMode(0x03);
  const AdapterState text = pc.m.video().SaveState();
  const std::vector<uint8_t> text_data = VideoData(pc);

  // Move the colour part 0x400 bytes on and tell the header.
  const FarPtr header(kBufferSeg, kBufferOff);
  const uint16_t offset = mem.ReadWord(header + 4);
  std::vector<uint8_t> part(0x308);
  mem.ReadBlock(header + offset, part);
  mem.WriteBlock(header + static_cast<uint16_t>(offset + 0x400), part);
  mem.WriteBlock(header + offset, std::vector<uint8_t>(part.size(), 0));
  mem.WriteWord(header + 4, static_cast<uint16_t>(offset + 0x400));

  // CX asks for the registers too, which this buffer lacks: they stay as they are.
  StateCall(pc, 0x02, kAllParts);
  AdapterState expected = text;
  expected.dac = colors_13h;
  EXPECT_EQ(pc.m.video().SaveState(), expected);
  EXPECT_EQ(VideoData(pc), text_data);

  // A save of everything restored with CX = 2 gives back the data area alone.
  StateCall(pc, 0x01, kAllParts);
  pc.SetMode(0x13);
  const AdapterState graphics = pc.m.video().SaveState();
  StateCall(pc, 0x02, 0x0002);
  EXPECT_EQ(VideoData(pc), text_data);
  EXPECT_EQ(pc.m.video().SaveState(), graphics);
}

// Subfunctions past 02h are no function: the registers come back unchanged.
TEST(VideoSaveState, UnknownSubfunctionAnswersNothing) {
  VideoMachine pc(AdapterType::kVga);
  const Registers& r = StateCall(pc, 0x03, kAllParts, 0x1234);
  EXPECT_EQ(r.ax, 0x1C03);
  EXPECT_EQ(r.bx, 0x1234);
}

// 12h BL = 35h AL = 02h keeps the registers in its 128-byte area and turns the video off;
// AL = 03h puts them back and turns it on.
TEST(VideoSaveState, DisplaySwitchKeepsTheRegistersInItsArea) {
  for (const AdapterType adapter : {AdapterType::kVga, AdapterType::kMcga}) {
    SCOPED_TRACE(AdapterName(adapter));
    VideoMachine pc(adapter);
    Memory& mem = pc.m.memory();
    pc.SetCursor(0, 4, 6);
    const AdapterState before = pc.m.video().SaveState();
    for (uint16_t i = 0; i < 0x100; ++i) mem.Poke(FarPtr(kBufferSeg, i).Linear(), kSentinel);
    pc.r().es = kBufferSeg;
    EXPECT_EQ(pc.Video(0x1202, 0x0035, 0, 0x0040).al(), 0x12);
    for (uint16_t i = 0; i < 0x100; ++i) {
      if (i >= 0x40 && i < 0xC0) continue;
      ASSERT_EQ(mem.Peek(FarPtr(kBufferSeg, i).Linear()), kSentinel) << "written at " << i;
    }
    EXPECT_FALSE(pc.m.video().addressing_enabled());
    EXPECT_EQ(pc.m.cpu().In(video_port::kColorCrtcIndex), 0xFF) << "ports answer while off";
    EXPECT_FALSE(pc.m.Screen().cursor_visible);

    pc.Video(0x1201, 0x0035);  // on again, to change the mode
    pc.SetMode(0x13);
    pc.r().es = kBufferSeg;
    EXPECT_EQ(pc.Video(0x1203, 0x0035, 0, 0x0040).al(), 0x12);
    AdapterState expected = before;
    expected.dac = pc.m.video().dac();  // the colour table is not in the area
    EXPECT_EQ(pc.m.video().SaveState(), expected);
    EXPECT_TRUE(pc.m.Screen().cursor_visible);
  }
}

}  // namespace
}  // namespace pc
