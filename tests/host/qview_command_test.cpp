/*
 * Runs the qview command inside the test process and checks its exit status, its two output
 * streams and the files it writes. The tests build 80 by 25 screens in memory, save them as
 * snapshot files in a folder of their own, pass the paths to the command and compare the results.
 * Text is compared as strings, PNG pictures are decoded to colour indices, and HTML pages are
 * searched for the expected markup. The fixture makes the folder before a test and removes it
 * afterwards, so tests share no files; the one that changes the environment restores it itself.
 */
#include "host/qview/qview_command.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "host/fonts/psf_font.h"
#include "host/render/cp437.h"
#include "host/render/utf8.h"
#include "pc/bios/rom_font_glyphs.h"
#include "snapshot/snapshot_image.h"
#include "tests/qview/png_reader.h"

namespace pc::qview {
namespace {

namespace fs = std::filesystem;

// The status starts at -1, so a Result that no run has filled in does not look like a clean exit.
struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

// Both streams are string buffers, so nothing reaches the real console. The terminal flag is
// passed on as an argument, which lets a test choose the terminal default without having one.
Result Qview(std::vector<std::string> args, bool terminal = false) {
  std::ostringstream out;
  std::ostringstream err;
  Result r;
  r.status = RunQviewCommand(args, {out, err, terminal});
  r.out = out.str();
  r.err = err.str();
  return r;
}

// Every cell a control character (00h-1Fh, 7Fh) in a spread of colours.
snapshot::SnapshotImage ControlImage() {
  snapshot::SnapshotImage image{};
  for (size_t cell = 0; cell < image.size() / 2; ++cell) {
    // The remainder runs from 0 to 32: values 0 to 31 are the codes 00h-1Fh themselves, and 32
    // stands for 7Fh. Cell 32 thus holds 7Fh and cell 33 starts again at 00h.
    const uint8_t n = static_cast<uint8_t>(cell % 33);
    image[cell * 2] = n == 32 ? 0x7F : n;
    // The cast keeps the low eight bits. As 11 is odd, any 256 cells in a row go through all 256
    // attributes once.
    image[cell * 2 + 1] = static_cast<uint8_t>(cell * 11);
  }
  return image;
}

// The text starts in the top left cell and spaces fill the rest, all with the same attribute. An
// attribute holds the background in its high digit and the foreground in its low one: 1Eh is
// colour 14 on colour 1. A line longer than 80 characters would run on into the second row.
snapshot::SnapshotImage TextImage(std::string_view first_line, uint8_t attr) {
  snapshot::SnapshotImage image{};
  for (size_t cell = 0; cell < image.size() / 2; ++cell) {
    image[cell * 2] = cell < first_line.size() ? static_cast<uint8_t>(first_line[cell]) : ' ';
    image[cell * 2 + 1] = attr;
  }
  return image;
}

class QviewCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number and the test's name keep apart test programs that run at the same time
    // and tests within one program.
    dir_ = fs::temp_directory_path() /
           ("qview_command_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process numbers are used again, so a run that was cut short may have left a folder of this
    // name. Its files would upset the tests that compare whole directory listings.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Saves the image and returns the full path to hand to the command. The name may contain
  // folders, which are made as needed. A size below the image's cuts the file short, which is how
  // damaged snapshots are made; a larger one would pad it with AAh.
  std::string Write(const std::string& name, const snapshot::SnapshotImage& image,
                    size_t size = snapshot::kImageBytes) {
    const fs::path p = dir_ / name;
    fs::create_directories(p.parent_path());
    std::vector<uint8_t> bytes(image.begin(), image.end());
    bytes.resize(size, 0xAA);
    // The stream is a temporary that ends with this statement, so the file is flushed and closed
    // before its path is returned.
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(size));
    return p.string();
  }
  // A file that cannot be opened gives an empty vector rather than a failure, so callers see it
  // only through their later checks.
  std::vector<uint8_t> ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  // Lists files and folders directly inside the folder, without descending. The directory iterator
  // promises no order, so the names are sorted to compare with fixed lists; capitals sort before
  // small letters.
  std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

// What a terminal gets: SGR sequences, newlines and printable UTF-8, nothing else.
void ExpectOnlySgrAndPrintable(const std::string& out) {
  // The anchor ties the match to the escape byte at hand; without it a later valid sequence would
  // excuse a bad one.
  const std::regex sgr("^\x1b\\[[0-9;]*m");
  for (size_t i = 0; i < out.size(); ++i) {
    // Made unsigned so that the bytes of multi-byte UTF-8 characters, 80h and up, pass the test
    // against 20h even where char is signed.
    const uint8_t c = static_cast<uint8_t>(out[i]);
    if (c == 0x1B) {
      std::smatch m;
      // Only the next 32 bytes are searched, which keeps the copy small. A longer sequence would
      // be reported as no SGR.
      const std::string rest = out.substr(i, 32);
      ASSERT_TRUE(std::regex_search(rest, m, sgr)) << "escape that is no SGR at " << i;
      // One less than the length, because the loop adds the last step: for ESC [ 0 m, four bytes
      // long, i moves by 3 and then by 1.
      i += m.length() - 1;
      continue;
    }
    ASSERT_TRUE(c >= 0x20 || c == '\n') << "control byte " << int{c} << " at " << i;
    ASSERT_NE(c, 0x7F) << "at " << i;
  }
}

TEST_F(QviewCommandTest, ControlBytesShowAsGlyphsInTextAndOnTheTerminal) {
  const std::string file = Write("CTRL.KVR", ControlImage());
  const Result text = Qview({"--text", file});
  ASSERT_EQ(text.status, exit_status::kShown) << text.err;
  EXPECT_EQ(text.err, "");
  ExpectOnlySgrAndPrintable(text.out);
  EXPECT_EQ(text.out.find('\x1b'), std::string::npos);
  // One newline ends each row. The image also contains the character 0Ah, so a byte passed through
  // unchanged would raise the count.
  EXPECT_EQ(std::count(text.out.begin(), text.out.end(), '\n'), 25);
  // The first row, glyph by glyph (00h shows as a blank).
  std::string row0;
  // Repeats the rule of ControlImage for the first 80 cells. Column 79 holds 79 % 33 = 13, a
  // visible glyph, so dropping blanks at the end of the row takes nothing away.
  for (int col = 0; col < 80; ++col) {
    const uint8_t n = static_cast<uint8_t>(col % 33);
    row0 += render::Cp437Glyph(n == 32 ? 0x7F : n);
  }
  EXPECT_EQ(text.out.substr(0, text.out.find('\n')), row0);

  // Coloured output is reached in two ways, by default on a terminal and by --ansi without one,
  // and both must obey the same rules.
  for (const bool terminal : {true, false}) {
    const Result ansi = terminal ? Qview({file}, true) : Qview({"--ansi", file});
    ASSERT_EQ(ansi.status, exit_status::kShown) << ansi.err;
    ExpectOnlySgrAndPrintable(ansi.out);
    EXPECT_NE(ansi.out.find(render::Cp437Glyph(0x1B)), std::string::npos);  // the arrow
    EXPECT_NE(ansi.out.find(render::Cp437Glyph(0x07)), std::string::npos);  // the bullet
    EXPECT_EQ(std::count(ansi.out.begin(), ansi.out.end(), '\n'), 25);
  }
}

TEST_F(QviewCommandTest, WithoutATerminalTheDefaultIsText) {
  const std::string file = Write("HELLO.KVR", TextImage("Hello, PC", 0x1E));
  const Result r = Qview({file});
  ASSERT_EQ(r.status, exit_status::kShown) << r.err;
  // Blanks at the end of a row are dropped, so the 24 rows of spaces come out as bare newlines.
  EXPECT_EQ(r.out, "Hello, PC\n" + std::string(24, '\n'));
  const Result ansi = Qview({file}, /*terminal=*/true);
  EXPECT_NE(ansi.out.find("\x1b["), std::string::npos);
  // The words can be found in one piece because all the cells share one attribute and no colour
  // change falls between the letters.
  EXPECT_NE(ansi.out.find("Hello, PC"), std::string::npos);
}

TEST_F(QviewCommandTest, LongNamesAndOtherExtensionsAreShownToo) {
  const std::string long_name = Write("a screen shot from monday.kvr", TextImage("LONG", 7));
  const std::string other = Write("SHOT.BIN", TextImage("BIN", 7));
  Write("SHOT.KVR", TextImage("KVR", 7));  // what QVIEW SHOT.BIN would open
  const std::string no_ext = Write("sub dir/SHOT", TextImage("NOEXT", 7));
  const Result r = Qview({"--text", long_name, other, no_ext});
  ASSERT_EQ(r.status, exit_status::kShown) << r.err;
  const std::string blank(24, '\n');
  // Screens follow one another in the order of the arguments, 25 newlines each, with no heading or
  // separator between them.
  EXPECT_EQ(r.out, "LONG\n" + blank + "BIN\n" + blank + "NOEXT\n" + blank);
}

// Names that differ only in case: each file given shows its own screen, the one DOS opens
// for the name and the other spellings alike.
TEST_F(QviewCommandTest, EachSpellingOfANameShowsItsOwnFile) {
  // The three files can exist side by side only on a file system that tells case apart; elsewhere
  // each write would replace the one before.
  const std::string upper = Write("twins/SHOT.KVR", TextImage("UPPER", 7));
  const std::string lower = Write("twins/shot.kvr", TextImage("lower", 7));
  const std::string mixed = Write("twins/Shot.Kvr", TextImage("Mixed", 7));
  // The upper-case file is given twice, the second time after another spelling, so an answer kept
  // from an earlier name would show.
  const Result r = Qview({"--text", lower, upper, mixed, upper});
  ASSERT_EQ(r.status, exit_status::kShown) << r.err;
  const std::string blank(24, '\n');
  EXPECT_EQ(r.out, "lower\n" + blank + "UPPER\n" + blank + "Mixed\n" + blank + "UPPER\n" + blank);
}

TEST_F(QviewCommandTest, RefusedSnapshotsGetQviewsAnswerOnStandardError) {
  const std::string good = Write("GOOD.KVR", TextImage("GOOD", 7));
  const std::string empty = Write("EMPTY.KVR", {}, 0);
  // One byte short of a full screen: 80 x 25 cells of two bytes make 4000.
  const std::string short_file = Write("SHORT.KVR", {}, 3999);
  const std::string missing = (dir_ / "MISSING.KVR").string();
  const std::string no_folder = (dir_ / "nowhere" / "SHOT.KVR").string();
  const Result r = Qview({"--text", empty, good, short_file, missing, no_folder});
  // One refused file is enough for this status, although the good one among them is still shown.
  EXPECT_EQ(r.status, exit_status::kRefused);
  EXPECT_EQ(r.out, "GOOD\n" + std::string(24, '\n'));
  // The whole of the error text has to match, so the messages must come in argument order and the
  // good file must cause none. The address after a runtime error is checked for its form only.
  const std::regex expected(
      "qview: [^\n]*EMPTY.KVR: Runtime error 100 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n"
      "qview: [^\n]*SHORT.KVR: Runtime error 100 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n"
      "qview: [^\n]*MISSING.KVR: QVIEW ERROR - Bad or missing specified file\n"
      "qview: [^\n]*nowhere/SHOT.KVR: QVIEW ERROR - Bad or missing specified file\n");
  EXPECT_TRUE(std::regex_match(r.err, expected)) << r.err;
}

TEST_F(QviewCommandTest, PngOfOneFileAndOfSeveral) {
  const std::string a = Write("A.KVR", TextImage("A", 0x1E));
  const std::string b = Write("other/B.KVR", TextImage("B", 0x4F));
  const std::string bad = Write("BAD.KVR", {}, 10);
  const fs::path one = dir_ / "one.png";
  Result r = Qview({"--png", one.string(), a});
  ASSERT_EQ(r.status, exit_status::kShown) << r.err;
  testing::DecodedPng png = testing::ReadPng(ReadBytes(one));
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.width, 720u);
  EXPECT_EQ(png.height, 400u);
  // The decoded picture gives colour indices. The last dot lies in a blank cell of attribute 1Eh,
  // whose background is 1.
  EXPECT_EQ(png.At(719, 399), 1);  // blue background in the corner
  // The complete listing also shows that no temporary file stays beside the picture.
  EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"A.KVR", "BAD.KVR", "one.png", "other"}));

  const fs::path folder = dir_ / "pngs" / "new";
  // With several files the path is a folder, made here together with its parent, and each picture
  // takes the name of its snapshot. The bad file in the middle gets no picture and does not stop
  // the one after it.
  r = Qview({"--png", folder.string(), a, bad, b});
  EXPECT_EQ(r.status, exit_status::kRefused);
  EXPECT_NE(r.err.find("BAD.KVR: Runtime error 100"), std::string::npos) << r.err;
  EXPECT_EQ(Entries(folder), (std::vector<std::string>{"A.png", "B.png"}));
  png = testing::ReadPng(ReadBytes(folder / "B.png"));
  ASSERT_TRUE(png.ok);
  // Attribute 4Fh has background 4. Dot 639 is in column 71 of the nine-dot cells, far from the
  // single letter.
  EXPECT_EQ(png.At(639, 399), 4);  // red
}

