// INT 10h, function by function, on each adapter: a function its BIOS has answers, one it
// lacks returns every register as it went in. One row per function, one column per
// adapter (MDA, CGA, EGA, EGA on a monochrome display, VGA, MCGA).
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "pc/bios/video_modes.h"
#include "pc/bios/video_state.h"
#include "tests/bios/video_test_support.h"

namespace pc {
namespace {

using testing::VideoMachine;

constexpr std::array<AdapterType, 6> kAdapters{AdapterType::kMda,      AdapterType::kCga,
                                               AdapterType::kEgaColor, AdapterType::kEgaMono,
                                               AdapterType::kVga,      AdapterType::kMcga};
constexpr uint16_t kBuffer = 0x3000;  // ES for functions with a buffer

enum Has : bool { n = false, Y = true };

struct AuditRow {
  const char* function;
  uint16_t ax, bx, cx, dx;
  // Did the call answer? Sees the machine after the call and the registers it went in with.
  std::function<bool(VideoMachine&, const Registers& in)> answered;
  std::array<Has, 6> has;  // MDA CGA EGA EGA-mono VGA MCGA
};

bool Same(const Registers& a, const Registers& b) {
  return a.ax == b.ax && a.bx == b.bx && a.cx == b.cx && a.dx == b.dx && a.si == b.si &&
         a.di == b.di && a.bp == b.bp && a.ds == b.ds && a.es == b.es;
}

bool AlIs(VideoMachine& pc, uint8_t al) {
  return pc.r().al() == al;
}

const AuditRow kRows[] = {
    {"0Fh mode",
     0x0F00,
     0,
     0,
     0,
     [](VideoMachine& pc, const Registers&) { return pc.r().ah() == 80; },
     {Y, Y, Y, Y, Y, Y}},
    {"03h cursor",
     0x0300,
     0,
     0xFFFF,
     0xFFFF,
     [](VideoMachine& pc, const Registers&) { return pc.r().dx == 0 && pc.r().cx != 0xFFFF; },
     {Y, Y, Y, Y, Y, Y}},
    {"08h read character",
     0x0800,
     0,
     0,
     0,
     [](VideoMachine& pc, const Registers&) { return pc.r().ax == 0x0720; },
     {Y, Y, Y, Y, Y, Y}},
    {"13h write string, cursor moved",
     0x1301,
     0x0007,
     3,
     0x0000,
     [](VideoMachine& pc, const Registers&) { return pc.CursorOf(0) == 0x0003; },
     {Y, Y, Y, Y, Y, Y}},
    {"10h/00h set palette register",
     0x1000,
     0x3F01,
     0,
     0,
     [](VideoMachine& pc, const Registers&) { return pc.m.video().attribute_register(1) == 0x3F; },
     {n, n, Y, Y, Y, n}},
    {"10h/03h blink off",
     0x1003,
     0x0000,
     0,
     0,
     [](VideoMachine& pc, const Registers&) {
       return (pc.Bda(bda::kModeControl) & mode_control::kBlink) == 0;
     },
     {n, n, Y, Y, Y, Y}},
    {"10h/07h read palette register",
     0x1007,
     0xEE01,
     0,
     0,
     [](VideoMachine& pc, const Registers&) { return pc.r().bh() != 0xEE; },
     {n, n, n, n, Y, n}},
    {"10h/08h read overscan",
     0x1008,
     0xEE00,
     0,
     0,
     [](VideoMachine& pc, const Registers&) { return pc.r().bh() != 0xEE; },
     {n, n, n, n, Y, n}},
    {"10h/15h read colour",
     0x1015,
     0x0001,
     0xEEEE,
     0xEEEE,
     [](VideoMachine& pc, const Registers&) { return pc.r().cx == 0x002A && pc.r().dh() == 0; },
     {n, n, n, n, Y, Y}},
    {"10h/19h read pel mask",
     0x1019,
     0x00EE,
     0,
     0,
     [](VideoMachine& pc, const Registers&) { return pc.r().bl() == 0xFF; },
     {n, n, n, n, Y, n}},
    {"10h/1Ah read colour page",
     0x101A,
     0xEEEE,
     0,
     0,
     [](VideoMachine& pc, const Registers&) { return pc.r().bx == 0; },
     {n, n, n, n, Y, n}},
    {"11h/30h font information",
     0x1130,
     0x0000,
     0,
     0,
     [](VideoMachine& pc, const Registers&) { return pc.r().cx == pc.BdaWord(bda::kCharHeight); },
     {n, n, Y, Y, Y, Y}},
    {"12h/10h EGA information",
     0x1200,
     0x0010,
     0,
     0,
     [](VideoMachine& pc, const Registers&) { return pc.r().bl() == 0x03; },
     {n, n, Y, Y, Y, n}},
    {"1Ah/00h display combination",
     0x1A00,
     0,
     0,
     0,
     [](VideoMachine& pc, const Registers&) { return AlIs(pc, 0x1A); },
     {n, n, n, n, Y, Y}},
    {"1Bh state information",
     0x1B00,
     0,
     0,
     0,
     [](VideoMachine& pc, const Registers&) { return AlIs(pc, 0x1B); },
     {n, n, n, n, Y, Y}},
    {"10h/1Bh sum colours to gray",
     0x101B,
     0x0001,
     1,
     0,
     [](VideoMachine& pc, const Registers&) {
       const Rgb c = pc.m.video().dac_color(1);
       return c[0] == c[2] && c[1] == c[2] && c[2] != 0;
     },
     {n, n, n, n, Y, Y}},
    {"12h/30h scan lines 350",
     0x1201,
     0x0030,
     0,
     0,
     [](VideoMachine& pc, const Registers&) { return AlIs(pc, 0x12); },
     {n, n, n, n, Y, n}},
    {"12h/31h default palette loading off",
     0x1201,
     0x0031,
     0,
     0,
     [](VideoMachine& pc, const Registers&) {
       return AlIs(pc, 0x12) && (pc.Bda(bda::kVgaFlags) & video::vga_flags::kNoDefaultPalette);
     },
     {n, n, n, n, Y, Y}},
    {"12h/32h video addressing on",
     0x1200,
     0x0032,
     0,
     0,
     [](VideoMachine& pc, const Registers&) {
       return AlIs(pc, 0x12) && pc.m.video().addressing_enabled();
     },
     {n, n, n, n, Y, Y}},
    {"12h/33h gray summing on",
     0x1200,
     0x0033,
     0,
     0,
     [](VideoMachine& pc, const Registers&) {
       return AlIs(pc, 0x12) && (pc.Bda(bda::kVgaFlags) & video::vga_flags::kGraySumming);
     },
     {n, n, n, n, Y, Y}},
    {"12h/34h cursor emulation off",
     0x1201,
     0x0034,
     0,
     0,
     [](VideoMachine& pc, const Registers&) {
       return AlIs(pc, 0x12) && (pc.Bda(bda::kEgaInfo) & video::ega_info::kCursorEmulationOff);
     },
     {n, n, n, n, Y, n}},
    {"12h/35h display switch, video on",
     0x1201,
     0x0035,
     0,
     0,
     [](VideoMachine& pc, const Registers&) { return AlIs(pc, 0x12); },
     {n, n, n, n, Y, Y}},
    {"12h/36h screen off",
     0x1201,
     0x0036,
     0,
     0,
     [](VideoMachine& pc, const Registers&) { return AlIs(pc, 0x12) && pc.m.video().screen_off(); },
     {n, n, n, n, Y, n}},
    {"1Ch/00h state buffer size",
     0x1C00,
     0,
     0x0007,
     0,
     [](VideoMachine& pc, const Registers&) { return AlIs(pc, 0x1C) && pc.r().bx == 16; },
     {n, n, n, n, Y, n}},
    {"1Ch/01h save state",
     0x1C01,
     0,
     0x0007,
     0,
     [](VideoMachine& pc, const Registers&) {
       return AlIs(pc, 0x1C) && pc.m.memory().ReadWord(FarPtr(kBuffer, 0)) != 0;
     },
     {n, n, n, n, Y, n}},
    {"1Ch/02h restore state",
     0x1C02,
     0,
     0x0007,
     0,
     [](VideoMachine& pc, const Registers&) { return AlIs(pc, 0x1C); },
     {n, n, n, n, Y, n}},
    {"14h (no such function)",
     0x1400,
     0x1234,
     0x5678,
     0x9ABC,
     [](VideoMachine&, const Registers&) { return false; },
     {n, n, n, n, n, n}},
};

TEST(VideoFunctionAudit, EachAdapterAnswersTheFunctionsItsBiosHas) {
  for (const AuditRow& row : kRows) {
    for (size_t a = 0; a < kAdapters.size(); ++a) {
      SCOPED_TRACE(std::string(row.function) + " on " + AdapterName(kAdapters[a]));
      VideoMachine pc(kAdapters[a]);
      Registers& r = pc.r();
      r.ax = row.ax;
      r.bx = row.bx;
      r.cx = row.cx;
      r.dx = row.dx;
      r.es = kBuffer;
      r.bp = 0;
      r.di = 0;
      const Registers in = r;
      pc.Int(testing::kVideoInt);
      if (row.has[a]) {
        EXPECT_TRUE(row.answered(pc, in));
      } else {
        EXPECT_TRUE(Same(r, in)) << "registers changed by a function this BIOS lacks";
      }
    }
  }
}

// 12h BL=20h: the EGA and VGA put their print screen back in INT 05h over a program's
// own; the other adapters have no such function and leave the vector alone.
TEST(VideoFunctionAudit, AlternatePrintScreenTakesBackInt05h) {
  const FarPtr program_handler(0x1234, 0x5678);
  for (size_t a = 0; a < kAdapters.size(); ++a) {
    SCOPED_TRACE(AdapterName(kAdapters[a]));
    VideoMachine pc(kAdapters[a]);
    Memory& mem = pc.m.memory();
    const FarPtr slot = VectorAddress(vec::kPrintScreen);
    const FarPtr bios_handler = mem.ReadFarPtr(slot);
    mem.WriteFarPtr(slot, program_handler);
    pc.r().ax = 0x1200;
    pc.r().bx = 0x0020;
    const Registers in = pc.r();
    pc.Int(testing::kVideoInt);
    const bool has = pc.m.video().IsEgaOrBetter();
    EXPECT_EQ(mem.ReadFarPtr(slot), has ? bios_handler : program_handler);
    EXPECT_TRUE(Same(pc.r(), in));
  }
}

// 1Bh fills its 64 bytes with the state of the mode on display and a pointer to the
// table of what the BIOS supports.
TEST(VideoFunctionAudit, StateInformationDescribesTheModeOnDisplay) {
  struct Case {
    AdapterType adapter;
    uint8_t mode;
    uint8_t rows;
    uint16_t colors;
    uint8_t scan_code;
  };
  for (const Case c :
       {Case{AdapterType::kVga, 0x03, 25, 16, 2}, Case{AdapterType::kVga, 0x07, 25, 0, 2},
        Case{AdapterType::kVga, 0x13, 25, 256, 2}, Case{AdapterType::kMcga, 0x03, 25, 16, 2}}) {
    SCOPED_TRACE(AdapterName(c.adapter) + " mode " + std::to_string(c.mode));
    VideoMachine pc(c.adapter);
    pc.SetMode(c.mode);
    pc.SetCursor(0, 5, 7);
    Registers& r = pc.r();
    r.ax = 0x1B00;
    r.bx = 0;
    r.es = kBuffer;
    r.di = 0x0010;
    pc.Int(testing::kVideoInt);
    ASSERT_EQ(r.al(), 0x1B);
    Memory& mem = pc.m.memory();
    const FarPtr at(kBuffer, 0x0010);
    EXPECT_EQ(mem.ReadByte(at + 0x04), c.mode);
    EXPECT_EQ(mem.ReadWord(at + 0x05), pc.BdaWord(bda::kColumns));
    EXPECT_EQ(mem.ReadWord(at + 0x0B), 0x0507);
    EXPECT_EQ(mem.ReadWord(at + 0x1E), pc.BdaWord(bda::kCrtcBase));
    EXPECT_EQ(mem.ReadByte(at + 0x22), c.rows);
    EXPECT_EQ(mem.ReadWord(at + 0x27), c.colors);
    EXPECT_EQ(mem.ReadByte(at + 0x2A), c.scan_code);
    EXPECT_EQ(mem.ReadByte(at + 0x25), c.adapter == AdapterType::kVga ? 0x08 : 0x0C);
    const FarPtr table = mem.ReadFarPtr(at);
    const uint8_t modes_0_7 = mem.ReadByte(table);
    EXPECT_EQ((modes_0_7 >> 3) & 1, 1) << "mode 3 listed";
    EXPECT_EQ((mem.ReadByte(table + 2) >> 3) & 1, 1) << "mode 13h listed";
  }
}

// The colour table: what 10h/12h set, 15h/17h read back, through the same ports a
// program would use; 1Bh sums to gray.
TEST(VideoFunctionAudit, TheColourTableKeepsWhatIsSet) {
  for (const AdapterType adapter : {AdapterType::kVga, AdapterType::kMcga}) {
    SCOPED_TRACE(AdapterName(adapter));
    VideoMachine pc(adapter);
    Registers& r = pc.r();
    pc.Video(0x1010, 0x0005, 0x2211, 0x3300);  // red 33h, green 22h, blue 11h
    pc.Video(0x1015, 0x0005);
    EXPECT_EQ(r.dh(), 0x33);
    EXPECT_EQ(r.ch(), 0x22);
    EXPECT_EQ(r.cl(), 0x11);
    const std::array<uint8_t, 6> block{1, 2, 3, 60, 50, 40};
    pc.m.memory().PokeBlock(FarPtr(kBuffer, 0).Linear(), block);
    r.es = kBuffer;
    pc.Video(0x1012, 0x0040, 2, 0);
    r.es = kBuffer;
    pc.Video(0x1017, 0x0040, 2, 0x0010);
    for (size_t i = 0; i < block.size(); ++i) {
      EXPECT_EQ(pc.m.memory().Peek(FarPtr(kBuffer, static_cast<uint16_t>(0x10 + i)).Linear()),
                block[i]);
    }
    pc.Video(0x101B, 0x0041, 1);
    pc.Video(0x1015, 0x0041);
    EXPECT_EQ(r.dh(), r.ch());
    EXPECT_EQ(r.ch(), r.cl());
    EXPECT_EQ(r.dh(), (30 * 60 + 59 * 50 + 11 * 40 + 50) / 100);
    // A program reading the colour back itself sees the same.
    pc.m.cpu().Out(video_port::kDacReadIndex, 0x05);
    EXPECT_EQ(pc.m.cpu().In(video_port::kDacData), 0x33);
    EXPECT_TRUE(pc.m.notes().all().empty());
  }
}

// 13h on every text mode of every adapter: AL 0 and 1 write characters in BL, 2 and 3
// character and attribute pairs; odd AL leaves the cursor after the string, even AL puts
// it back. Controls act as the teletype's do, the right edge wraps, the bottom row scrolls.
// Columns below 0 count from the right edge.
TEST(VideoFunctionAudit, WriteStringOnEveryTextMode) {
  struct Cell {
    int row, col;
    uint16_t word;
  };
  struct Case {
    const char* name;
    uint8_t al;
    std::vector<uint8_t> bytes;
    uint16_t count;
    int row, col;  // where the string starts (DX)
    std::vector<Cell> cells;
    int cursor_row, cursor_col;  // afterwards; the cursor stood at (1, 1) before
    size_t beeps;
  };
  const Case cases[] = {
      {"AL 0 characters", 0, {'a', 'b'}, 2, 3, 5, {{3, 5, 0x1E61}, {3, 6, 0x1E62}}, 1, 1, 0},
      {"AL 1 cursor moved", 1, {'a', 'b'}, 2, 3, 5, {{3, 5, 0x1E61}, {3, 6, 0x1E62}}, 3, 7, 0},
      {"AL 2 pairs",
       2,
       {'a', 0x4F, 'b', 0x2F},
       2,
       3,
       5,
       {{3, 5, 0x4F61}, {3, 6, 0x2F62}, {3, 7, 0x0720}},
       1,
       1,
       0},
      {"AL 3 pairs, cursor moved", 3, {'a', 0x4F, 'b', 0x2F}, 2, 3, 5, {{3, 6, 0x2F62}}, 3, 7, 0},
      {"right edge wraps", 1, {'X', 'Y'}, 2, 5, -1, {{5, -1, 0x1E58}, {6, 0, 0x1E59}}, 6, 1, 0},
      {"bottom row scrolls",
       1,
       {'X', 'Y'},
       2,
       24,
       -1,
       {{23, -1, 0x1E58}, {24, 0, 0x1E59}, {24, 1, 0x0720}, {24, -1, 0x0720}},
       24,
       1,
       0},
      {"controls act as the teletype's",
       1,
       {'a', '\r', 'b', '\n', 'c', '\b', 'd', '\a'},
       8,
       4,
       6,
       {{4, 6, 0x1E61}, {4, 0, 0x1E62}, {5, 1, 0x1E64}, {5, 2, 0x0720}},
       5,
       2,
       1},
      {"controls in pairs act, their attribute unused",
       2,
       {'a', 0x4F, '\n', 0x4F, 'b', 0x2F, '\b', 0x4F, '\b', 0x4F, '\r', 0x4F},
       6,
       4,
       6,
       {{4, 6, 0x4F61}, {5, 7, 0x2F62}, {5, 6, 0x0720}, {5, 0, 0x0720}},
       1,
       1,
       0},
      {"line feed on the bottom row scrolls",
       3,
       {'\n', 0x4F},
       1,
       24,
       3,
       {{23, 3, 0x0741}},
       24,
       3,
       0},
      {"AL 4 is no function", 4, {'a', 'b'}, 2, 3, 5, {{3, 5, 0x0720}}, 1, 1, 0},
  };
  for (const AdapterType adapter : kAdapters) {
    for (const uint8_t mode : {0, 1, 2, 3, 7}) {
      if (video::FindMode(adapter, mode) == nullptr) continue;
      for (const Case& c : cases) {
        SCOPED_TRACE(AdapterName(adapter) + " mode " + std::to_string(mode) + ": " + c.name);
        VideoMachine pc(adapter);
        pc.SetMode(mode);
        const int cols = pc.BdaWord(bda::kColumns);
        auto col_of = [cols](int col) { return col < 0 ? cols + col : col; };
        pc.PokeTextCell(24, 3, 0x0741);  // shows a scroll
        pc.SetCursor(0, 1, 1);
        pc.m.memory().PokeBlock(FarPtr(kBuffer, 0x0010).Linear(), c.bytes);
        const size_t sounds = pc.m.speaker().log().size();
        Registers& r = pc.r();
        r.es = kBuffer;
        r.bp = 0x0010;
        pc.Video(static_cast<uint16_t>(0x1300 | c.al), 0x001E, c.count,
                 video::MakePosition(c.row, col_of(c.col)));
        for (const Cell& cell : c.cells) {
          EXPECT_EQ(pc.TextCell(cell.row, col_of(cell.col)), cell.word)
              << "row " << cell.row << " col " << col_of(cell.col);
        }
        EXPECT_EQ(pc.CursorOf(0), video::MakePosition(c.cursor_row, col_of(c.cursor_col)));
        EXPECT_EQ(pc.m.speaker().EventsSince(sounds).size(), c.beeps);
      }
    }
  }
}

// 0Ch and 0Dh in every graphics mode: a dot reads back as written (the colour cut to the
// mode's bits), its neighbours and the other bank keep theirs, bit 7 of AL combines by
// exclusive or where a dot has fewer than 8 bits, and a dot off the screen changes nothing,
// in the CPU's view of memory or any plane. Coordinates below 0 count back from the far edge; kPast
// is one past it.
TEST(VideoFunctionAudit, DotsOnEveryGraphicsMode) {
  constexpr int kPast = 0x10000;
  struct Dot {
    int x, y;
    uint8_t color;
  };
  struct Case {
    const char* name;
    std::vector<Dot> writes;
    int x, y;                      // the dot read back
    std::array<uint8_t, 4> reads;  // with 1, 2, 4 (in four planes) and 8 bits a dot
    bool memory_untouched;
  };
  const Case cases[] = {
      {"a dot keeps its colour", {{3, 0, 0x03}}, 3, 0, {1, 3, 3, 3}, false},
      {"every plane's bit", {{3, 0, 0x0F}}, 3, 0, {1, 3, 0x0F, 0x0F}, false},
      {"odd lines in their own bank", {{5, 1, 0x03}}, 5, 1, {1, 3, 3, 3}, false},
      {"the even line above is apart", {{5, 1, 0x03}}, 5, 0, {0, 0, 0, 0}, false},
      {"neighbours keep theirs",
       {{0, 0, 0x01}, {1, 0, 0x02}, {2, 0, 0x03}},
       1,
       0,
       {0, 2, 2, 2},
       false},
      {"a new colour replaces the old", {{4, 2, 0x03}, {4, 2, 0x01}}, 4, 2, {1, 1, 1, 1}, false},
      {"bit 7 combines by exclusive or",
       {{4, 2, 0x03}, {4, 2, 0x81}},
       4,
       2,
       {0, 2, 2, 0x81},
       false},
      {"the last dot of the screen", {{-1, -1, 0x03}}, -1, -1, {1, 3, 3, 3}, false},
      {"off every edge",
       {{kPast, 0, 0x03}, {0, kPast, 0x03}, {kPast, kPast, 0x03}, {0xFFFF, 0xFFFF, 0x03}},
       kPast,
       0,
       {0, 0, 0, 0},
       true},
  };
  for (const AdapterType adapter : kAdapters) {
    for (const uint8_t mode : {0x04, 0x05, 0x06, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13}) {
      const video::ModeInfo* info = video::FindMode(adapter, mode);
      if (info == nullptr) continue;
      const int width = info->cols * 8;
      const int height = info->scan_lines;
      const bool planes = info->layout == video::Layout::kPlanar && mode != 0x11;
      const size_t bits = planes                    ? 2
                          : info->bits_per_dot == 1 ? 0
                          : info->bits_per_dot == 2 ? 1
                                                    : 3;
      auto at = [](int v, int size) {
        return static_cast<uint16_t>(v < 0 ? size + v : v == kPast ? size : v);
      };
      for (const Case& c : cases) {
        SCOPED_TRACE(AdapterName(adapter) + " mode " + HexByte(mode) + ": " + c.name);
        VideoMachine pc(adapter);
        pc.SetMode(mode);
        // The memory the CPU sees, and every plane behind it.
        auto memory = [&] {
          std::vector<uint8_t> bytes(0x10000);
          pc.m.memory().PeekBlock(FarPtr(info->segment, 0).Linear(), bytes);
          for (int p = 0; planes && p < 4; ++p) {
            for (uint32_t i = 0; i < 0x10000; ++i) bytes.push_back(pc.m.video().PlaneByte(p, i));
          }
          return bytes;
        };
        const std::vector<uint8_t> before = memory();
        for (const Dot& d : c.writes) {
          pc.Video(static_cast<uint16_t>(0x0C00 | d.color), 0, at(d.x, width), at(d.y, height));
        }
        const uint8_t read = pc.Video(0x0D00, 0, at(c.x, width), at(c.y, height)).al();
        if (c.memory_untouched) {
          EXPECT_TRUE(before == memory()) << "video memory changed";
        } else {
          EXPECT_EQ(read, c.reads[bits]);
        }
      }
    }
  }
}

// 08h, 09h and 0Ah in every graphics mode (CGA-layout, planar and 256-colour): a
// character drawn reads back, copies run on into the next row and stop at the screen's end,
// a later character replaces the cell, one drawn over itself by exclusive or (bit 7 of BL)
// clears it. Rows and columns below 0 count back from the far edge.
TEST(VideoFunctionAudit, TextOnEveryGraphicsMode) {
  struct Write {
    int row, col;
    uint8_t function;
    uint8_t ch;
    uint8_t color;
    uint16_t count;
  };
  struct Read {
    int row, col;
    uint8_t ch;
    int linear_ch = -1;  // the 256-colour mode's, where it differs
  };
  struct Case {
    const char* name;
    std::vector<Write> writes;
    std::vector<Read> reads;
  };
  const Case cases[] = {
      {"a character reads back", {{2, 3, 0x09, 'A', 0x03, 1}}, {{2, 3, 'A'}, {2, 4, 0}, {3, 3, 0}}},
      {"0Ah draws in BL too", {{4, 0, 0x0A, 'z', 0x01, 1}}, {{4, 0, 'z'}}},
      {"copies run on into the next row",
       {{0, -2, 0x09, 'X', 0x03, 3}},
       {{0, -2, 'X'}, {0, -1, 'X'}, {1, 0, 'X'}, {1, 1, 0}, {0, -3, 0}}},
      {"copies stop at the screen's end", {{-1, -1, 0x09, 'Q', 0x03, 9}}, {{-1, -1, 'Q'}}},
      {"a later character replaces the cell",
       {{5, 5, 0x09, 'A', 0x03, 1}, {5, 5, 0x09, '#', 0x01, 1}},
       {{5, 5, '#'}}},
      {"exclusive or over itself clears (the 256-colour mode draws colour 83h)",
       {{6, 1, 0x09, 'M', 0x03, 1}, {6, 1, 0x09, 'M', 0x83, 1}},
       {{6, 1, 0, 'M'}}},
      {"a blank cell is no character", {}, {{7, 7, 0}}},
  };
  for (const AdapterType adapter : kAdapters) {
    for (const uint8_t mode : {0x04, 0x05, 0x06, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13}) {
      const video::ModeInfo* info = video::FindMode(adapter, mode);
      if (info == nullptr) continue;
      for (const Case& c : cases) {
        SCOPED_TRACE(AdapterName(adapter) + " mode " + HexByte(mode) + ": " + c.name);
        VideoMachine pc(adapter);
        pc.SetMode(mode);
        const int rows = video::HasRowsField(adapter) ? pc.Bda(bda::kRowsMinusOne) + 1 : 25;
        const int cols = pc.BdaWord(bda::kColumns);
        auto at = [](int v, int size) { return static_cast<uint8_t>(v < 0 ? size + v : v); };
        for (const Write& w : c.writes) {
          pc.SetCursor(0, at(w.row, rows), at(w.col, cols));
          pc.Video(static_cast<uint16_t>(w.function << 8 | w.ch), w.color, w.count);
        }
        for (const Read& rd : c.reads) {
          pc.SetCursor(0, at(rd.row, rows), at(rd.col, cols));
          const bool linear = info->layout == video::Layout::kLinear && rd.linear_ch >= 0;
          EXPECT_EQ(pc.Video(0x0800).al(), linear ? rd.linear_ch : rd.ch)
              << "row " << int{at(rd.row, rows)} << " col " << int{at(rd.col, cols)};
        }
      }
    }
  }
}

// Drawing by exclusive or twice gives back the screen as it was, and the dots of a full
// cell take the colour cut to the mode's bits (the CGA's 640-dot mode draws any colour as
// 1, as the PC does).
TEST(VideoFunctionAudit, GraphicsTextColoursAndExclusiveOr) {
  constexpr uint16_t kUpperFont = 0x4000;  // INT 1Fh: a table of full cells
  for (const AdapterType adapter : kAdapters) {
    for (const uint8_t mode : {0x04, 0x05, 0x06, 0x11, 0x13}) {
      const video::ModeInfo* info = video::FindMode(adapter, mode);
      if (info == nullptr) continue;
      SCOPED_TRACE(AdapterName(adapter) + " mode " + HexByte(mode));
      VideoMachine pc(adapter);
      pc.SetMode(mode);
      Memory& mem = pc.m.memory();
      const std::vector<uint8_t> full(128 * 8, 0xFF);
      mem.PokeBlock(FarPtr(kUpperFont, 0).Linear(), full);
      mem.WriteFarPtr(video::VectorSlot(vec::kGraphicsChars), FarPtr(kUpperFont, 0));

      pc.SetCursor(0, 1, 1);
      pc.Video(0x0941, 0x03, 1);
      const LinearAddress memory = FarPtr(info->segment, 0).Linear();
      std::vector<uint8_t> before(0x10000), after(0x10000);
      mem.PeekBlock(memory, before);
      for (const uint8_t row : {1, 4}) {
        pc.SetCursor(0, row, 2);
        pc.Video(0x09C5, 0x82, 2);
        pc.Video(0x09C5, 0x82, 2);
      }
      mem.PeekBlock(memory, after);
      if (info->layout == video::Layout::kLinear) {
        EXPECT_FALSE(before == after) << "the 256-colour mode has no exclusive or";
      } else {
        EXPECT_TRUE(before == after) << "video memory differs";
      }

      const int height = video::HasRowsField(adapter) ? pc.BdaWord(bda::kCharHeight) : 8;
      pc.SetCursor(0, 2, 3);
      pc.Video(0x09DB, 0x0B, 1);
      const uint8_t want = info->bits_per_dot == 8 ? 0x0B : info->bits_per_dot == 2 ? 0x03 : 0x01;
      for (const auto& [dx, dy] : {std::pair{0, 0}, std::pair{7, height - 1}}) {
        EXPECT_EQ(pc.Video(0x0D00, 0, 3 * 8 + dx, 2 * height + dy).al(), want);
      }
      EXPECT_EQ(pc.Video(0x0D00, 0, 3 * 8 + 8, 2 * height).al(), 0) << "the next cell";
    }
  }
}

}  // namespace
}  // namespace pc
