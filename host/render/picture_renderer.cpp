#include "host/render/picture_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>

#include "host/render/cell_style.h"

namespace pc::render {

namespace {

constexpr std::string_view kReset = "\x1b[0m";
constexpr std::string_view kResetAndClear = "\x1b[0m\x1b[2J";
constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kUpperHalfBlock = "\xE2\x96\x80";
constexpr std::string_view kBlank = " ";
constexpr int kDotsPerCell = 2;
// A monitor's width to height.
constexpr int kAspectWidth = 4;
constexpr int kAspectHeight = 3;

namespace sgr {
constexpr unsigned kForeground = 30;
constexpr unsigned kBackground = 40;
constexpr unsigned kBrightForeground = 90;
constexpr unsigned kBrightBackground = 100;
}  // namespace sgr

// The terminal's colours run red, green, blue in bits 0..2; the PC's blue, green, red.
unsigned AnsiColour(size_t index) {
  return static_cast<unsigned>(((index & 1u) << 2) | (index & 2u) | ((index >> 2) & 1u));
}

size_t NearestOf16(Rgb24 c) {
  size_t best = 0;
  int best_distance = std::numeric_limits<int>::max();
  for (size_t i = 0; i < palette::kCga.size(); ++i) {
    const palette::Rgb& p = palette::kCga[i];
    const int dr = c.r - p.r;
    const int dg = c.g - p.g;
    const int db = c.b - p.b;
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance) {
      best_distance = distance;
      best = i;
    }
  }
  return best;
}

// The nearest of the 16 for every colour, at 5 bits a component, worked out once.
constexpr int kLevelBits = 5;
constexpr int kLevelShift = 8 - kLevelBits;
constexpr int kLevels = 1 << kLevelBits;
constexpr int kHalfLevel = 1 << (kLevelShift - 1);  // the middle of a level's range

size_t NearestPaletteIndex(Rgb24 c) {
  static const std::vector<uint8_t> table = [] {
    std::vector<uint8_t> t(kLevels * kLevels * kLevels);
    auto at = [](int level) { return static_cast<uint8_t>((level << kLevelShift) | kHalfLevel); };
    for (int r = 0; r < kLevels; ++r) {
      for (int g = 0; g < kLevels; ++g) {
        for (int b = 0; b < kLevels; ++b) {
          t[static_cast<size_t>((r * kLevels + g) * kLevels + b)] =
              static_cast<uint8_t>(NearestOf16({at(r), at(g), at(b)}));
        }
      }
    }
    return t;
  }();
  return table[static_cast<size_t>(
      (((c.r >> kLevelShift) * kLevels) + (c.g >> kLevelShift)) * kLevels + (c.b >> kLevelShift))];
}

void AppendColour(Rgb24 c, bool background, ColourDepth depth, std::string& out) {
  if (depth == ColourDepth::kTrueColour) {
    out.append(background ? "48;2;" : "38;2;");
    AppendDecimal(c.r, out);
    out.push_back(';');
    AppendDecimal(c.g, out);
    out.push_back(';');
    AppendDecimal(c.b, out);
    return;
  }
  const size_t index = NearestPaletteIndex(c);
  const bool bright = (index & palette::kBright) != 0;
  const unsigned base = background ? (bright ? sgr::kBrightBackground : sgr::kBackground)
                                   : (bright ? sgr::kBrightForeground : sgr::kForeground);
  AppendDecimal(base + AnsiColour(index), out);
}

// Light from a monitor level and back, on a monitor of gamma 2.2, in 12 bits.
constexpr double kGamma = 2.2;
constexpr int kLinearSteps = 4096;
constexpr double kMaxLevel = 255.0;

struct LinearRgb {
  uint16_t r, g, b;
};

uint16_t ToLinear(uint8_t level) {
  static const auto table = [] {
    std::array<uint16_t, 256> t{};
    for (size_t v = 0; v < t.size(); ++v) {
      t[v] = static_cast<uint16_t>(
          std::lround(std::pow(static_cast<double>(v) / kMaxLevel, kGamma) * (kLinearSteps - 1)));
    }
    return t;
  }();
  return table[level];
}

uint8_t FromLinear(uint64_t light) {
  static const auto table = [] {
    std::array<uint8_t, kLinearSteps> t{};
    for (size_t l = 0; l < t.size(); ++l) {
      t[l] = static_cast<uint8_t>(std::lround(
          std::pow(static_cast<double>(l) / (kLinearSteps - 1), 1.0 / kGamma) * kMaxLevel));
    }
    return t;
  }();
  return table[std::min<uint64_t>(light, kLinearSteps - 1)];
}

}  // namespace

