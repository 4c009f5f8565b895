#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "host/fonts/psf_font.h"
#include "host/qview/png_writer.h"
#include "host/qview/screen_raster.h"
#include "host/render/cell_style.h"
#include "snapshot/snapshot_image.h"
#include "tests/qview/png_reader.h"
#include "tests/qview/psf_fixture.h"

namespace pc::qview {
namespace {

using fonts::kDefaultFontPath;
using fonts::LoadDefaultFont;
using testing::DecodedPng;
using testing::ReadPng;

// The 16 colours of a VGA in text mode, brown at 6.
constexpr std::array<uint32_t, 16> kVgaColours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// Every character with a spread of attributes: cell i holds byte i and attribute 37 * i.
snapshot::SnapshotImage KnownImage() {
  snapshot::SnapshotImage image{};
  for (size_t cell = 0; cell < image.size() / 2; ++cell) {
    image[cell * 2] = static_cast<uint8_t>(cell);
    image[cell * 2 + 1] = static_cast<uint8_t>(cell * 37);
  }
  return image;
}

// Checks each cell's pixels against the font's glyph in the colours the attribute gives
// a colour adapter, in cells of `dots` dots (the ninth repeating the eighth for C0h-DFh);
// stops after a few wrong cells.
void ExpectCellsDrawn(const DecodedPng& png, const DisplayedScreen& screen, const PsfFont& font,
                      bool bright_background, int dots = 8) {
  int wrong = 0;
  for (int row = 0; row < screen.rows && wrong < 3; ++row) {
    for (int col = 0; col < screen.cols && wrong < 3; ++col) {
      const uint8_t ch = screen.Char(row, col);
      const uint8_t attr = screen.Attr(row, col);
      const uint8_t fg = attr & 0x0F;
      const uint8_t bg = bright_background ? attr >> 4 : (attr >> 4) & 0x07;
      for (int y = 0; y < font.height(); ++y) {
        for (int x = 0; x < dots; ++x) {
          const bool lit = x < font.width() ? font.Pixel(ch, x, y)
                                            : ch >= 0xC0 && ch <= 0xDF && font.Pixel(ch, 7, y);
          const uint8_t want = lit ? fg : bg;
          const uint8_t got = png.At(static_cast<uint32_t>(col * dots + x),
                                     static_cast<uint32_t>(row * font.height() + y));
          if (got != want) {
            ADD_FAILURE() << "cell " << row << "," << col << " (char " << int{ch} << ", attr "
                          << int{attr} << ") pixel " << x << "," << y << ": " << int{got}
                          << " instead of " << int{want};
            ++wrong;
            y = font.height();
            break;
          }
        }
      }
    }
  }
}

DecodedPng RenderPng(const DisplayedScreen& screen, const PsfFont& font,
                     const CellDots& cells = kEightDotCells) {
  const std::vector<uint8_t> bytes =
      EncodePng(RasterizeScreen(screen, font, cells), render::palette::kCga);
  DecodedPng png = ReadPng(bytes);
  EXPECT_TRUE(png.ok);
  return png;
}

TEST(QviewPng, AKnownImageIsDrawnCellByCellInTheVgaPalette) {
  const PsfFont font = PsfFont::Parse(testing::MakePsf1(16));
  DisplayedScreen screen = snapshot::ScreenOfImage(KnownImage());
  const DecodedPng png = RenderPng(screen, font);
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.width, 640u);
  EXPECT_EQ(png.height, 400u);
  EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(png.bit_depth, 4);
  ASSERT_EQ(png.palette.size(), kVgaColours.size());
  for (size_t i = 0; i < kVgaColours.size(); ++i) {
    const png_color c = png.palette[i];
    EXPECT_EQ(uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | c.blue, kVgaColours[i])
        << "colour " << i;
  }
  // 640 x 400 fills a 4:3 display with pixels 6:5 taller than wide.
  ASSERT_TRUE(png.has_phys);
  EXPECT_EQ(png.phys_unit, PNG_RESOLUTION_UNKNOWN);
  EXPECT_EQ(png.phys_x, 6u);
  EXPECT_EQ(png.phys_y, 5u);
  // Bit 7 blinks: the still shows the visible phase on the dark background.
  ExpectCellsDrawn(png, screen, font, /*bright_background=*/false);
  // With blinking off, bit 7 brightens the background.
  screen.blink_enabled = false;
  ExpectCellsDrawn(RenderPng(screen, font), screen, font, /*bright_background=*/true);
}

TEST(QviewPng, TheRealConsoleFontsGlyphsAreWhatTheImageShows) {
  if (!std::filesystem::exists(kDefaultFontPath)) {
    GTEST_SKIP() << "the console-data package is not installed";
  }
  const PsfFont font = LoadDefaultFont();
  DisplayedScreen screen = snapshot::ScreenOfImage(KnownImage());
  ExpectCellsDrawn(RenderPng(screen, font), screen, font, false);
  // Nine-dot cells, every byte value and attribute, both meanings of bit 7.
  ExpectCellsDrawn(RenderPng(screen, font, kNineDotCells), screen, font, false, 9);
  screen.blink_enabled = false;
  ExpectCellsDrawn(RenderPng(screen, font, kNineDotCells), screen, font, true, 9);
}

TEST(QviewPng, TheCellHeightFollowsTheFont) {
  const PsfFont font = PsfFont::Parse(testing::MakePsf1(14));
  const DisplayedScreen screen = snapshot::ScreenOfImage(KnownImage());
  const DecodedPng png = RenderPng(screen, font);
  EXPECT_EQ(png.width, 640u);
  EXPECT_EQ(png.height, 350u);
  ExpectCellsDrawn(png, screen, font, false);
}

TEST(QviewPng, MonochromeScreensFollowTheMdaAttributes) {
  constexpr int kHeight = 14;
  std::vector<uint8_t> bytes = testing::MakePsf1(kHeight);
  for (int y = 0; y < kHeight; ++y) bytes[4 + 0xDB * kHeight + y] = 0xFF;  // a full block
  const PsfFont font = PsfFont::Parse(bytes);
  DisplayedScreen screen = snapshot::ScreenOfImage(snapshot::SnapshotImage{});
  screen.monochrome = true;
  screen.cells[0] = 0x01DB;  // underlined full block: every line lit
  screen.cells[1] = 0x0141;  // underlined A
  screen.cells[2] = 0x00DB;  // 00h: nothing shows
  screen.cells[3] = 0x70DB;  // reverse: the glyph in black on light grey
  screen.cells[4] = 0x0F20;  // bright: white
  const IndexedImage image = RasterizeScreen(screen, font);
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(image.At(8 + x, 13), render::palette::kLightGrey) << "underline " << x;
    EXPECT_EQ(image.At(8 + x, 0), font.Pixel('A', x, 0) ? 7 : 0) << x;
    for (int y = 0; y < 14; ++y) {
      EXPECT_EQ(image.At(x, y), 7);
      EXPECT_EQ(image.At(16 + x, y), 0);
      EXPECT_EQ(image.At(24 + x, y), 0);
      EXPECT_EQ(image.At(32 + x, y), font.Pixel(0x20, x, y) ? 15 : 0);
    }
  }
}

