// PNG encoding of an indexed image: a palette image of 4 bits a pixel (up to 16 colours),
// with the pixel aspect recorded (pHYs) that makes the picture fill a 4:3 display, as the
// PC's monitor showed it: 640 x 400 pixels are 6:5 taller than wide.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "host/qview/bottom_part.h"
#include "host/qview/line_deflater.h"
#include "host/qview/screen_raster.h"
#include "host/render/cell_style.h"

namespace pc::qview {

class PngError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Pixels per unit along x and along y (the unit left unknown, so only the ratio counts).
struct PixelAspect {
  uint32_t x = 1;
  uint32_t y = 1;
};
PixelAspect DisplayAspect(int width, int height);

// Encodes image after image into one buffer that it keeps, so that a run of many images
// allocates once. Throws PngError; every pixel must index the palette (1 to 16 entries).
// The rows are compressed as they come, none held but the few that matches reach back to.
//
// Asked for two threads, it cuts a picture of many lines in two, on a text row's boundary
// for a screen: a second thread draws and compresses the bottom part while the calling
// thread does the top, and the two parts are joined into one stream (see BottomPart). A
// picture too small for that to pay, a machine with one processor for this process, or a
// thread that cannot be started gives one part, the same picture. The cut falls where the
// second thread finds the first one when it starts, so split pictures of one screen have
// the same pixels but not always the same bytes; one thread always writes the same bytes.
//
// One thread is the default: on the virtual machine this was measured on, a second thread
// cost one `qview --png` call more than it saved, in wall time and still more in CPU time
// (its start, its wake-up on another processor, and what the kernel does for a process
// that has run on two); see bench/README.md.
class PngEncoder {
 public:
  // max_threads 1 keeps every picture on the calling thread; 2 lets a large one be split.
  explicit PngEncoder(int max_threads = 1);
  ~PngEncoder();
  PngEncoder(const PngEncoder&) = delete;
  PngEncoder& operator=(const PngEncoder&) = delete;

  const std::vector<uint8_t>& Encode(const IndexedImage& image,
                                     std::span<const render::palette::Rgb> palette);
  // A screen's picture drawn a scan line at a time into the encoder's buffer; any of the
  // 16 colour numbers may show, so the palette has all 16.
  const std::vector<uint8_t>& Encode(ScreenRaster& raster,
                                     std::span<const render::palette::Rgb> palette);

  // For checking the joined streams: from now on a picture is cut at this line whenever
  // it lies within it (past its first line), whatever its size and the processors, and a
  // screen's cut need not be on a text row's boundary; nullopt to choose again.
  void CutAt(std::optional<int> line) { forced_cut_ = line; }

 private:
  // The rows of the picture, each from the call for its index; the pointer must stay
  // valid until the next call.
  using RowSource = std::function<const uint8_t*(int y)>;

  // Whether a picture of `height` lines is worth a second thread.
  bool WorthSplitting(int height);
  // distances: where the rows' repeats are looked for, in bytes of the filtered rows (those
  // beyond the deflate window left out). With lower_rows the picture may be cut, at a
  // multiple of `unit` lines, its bottom part read from them on a thread of its own.
  const std::vector<uint8_t>& EncodeRows(int width, int height,
                                         std::span<const render::palette::Rgb> palette,
                                         std::span<const size_t> distances, const RowSource& rows,
                                         int unit, const RowSource* lower_rows);

  int max_threads_;
  int processors_ = 0;  // for this process, asked when first needed
  std::optional<int> forced_cut_;
  LineDeflater deflater_;
  std::vector<uint8_t> out_;
  BottomPart lower_;
};

inline std::vector<uint8_t> EncodePng(const IndexedImage& image,
                                      std::span<const render::palette::Rgb> palette) {
  PngEncoder encoder;
  return encoder.Encode(image, palette);
}

}  // namespace pc::qview
