/*
 * Works out the palette registers and the colour plane mask that a mode set loads into the
 * attribute controller. DefaultPalette chooses a fixed monochrome table, an identity mapping or
 * sixteen IRGB colours passed through Encode, and for CGA-layout modes replaces the first four
 * entries with the result of CgaPaletteRegisters. The palette and the mask from ColourPlanesFor
 * belong together: the mask decides which entries a dot can reach. All results depend on the
 * arguments alone.
 */
#include "pc/bios/video_palette.h"

#include "pc/video/cga_palette.h"

namespace pc::video {

namespace {

constexpr uint8_t kMonoGraphicsMode = 0x0F;
constexpr uint8_t kTwoColour480Mode = 0x11;
constexpr uint8_t kCga320GreyMode = 0x05;
constexpr uint8_t kCga640Mode = 0x06;

constexpr uint8_t kRgb = 0x07;
constexpr uint8_t kIrgbBright = 0x08;
constexpr uint8_t kBrown = 0x06;
constexpr uint8_t kEga200Intensity = 0x10;
constexpr uint8_t kSecondaryRgb = 0x38;  // rgb of rgbRGB: one third of each
constexpr uint8_t kRgbRgbBrown = 0x14;   // red and a third of green
constexpr uint8_t kRgbRgbWhite = 0x3F;

// Monochrome: bit 3 video, bit 4 intensity.
constexpr PaletteRegisters kMonoText = {0x00, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08,
                                        0x10, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18};
// With planes 0 and 2 enabled a dot reaches entries 0, 1, 4 and 5 only: black, normal, and two
// bright ones.
constexpr PaletteRegisters kMonoGraphics = {0x00, 0x08, 0x00, 0x00, 0x18, 0x18, 0x00, 0x00,
                                            0x00, 0x08, 0x00, 0x00, 0x00, 0x18, 0x00, 0x00};

// On the colour EGA this holds for modes 4 to 6, 0Dh and 0Eh; its text modes and 10h use 350
// lines.
bool Sends200Lines(AdapterType adapter, const ModeInfo& mode) {
  return adapter == AdapterType::kEgaColor && mode.scan_lines <= kScanLines200;
}

// An IRGB colour as the palette value that shows it.
uint8_t Encode(AdapterType adapter, const ModeInfo& mode, uint8_t irgb) {
  if (Sends200Lines(adapter, mode)) {
    // Bright red (0Ch) becomes 04h + 10h = 14h here, but 04h + 38h = 3Ch in the rgbRGB form below.
    return static_cast<uint8_t>((irgb & kRgb) | ((irgb & kIrgbBright) ? kEga200Intensity : 0));
  }
  // Plain conversion would leave full green in colour 6 and show a dark yellow; halving the green
  // is needed only for this one, not for bright yellow (0Eh), which becomes 3Eh.
  if (irgb == kBrown) return kRgbRgbBrown;
  return static_cast<uint8_t>((irgb & kRgb) | ((irgb & kIrgbBright) ? kSecondaryRgb : 0));
}

// Planes of the dot value each kind of mode uses.
constexpr uint8_t kAllPlanes = 0x0F;
constexpr uint8_t kPlane0 = 0x01;
constexpr uint8_t kPlanes01 = 0x03;
constexpr uint8_t kPlanes02 = 0x05;  // video and intensity of the monochrome mode

}  // namespace

uint8_t ColourPlanesFor(const ModeInfo& mode) {
  switch (mode.mode) {
    case kMonoGraphicsMode:
      return kPlanes02;
    case kTwoColour480Mode:
    case kCga640Mode:
      return kPlane0;
    default:
      // Two bits per dot reach entries 0 to 3. Mode 6 shares the layout but has one bit, so its
      // case comes first.
      return mode.layout == Layout::kCgaGraphics ? kPlanes01 : kAllPlanes;
  }
}

PaletteRegisters DefaultPalette(AdapterType adapter, const ModeInfo& mode) {
  if (mode.monochrome() || adapter == AdapterType::kEgaMono) {
    return mode.mode == kMonoGraphicsMode ? kMonoGraphics : kMonoText;
  }
  // Catches mode 0Fh on the VGA, which the adapter test above lets through.
  if (mode.mode == kMonoGraphicsMode) return kMonoGraphics;
  PaletteRegisters values{};
  if (mode.layout == Layout::kLinear) {
    // 256 colours: the low nibble passes through unchanged to the colour table.
    for (int i = 0; i < kPaletteRegisterCount; ++i)
      values[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    return values;
  }
  for (int i = 0; i < kPaletteRegisterCount; ++i) {
    values[static_cast<size_t>(i)] = Encode(adapter, mode, static_cast<uint8_t>(i));
  }
  if (mode.mode == kTwoColour480Mode) {
    // Entry 0 stays black and every other one is white.
    for (int i = 1; i < kPaletteRegisterCount; ++i) values[static_cast<size_t>(i)] = kRgbRgbWhite;
  }
  // Comes last so that the colour select byte overrides entries 0 to 3; the rest keep their
  // standard colours, which the plane mask keeps out of reach.
  if (mode.layout == Layout::kCgaGraphics) {
    const auto cga = CgaPaletteRegisters(adapter, mode, mode.palette);
    for (size_t i = 0; i < cga.size(); ++i) values[i] = cga[i];
  }
  return values;
}

std::array<uint8_t, 4> CgaPaletteRegisters(AdapterType adapter, const ModeInfo& mode,
                                           uint8_t select) {
  // The two flags single out mode 6, with its two colours, and mode 5, with its own colour set;
  // mode 4 passes false for both.
  const auto colours =
      cga_palette::DotColours(select, mode.mode == kCga640Mode, mode.mode == kCga320GreyMode);
  std::array<uint8_t, 4> values{};
  for (size_t i = 0; i < colours.size(); ++i) values[i] = Encode(adapter, mode, colours[i]);
  return values;
}

}  // namespace pc::video
