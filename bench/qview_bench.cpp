// The stages of one `qview --png` call inside the process: the cell font loaded, the PC
// booted and QVIEW run on one snapshot, the screen drawn as pixels, the PNG encoded and the
// file written in place. bench/qview/compare.py measures whole calls against another tool.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/fonts/cell_fonts.h"
#include "host/qview/atomic_file.h"
#include "host/qview/png_writer.h"
#include "host/qview/qview_session.h"
#include "host/qview/screen_raster.h"
#include "host/render/cell_style.h"
#include "snapshot/snapshot_image.h"

namespace pc::qview {
namespace {

namespace fs = std::filesystem;
using fonts::LoadCellFont;

constexpr int kVgaCellLines = 16;

// A framed application screen: menu bar, double frame, text, status line.
snapshot::SnapshotImage FramedImage() {
  snapshot::SnapshotImage image{};
  const std::string words = "the quick brown fox jumps over a lazy dog while snapshots wait ";
  const std::string menu = " File  Edit  Search  Options";
  constexpr int kRows = 25;
  constexpr int kCols = 80;
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) {
      uint8_t ch = static_cast<uint8_t>(words[static_cast<size_t>(r * 78 + c) % words.size()]);
      uint8_t attr = 0x17;
      if (r == 0) {
        ch = c < static_cast<int>(menu.size()) ? static_cast<uint8_t>(menu[c]) : ' ';
        attr = 0x70;
      } else if (r == kRows - 1) {
        ch = ' ';
        attr = 0x30;
      } else if (r == 1 || r == kRows - 2) {
        ch = c == 0 ? (r == 1 ? 0xC9 : 0xC8) : c == kCols - 1 ? (r == 1 ? 0xBB : 0xBC) : 0xCD;
        attr = 0x1F;
      } else if (c == 0 || c == kCols - 1) {
        ch = 0xBA;
        attr = 0x1F;
      }
      const size_t at = static_cast<size_t>(r * kCols + c) * 2;
      image[at] = ch;
      image[at + 1] = attr;
    }
  }
  return image;
}

// A folder of its own under the temporary folder, removed at the end.
class BenchFolder {
 public:
  BenchFolder() {
    std::string pattern = (fs::temp_directory_path() / "qview-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~BenchFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void BM_QviewLoadCellFont(benchmark::State& state) {
  for (auto _ : state) {
    PsfFont font = LoadCellFont(static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(font.glyph_count());
  }
}
BENCHMARK(BM_QviewLoadCellFont)->Arg(16)->Arg(14)->Arg(8);

void BM_QviewSession(benchmark::State& state) {
  BenchFolder folder;
  const snapshot::SnapshotImage image = FramedImage();
  std::ofstream(folder.path() / "SHOT.KVR", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()),
             static_cast<std::streamsize>(image.size()));
  SessionConfig config;
  dos::DriveConfig drive;
  drive.letter = 'D';
  drive.folder = folder.path();
  drive.read_only = true;
  config.drives.push_back(drive);
  const std::vector<std::string> tails = {" D:\\SHOT.KVR"};
  for (auto _ : state) {
    size_t cells = 0;
    RunQviewSession(config, tails,
                    [&](size_t, const QviewRun& run) { cells = run.screen.cells.size(); });
    benchmark::DoNotOptimize(cells);
  }
}
BENCHMARK(BM_QviewSession)->Unit(benchmark::kMicrosecond);

void BM_QviewRasterize(benchmark::State& state) {
  const PsfFont font = LoadCellFont(kVgaCellLines);
  const DisplayedScreen screen = snapshot::ScreenOfImage(FramedImage());
  const CellDots cells = state.range(0) == 9 ? kNineDotCells : kEightDotCells;
  IndexedImage image;
  for (auto _ : state) {
    RasterizeScreen(screen, font, cells, image);
    benchmark::DoNotOptimize(image.data.data());
  }
}
BENCHMARK(BM_QviewRasterize)->Arg(8)->Arg(9)->Unit(benchmark::kMicrosecond);

// range(0): the threads the encoder may use.
void BM_QviewEncodePng(benchmark::State& state) {
  const PsfFont font = LoadCellFont(kVgaCellLines);
  const IndexedImage image =
      RasterizeScreen(snapshot::ScreenOfImage(FramedImage()), font, kNineDotCells);
  PngEncoder encoder(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = encoder.Encode(image, render::palette::kCga).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_QviewEncodePng)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// What a `qview --png` call does: the screen drawn a scan line at a time as the encoder
// takes the lines; range(0) is the threads it may use (with 2, a thread started for each
// picture, as a call of many files does).
void BM_QviewScreenPng(benchmark::State& state) {
  const PsfFont font = LoadCellFont(kVgaCellLines);
  const DisplayedScreen screen = snapshot::ScreenOfImage(FramedImage());
  PngEncoder encoder(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    ScreenRaster raster(screen, font, kNineDotCells);
    bytes = encoder.Encode(raster, render::palette::kCga).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_QviewScreenPng)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Writing a picture's bytes in place, flushed to the disk first; range(0) is 1 when an
// earlier picture is replaced.
void BM_QviewWriteOutput(benchmark::State& state) {
  BenchFolder folder;
  const std::vector<uint8_t> bytes(18000, 0x55);
  const bool replace = state.range(0) != 0;
  size_t n = 0;
  for (auto _ : state) {
    const fs::path target = folder.path() / (replace ? "one.png" : std::to_string(n++) + ".png");
    WriteFileAtomically(target, bytes);
  }
}
BENCHMARK(BM_QviewWriteOutput)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pc::qview
