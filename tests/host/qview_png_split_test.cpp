// Pictures cut in two and made by two threads: the joined stream is one zlib stream of the
// same lines as the picture made whole.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <random>
#include <stdexcept>
#include <vector>

#include "host/fonts/psf_font.h"
#include "host/qview/bottom_part.h"
#include "host/qview/line_deflater.h"
#include "host/qview/png_writer.h"
#include "host/qview/screen_raster.h"
#include "host/render/cell_style.h"
#include "snapshot/snapshot_image.h"
#include "tests/qview/png_reader.h"
#include "tests/qview/psf_fixture.h"

namespace pc::qview {
namespace {

// The IDAT chunks' data of a PNG, inflated by zlib, which checks the Adler-32; empty
// when the stream is broken.
std::vector<uint8_t> InflatedLines(const std::vector<uint8_t>& png, size_t expected) {
  std::vector<uint8_t> stream;
  for (size_t at = 8; at + 12 <= png.size();) {
    const size_t length =
        size_t{png[at]} << 24 | size_t{png[at + 1]} << 16 | size_t{png[at + 2]} << 8 | png[at + 3];
    if (std::memcmp(&png[at + 4], "IDAT", 4) == 0) {
      stream.insert(stream.end(), &png[at + 8], &png[at + 8] + length);
    }
    at += 12 + length;
  }
  std::vector<uint8_t> lines(expected + 1);
  uLongf size = lines.size();
  if (uncompress(lines.data(), &size, stream.data(), stream.size()) != Z_OK) return {};
  lines.resize(size);
  return lines;
}

// Every character with a spread of attributes.
DisplayedScreen KnownScreen() {
  snapshot::SnapshotImage image{};
  for (size_t cell = 0; cell < image.size() / 2; ++cell) {
    image[cell * 2] = static_cast<uint8_t>(cell);
    image[cell * 2 + 1] = static_cast<uint8_t>(cell * 37);
  }
  return snapshot::ScreenOfImage(image);
}

struct ScreenCase {
  const char* name;
  DisplayedScreen screen;
  const PsfFont* font;
  CellDots cells;
};

class PngSplit : public ::testing::Test {
 protected:
  PsfFont sixteen_ = PsfFont::Parse(testing::MakePsf1(16));
  PsfFont fourteen_ = PsfFont::Parse(testing::MakePsf1(14));
  PsfFont eight_lines_ = PsfFont::Parse(testing::MakePsf1(8));
  PsfFont twelve_wide_ = PsfFont::Parse(testing::MakePsf2(12, 14, 256));

