// The half-block picture renderer: how a picture is fitted to the terminal, the cells and
// colours a small picture gives, and that an unchanged frame costs nothing.
#include "host/render/picture_renderer.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/host/virtual_terminal.h"

namespace pc::render {
namespace {

using testing::kRgbFlag;
using testing::VirtualTerminal;

constexpr Rgb24 kRed{0xFF, 0x00, 0x00};
constexpr Rgb24 kBlue{0x00, 0x00, 0xFF};
constexpr Rgb24 kGreen{0x00, 0xFF, 0x00};
constexpr Rgb24 kBlack{0x00, 0x00, 0x00};
constexpr Rgb24 kWhite{0xFF, 0xFF, 0xFF};
const std::string kHalfBlock = "\xE2\x96\x80";

int Rgb(Rgb24 c) {
  return kRgbFlag | (c.r << 16) | (c.g << 8) | c.b;
}

// A picture whose dots are colour indices 0..3 standing for the colours given.
DisplayedPicture Picture(int width, int height, std::initializer_list<Rgb24> colours) {
  DisplayedPicture p;
  p.width = width;
  p.height = height;
  p.pixels.assign(static_cast<size_t>(width * height), 0);
  size_t i = 0;
  for (const Rgb24& c : colours) p.colours[i++] = c;
  return p;
}

void Fill(DisplayedPicture& p, int x0, int y0, int x1, int y1, uint8_t index) {
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) p.pixels[static_cast<size_t>(y * p.width + x)] = index;
  }
}

