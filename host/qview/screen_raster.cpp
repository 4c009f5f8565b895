#include "host/qview/screen_raster.h"

#include <array>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "host/render/cell_style.h"
#include "host/render/screen_shape.h"

namespace pc::qview {

namespace {

constexpr int kByteWidth = PsfFont::kBitsPerByte;
// The characters whose ninth dot repeats the eighth in line graphics mode.
constexpr uint8_t kFirstLineCharacter = 0xC0;
constexpr uint8_t kLastLineCharacter = 0xDF;
// A 40-column mode halves the dot clock: every dot is two pixels wide on the display, so
// the picture has the width of an 80-column one.
constexpr int kFullWidthColumns = 80;
constexpr int kNibbleBits = IndexedImage::kNibbleShift;

// Each byte of a glyph row as the mask of the nine dots of its cell, a nibble per dot,
// the first dot in the top nibble of 36 bits: Fh where the dot is set; the ninth (the
// lowest nibble) as the eighth, for the cells that repeat it.
constexpr std::array<uint64_t, 256> MakeDotMasks() {
  std::array<uint64_t, 256> masks{};
  for (size_t bits = 0; bits < masks.size(); ++bits) {
    for (int x = 0; x <= kByteWidth; ++x) {
      const int dot = x < kByteWidth ? x : kByteWidth - 1;
      if ((bits & (PsfFont::kLeftmostBit >> dot)) != 0) {
        masks[bits] |= uint64_t{IndexedImage::kNibbleMask} << (kNibbleBits * (kByteWidth - x));
      }
    }
  }
  return masks;
}
constexpr std::array<uint64_t, 256> kDotMasks = MakeDotMasks();
constexpr uint64_t kNinthDot = IndexedImage::kNibbleMask;
constexpr uint64_t kEveryNibble = 0x111111111;  // nine nibbles
// Bit 0 of a mask of repeated scan lines: the first line repeats nothing, so the bit
// marks a glyph's mask as worked out.
constexpr uint64_t kKnown = 1;
constexpr uint8_t kAllDots = 0xFF;
// The rows of a glyph that shows nothing, for the largest glyph there is.
constexpr std::array<uint8_t, PsfFont::kMaxDimension * PsfFont::kMaxDimension / kByteWidth>
    kBlankGlyph{};

void StoreBigEndian(uint8_t* out, uint32_t value) {
  if constexpr (std::endian::native == std::endian::little) value = __builtin_bswap32(value);
  std::memcpy(out, &value, sizeof value);
}

void StoreBigEndian64(uint8_t* out, uint64_t value) {
  if constexpr (std::endian::native == std::endian::little) value = __builtin_bswap64(value);
  std::memcpy(out, &value, sizeof value);
}

// A cell's part of a scan line in an 8-wide font: nine pixels, the first in the top
// nibble of 36 bits; an 8-dot cell uses the top eight.
inline uint64_t DotsOf(const ScreenRaster::CellRow& cell, int y, uint8_t last_line) {
  // The MDA draws its underline on the cell's last scan line, across the whole cell.
  // Its ninth dot too: the difference of the ninth pixel (fg ^ bg, a nibble) added back.
  const uint8_t underline = cell.underline & last_line;
  const uint64_t diff = cell.diff_nibbles | (underline & (cell.fg ^ cell.bg));
  return cell.bg_nibbles ^ (diff & kDotMasks[cell.bits[y] | underline]);
}
// The same on a line no underline shows on.
inline uint64_t DotsOf(const ScreenRaster::CellRow& cell, int y) {
  return cell.bg_nibbles ^ (cell.diff_nibbles & kDotMasks[cell.bits[y]]);
}

// A line of a pixel per byte into the image's two pixels per byte; with `widen` 2 every
// pixel fills a whole byte (the two halves of a doubled dot).
void PackLine(const uint8_t* line, int widen, size_t row_bytes, uint8_t* packed) {
  if (widen == 2) {
    for (size_t b = 0; b < row_bytes; ++b) {
      packed[b] = static_cast<uint8_t>(line[b] << IndexedImage::kNibbleShift | line[b]);
    }
    return;
  }
  for (size_t b = 0; b < row_bytes; ++b, line += IndexedImage::kPixelsPerByte) {
    packed[b] = static_cast<uint8_t>(line[0] << IndexedImage::kNibbleShift | line[1]);
  }
}

}  // namespace

CellDots NativeCellDots(AdapterType adapter) {
  switch (adapter) {
    case AdapterType::kVga:
    case AdapterType::kMda:
    case AdapterType::kEgaMono:
      return kNineDotCells;
    case AdapterType::kCga:
    case AdapterType::kEgaColor:
    case AdapterType::kMcga:
      return kEightDotCells;
  }
  return kEightDotCells;
}

ScreenRaster::ScreenRaster(const DisplayedScreen& screen, const PsfFont& font,
                           const CellDots& cells)
    : screen_(screen), font_(font), cells_(cells) {
  render::CheckScreenShape(screen);
  if (!screen.text_mode) throw std::invalid_argument("the screen is in a graphics mode");
  const bool eight_wide = font.width() == kByteWidth;
  cw_ = eight_wide ? cells.dots : font.width();
  widen_ = 2 * screen.cols > kFullWidthColumns ? 1 : 2;
  whole_rows_ = eight_wide && widen_ == 1 && (cw_ == kByteWidth || cw_ == kByteWidth + 1);
  width_ = screen.cols * cw_ * widen_;
  height_ = screen.rows * font.height();
  row_bytes_ = (static_cast<size_t>(width_) + IndexedImage::kPixelsPerByte - 1) /
               IndexedImage::kPixelsPerByte;
  row_cells_.resize(static_cast<size_t>(screen.cols));
  // A pixel per byte at most, and a blank one more for an odd width.
  line_.resize(static_cast<size_t>(screen.cols * cw_) + 1);
  if (!whole_rows_) packed_.resize(row_bytes_);
  if (whole_rows_) glyph_repeats_.assign(font.glyph_count(), 0);
}

uint64_t ScreenRaster::GlyphRepeats(size_t glyph) {
  uint64_t& repeats = glyph_repeats_[glyph];
  if (repeats == 0) {
    const uint8_t* bits = font_.GlyphBits(glyph).data();
    repeats = kKnown;
    for (int y = 1; y < font_.height(); ++y) {
      if (bits[y] == bits[y - 1]) repeats |= uint64_t{1} << y;
    }
  }
  return repeats;
}

void ScreenRaster::LoadTextRow(int row) {
  uint64_t repeats = ~kKnown;
  bool underlined = false;
  for (int col = 0; col < screen_.cols; ++col) {
    // A cell like the one before it (blanks, line characters) draws the same.
    if (col > 0 && screen_.Cell(row, col) == screen_.Cell(row, col - 1)) {
      row_cells_[static_cast<size_t>(col)] = row_cells_[static_cast<size_t>(col - 1)];
      continue;
    }
    const uint8_t c = screen_.Char(row, col);
    const render::CellLook look =
        render::LookOf(screen_.Attr(row, col), screen_.monochrome, screen_.blink_enabled);
    const std::optional<size_t> glyph = font_.GlyphOf(c);
    CellRow& cell = row_cells_[static_cast<size_t>(col)];
    cell.bits = look.glyph_visible && glyph ? font_.GlyphBits(*glyph).data() : kBlankGlyph.data();
    cell.fg = look.style.fg;
    cell.bg = look.style.bg;
    cell.bg_nibbles = cell.bg * kEveryNibble;
    cell.underline = look.style.underline ? kAllDots : 0;
    cell.ninth_repeats =
        cells_.line_graphics && c >= kFirstLineCharacter && c <= kLastLineCharacter ? 1 : 0;
    // The ninth dot's mask folded in once here rather than at every scan line.
    cell.diff_nibbles =
        (cell.fg ^ cell.bg) * kEveryNibble & (cell.ninth_repeats != 0 ? ~uint64_t{0} : ~kNinthDot);
    if (whole_rows_ && look.glyph_visible && glyph) repeats &= GlyphRepeats(*glyph);
    if (look.style.underline) {
      repeats &= ~(uint64_t{1} << (font_.height() - 1));
      underlined = true;
    }
  }
  text_row_ = row;
  underlined_ = underlined;
  repeats_ = whole_rows_ ? repeats : 0;
}

// One scan line of cells of an 8-wide font, eight or nine dots each, straight into the
// image's packing: a whole glyph row at a time.
void ScreenRaster::DrawEightWideLine(int y, bool last_line) {
  if (last_line && underlined_) {
    const auto dots = [y](const CellRow& cell) { return DotsOf(cell, y, kAllDots); };
    DrawCells(dots);
  } else {
    const auto dots = [y](const CellRow& cell) { return DotsOf(cell, y); };
    DrawCells(dots);
  }
}

template <typename Dots>
void ScreenRaster::DrawCells(const Dots& dots) {
  // Locals: a byte stored into the line could otherwise be the vectors' own pointers,
  // reloaded at every cell.
  uint8_t* out = line_.data();
  const CellRow* const cells = row_cells_.data();
  const size_t n = row_cells_.size();
  if (cw_ == kByteWidth) {
    for (size_t i = 0; i < n; ++i) {
      StoreBigEndian(out, static_cast<uint32_t>(dots(cells[i]) >> kNibbleBits));
      out += sizeof(uint32_t);
    }
    return;
  }
  // Nine dots: two cells fill nine bytes, the second starting in the low half of the fifth.
  constexpr int kSecondCellShift = 28;  // 64 bits less the 36 of the first cell
  constexpr int kLastByteShift = 8;
  size_t i = 0;
  for (; i + 1 < n; i += 2) {
    const uint64_t a = dots(cells[i]);
    const uint64_t b = dots(cells[i + 1]);
    StoreBigEndian64(out, a << kSecondCellShift | b >> kLastByteShift);
    out[8] = static_cast<uint8_t>(b);
    out += 9;
  }
  if (i < n) {
    const uint64_t a = dots(cells[i]);
    StoreBigEndian(out, static_cast<uint32_t>(a >> kNibbleBits));
    out[4] = static_cast<uint8_t>((a & kNinthDot) << kNibbleBits);
  }
}

// A scan line of cells of any width and a font of any width, a pixel per byte and a dot
// at a time.
void ScreenRaster::DrawAnyWidthLine(int y, bool last_line) {
  uint8_t* out = line_.data();
  for (const CellRow& cell : row_cells_) {
    const uint8_t* bits = cell.bits + static_cast<size_t>(y) * font_.row_bytes();
    bool on = false;
    for (int x = 0; x < cw_; ++x) {
      if (cell.underline != 0 && last_line) {
        on = true;
      } else if (x < font_.width()) {
        on = (bits[x / kByteWidth] & (PsfFont::kLeftmostBit >> (x % kByteWidth))) != 0;
      } else {
        on = on && cell.ninth_repeats != 0;  // `on` still holds the eighth dot
      }
      *out++ = on ? cell.fg : cell.bg;
    }
  }
}

const uint8_t* ScreenRaster::Line(int y) {
  const int ch = font_.height();
  if (y / ch != text_row_) LoadTextRow(y / ch);
  const int line = y % ch;
  const bool last_line = line == ch - 1;
  if (whole_rows_) {
    // The line drawn last, again.
    if (drawn_ == y - 1 && line != 0 && (repeats_ >> line & 1) != 0) {
      drawn_ = y;
      return line_.data();
    }
    DrawEightWideLine(line, last_line);
    drawn_ = y;
    return line_.data();
  }
  DrawAnyWidthLine(line, last_line);
  PackLine(line_.data(), widen_, row_bytes_, packed_.data());
  return packed_.data();
}

void RasterizeScreen(const DisplayedScreen& screen, const PsfFont& font, const CellDots& cells,
                     IndexedImage& image) {
  ScreenRaster raster(screen, font, cells);
  image.Resize(raster.width(), raster.height());
  for (int y = 0; y < raster.height(); ++y) {
    std::memcpy(&image.data[static_cast<size_t>(y) * image.row_bytes], raster.Line(y),
                image.row_bytes);
  }
}

}  // namespace pc::qview
