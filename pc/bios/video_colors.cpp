#include "pc/bios/video_colors.h"

namespace pc::video {

namespace {

constexpr uint8_t kFull = 63;
constexpr uint8_t kTwoThirds = 42;
constexpr uint8_t kOneThird = 21;
constexpr int kCgaColors = 16;
constexpr int kGrays = 16;
constexpr int kFirstGray = kCgaColors;
constexpr int kFirstHue = kFirstGray + kGrays;
constexpr int kHuesPerBlock = 24;
constexpr int kStepsPerSide = 4;  // from one corner of the colour wheel to the next
constexpr int kSides = kHuesPerBlock / kStepsPerSide;

// The brightest component of each intensity's blocks.
constexpr std::array<int, 3> kIntensities{63, 28, 16};

// The weakest component of a block, as a fraction of the brightest: none at high
// saturation, a half at medium, five sevenths at low.
struct Fraction {
  int num, den;
};
constexpr std::array<Fraction, 3> kSaturationFloors{{{0, 1}, {1, 2}, {5, 7}}};

// The corners of the colour wheel, in the order the hues walk round it: 1 is a component
// at the block's brightest, 0 at its weakest.
constexpr std::array<std::array<int, 3>, kSides + 1> kWheel{{
    {0, 0, 1},  // blue
    {1, 0, 1},  // magenta
    {1, 0, 0},  // red
    {1, 1, 0},  // yellow
    {0, 1, 0},  // green
    {0, 1, 1},  // cyan
    {0, 0, 1},  // and back to blue
}};

constexpr std::array<uint8_t, kCgaColors> kPaletteRegisters{
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

// A block's five levels between its weakest and brightest component, evenly spaced and
// rounded to the nearer step (halves down).
std::array<uint8_t, kStepsPerSide + 1> Levels(int brightest, int weakest) {
  std::array<uint8_t, kStepsPerSide + 1> levels{};
  for (int k = 0; k <= kStepsPerSide; ++k) {
    levels[static_cast<size_t>(k)] =
        static_cast<uint8_t>(weakest + ((brightest - weakest) * k + 1) / kStepsPerSide);
  }
  return levels;
}

std::array<Rgb, kDacEntries> Build256() {
  std::array<Rgb, kDacEntries> table{};  // what no block fills stays black
  for (int i = 0; i < kCgaColors; ++i) {
    table[static_cast<size_t>(i)] = EgaColor(kPaletteRegisters[static_cast<size_t>(i)]);
  }
  for (int i = 0; i < kGrays; ++i) {
    const auto gray = static_cast<uint8_t>((kFull * i + (kGrays - 1) / 2) / (kGrays - 1));
    table[static_cast<size_t>(kFirstGray + i)] = {gray, gray, gray};
  }
  size_t entry = kFirstHue;
  for (const int brightest : kIntensities) {
    for (const Fraction floor : kSaturationFloors) {
      const auto levels = Levels(brightest, brightest * floor.num / floor.den);
      for (int hue = 0; hue < kHuesPerBlock; ++hue) {
        const auto& from = kWheel[static_cast<size_t>(hue / kStepsPerSide)];
        const auto& to = kWheel[static_cast<size_t>(hue / kStepsPerSide + 1)];
        const int step = hue % kStepsPerSide;
        Rgb rgb{};
        for (size_t c = 0; c < rgb.size(); ++c) {
          rgb[c] = levels[static_cast<size_t>(from[c] * kStepsPerSide + (to[c] - from[c]) * step)];
        }
        table[entry++] = rgb;
      }
    }
  }
  return table;
}

}  // namespace

Rgb EgaColor(uint8_t n) {
  auto level = [n](int primary, int secondary) {
    return static_cast<uint8_t>(((n >> primary) & 1) * kTwoThirds +
                                ((n >> secondary) & 1) * kOneThird);
  };
  return {level(2, 5), level(1, 4), level(0, 3)};
}

const std::array<uint8_t, 16>& DefaultPaletteRegisters() {
  return kPaletteRegisters;
}

const std::array<Rgb, kDacEntries>& Default256Colors() {
  static const std::array<Rgb, kDacEntries> table = Build256();
  return table;
}

uint8_t GraySum(const Rgb& rgb) {
  constexpr int kRed = 30, kGreen = 59, kBlue = 11, kWhole = 100;
  return static_cast<uint8_t>((kRed * rgb[0] + kGreen * rgb[1] + kBlue * rgb[2] + kWhole / 2) /
                              kWhole);
}

}  // namespace pc::video
