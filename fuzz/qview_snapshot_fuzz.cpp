// The snapshot path of qview: a file's bytes become the screen QVIEW shows (as many as a
// snapshot holds; a short file is padded here so that every renderer runs), and that
// screen goes to every output: ANSI, text, HTML with the rest of the input as its title,
// and the PNG raster in 80 columns (eight- and nine-dot cells) and in 40. Names, as
// messages print them, are made safe.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "host/fonts/psf_font.h"
#include "host/qview/html_renderer.h"
#include "host/qview/png_writer.h"
#include "host/qview/safe_text.h"
#include "host/qview/screen_raster.h"
#include "host/render/ansi_renderer.h"
#include "host/render/cell_style.h"
#include "host/render/text_renderer.h"
#include "snapshot/snapshot_image.h"
#include "snapshot/snapshot_names.h"

namespace {

// An 8x8 font of 256 glyphs whose rows are the glyph's number, built once.
const pc::fonts::PsfFont& Font() {
  static const pc::fonts::PsfFont font = [] {
    constexpr uint8_t kPsf1Magic[] = {0x36, 0x04};
    constexpr int kHeight = 8;
    std::vector<uint8_t> bytes(kPsf1Magic, kPsf1Magic + 2);
    bytes.push_back(0);  // 256 glyphs, no table
    bytes.push_back(kHeight);
    for (int glyph = 0; glyph < 256; ++glyph) bytes.insert(bytes.end(), kHeight, glyph);
    return pc::fonts::PsfFont::Parse(bytes);
  }();
  return font;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pc::snapshot::SnapshotImage image{};
  const size_t used = std::min(size, image.size());
  std::copy_n(data, used, image.begin());
  const std::string_view rest(reinterpret_cast<const char*>(data + used), size - used);

  pc::DisplayedScreen screen = pc::snapshot::ScreenOfImage(image);
  for (const bool blink : {true, false}) {
    screen.blink_enabled = blink;
    (void)pc::render::RenderStandalone(screen);
    (void)pc::render::RenderText(screen);
    const std::string safe = pc::qview::SafeText(rest);
    for (const char c : safe) {
      const auto byte = static_cast<uint8_t>(c);
      if (byte < 0x20 || byte == 0x7F) std::abort();  // a control byte survived
    }
    (void)pc::qview::RenderHtml(screen, safe);
  }
  pc::qview::IndexedImage raster = pc::qview::RasterizeScreen(screen, Font());
  (void)pc::qview::EncodePng(raster, pc::render::palette::kCga);
  // Nine-dot cells, as a VGA draws them: the ninth dot of the line-drawing characters.
  pc::qview::RasterizeScreen(screen, Font(), pc::qview::kNineDotCells, raster);
  if (raster.width != 720) std::abort();
  screen.cols = 40;
  screen.cells.resize(static_cast<size_t>(screen.cols * screen.rows));
  pc::qview::RasterizeScreen(screen, Font(), raster);
  if (raster.width != 640) std::abort();
  (void)pc::snapshot::SnapshotFileName(rest);
  return 0;
}