// The picture has the adapter's own size: its cells' dots and scan lines.
TEST_F(QviewCommandTest, PngSizeFollowsTheAdapterAndTheCellWidth) {
  // The space also ends the hex escape before it; without it the A would be read as another hex
  // digit.
  const std::string a = Write("A.KVR", TextImage("\xC4\xC5 A", 0x1E));
  // Width is columns times dots and height is rows times scan lines: 80 x 9 = 720 and 25 x 16 =
  // 400 for VGA, 25 x 14 = 350 for EGA, 25 x 8 = 200 for CGA. In mode 1, 40 columns of nine
  // doubled dots make 720 again.
  const struct {
    std::vector<std::string> options;
    uint32_t width, height;
  } kCases[] = {
      {{}, 720, 400},
      {{"--adapter", "vga"}, 720, 400},
      {{"--adapter", "vga", "--cell", "8"}, 640, 400},
      {{"--adapter", "mda"}, 720, 350},
      {{"--adapter", "mda", "--cell", "8"}, 640, 350},
      {{"--adapter", "cga"}, 640, 200},
      {{"--adapter", "cga", "--cell", "9"}, 720, 200},
      {{"--adapter", "ega"}, 640, 350},
      {{"--adapter", "ega-mono"}, 720, 350},
      {{"--adapter", "mcga"}, 640, 400},
      {{"--adapter", "vga", "--mode", "1"}, 720, 400},  // 40 columns, each dot doubled
      {{"--adapter", "cga", "--mode", "1"}, 640, 200},
  };
  for (const auto& c : kCases) {
    std::string shown;
    for (const std::string& o : c.options) shown += o + " ";
    SCOPED_TRACE(shown);
    const fs::path out = dir_ / "out.png";
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"--png", out.string(), a});
    const Result r = Qview(args);
    ASSERT_EQ(r.status, exit_status::kShown) << r.err;
    const testing::DecodedPng png = testing::ReadPng(ReadBytes(out));
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, c.width);
    EXPECT_EQ(png.height, c.height);
  }
  const Result r = Qview({"--cell", "10", "--png", (dir_ / "x.png").string(), a});
  EXPECT_EQ(r.status, exit_status::kUsage);
  EXPECT_NE(r.err.find("--cell takes 8 or 9"), std::string::npos) << r.err;
}