CellArea FitPicture(int cols, int rows) {
  if (cols <= 0 || rows <= 0) return {};
  // In dots of half a cell each: as wide as fits, then as high as that width allows.
  const int high = rows * kDotsPerCell;
  const int wide = std::min(cols, (high * kAspectWidth + kAspectHeight / 2) / kAspectHeight);
  const int dots_high =
      std::clamp((wide * kAspectHeight + kAspectWidth / 2) / kAspectWidth, 1, high);
  return {std::max(wide, 1), (dots_high + 1) / kDotsPerCell};
}

void PictureRenderer::InvalidateRow(int row) {
  if (!valid_ || row < 0 || row >= area_.rows) return;
  stale_rows_[static_cast<size_t>(row)] = true;
}

Rgb24 PictureRenderer::Shown(Rgb24 colour) const {
  if (colours_ == ColourDepth::kTrueColour) return colour;
  const palette::Rgb& p = palette::kCga[NearestPaletteIndex(colour)];
  return {p.r, p.g, p.b};
}

// Each of the area's dots averages the block of picture dots it covers (one dot or more,
// so a picture smaller than the area is sampled). The average is of light, not of monitor
// levels: a thin line over a dark block gives the grey the eye sees from afar instead of
// fading into the dark.
void PictureRenderer::Scale(const DisplayedPicture& picture, CellArea area) {
  const int out_w = area.cols;
  const int out_h = area.rows * kDotsPerCell;
  std::vector<int> x_begin(static_cast<size_t>(out_w) + 1);
  for (int x = 0; x <= out_w; ++x) {
    x_begin[static_cast<size_t>(x)] = static_cast<int>(int64_t{x} * picture.width / out_w);
  }
  next_.assign(static_cast<size_t>(area.cols * area.rows), Cell{});
  std::array<LinearRgb, DisplayedPicture::kColours> linear;
  for (size_t i = 0; i < linear.size(); ++i) {
    const Rgb24& c = picture.colours[i];
    linear[i] = {ToLinear(c.r), ToLinear(c.g), ToLinear(c.b)};
  }
  for (int y = 0; y < out_h; ++y) {
    const int y0 = static_cast<int>(int64_t{y} * picture.height / out_h);
    const int y1 = std::max(y0 + 1, static_cast<int>(int64_t{y + 1} * picture.height / out_h));
    for (int x = 0; x < out_w; ++x) {
      const int x0 = x_begin[static_cast<size_t>(x)];
      const int x1 = std::max(x0 + 1, x_begin[static_cast<size_t>(x) + 1]);
      uint64_t r = 0, g = 0, b = 0;
      for (int sy = y0; sy < y1; ++sy) {
        const uint8_t* row = picture.pixels.data() + static_cast<size_t>(sy) * picture.width;
        for (int sx = x0; sx < x1; ++sx) {
          const LinearRgb& c = linear[row[sx]];
          r += c.r;
          g += c.g;
          b += c.b;
        }
      }
      const auto n = static_cast<uint64_t>((y1 - y0) * (x1 - x0));
      const Rgb24 average{FromLinear((r + n / 2) / n), FromLinear((g + n / 2) / n),
                          FromLinear((b + n / 2) / n)};
      Cell& cell = next_[static_cast<size_t>((y / kDotsPerCell) * area.cols + x)];
      (y % kDotsPerCell == 0 ? cell.upper : cell.lower) = Shown(average);
    }
  }
}