// Nine-dot cells: the eighth dot again for C0h-DFh, the background for every other byte;
// an underline runs through all nine.
TEST(QviewPng, TheNinthDotRepeatsTheEighthOnlyForTheLineCharacters) {
  constexpr int kHeight = 16;
  std::vector<uint8_t> bytes = testing::MakePsf1(kHeight);
  // Every glyph's rows with the eighth dot lit, so a blank ninth dot shows.
  for (size_t g = 0; g < 256; ++g) {
    for (int y = 0; y < kHeight; ++y) bytes[4 + g * kHeight + static_cast<size_t>(y)] |= 0x01;
  }
  const PsfFont font = PsfFont::Parse(bytes);
  DisplayedScreen screen = snapshot::ScreenOfImage(snapshot::SnapshotImage{});
  const struct {
    uint8_t character;
    bool repeats;
  } kCases[] = {{0xBF, false}, {0xC0, true},  {0xC4, true}, {0xDB, true},
                {0xDF, true},  {0xE0, false}, {'A', false}, {0x00, false}};
  for (size_t i = 0; i < std::size(kCases); ++i) {
    screen.cells[i] = static_cast<uint16_t>(0x1E00 | kCases[i].character);
  }
  screen.cells[std::size(kCases)] = 0x1EC4;
  const IndexedImage image = RasterizeScreen(screen, font, kNineDotCells);
  ASSERT_EQ(image.width, 720);
  ASSERT_EQ(image.height, 400);
  for (size_t i = 0; i < std::size(kCases); ++i) {
    SCOPED_TRACE(int{kCases[i].character});
    const int left = static_cast<int>(i) * 9;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < 8; ++x) {
        ASSERT_EQ(image.At(left + x, y), font.Pixel(kCases[i].character, x, y) ? 0xE : 0x1);
      }
      ASSERT_EQ(image.At(left + 8, y), kCases[i].repeats ? 0xE : 0x1) << "line " << y;
    }
  }
  // Without line graphics every ninth dot is blank.
  const IndexedImage plain = RasterizeScreen(screen, font, CellDots{9, false});
  for (int y = 0; y < kHeight; ++y) EXPECT_EQ(plain.At(9 + 8, y), 0x1);
  // Eight-dot cells draw the glyph alone.
  EXPECT_EQ(RasterizeScreen(screen, font, kEightDotCells).width, 640);

  // The MDA's underline fills all nine dots of the last line, whatever the character.
  DisplayedScreen mono = snapshot::ScreenOfImage(snapshot::SnapshotImage{});
  mono.monochrome = true;
  mono.cells[0] = 0x0141;
  const IndexedImage underlined =
      RasterizeScreen(mono, PsfFont::Parse(testing::MakePsf1(14)), kNineDotCells);
  for (int x = 0; x < 9; ++x) EXPECT_EQ(underlined.At(x, 13), render::palette::kLightGrey) << x;
  EXPECT_EQ(underlined.At(8, 0), render::palette::kBlack);
}

