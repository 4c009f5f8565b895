#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "host/fonts/cell_fonts.h"
#include "host/fonts/psf_font.h"
#include "tests/qview/psf_fixture.h"

namespace pc::fonts {
namespace {

using qview::testing::MakePsf1;
using qview::testing::MakePsf2;
using qview::testing::PatternRow;

// The glyph's pixels as the font says them, row by row from the pattern.
void ExpectGlyphIsPattern(const PsfFont& font, uint8_t byte, size_t glyph) {
  for (int y = 0; y < font.height(); ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool want = (PatternRow(glyph, y) & (0x80 >> x)) != 0;
      ASSERT_EQ(font.Pixel(byte, x, y), want)
          << "byte " << int{byte} << " glyph " << glyph << " at " << x << "," << y;
    }
  }
}

TEST(PsfFont, Psf1WithoutTableDrawsEachByteWithTheGlyphAtItsPosition) {
  const PsfFont font = PsfFont::Parse(MakePsf1(14));
  EXPECT_EQ(font.width(), 8);
  EXPECT_EQ(font.height(), 14);
  EXPECT_EQ(font.glyph_count(), 256u);
  EXPECT_FALSE(font.has_unicode_table());
  for (int b = 0; b < 256; ++b) ExpectGlyphIsPattern(font, static_cast<uint8_t>(b), b);
}

TEST(PsfFont, TheUnicodeTablePicksTheGlyphOfEachCodePage437Character) {
  // Glyphs in reverse order: glyph 255 - b is the character of byte b.
  std::vector<char32_t> table(256);
  table[255 - 0x01] = U'\u263A';  // the smiley of 01h
  table[255 - 0x41] = U'A';
  table[255 - 0xDB] = U'\u2588';  // the full block
  table[255 - 0xE1] = U'\u03B2';  // beta, which other tables use for 0E1h (sharp s)
  for (size_t g = 0; g < 256; ++g) {
    if (table[g] == 0) table[g] = U'\uE000' + static_cast<char32_t>(g);  // private use
  }
  const PsfFont font = PsfFont::Parse(MakePsf1(16, table));
  ASSERT_TRUE(font.has_unicode_table());
  EXPECT_EQ(font.GlyphOf(0x01), 255u - 0x01);
  EXPECT_EQ(font.GlyphOf('A'), 255u - 0x41);
  EXPECT_EQ(font.GlyphOf(0xDB), 255u - 0xDB);
  EXPECT_EQ(font.GlyphOf(0xE1), 255u - 0xE1);
  ExpectGlyphIsPattern(font, 'A', 255 - 0x41);
  // A byte the table does not name falls back to its position.
  EXPECT_EQ(font.GlyphOf(0x42), 0x42u);
}

TEST(PsfFont, AGlyphAtItsOwnPositionWinsOverAnEarlierOneForTheSameCharacter) {
  std::vector<char32_t> table(256, U'\uE000');
  table[0x20] = U' ';
  table[0x10] = U' ';  // an earlier glyph that also claims the space
  const PsfFont font = PsfFont::Parse(MakePsf1(8, table));
  EXPECT_EQ(font.GlyphOf(' '), 0x20u);
}

TEST(PsfFont, Psf2WideGlyphsAndUtf8TableWithSequences) {
  // Glyph 0 is 'A' and, through a sequence, A with a ring (ignored); glyph 1 is U+2588.
  std::string table =
      "A\xFE"
      "A\xCC\x8A\xFF"
      "\xE2\x96\x88\xFF";
  table += "\xFF";  // glyph 2 names nothing
  const PsfFont font = PsfFont::Parse(MakePsf2(10, 12, 3, table));
  EXPECT_EQ(font.width(), 10);
  EXPECT_EQ(font.height(), 12);
  EXPECT_EQ(font.row_bytes(), 2u);
  EXPECT_EQ(font.GlyphOf('A'), 0u);
  EXPECT_EQ(font.GlyphOf(0xDB), 1u);
  EXPECT_EQ(font.GlyphOf(0x02), 2u);  // by position
  EXPECT_FALSE(font.GlyphOf(0x03).has_value());
  EXPECT_FALSE(font.Pixel(0x03, 0, 0));
  // Columns 8 and 9 come from the second byte of each row (all set).
  EXPECT_TRUE(font.Pixel(0xDB, 8, 5));
  EXPECT_TRUE(font.Pixel(0xDB, 9, 11));
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(font.Pixel(0xDB, x, 3), (PatternRow(1, 3) & (0x80 >> x)) != 0);
  }
}