void PictureRenderer::SetPen(std::optional<Rgb24> fg, Rgb24 bg, std::string& out) {
  const bool fg_same = !fg || (pen_ && pen_->fg == *fg);
  const bool bg_same = pen_ && pen_->bg == bg;
  if (fg_same && bg_same && pen_) return;
  out.append(kCsi);
  bool any = false;
  if (!pen_ || !fg_same) {
    AppendColour(fg.value_or(bg), false, colours_, out);
    any = true;
  }
  if (!bg_same) {
    if (any) out.push_back(';');
    AppendColour(bg, true, colours_, out);
  }
  out.push_back('m');
  pen_ = Pen{fg.value_or(pen_ ? pen_->fg : bg), bg};
}

void PictureRenderer::WriteCell(const Cell& cell, std::string& out) {
  // A cell of one colour is a blank on that background, whatever the foreground is.
  if (cell.upper == cell.lower) {
    SetPen(std::nullopt, cell.lower, out);
    out.append(kBlank);
  } else {
    SetPen(cell.upper, cell.lower, out);
    out.append(kUpperHalfBlock);
  }
}

// A picture whose dots do not fill its width and height is a host programming error, and
// an empty area has nothing to draw: neither draws anything.
bool PictureRenderer::Drawable(const DisplayedPicture& picture, CellArea area) {
  return area.cols > 0 && area.rows > 0 && picture.width > 0 && picture.height > 0 &&
         picture.pixels.size() == static_cast<size_t>(picture.width) * picture.height;
}

std::string PictureRenderer::Standalone(const DisplayedPicture& picture, CellArea area,
                                        ColourDepth colours) {
  std::string out;
  if (!Drawable(picture, area)) return out;
  PictureRenderer renderer(colours);
  renderer.Scale(picture, area);
  for (int row = 0; row < area.rows; ++row) {
    renderer.pen_.reset();
    for (int col = 0; col < area.cols; ++col) {
      renderer.WriteCell(renderer.next_[static_cast<size_t>(row * area.cols + col)], out);
    }
    out.append(kReset);
    out.push_back('\n');
  }
  return out;
}

void PictureRenderer::Render(const DisplayedPicture& picture, CellArea area, std::string& out) {
  if (!Drawable(picture, area)) return;
  const bool full = !valid_ || area != area_;
  // The same picture on the same cells: nothing to scale or compare (the common case of a
  // program waiting for a key).
  if (!full && picture.pixels == drawn_pixels_ && picture.colours == drawn_colours_ &&
      std::find(stale_rows_.begin(), stale_rows_.end(), true) == stale_rows_.end()) {
    return;
  }
  drawn_pixels_ = picture.pixels;
  drawn_colours_ = picture.colours;
  if (full) {
    out.append(kResetAndClear);
    out.append(kHideCursor);
    valid_ = true;
    area_ = area;
    shadow_.assign(static_cast<size_t>(area.cols * area.rows), Cell{});
    stale_rows_.assign(static_cast<size_t>(area.rows), false);
    pen_.reset();
    at_.reset();
  }
  Scale(picture, area);
  for (int row = 0; row < area.rows; ++row) {
    const bool whole = full || stale_rows_[static_cast<size_t>(row)];
    stale_rows_[static_cast<size_t>(row)] = false;
    for (int col = 0; col < area.cols; ++col) {
      const size_t i = static_cast<size_t>(row * area.cols + col);
      if (!whole && next_[i] == shadow_[i]) continue;
      const TerminalPosition to{row, col};
      if (at_ != to) AppendMove(at_, to, out);
      WriteCell(next_[i], out);
      shadow_[i] = next_[i];
      // Past the last column the cursor's place depends on auto-wrap: move absolutely.
      at_ = col + 1 < area.cols ? std::optional(TerminalPosition{row, col + 1}) : std::nullopt;
    }
  }
}

}  // namespace pc::render