// Without --font every cell is drawn in the video ROM's font of the adapter's text cells.
TEST_F(QviewCommandTest, PngCellsShowTheRomFontsGlyphs) {
  const std::string line = "Ag\x9B\xB0\xDB\x01";
  const std::string file = Write("R.KVR", TextImage(line, 0x07));
  // A glyph takes one byte per scan line, so lines is also the distance between glyphs in the
  // table, while dots is the distance between cells in the picture. The two differ from the
  // glyph's own width of eight on VGA.
  const struct {
    const char* adapter;
    int lines;
    int dots;
    const uint8_t* glyphs;
  } kCases[] = {
      {"vga", 16, 9, video::kRomGlyphs8x16.data()},
      {"ega", 14, 8, video::kRomGlyphs8x14.data()},
      {"cga", 8, 8, video::kRomGlyphs8x8.data()},
  };
  // The font data is eight dots wide, so the ninth dot of a VGA cell is not compared.
  constexpr int kGlyphDots = 8;
  constexpr uint8_t kWhite = 7;
  constexpr uint8_t kBlack = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.adapter);
    const fs::path out = dir_ / "rom.png";
    const Result r = Qview({"--adapter", c.adapter, "--png", out.string(), file});
    ASSERT_EQ(r.status, exit_status::kShown) << r.err;
    const testing::DecodedPng png = testing::ReadPng(ReadBytes(out));
    ASSERT_TRUE(png.ok);
    for (size_t cell = 0; cell < line.size(); ++cell) {
      // The cast matters where char is signed: DBh would otherwise be negative and point before
      // the table. With 16 lines, the letter A (65) starts at byte 1040.
      const uint8_t* glyph = c.glyphs + static_cast<uint8_t>(line[cell]) * c.lines;
      for (int y = 0; y < c.lines; ++y) {
        for (int x = 0; x < kGlyphDots; ++x) {
          // Bit 7 is the leftmost dot of the line.
          const bool lit = (glyph[y] & (0x80 >> x)) != 0;
          ASSERT_EQ(png.At(static_cast<uint32_t>(cell * c.dots + x), static_cast<uint32_t>(y)),
                    lit ? kWhite : kBlack)
              << "cell " << cell << " dot " << x << " line " << y;
        }
      }
    }
  }
}