  std::vector<ScreenCase> Screens() const {
    const DisplayedScreen known = KnownScreen();
    DisplayedScreen forty = known;
    forty.cols = 40;
    forty.cells.resize(40 * 25);
    DisplayedScreen mono = known;
    mono.monochrome = true;
    DisplayedScreen large = known;
    large.cols = 132;
    large.rows = 50;
    large.cells.resize(132 * 50);
    for (size_t i = 0; i < large.cells.size(); ++i) {
      large.cells[i] = i % 7 < 3 ? 0x1FCD : known.cells[i % known.cells.size()];
    }
    return {
        {"CGA: 8-dot cells", known, &sixteen_, kEightDotCells},
        {"VGA: 9-dot cells", known, &sixteen_, kNineDotCells},
        {"9 dots, no line graphics", known, &sixteen_, CellDots{9, false}},
        {"40 columns", forty, &sixteen_, kNineDotCells},
        {"MDA: 14 lines, underlines", mono, &fourteen_, kNineDotCells},
        {"8-line cells", known, &eight_lines_, kEightDotCells},
        {"a font 12 dots wide", known, &twelve_wide_, kNineDotCells},
        {"132 x 50", large, &sixteen_, kNineDotCells},
    };
  }
};

// Whatever the cut, and whether or not the encoder chooses one itself, the lines are
// those of the picture made on one thread, and the pixels those of the whole image.
TEST_F(PngSplit, SplitPicturesHoldTheSameLinesForEveryAdapter) {
  PngEncoder one;
  PngEncoder chosen(2);  // cut where its thread finds the top part
  PngEncoder middle;     // one encoder for every case: its buffers and thread reused
  for (const ScreenCase& c : Screens()) {
    SCOPED_TRACE(c.name);
    ScreenRaster raster(c.screen, *c.font, c.cells);
    const size_t bytes = static_cast<size_t>(raster.height()) * (raster.row_bytes() + 1);
    const std::vector<uint8_t> want =
        InflatedLines(one.Encode(raster, render::palette::kCga), bytes);
    ASSERT_EQ(want.size(), bytes);
    middle.CutAt(raster.height() / 2 / c.font->height() * c.font->height());
    for (PngEncoder* encoder : {&chosen, &middle}) {
      ScreenRaster again(c.screen, *c.font, c.cells);
      const std::vector<uint8_t> png = encoder->Encode(again, render::palette::kCga);
      EXPECT_TRUE(InflatedLines(png, bytes) == want);
      const testing::DecodedPng decoded = testing::ReadPng(png);
      ASSERT_TRUE(decoded.ok);
      const IndexedImage image = RasterizeScreen(c.screen, *c.font, c.cells);
      int wrong = 0;
      for (int y = 0; y < image.height && wrong < 3; ++y) {
        for (int x = 0; x < image.width && wrong < 3; ++x) {
          if (decoded.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) != image.At(x, y)) {
            ADD_FAILURE() << "pixel " << x << "," << y;
            ++wrong;
          }
        }
      }
    }
  }
}

// A cut at every text row's boundary of a screen, and at lines within a row.
TEST_F(PngSplit, ACutAnywhereGivesTheSameLines) {
  const DisplayedScreen screen = KnownScreen();
  ScreenRaster raster(screen, sixteen_, kNineDotCells);
  const size_t bytes = static_cast<size_t>(raster.height()) * (raster.row_bytes() + 1);
  PngEncoder one(1);
  const std::vector<uint8_t> want = InflatedLines(one.Encode(raster, render::palette::kCga), bytes);
  ASSERT_EQ(want.size(), bytes);
  std::vector<int> cuts;
  for (int row = 1; row < screen.rows; ++row) cuts.push_back(row * sixteen_.height());
  cuts.insert(cuts.end(), {1, 2, 17, 399});
  PngEncoder encoder;
  for (const int cut : cuts) {
    SCOPED_TRACE(cut);
    encoder.CutAt(cut);
    ScreenRaster fresh(screen, sixteen_, kNineDotCells);
    EXPECT_TRUE(InflatedLines(encoder.Encode(fresh, render::palette::kCga), bytes) == want);
  }
  // A cut outside the picture leaves it whole.
  encoder.CutAt(raster.height());
  EXPECT_TRUE(InflatedLines(encoder.Encode(raster, render::palette::kCga), bytes) == want);
}

// An indexed image of any width: rows wider than the deflate window match only runs.
TEST_F(PngSplit, IndexedImagesSplitToTheSameLines) {
  std::mt19937 random(3);
  const struct { int width, height; } kShapes[] = {{333, 240}, {640, 400}, {66000, 4}};
  for (const auto& shape : kShapes) {
    SCOPED_TRACE(shape.width);
    IndexedImage image(shape.width, shape.height);
    for (int y = 0; y < shape.height; ++y) {
      for (int x = 0; x < shape.width; ++x) {
        // Bands that repeat the row above, runs, and noise.
        const uint32_t r = random();
        image.Set(x, y, static_cast<uint8_t>(y % 8 < 4 ? (x / 50 + y / 8) % 16 : r % 5));
      }
    }
    const size_t bytes = static_cast<size_t>(shape.height) * (image.row_bytes + 1);
    PngEncoder one(1);
    const std::vector<uint8_t> want =
        InflatedLines(one.Encode(image, render::palette::kCga), bytes);
    ASSERT_EQ(want.size(), bytes);
    PngEncoder encoder;
    for (const int cut : {1, shape.height / 2, shape.height - 1}) {
      encoder.CutAt(cut);
      EXPECT_TRUE(InflatedLines(encoder.Encode(image, render::palette::kCga), bytes) == want)
          << "cut " << cut;
    }
  }
}

// The bottom part on its own: lines from a writer that may throw, the top part's units
// taken until the cut.
class BottomPartTest : public ::testing::Test {
 protected:
  static constexpr size_t kLine = 41;
  static constexpr int kHeight = 96;
  static constexpr int kUnit = 8;

  BottomPartTest() {
    std::mt19937 random(9);
    data_.resize(kLine * kHeight);
    for (size_t i = 0; i < data_.size(); ++i) {
      data_[i] =
          i >= kLine && random() % 4 != 0 ? data_[i - kLine] : static_cast<uint8_t>(random());
    }
    writer_ = [this](int y, uint8_t* out) {
      ++calls_;
      if (y == throw_at_) {
        if (throw_bad_alloc_) throw std::bad_alloc();
        throw std::runtime_error("line " + std::to_string(y));
      }
      std::memcpy(out, &data_[static_cast<size_t>(y) * kLine], kLine);
    };
  }