// Nine-dot cells at 40 columns: each dot two pixels wide, as the same cells at 80 columns.
TEST(QviewPng, FortyColumnsDoubleEveryDotOfNineDotCells) {
  const PsfFont font = PsfFont::Parse(testing::MakePsf1(16));
  DisplayedScreen screen = snapshot::ScreenOfImage(KnownImage());
  screen.cols = 40;
  screen.cells.resize(static_cast<size_t>(screen.cols * screen.rows));
  const IndexedImage wide = RasterizeScreen(screen, font, kNineDotCells);
  ASSERT_EQ(wide.width, 720);
  ASSERT_EQ(wide.height, 400);
  DisplayedScreen eighty = screen;
  eighty.cols = 80;
  eighty.cells.assign(80 * 25, 0);
  // The same cells at 80 columns, to compare dot by dot.
  for (int row = 0; row < 25; ++row) {
    for (int col = 0; col < 40; ++col) {
      eighty.cells[static_cast<size_t>(row * 80 + col)] = screen.Cell(row, col);
    }
  }
  const IndexedImage narrow = RasterizeScreen(eighty, font, kNineDotCells);
  int wrong = 0;
  for (int y = 0; y < wide.height && wrong < 3; ++y) {
    for (int x = 0; x < wide.width && wrong < 3; ++x) {
      if (wide.At(x, y) != narrow.At(x / 2, y)) {
        ADD_FAILURE() << "pixel " << x << "," << y;
        ++wrong;
      }
    }
  }
}

// A 40-column screen fills the width of an 80-column one, each glyph pixel twice as wide.
TEST(QviewPng, FortyColumnsAreDrawnAtFullWidth) {
  const PsfFont font = PsfFont::Parse(testing::MakePsf1(16));
  DisplayedScreen screen = snapshot::ScreenOfImage(KnownImage());
  screen.cols = 40;
  screen.cells.resize(static_cast<size_t>(screen.cols * screen.rows));
  const IndexedImage image = RasterizeScreen(screen, font);
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 400);
  int wrong = 0;
  for (int row = 0; row < screen.rows && wrong < 3; ++row) {
    for (int col = 0; col < screen.cols && wrong < 3; ++col) {
      const uint8_t ch = screen.Char(row, col);
      const uint8_t attr = screen.Attr(row, col);
      for (int y = 0; y < font.height(); ++y) {
        for (int x = 0; x < font.width(); ++x) {
          const uint8_t want = font.Pixel(ch, x, y) ? attr & 0x0F : (attr >> 4) & 0x07;
          const int px = (col * font.width() + x) * 2;
          const int py = row * font.height() + y;
          if (image.At(px, py) != want || image.At(px + 1, py) != want) {
            ADD_FAILURE() << "cell " << row << "," << col << " pixel " << x << "," << y;
            ++wrong;
          }
        }
      }
    }
  }
  const DecodedPng png = RenderPng(screen, font);
  EXPECT_EQ(png.width, 640u);
  EXPECT_EQ(png.height, 400u);
}

