// The whole path: text written to a powered-on machine's video memory, the cursor set at
// the CRT controller, read back as the displayed screen and rendered.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "host/render/ansi_renderer.h"
#include "host/render/text_renderer.h"
#include "tests/host/screen_fixtures.h"
#include "tests/host/virtual_terminal.h"
#include "tests/support/bios_machine.h"

namespace pc::render {
namespace {

constexpr uint16_t kColourTextSegment = 0xB800;
constexpr uint16_t kMonoTextSegment = 0xB000;

// Interleaves character and attribute as text video memory holds them, the character first: "u"
// with 01h becomes the bytes 75h 01h. An empty text gives an empty block.
std::vector<uint8_t> Cells(const std::string& text, uint8_t attr) {
  std::vector<uint8_t> bytes;
  for (const char c : text) {
    bytes.push_back(static_cast<uint8_t>(c));
    bytes.push_back(attr);
  }
  return bytes;
}

// The cursor is a cell number (row * columns + column), not a byte offset. The index port selects
// a register and the port after it takes the value, so each half needs its select first: cell 165
// goes out as 00h, then A5h.
void SetCursor(Machine& m, uint16_t index_port, uint16_t cell) {
  m.cpu().Out(index_port, crtc::kCursorLocationHigh);
  m.cpu().Out(static_cast<uint16_t>(index_port + 1), static_cast<uint8_t>(cell >> 8));
  m.cpu().Out(index_port, crtc::kCursorLocationLow);
  m.cpu().Out(static_cast<uint16_t>(index_port + 1), static_cast<uint8_t>(cell));
}

TEST(RenderMachine, ColourTextMemoryReachesTheTerminal) {
  pc::testing::BiosMachine pc;
  Memory& mem = pc.m.memory();
  // The last three bytes are control codes to a terminal; they have to come out as glyphs and not
  // act as codes.
  const std::vector<uint8_t> hello = Cells("Hello\x01\x1b\x07", 0x1E);
  mem.WriteBlock(FarPtr(kColourTextSegment, 0), hello);
  const std::vector<uint8_t> status = Cells("F1 Help", 0x70);
  // A row is 80 cells of two bytes, so byte 24 * 160 starts the bottom line.
  mem.WriteBlock(FarPtr(kColourTextSegment, 24 * 160), status);
  SetCursor(pc.m, video_port::kColorCrtcIndex, 2 * 80 + 5);

  const DisplayedScreen s = pc.m.Screen();
  ASSERT_TRUE(s.text_mode);
  ASSERT_EQ(s.cols, 80);
  EXPECT_FALSE(s.monochrome);

  const std::string text = RenderText(s);
  EXPECT_EQ(text.substr(0, text.find('\n')), "Hello☺←•");

  AnsiRenderer renderer;
  testing::VirtualTerminal term(s.rows, s.cols);
  term.Feed(renderer.Render(s));
  testing::ExpectTerminalShows(term, s, ColourDepth::k16);
  EXPECT_EQ(term.At(0, 0).glyph, "H");
  // Attribute 1Eh splits into foreground Eh and background 1, which the terminal's red-first
  // numbering turns into 11 and 4.
  EXPECT_EQ(term.At(0, 0).style.fg, 11);  // yellow
  EXPECT_EQ(term.At(0, 0).style.bg, 4);   // on blue
  EXPECT_EQ(term.row(), 2);
  EXPECT_EQ(term.col(), 5);

  // One more character through memory: a short update.
  mem.WriteWord(FarPtr(kColourTextSegment, 2 * 160 + 10), 0x1E00 | '!');
  // Has to be the renderer that drew the first frame, since the short output depends on what it
  // already sent. The word went to byte 330, which is cell 165, the one under the cursor.
  const std::string update = renderer.Render(pc.m.Screen());
  EXPECT_LT(update.size(), 40u);
  term.Feed(update);
  EXPECT_EQ(term.At(2, 5).glyph, "!");
  EXPECT_TRUE(term.errors().empty());
}

TEST(RenderMachine, MonochromeAdapterFollowsTheMdaRules) {
  pc::testing::BiosMachine pc(MachineConfig{.adapter = AdapterType::kMda, .boot = {}});
  Memory& mem = pc.m.memory();
  std::vector<uint8_t> row = Cells("u", 0x01);
  for (const auto& [ch, attr] :
       std::array<std::pair<char, uint8_t>, 3>{{{'b', 0x0F}, {'r', 0x70}, {'x', 0x00}}}) {
    row.push_back(static_cast<uint8_t>(ch));
    row.push_back(attr);
  }
  mem.WriteBlock(FarPtr(kMonoTextSegment, 0), row);
  SetCursor(pc.m, video_port::kMonoCrtcIndex, 80);

  const DisplayedScreen s = pc.m.Screen();
  ASSERT_TRUE(s.monochrome);
  const std::string out = RenderStandalone(s);
  // Underline, bright, reverse, then 00h: nothing drawn on black.
  const std::string first_cells = "\x1b[0;4;37;40mu\x1b[1;24;97mb\x1b[22;30;47mr\x1b[40m ";
  // Each cell sends just the attributes that change. For 00h the foreground is already black from
  // the reversed "r", so 40 alone is sent, and the "x" is drawn as a space.
  EXPECT_EQ(out.substr(0, first_cells.size()), first_cells);
  testing::VirtualTerminal term(s.rows, s.cols);
  AnsiRenderer renderer;
  term.Feed(renderer.Render(s));
  testing::ExpectTerminalShows(term, s, ColourDepth::k16);
  // Cell 80 is the first one past row 0 on an 80-column screen.
  EXPECT_EQ(term.row(), 1);
  EXPECT_EQ(term.col(), 0);
}

}  // namespace
}  // namespace pc::render