// The ROM's layout: 256 glyphs of one byte a line, each byte drawn with its own glyph.
TEST(PsfFont, Cp437RowsDrawEachByteWithItsOwnGlyph) {
  std::vector<uint8_t> bits;
  for (size_t glyph = 0; glyph < 256; ++glyph) {
    for (int y = 0; y < 14; ++y) bits.push_back(PatternRow(glyph, y));
  }
  const PsfFont font = PsfFont::FromCp437Rows(14, bits);
  EXPECT_EQ(font.width(), 8);
  EXPECT_EQ(font.height(), 14);
  for (const uint8_t byte : {0x00, 0x41, 0x9B, 0xFF}) ExpectGlyphIsPattern(font, byte, byte);
  bits.pop_back();
  EXPECT_THROW(PsfFont::FromCp437Rows(14, bits), FontError);
  EXPECT_THROW(PsfFont::FromCp437Rows(0, {}), FontError);
}

TEST(PsfFont, RefusesBrokenFiles) {
  std::vector<uint8_t> psf1 = MakePsf1(16, std::vector<char32_t>(256, U'x'));
  std::vector<uint8_t> short_glyphs = MakePsf1(16);
  short_glyphs.resize(short_glyphs.size() - 1);
  std::vector<uint8_t> short_table = psf1;
  short_table.resize(short_table.size() - 1);
  std::vector<uint8_t> no_height = MakePsf1(16);
  no_height[3] = 0;
  std::vector<uint8_t> bad_charsize = MakePsf2(8, 16, 256);
  bad_charsize[20] = 15;
  std::vector<uint8_t> psf2_short_table = MakePsf2(8, 8, 2, "A\xFF");  // 2 glyphs, 1 entry
  std::vector<uint8_t> huge = MakePsf2(8, 8, 2);
  huge[28] = 65;  // wider than any console font
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } kCases[] = {
      {"empty", {}},
      {"not a font", {'G', 'I', 'F', '8', '9', 'a'}},
      {"glyphs cut short", short_glyphs},
      {"table cut short", short_table},
      {"zero height", no_height},
      {"glyph size mismatch", bad_charsize},
      {"psf2 table cut short", psf2_short_table},
      {"too wide", huge},
  };
  for (const auto& c : kCases) {
    EXPECT_THROW(PsfFont::Parse(c.bytes), FontError) << c.what;
  }
}

class FontFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("qview_font_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(FontFileTest, ReadsPlainAndGzipFilesAlike) {
  const std::vector<uint8_t> bytes = MakePsf1(16);
  const auto plain = dir_ / "plain.psf";
  std::ofstream(plain, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  const auto packed = dir_ / "packed.psf.gz";
  gzFile gz = gzopen(packed.c_str(), "wb9");
  ASSERT_NE(gz, nullptr);
  ASSERT_EQ(gzwrite(gz, bytes.data(), static_cast<unsigned>(bytes.size())),
            static_cast<int>(bytes.size()));
  gzclose(gz);
  ASSERT_LT(std::filesystem::file_size(packed), bytes.size());
  for (const auto& path : {plain, packed}) {
    const PsfFont font = LoadPsfFile(path);
    EXPECT_EQ(font.height(), 16) << path;
    ExpectGlyphIsPattern(font, 0xB3, 0xB3);
  }
}

TEST_F(FontFileTest, ErrorsNameTheFileAndTheMissingDefaultNamesThePackage) {
  const auto missing = dir_ / "none.psf.gz";
  try {
    LoadPsfFile(missing);
    FAIL() << "no error";
  } catch (const FontError& e) {
    EXPECT_NE(std::string(e.what()).find(missing.string()), std::string::npos) << e.what();
  }
  try {
    LoadDefaultFont(missing);
    FAIL() << "no error";
  } catch (const FontError& e) {
    EXPECT_NE(std::string(e.what()).find("console-data"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("--font"), std::string::npos) << e.what();
  }
  const auto junk = dir_ / "junk.psf";
  std::ofstream(junk) << "not a font at all";
  try {
    LoadPsfFile(junk);
    FAIL() << "no error";
  } catch (const FontError& e) {
    EXPECT_NE(std::string(e.what()).find("junk.psf"), std::string::npos) << e.what();
  }
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// The 14 and 8 line fonts: the code page 865 font with ¢, ¥ and » of the Latin-1 one at
// 9Bh, 9Dh and AFh; the 16-line font for every other height.
TEST_F(FontFileTest, CellFontsMendTheNordicLettersFromTheLatin1Font) {
  std::vector<char32_t> latin_1(256);
  for (size_t g = 0; g < latin_1.size(); ++g) latin_1[g] = static_cast<char32_t>(g);
  for (const auto& [height, base, latin] :
       {std::tuple{14, "cp865-8x14.psf.gz", "iso01.f14.psf.gz"},
        std::tuple{8, "cp865-8x8.psf.gz", "iso01.f08.psf.gz"}}) {
    SCOPED_TRACE(height);
    WriteFile(dir_ / base, MakePsf1(height));
    WriteFile(dir_ / latin, MakePsf1(height, latin_1));
    const PsfFont font = LoadCellFont(height, dir_);
    EXPECT_EQ(font.height(), height);
    ExpectGlyphIsPattern(font, 0x9B, 0xA2);  // ¢
    ExpectGlyphIsPattern(font, 0x9D, 0xA5);  // ¥
    ExpectGlyphIsPattern(font, 0xAF, 0xBB);  // »
    for (const uint8_t kept : {0x41, 0x9C, 0x9E, 0xAE, 0xB0, 0xC4}) {
      ExpectGlyphIsPattern(font, kept, kept);
    }
    // A Latin-1 font of another size is refused with its name.
    WriteFile(dir_ / latin, MakePsf1(height + 2, latin_1));
    try {
      LoadCellFont(height, dir_);
      FAIL() << "no error";
    } catch (const FontError& e) {
      EXPECT_NE(std::string(e.what()).find(latin), std::string::npos) << e.what();
    }
    std::filesystem::remove(dir_ / latin);
    EXPECT_THROW(LoadCellFont(height, dir_), FontError);
  }
  WriteFile(dir_ / "default8x16.psf.gz", MakePsf1(16));
  for (const int other : {16, 9, 12}) EXPECT_EQ(LoadCellFont(other, dir_).height(), 16);
}

// The console-data fonts that qview offers.
TEST(PsfFont, TheInstalledConsoleFontsDrawCodePage437) {
  const struct {
    const char* path;
    int height;
  } kFonts[] = {
      {kDefaultFontPath, 16},
      {"/usr/share/consolefonts/cp865-8x16.psf.gz", 16},
      {"/usr/share/consolefonts/cp865-8x14.psf.gz", 14},
      {"/usr/share/consolefonts/cp865-8x8.psf.gz", 8},
  };
  if (!std::filesystem::exists(kDefaultFontPath)) {
    GTEST_SKIP() << "the console-data package is not installed";
  }
  for (const auto& f : kFonts) {
    SCOPED_TRACE(f.path);
    const PsfFont font = LoadPsfFile(f.path);
    EXPECT_EQ(font.width(), 8);
    EXPECT_EQ(font.height(), f.height);
    // Blank, full block and the upper half block (its top and bottom lines), whatever
    // the font's style.
    for (int y = 0; y < f.height; ++y) {
      for (int x = 0; x < 8; ++x) {
        EXPECT_FALSE(font.Pixel(0x20, x, y));
        EXPECT_TRUE(font.Pixel(0xDB, x, y));
      }
    }
    for (int x = 0; x < 8; ++x) {
      EXPECT_TRUE(font.Pixel(0xDF, x, 0));
      EXPECT_FALSE(font.Pixel(0xDF, x, f.height - 1));
    }
  }
  // The cell fonts draw the PC's ¢, ¥ and » where cp865 has ø, Ø and ¤: the Latin-1
  // fonts' glyphs for them, which differ from the Nordic letters.
  for (const auto& [height, latin] :
       {std::pair{14, "iso01.f14.psf.gz"}, std::pair{8, "iso01.f08.psf.gz"}}) {
    const PsfFont cell = LoadCellFont(height);
    const PsfFont nordic = LoadPsfFile(std::string("/usr/share/consolefonts/cp865-8x") +
                                       std::to_string(height) + ".psf.gz");
    const PsfFont latin_1 = LoadPsfFile(std::string("/usr/share/consolefonts/") + latin);
    for (const uint8_t place : {0x9B, 0x9D, 0xAF}) {
      bool same_as_latin = true;
      bool same_as_nordic = true;
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < 8; ++x) {
          same_as_latin &= cell.Pixel(place, x, y) == latin_1.Pixel(place, x, y);
          same_as_nordic &= cell.Pixel(place, x, y) == nordic.Pixel(place, x, y);
        }
      }
      EXPECT_TRUE(same_as_latin) << height << " " << int{place};
      EXPECT_FALSE(same_as_nordic) << height << " " << int{place};
    }
  }
  // The default font is in code page 437 order, and its table says so for every byte.
  const PsfFont font = LoadPsfFile(kDefaultFontPath);
  ASSERT_TRUE(font.has_unicode_table());
  for (int b = 0; b < 256; ++b) EXPECT_EQ(font.GlyphOf(static_cast<uint8_t>(b)), size_t(b)) << b;
}

}  // namespace
}  // namespace pc::fonts