// The picture drawn a scan line at a time while it is compressed is the whole image, on
// the fast path (8-wide font, 8 or 9 dots) and on the others (40 columns, a font of
// another width), up to the largest screens.
TEST(QviewPng, AScreenEncodedLineByLineIsTheWholeImage) {
  const PsfFont eight = PsfFont::Parse(testing::MakePsf1(16));
  const PsfFont wide = PsfFont::Parse(testing::MakePsf2(12, 14, 256));
  DisplayedScreen screen = snapshot::ScreenOfImage(KnownImage());
  DisplayedScreen forty = screen;
  forty.cols = 40;
  forty.cells.resize(40 * 25);
  // The largest pictures: 132 columns by 50 rows of 16 lines (1188 x 800 in 9-dot cells),
  // its cells each the one before or the one above again in places, so that matches run
  // across lines and blocks.
  DisplayedScreen large = screen;
  large.cols = 132;
  large.rows = 50;
  large.cells.resize(132 * 50);
  for (size_t i = 0; i < large.cells.size(); ++i) {
    const size_t known = i % screen.cells.size();
    large.cells[i] = i % 7 < 3                 ? 0x1FCD
                     : i % 11 == 0 && i >= 132 ? large.cells[i - 132]
                                               : screen.cells[known];
  }
  const PsfFont fourteen = PsfFont::Parse(testing::MakePsf2(10, 14, 256));
  const struct {
    const DisplayedScreen* screen;
    const PsfFont* font;
    CellDots cells;
  } kCases[] = {
      {&screen, &eight, kEightDotCells},     {&screen, &eight, kNineDotCells},
      {&screen, &eight, CellDots{9, false}}, {&forty, &eight, kNineDotCells},
      {&screen, &wide, kNineDotCells},       {&large, &eight, kNineDotCells},
      {&large, &eight, kEightDotCells},      {&large, &fourteen, kEightDotCells},
      {&forty, &fourteen, kNineDotCells},
  };
  for (size_t i = 0; i < std::size(kCases); ++i) {
    SCOPED_TRACE(i);
    const auto& c = kCases[i];
    const IndexedImage image = RasterizeScreen(*c.screen, *c.font, c.cells);
    ScreenRaster raster(*c.screen, *c.font, c.cells);
    PngEncoder encoder;
    const DecodedPng png = ReadPng(encoder.Encode(raster, render::palette::kCga));
    ASSERT_TRUE(png.ok);
    ASSERT_EQ(png.width, static_cast<uint32_t>(image.width));
    ASSERT_EQ(png.height, static_cast<uint32_t>(image.height));
    int wrong = 0;
    for (int y = 0; y < image.height && wrong < 3; ++y) {
      for (int x = 0; x < image.width && wrong < 3; ++x) {
        if (png.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) != image.At(x, y)) {
          ADD_FAILURE() << "pixel " << x << "," << y;
          ++wrong;
        }
      }
    }
  }
  ScreenRaster raster(screen, eight);
  EXPECT_THROW(PngEncoder().Encode(raster, std::span(render::palette::kCga).first(8)), PngError);
}

// Scan lines asked for out of order are drawn whole: one that repeats the line above is
// only left as it is when that line was the last drawn.
TEST(QviewPng, ScanLinesComeRightInAnyOrder) {
  const PsfFont font = PsfFont::Parse(testing::MakePsf1(16));
  const DisplayedScreen screen = snapshot::ScreenOfImage(KnownImage());
  const IndexedImage image = RasterizeScreen(screen, font, kNineDotCells);
  ScreenRaster raster(screen, font, kNineDotCells);
  for (int y = raster.height() - 1; y >= 0; y -= 3) {
    const uint8_t* line = raster.Line(y);
    ASSERT_TRUE(std::equal(line, line + image.row_bytes,
                           &image.data[static_cast<size_t>(y) * image.row_bytes]))
        << "line " << y;
  }
}

TEST(QviewPng, PixelAspectForTheScreenSizes) {
  const struct {
    int width, height;
    uint32_t x, y;
  } kCases[] = {
      {640, 400, 6, 5},    // VGA text with 16-line cells
      {640, 350, 48, 35},  // 14-line cells
      {640, 200, 12, 5},   // 8-line cells
      {320, 400, 3, 5},    // 40 columns
      {720, 400, 27, 20},  // 9-dot cells of the VGA
      {720, 350, 54, 35},  // the MDA
  };
  for (const auto& c : kCases) {
    const PixelAspect a = DisplayAspect(c.width, c.height);
    EXPECT_EQ(a.x, c.x) << c.width << "x" << c.height;
    EXPECT_EQ(a.y, c.y) << c.width << "x" << c.height;
  }
}

TEST(QviewPng, RefusesWhatItCannotEncode) {
  IndexedImage image(3, 2);
  image.Set(2, 1, 5);
  EXPECT_THROW(EncodePng(image, std::span(render::palette::kCga).first(5)), PngError);
  EXPECT_NO_THROW(EncodePng(image, std::span(render::palette::kCga).first(6)));
  image.data.pop_back();
  EXPECT_THROW(EncodePng(image, render::palette::kCga), PngError);
  EXPECT_THROW(EncodePng(IndexedImage(), render::palette::kCga), PngError);
  DisplayedScreen graphics = snapshot::ScreenOfImage(snapshot::SnapshotImage{});
  graphics.text_mode = false;
  EXPECT_THROW(RasterizeScreen(graphics, PsfFont::Parse(testing::MakePsf1(16))),
               std::invalid_argument);
}

}  // namespace
}  // namespace pc::qview