TEST_F(QviewCommandTest, HtmlPagesAndIceColours) {
  // 9Eh has bit 7 set over background 1 and foreground 14. Read as blinking it gives b1 and k in
  // the page; with --ice the same bit adds 8 to the background, which gives b9.
  snapshot::SnapshotImage image = TextImage("BLINK", 0x9E);
  const std::string file = Write("B.KVR", image);
  const fs::path page = dir_ / "b.html";
  ASSERT_EQ(Qview({"--html", page.string(), file}).status, exit_status::kShown);
  std::string html;
  {
    std::vector<uint8_t> bytes = ReadBytes(page);
    html.assign(bytes.begin(), bytes.end());
  }
  EXPECT_NE(html.find("<title>B.KVR</title>"), std::string::npos);
  EXPECT_NE(html.find("class=\"fe b1 k\">BLINK"), std::string::npos);
  ASSERT_EQ(Qview({"--ice", "--html", page.string(), file}).status, exit_status::kShown);
  {
    std::vector<uint8_t> bytes = ReadBytes(page);
    html.assign(bytes.begin(), bytes.end());
  }
  EXPECT_NE(html.find("class=\"fe b9\">BLINK"), std::string::npos);
  // On the terminal: a bright background (SGR 104) rather than blinking (SGR 5).
  const Result ice = Qview({"--ansi", "--ice", file});
  EXPECT_NE(ice.out.find("104"), std::string::npos);
  // Blinking could be the last of several parameters or the only one, so both spellings are looked
  // for.
  EXPECT_EQ(ice.out.find(";5m"), std::string::npos);
  EXPECT_EQ(ice.out.find("[5m"), std::string::npos);
}