TEST(PictureRenderer, FitsA4To3PictureInTheCellsGiven) {
  struct Case {
    int cols, rows;
    CellArea area;
  };
  // Two dots a cell: 4:3 is cols : 2 * rows * 3 / 4.
  const Case cases[] = {
      {80, 23, {61, 23}}, {200, 59, {157, 59}}, {40, 50, {40, 15}},
      {81, 10, {27, 10}}, {1, 1, {1, 1}},       {0, 5, {0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitPicture(c.cols, c.rows), c.area) << c.cols << "x" << c.rows;
  }
}

// A 4x4 picture on two cells: each cell's upper dot averages a 2x2 block, its lower dot the
// block under it.
TEST(PictureRenderer, DrawsUpperHalfBlocksOverTheLowerDotsColour) {
  DisplayedPicture p = Picture(4, 4, {kBlack, kRed, kBlue, kGreen});
  Fill(p, 0, 0, 2, 2, 1);  // red above blue on the left
  Fill(p, 0, 2, 2, 4, 2);
  Fill(p, 2, 0, 4, 4, 3);  // all green on the right
  PictureRenderer renderer(ColourDepth::kTrueColour);
  std::string out;
  renderer.Render(p, {2, 1}, out);
  VirtualTerminal term(3, 4);
  term.Feed(out);
  EXPECT_TRUE(term.errors().empty()) << term.errors().front();
  EXPECT_FALSE(term.cursor_visible());
  EXPECT_EQ(term.At(0, 0).glyph, kHalfBlock);
  EXPECT_EQ(term.At(0, 0).style.fg, Rgb(kRed));
  EXPECT_EQ(term.At(0, 0).style.bg, Rgb(kBlue));
  // One colour in both halves: a blank on it.
  EXPECT_EQ(term.At(0, 1).glyph, " ");
  EXPECT_EQ(term.At(0, 1).style.bg, Rgb(kGreen));
  EXPECT_EQ(term.At(0, 2).glyph, " ");  // nothing beyond the area
  EXPECT_EQ(term.At(0, 2).style.bg, testing::kDefaultColour);
}

TEST(PictureRenderer, AveragesTheDotsACellCoversAndPicksTheNearestOf16) {
  // Black and white in a checkerboard of 2x2 dots per half cell average to half the light
  // of white: BAh on a monitor of gamma 2.2, brighter than the levels' mean of 80h.
  DisplayedPicture p = Picture(2, 4, {kBlack, kWhite});
  p.pixels = {0, 1, 1, 0, 0, 1, 1, 0};
  {
    PictureRenderer renderer(ColourDepth::kTrueColour);
    std::string out;
    renderer.Render(p, {1, 1}, out);
    VirtualTerminal term(1, 1);
    term.Feed(out);
    EXPECT_EQ(term.At(0, 0).style.bg, Rgb(Rgb24{0xBA, 0xBA, 0xBA}));
  }
  {
    PictureRenderer renderer(ColourDepth::k16);
    std::string out;
    renderer.Render(p, {1, 1}, out);
    VirtualTerminal term(1, 1);
    term.Feed(out);
    EXPECT_TRUE(term.errors().empty());
    EXPECT_EQ(term.At(0, 0).style.bg, 7);  // light grey
  }
  // Nearest colours in the terminal's own order (red is 1, blue 4, bright green 10).
  DisplayedPicture colours = Picture(
      2, 2, {Rgb24{0xC0, 0x10, 0x00}, Rgb24{0x00, 0x20, 0xB0}, Rgb24{0x50, 0xF0, 0x60}, kBlack});
  colours.pixels = {0, 2, 1, 3};
  PictureRenderer renderer(ColourDepth::k16);
  std::string out;
  renderer.Render(colours, {2, 1}, out);
  VirtualTerminal term(1, 2);
  term.Feed(out);
  EXPECT_EQ(term.At(0, 0).style.fg, 1);
  EXPECT_EQ(term.At(0, 0).style.bg, 4);
  EXPECT_EQ(term.At(0, 1).style.fg, 10);
  EXPECT_EQ(term.At(0, 1).style.bg, 0);
}

TEST(PictureRenderer, APictureSmallerThanTheAreaIsSampled) {
  DisplayedPicture p = Picture(2, 2, {kBlack, kRed});
  p.pixels = {1, 0, 0, 1};
  PictureRenderer renderer(ColourDepth::kTrueColour);
  std::string out;
  renderer.Render(p, {4, 2}, out);
  VirtualTerminal term(2, 4);
  term.Feed(out);
  for (int col = 0; col < 4; ++col) {
    SCOPED_TRACE(col);
    EXPECT_EQ(term.At(0, col).style.bg, Rgb(col < 2 ? kRed : kBlack));
    EXPECT_EQ(term.At(1, col).style.bg, Rgb(col < 2 ? kBlack : kRed));
  }
}

TEST(PictureRenderer, RedrawsOnlyTheCellsThatChanged) {
  DisplayedPicture p = Picture(8, 8, {kBlack, kRed});
  PictureRenderer renderer(ColourDepth::kTrueColour);
  VirtualTerminal term(4, 8);
  std::string out;
  renderer.Render(p, {8, 4}, out);
  term.Feed(out);
  out.clear();
  renderer.Render(p, {8, 4}, out);
  EXPECT_EQ(out, "");
  // One dot in the lower half of cell (2, 5).
  p.pixels[static_cast<size_t>(5 * 8 + 5)] = 1;
  renderer.Render(p, {8, 4}, out);
  EXPECT_EQ(out.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(out.find(kHalfBlock), out.rfind(kHalfBlock)) << "one cell only";
  term.Feed(out);
  EXPECT_TRUE(term.errors().empty());
  EXPECT_EQ(term.At(2, 5).glyph, kHalfBlock);
  EXPECT_EQ(term.At(2, 5).style.fg, Rgb(kBlack));
  EXPECT_EQ(term.At(2, 5).style.bg, Rgb(kRed));
  EXPECT_EQ(term.clears(), 1);
  // A row something else wrote over is drawn again, and a new area starts afresh.
  out.clear();
  renderer.InvalidateRow(3);
  renderer.Render(p, {8, 4}, out);
  term.Feed(out);
  EXPECT_NE(out, "");
  EXPECT_EQ(term.clears(), 1);
  out.clear();
  renderer.Render(p, {6, 3}, out);
  term.Feed(out);
  EXPECT_EQ(term.clears(), 2);
}

}  // namespace
}  // namespace pc::render
