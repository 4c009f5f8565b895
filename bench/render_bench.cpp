// Rendering the displayed screen: a full ANSI frame, a frame with one changed cell, an
// unchanged frame and the plain-text form. Bytes of output go out as counters.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "host/render/ansi_renderer.h"
#include "host/render/text_renderer.h"
#include "pc/displayed_screen.h"

namespace pc::render {
namespace {

// A busy screen: every byte value and a spread of attributes, so SGR changes often.
DisplayedScreen BusyScreen() {
  DisplayedScreen s;
  s.cells.resize(static_cast<size_t>(s.rows * s.cols));
  for (size_t i = 0; i < s.cells.size(); ++i) {
    // The colours change every nine cells: cells 0 to 8 get 0x07, cell 9 starts 0x08. The sum
    // stays within 0x07 to 0x76, so bit 7 of the attribute is never set.
    const auto attr = static_cast<uint8_t>(0x07 + (i / 9) % 0x70);
    // The attribute is the high byte and the character the low one. 13 is odd, so any 256 cells in
    // a row hold all 256 byte values once.
    s.cells[i] = static_cast<uint16_t>(attr << 8 | (i * 13) % 256);
  }
  return s;
}

// A typical application screen: blue window, a menu bar and a status line.
DisplayedScreen TypicalScreen() {
  DisplayedScreen s;
  s.cells.assign(static_cast<size_t>(s.rows * s.cols), 0x1720);
  const std::string words = "The quick brown fox jumps over the lazy dog. ";
  // Rows 0 and 24 are left for the bars below; the fixed 24 relies on a default screen of at least
  // 25 rows.
  for (int row = 1; row < 24; ++row) {
    for (int col = 0; col < s.cols; ++col) {
      // Each row starts seven letters further into the sentence, so neighbouring rows differ: row
      // 1 starts at index 7, row 2 at 14.
      s.cells[static_cast<size_t>(row * s.cols + col)] = static_cast<uint16_t>(
          0x1F00 | static_cast<uint8_t>(words[(row * 7 + col) % words.size()]));
    }
  }
  for (int col = 0; col < s.cols; ++col) {
    s.cells[static_cast<size_t>(col)] = static_cast<uint16_t>(0x7000 | ' ');
    s.cells[static_cast<size_t>(24 * s.cols + col)] = static_cast<uint16_t>(0x3000 | ' ');
  }
  return s;
}

ColourDepth DepthArg(const benchmark::State& state) {
  return state.range(1) != 0 ? ColourDepth::kTrueColour : ColourDepth::k16;
}
DisplayedScreen ScreenArg(const benchmark::State& state) {
  return state.range(0) != 0 ? BusyScreen() : TypicalScreen();
}

void BM_AnsiFullScreen(benchmark::State& state) {
  const DisplayedScreen s = ScreenArg(state);
  AnsiRenderer r(AnsiOptions{DepthArg(state)});
  std::string out;
  for (auto _ : state) {
    // The renderer remembers the last frame, so without this every pass after the first would
    // measure an unchanged screen.
    r.Invalidate();
    out.clear();
    r.Render(s, out);
    benchmark::DoNotOptimize(out.data());
  }
  // The string is cleared on each pass, so this is the size of one frame, not a sum.
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_AnsiFullScreen)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"busy", "truecolour"});

void BM_AnsiOneChangedCell(benchmark::State& state) {
  DisplayedScreen s = ScreenArg(state);
  AnsiRenderer r(AnsiOptions{DepthArg(state)});
  std::string out;
  // Draws the whole screen once outside the timing, so that the loop pays only for the difference.
  r.Render(s, out);
  const size_t cell = static_cast<size_t>(12 * s.cols + 40);
  const uint16_t a = s.cells[cell];
  // On the typical screen this cell is 0x1F20, a space, and becomes 0x1F21, an exclamation mark.
  const auto b = static_cast<uint16_t>(a ^ 0x0001);  // another character, same colours
  size_t bytes = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    // The first pass must write b, since the frame drawn above already shows a; from then on the
    // two alternate and every frame has one change.
    s.cells[cell] = (frames & 1) ? a : b;
    out.clear();
    r.Render(s, out);
    bytes += out.size();
    ++frames;
    benchmark::DoNotOptimize(out.data());
  }
  // An average, as the two characters may take different numbers of bytes.
  state.counters["bytes"] = static_cast<double>(bytes) / static_cast<double>(frames);
}
BENCHMARK(BM_AnsiOneChangedCell)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"busy", "truecolour"});

void BM_AnsiUnchanged(benchmark::State& state) {
  const DisplayedScreen s = TypicalScreen();
  AnsiRenderer r;
  std::string out;
  // This first frame's bytes are cleared in the loop and stay out of the counter.
  r.Render(s, out);
  for (auto _ : state) {
    out.clear();
    r.Render(s, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_AnsiUnchanged);

void BM_AnsiStandalone(benchmark::State& state) {
  const DisplayedScreen s = TypicalScreen();
  std::string out;
  for (auto _ : state) {
    out = RenderStandalone(s);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_AnsiStandalone);

void BM_TextScreen(benchmark::State& state) {
  const DisplayedScreen s = BusyScreen();
  std::string out;
  for (auto _ : state) {
    out = RenderText(s);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_TextScreen);

}  // namespace
}  // namespace pc::render
