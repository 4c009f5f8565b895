// The glyphs of the video ROM's fonts: what INT 10h 1130h, INT 1Fh and INT 43h point at,
// and the CGA's characters in the system ROM, against known shapes and against the
// console fonts they are made from.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "host/fonts/cell_fonts.h"
#include "pc/bios/video_state.h"
#include "tests/bios/video_test_support.h"

namespace pc::testing {
namespace {

using A = AdapterType;

constexpr uint8_t kFullBlock = 0xDB;
constexpr uint8_t kHorizontalBar = 0xC4;

struct RomFont {
  AdapterType adapter;
  uint8_t selector;  // BH of 1130h
  int height;
};

const RomFont kRomFonts[] = {
    {A::kEgaColor, 3, 8}, {A::kEgaColor, 2, 14}, {A::kVga, 3, 8},   {A::kVga, 2, 14},
    {A::kVga, 6, 16},     {A::kMcga, 3, 8},      {A::kMcga, 6, 16},
};

std::vector<uint8_t> Glyph(VideoMachine& pc, FarPtr table, uint8_t ch, int height) {
  std::vector<uint8_t> rows(static_cast<size_t>(height));
  pc.m.memory().PeekBlock((table + static_cast<uint16_t>(ch * height)).Linear(), rows);
  return rows;
}

FarPtr TableOf(VideoMachine& pc, uint8_t selector) {
  const Registers& r = pc.Video(0x1130, static_cast<uint16_t>(selector << 8));
  return FarPtr(r.es, r.bp);
}

TEST(VideoRomFont, GlyphsHaveTheirKnownShapes) {
  for (const RomFont& f : kRomFonts) {
    SCOPED_TRACE(AdapterName(f.adapter) + " 8x" + std::to_string(f.height));
    VideoMachine pc(f.adapter);
    const FarPtr table = TableOf(pc, f.selector);
    auto glyph = [&](uint8_t ch) { return Glyph(pc, table, ch, f.height); };
    const auto all = [](const std::vector<uint8_t>& g, uint8_t v) {
      return std::all_of(g.begin(), g.end(), [v](uint8_t row) { return row == v; });
    };
    EXPECT_TRUE(all(glyph(kFullBlock), 0xFF)) << "the full block fills the cell";
    EXPECT_TRUE(all(glyph(' '), 0x00)) << "the space is blank";
    EXPECT_TRUE(all(glyph(0x00), 0x00)) << "character 00h is blank";
    EXPECT_FALSE(all(glyph('A'), 0x00)) << "'A' is drawn";
    EXPECT_NE(glyph('A'), glyph('B'));
    // The box-drawing bar: whole rows of dots and blank ones, nothing between.
    const std::vector<uint8_t> bar = glyph(kHorizontalBar);
    EXPECT_TRUE(std::find(bar.begin(), bar.end(), 0xFF) != bar.end());
    EXPECT_TRUE(std::all_of(bar.begin(), bar.end(),
                            [](uint8_t row) { return row == 0x00 || row == 0xFF; }));
  }
}

// Every glyph is the console font's for the same code page 437 character.
TEST(VideoRomFont, GlyphsAreTheConsoleFontsOwn) {
  for (const RomFont& f : kRomFonts) {
    SCOPED_TRACE(AdapterName(f.adapter) + " 8x" + std::to_string(f.height));
    const fonts::PsfFont console = fonts::LoadCellFont(f.height);
    VideoMachine pc(f.adapter);
    const FarPtr table = TableOf(pc, f.selector);
    for (int ch = 0; ch < 256; ++ch) {
      const std::vector<uint8_t> rom = Glyph(pc, table, static_cast<uint8_t>(ch), f.height);
      for (int y = 0; y < f.height; ++y) {
        for (int x = 0; x < 8; ++x) {
          ASSERT_EQ((rom[static_cast<size_t>(y)] & (0x80 >> x)) != 0,
                    console.Pixel(static_cast<uint8_t>(ch), x, y))
              << "character " << HexByte(static_cast<uint8_t>(ch)) << " at " << x << "," << y;
        }
      }
    }
  }
}

// INT 1Fh starts at the 8x8 font's character 80h; the 9-dot replacement lists hold only
// their end mark; every PC keeps characters 00h..7Fh at F000h:FA6Eh for the CGA modes.
TEST(VideoRomFont, TheHalvesAndListsLieWhereProgramsLook) {
  for (const A adapter : {A::kCga, A::kEgaColor, A::kVga, A::kMcga}) {
    SCOPED_TRACE(AdapterName(adapter));
    VideoMachine pc(adapter);
    const fonts::PsfFont console = fonts::LoadCellFont(8);
    const std::vector<uint8_t> a = Glyph(pc, rom::kGraphicsFont, 'A', 8);
    for (int y = 0; y < 8; ++y) {
      EXPECT_EQ((a[static_cast<size_t>(y)] & 0x80) != 0, console.Pixel('A', 0, y));
    }
    if (adapter == A::kCga) {
      EXPECT_EQ(pc.m.memory().ReadFarPtr(video::VectorSlot(vec::kGraphicsChars)), FarPtr(0, 0))
          << "the PC leaves INT 1Fh for programs to set";
      continue;
    }
    const FarPtr lower = TableOf(pc, 3);
    EXPECT_EQ(Glyph(pc, rom::kGraphicsFont, 'A', 8), Glyph(pc, lower, 'A', 8));
    const FarPtr upper = pc.m.memory().ReadFarPtr(video::VectorSlot(vec::kGraphicsChars));
    EXPECT_EQ(Glyph(pc, upper, kFullBlock - 0x80, 8), Glyph(pc, lower, kFullBlock, 8));
    for (const uint8_t list : {5, 7}) {
      if (adapter == A::kMcga || (adapter == A::kEgaColor && list == 7)) continue;
      EXPECT_EQ(pc.m.memory().ReadByte(TableOf(pc, list)), 0x00) << "list " << int{list};
    }
  }
}

}  // namespace
}  // namespace pc::testing