TEST_F(QviewCommandTest, BadUsageIsStatusTwo) {
  const std::string file = Write("A.KVR", TextImage("A", 7));
  // Each case pairs its arguments with a piece of the message they must cause, usually the option
  // or value at fault.
  const struct {
    std::vector<std::string> args;
    const char* says;
  } kCases[] = {
      {{}, "FILE"},
      {{"--text", "--ansi", file}, "exclude"},
      {{"--png", "x.png", "--html", "x.html", file}, "exclude"},
      {{"--bogus", file}, "bogus"},
      {{"--mode", "99", file}, "--mode"},
      {{"--mode", "seven", file}, "--mode"},
      {{"--adapter", "hercules", file}, "hercules"},
      {{"--png", (dir_ / "x.png").string(), "--font", (dir_ / "none.psf").string(), file},
       "none.psf"},
  };
  for (const auto& c : kCases) {
    const Result r = Qview(c.args);
    EXPECT_EQ(r.status, exit_status::kUsage) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // The last case names a font that does not exist, and this shows that it is turned down before
  // the picture is created.
  EXPECT_FALSE(fs::exists(dir_ / "x.png"));
  const Result help = Qview({"--help"});
  EXPECT_EQ(help.status, exit_status::kShown);
  EXPECT_NE(help.out.find("--png"), std::string::npos);
}

TEST_F(QviewCommandTest, AnOutputThatIsOneOfTheSnapshotsIsRefusedAndTheSnapshotKept) {
  const std::string a = Write("A.KVR", TextImage("A", 7));
  const std::string b = Write("B.KVR", TextImage("B", 7));
  // Named as an output of a folder of results.
  const std::string png = Write("out/P.png", TextImage("P", 7));
  const std::string html = Write("out/H.html", TextImage("H", 7));
  // A hard link is the same file under an unrelated name, so comparing path strings would not find
  // the clash.
  fs::create_hard_link(a, dir_ / "LINK");
  // The fourth case names a file that does not exist yet: the .kvr extension alone is enough for a
  // refusal. In the two folder cases the clash appears only once the snapshot's name and the new
  // extension are joined, as in out/P.png.
  const struct {
    std::vector<std::string> args;
  } kCases[] = {
      {{"--png", a, a}},  // PATH forgotten: the snapshot became the output
      {{"--html", a, a}},
      {{"--png", a, b}},  // `--png *.KVR` with two files
      {{"--html", (dir_ / "new.kvr").string(), b}},
      {{"--png", (dir_ / "LINK").string(), a}},  // the same file by another name
      {{"--png", (dir_ / "out").string(), png, a}},
      {{"--html", (dir_ / "out").string(), a, html}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args[1]);
    // Read afresh for each case, so a changed snapshot is reported under the case that changed it.
    const std::vector<std::vector<uint8_t>> before = {ReadBytes(a), ReadBytes(b), ReadBytes(png),
                                                      ReadBytes(html)};
    const Result r = Qview(c.args);
    EXPECT_EQ(r.status, exit_status::kUsage);
    EXPECT_NE(r.err.find("would replace a snapshot"), std::string::npos) << r.err;
    EXPECT_EQ((std::vector<std::vector<uint8_t>>{ReadBytes(a), ReadBytes(b), ReadBytes(png),
                                                 ReadBytes(html)}),
              before);
  }
  // Neither A.png nor A.html is here: a clash over one file stops the whole run, including the
  // outputs that would have clashed with nothing.
  EXPECT_EQ(Entries(dir_ / "out"), (std::vector<std::string>{"H.html", "P.png"}));
  EXPECT_FALSE(fs::exists(dir_ / "new.kvr"));
}

TEST_F(QviewCommandTest, OneFileGoesIntoAFolderPathAsNameDotExtension) {
  const std::string a = Write("A.KVR", TextImage("A", 7));
  fs::create_directories(dir_ / "there");
  const struct {
    std::string path;  // as typed
    fs::path written;
  } kCases[] = {
      {(dir_ / "there").string(), dir_ / "there" / "A.html"},    // an existing folder
      {(dir_ / "new").string() + "/", dir_ / "new" / "A.html"},  // a separator at the end
      {(dir_ / "page.html").string(), dir_ / "page.html"},       // otherwise the file itself
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    const Result r = Qview({"--html", c.path, a});
    EXPECT_EQ(r.status, exit_status::kShown) << r.err;
    EXPECT_TRUE(fs::is_regular_file(c.written));
  }
  EXPECT_EQ(Entries(dir_ / "there"), (std::vector<std::string>{"A.html"}));
  EXPECT_EQ(Entries(dir_ / "new"), (std::vector<std::string>{"A.html"}));
}

TEST_F(QviewCommandTest, AFailedRunLeavesNoFileBehind) {
  const std::string bad = Write("BAD.KVR", {}, 100);
  const fs::path target = dir_ / "out.html";
  const Result r = Qview({"--html", target.string(), bad});
  EXPECT_EQ(r.status, exit_status::kRefused);
  EXPECT_FALSE(fs::exists(target));
  // A file in the way of the folder: nothing is written.
  std::ofstream(dir_ / "taken") << "x";
  // Two inputs make the path a folder, which cannot be made because a plain file has that name.
  const Result folder = Qview({"--html", (dir_ / "taken").string(), bad, bad});
  EXPECT_EQ(folder.status, exit_status::kRefused);
  EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"BAD.KVR", "taken"}));
}