  BottomPart::Job Job(int cut) const {
    return {.lines = &writer_,
            .line_bytes = kLine,
            .height = kHeight,
            .unit = kUnit,
            .distances = distances_,
            .cut = cut};
  }

  // The top part's units on this thread, as the encoder takes them; the joined stream.
  std::vector<uint8_t> EncodeWith(BottomPart& bottom) {
    LineDeflater top;
    std::vector<uint8_t> stream;
    top.Begin(stream, kLine, distances_);
    int unit = 0;
    for (; unit < kHeight / kUnit && bottom.TopTakes(unit); ++unit) {
      for (int y = unit * kUnit; y < (unit + 1) * kUnit; ++y) {
        writer_(y, top.NextLine());
        top.CommitLine();
      }
    }
    if (unit == kHeight / kUnit) bottom.TopTakes(unit);
    const int cut = bottom.CutLine();
    EXPECT_EQ(cut % kUnit, 0);
    top.Finish(cut == kHeight);
    if (cut < kHeight) {
      const std::span<const uint8_t> rest = bottom.Wait();
      stream.insert(stream.end(), rest.begin(), rest.end());
      const auto adler = static_cast<uint32_t>(adler32_combine(
          top.Adler(), bottom.Adler(), static_cast<z_off_t>(kLine * (kHeight - cut))));
      for (int shift = 24; shift >= 0; shift -= 8)
        stream.push_back(static_cast<uint8_t>(adler >> shift));
    }
    return stream;
  }

  std::vector<uint8_t> data_;
  std::vector<size_t> distances_ = {1, kLine, 2 * kLine};
  BottomPart::LineWriter writer_;
  std::atomic<int> calls_{0};
  int throw_at_ = -1;
  bool throw_bad_alloc_ = false;
};

// However the race for the cut goes, each line is in the stream once, in order.
TEST_F(BottomPartTest, TheCutIsTakenByOneSideOnly) {
  BottomPart bottom;
  for (int run = 0; run < 50; ++run) {
    SCOPED_TRACE(run);
    ASSERT_TRUE(bottom.Start(Job(run % 5 == 0 ? 5 * kUnit : 0)));
    const std::vector<uint8_t> stream = EncodeWith(bottom);
    std::vector<uint8_t> back(data_.size() + 1);
    uLongf size = back.size();
    ASSERT_EQ(uncompress(back.data(), &size, stream.data(), stream.size()), Z_OK);
    back.resize(size);
    ASSERT_TRUE(back == data_);
    if (run % 5 == 0) {
      EXPECT_EQ(bottom.CutLine(), 5 * kUnit);
    }
  }
}

// What the bottom part's thread throws is thrown by Wait; the part after it is made anew.
TEST_F(BottomPartTest, ItsThreadsExceptionsReachTheCaller) {
  BottomPart bottom;
  throw_at_ = kHeight - 3;
  ASSERT_TRUE(bottom.Start(Job(kHeight / 2)));
  EXPECT_FALSE(bottom.TopTakes(kHeight / 2 / kUnit));
  EXPECT_THROW(bottom.Wait(), std::runtime_error);
  throw_bad_alloc_ = true;
  ASSERT_TRUE(bottom.Start(Job(kHeight / 2)));
  EXPECT_FALSE(bottom.TopTakes(kHeight / 2 / kUnit));
  EXPECT_THROW(bottom.Wait(), std::bad_alloc);
  throw_at_ = -1;
  ASSERT_TRUE(bottom.Start(Job(kHeight / 2)));
  const std::vector<uint8_t> stream = EncodeWith(bottom);
  std::vector<uint8_t> back(data_.size());
  uLongf size = back.size();
  EXPECT_EQ(uncompress(back.data(), &size, stream.data(), stream.size()), Z_OK);
}

// A top part that ends early (as one that throws) leaves no thread using its lines: a
// cut given, or one the thread claimed first, is waited for, else none is made.
TEST_F(BottomPartTest, AbandonedPartsUseNothingAfter) {
  for (const int cut : {0, kHeight / 2}) {
    SCOPED_TRACE(cut);
    calls_ = 0;
    BottomPart bottom;
    ASSERT_TRUE(bottom.Start(Job(cut)));
    bottom.Abandon();
    const int calls = calls_;
    if (cut != 0) {
      EXPECT_EQ(calls, kHeight - cut + 2);  // its lines and the two kept
    }
    bottom.Abandon();  // as often as it is asked
    EXPECT_EQ(calls_, calls);
  }
}

}  // namespace
}  // namespace pc::qview