// Text that a terminal shows as it is: well-formed UTF-8 with no C0 or C1 control and no
// DEL, newlines apart.
void ExpectTerminalSafe(const std::string& text) {
  // Decode moves pos past the character it reads, so the start is kept in at for the messages. A
  // byte that cannot be decoded ends the function at the assertion, and the loop cannot stall on
  // it.
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t at = pos;
    const std::optional<char32_t> cp = render::utf8::Decode(text, pos);
    ASSERT_TRUE(cp.has_value()) << "a byte that is no UTF-8 at " << at << " in " << text;
    if (*cp == '\n') continue;
    // 7Fh to 9Fh takes in DEL and the C1 controls in one range. Unlike the check on coloured
    // output, this one allows no escape sequence at all.
    ASSERT_FALSE(*cp < 0x20 || (*cp >= 0x7F && *cp <= 0x9F))
        << "control U+" << std::hex << static_cast<uint32_t>(*cp) << " at " << at;
  }
}

// The hostile name is written as several literals because a hex escape takes in all the hex digits
// that follow: 9B directly before 31m would be read as one larger number.
TEST_F(QviewCommandTest, NamesInMessagesAndPagesAreMadeSafe) {
  // An escape, a C1 CSI in UTF-8 and a lone 9Bh byte, which 8-bit terminals take as CSI.
  const std::string hostile =
      "\x1b]0;owned\x07 \xc2\x9b"
      "31m \x9b"
      "2J";
  const std::string good = Write("GOOD.KVR", TextImage("GOOD", 7));
  const std::string named = Write(hostile + ".KVR", TextImage("NAMED", 7));
  const std::string missing = (dir_ / (hostile + "MISSING.KVR")).string();
  // A plain file, so that creating anything beneath it fails and the hostile path ends up in the
  // error message.
  std::ofstream(dir_ / "taken") << "x";
  // Each case brings the hostile text into a different message: as an input, an output file, an
  // output folder, a font, an adapter, a refused output and an option.
  const struct {
    std::vector<std::string> args;
    const char* says;
  } kCases[] = {
      {{"--text", missing, good}, "Bad or missing"},
      {{"--html", (dir_ / "taken" / (hostile + ".html")).string(), good}, "cannot create"},
      {{"--html", (dir_ / "taken" / hostile).string() + "/", good, named}, "cannot make"},
      {{"--png", (dir_ / "x.png").string(), "--font", (dir_ / hostile).string(), good}, "font"},
      {{"--adapter", hostile, good}, "unknown adapter"},
      {{"--html", (dir_ / (hostile + ".kvr")).string(), good}, "would replace"},
      {{"--" + hostile, good}, "owned"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.says);
    const Result r = Qview(c.args);
    EXPECT_NE(r.status, exit_status::kShown);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    ExpectTerminalSafe(r.err);
  }
  // The page's title is the file's name, made safe the same way.
  const fs::path page = dir_ / "page.html";
  ASSERT_EQ(Qview({"--html", page.string(), named}).status, exit_status::kShown);
  const std::vector<uint8_t> bytes = ReadBytes(page);
  const std::string html(bytes.begin(), bytes.end());
  // Each offending byte becomes one question mark: the escape and the bell give one each, the
  // two-byte C1 character gives two and the lone 9Bh gives one.
  EXPECT_NE(html.find("<title>?]0;owned? ??31m ?2J.KVR</title>"), std::string::npos) << html;
  ExpectTerminalSafe(html);
}

TEST_F(QviewCommandTest, AFileThatCannotBeStagedDoesNotStopTheOthers) {
  const std::string good = Write("GOOD.KVR", TextImage("GOOD", 7));
  const std::string later = Write("LATER.KVR", TextImage("LATER", 7));
  const std::string long_name = Write("a long name.kvr", TextImage("LONG", 7));
  // No staging folder can be made: the file with a long name cannot reach the PC.
  const char* saved = std::getenv("TMPDIR");
  // Copied at once, because setenv may invalidate the pointer that getenv returned. The pointer
  // itself is kept only to tell an unset variable from an empty one.
  const std::string saved_value = saved ? saved : "";
  // TMPDIR now names a plain file, in which no folder can be created. It is set after the
  // snapshots are written and put back before any check, since later tests find their own folders
  // through it.
  setenv("TMPDIR", good.c_str(), 1);
  const Result r = Qview({"--text", good, long_name, later});
  if (saved) {
    setenv("TMPDIR", saved_value.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  EXPECT_EQ(r.status, exit_status::kRefused);
  EXPECT_EQ(r.out, "GOOD\n" + std::string(24, '\n') + "LATER\n" + std::string(24, '\n'));
  EXPECT_NE(r.err.find("a long name.kvr: no staging folder"), std::string::npos) << r.err;

  // The rest of the test is left out for root.
  if (geteuid() == 0) return;  // an unreadable file is readable to root
  // Clean-up still works, since deleting a file needs write permission on its folder and not on
  // the file.
  fs::permissions(long_name, fs::perms::none);
  // TMPDIR is back to its former value, so this time the failure is in reading the file and not in
  // making the folder.
  const Result unreadable = Qview({"--text", long_name, later});
  EXPECT_EQ(unreadable.status, exit_status::kRefused);
  EXPECT_EQ(unreadable.out, "LATER\n" + std::string(24, '\n'));
  EXPECT_NE(unreadable.err.find("a long name.kvr: cannot be read"), std::string::npos)
      << unreadable.err;
}

TEST_F(QviewCommandTest, AnOutputNameOfTwoHundredAndFiftyBytes) {
  const std::string a = Write("A.KVR", TextImage("A", 7));
  // 245 + 5 = 250 bytes, close to the usual Linux limit of 255 for one name. A temporary file
  // named by adding more than five bytes to it could not be created.
  const std::string name = std::string(245, 'n') + ".html";
  ASSERT_EQ(name.size(), 250u);
  for (int pass = 0; pass < 2; ++pass) {  // written, then replaced
    const Result r = Qview({"--html", (dir_ / name).string(), a});
    EXPECT_EQ(r.status, exit_status::kShown) << r.err;
  }
  // Only the snapshot and the page remain after both passes, with no leftover from the
  // replacement.
  EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"A.KVR", name}));
}

TEST_F(QviewCommandTest, FilesFromMoreFoldersThanDriveLetters) {
  std::vector<std::string> args = {"--text"};
  std::string want;
  // 25 folders are one more than the letters C to Z. The file has the same name in each, so only
  // the number in its text shows that the right folder was read.
  for (int i = 0; i < 25; ++i) {
    std::string line = "FOLDER ";
    line += std::to_string(i);
    const std::string folder = "f" + std::to_string(i);
    args.push_back(Write(folder + "/S.KVR", TextImage(line, 7)));
    want += line;
    want.append(25, '\n');  // its line and 24 empty ones
  }
  const Result r = Qview(args);
  EXPECT_EQ(r.status, exit_status::kShown) << r.err;
  EXPECT_EQ(r.out, want);
}

TEST_F(QviewCommandTest, OtherAdaptersAndModes) {
  // 70h is dark text on a light background; plain text carries no colours, so the expected output
  // is the same for every case.
  const std::string file = Write("MONO.KVR", TextImage("MONO", 0x70));
  const struct {
    std::vector<std::string> args;
  } kCases[] = {
      {{"--adapter", "mda"}},
      {{"--adapter", "ega-mono"}},
      {{"--adapter", "cga", "--mode", "6"}},  // QVIEW leaves graphics for text
      {{"--mode", "0x12"}},
      {{"--mode", "2"}},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> args = c.args;
    args.push_back("--text");
    args.push_back(file);
    const Result r = Qview(args);
    EXPECT_EQ(r.status, exit_status::kShown) << r.err;
    // The trace prints args[1], the first option's value, which is the adapter or the mode.
    EXPECT_EQ(r.out, "MONO\n" + std::string(24, '\n')) << args[1];
  }
}

}  // namespace
}  // namespace pc::qview
