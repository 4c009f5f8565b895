#include "pc/video/picture_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <vector>

#include "pc/video/cga_palette.h"

namespace pc {

namespace {

// The BIOS modes by how their dots lie in memory.
constexpr uint8_t kCga320Mode = 0x04;
constexpr uint8_t kCga320GreyMode = 0x05;
constexpr uint8_t kCga640Mode = 0x06;
constexpr uint8_t kTwoColour480Mode = 0x11;
constexpr uint8_t k256ColourMode = 0x13;
constexpr uint8_t kFirstPlanarMode = 0x0D;
constexpr uint8_t kLastPlanarMode = 0x12;
constexpr int kPlanarColours = 16;

constexpr int kBitsPerByte = 8;
constexpr int kDotsPerColumn = 8;
constexpr int kCgaLines = 200;
constexpr uint32_t kCgaBankSize = 0x2000;  // even scan lines, then odd ones
constexpr uint32_t kCgaBytesPerLine = 80;
constexpr uint32_t kGraphicsWindow = 0x10000;
// Mode 13h chains the four planes: one start address step is four dots.
constexpr uint32_t kChainedBytesPerAddress = 4;
// The CGA's 6845 counts words.
constexpr uint32_t kCgaBytesPerAddress = 2;

constexpr uint8_t kIrgbBright = 0x08;

// The attribute controller past its 16 palette registers.
constexpr int kColourPlaneEnable = 0x12;
constexpr int kColourSelect = 0x14;
constexpr uint8_t kModePaletteBits54 = 0x80;  // colour select gives colour bits 5-4
constexpr uint8_t kPaletteMask = 0x3F;
constexpr uint8_t kLowPaletteMask = 0x0F;
constexpr uint8_t kSelectBits54 = 0x03;
constexpr uint8_t kSelectBits76 = 0x0C;
constexpr int kSelect54Shift = 4;
constexpr int kSelect76Shift = 4;  // bits 3-2 of the select become colour bits 7-6

// The EGA's palette values on a 200-line (CGA-type) signal: bits 2-0 RGB, bit 4 intensity.
constexpr uint8_t kRgbBits = 0x07;
constexpr uint8_t kEga200Intensity = 0x10;
// On a monochrome display: bit 3 video, bit 4 intensity.
constexpr uint8_t kMonoVideo = 0x08;
constexpr uint8_t kMonoIntensity = 0x10;

constexpr uint8_t kFull = 0xFF;
constexpr uint8_t kTwoThirds = 0xAA;
constexpr uint8_t kOneThird = 0x55;

void CopyOut(const Memory& memory, uint32_t linear, uint32_t length, uint8_t* out) {
  if (length == 0) return;
  if (const uint8_t* plain = memory.PlainReadable(linear, length)) {
    std::memcpy(out, plain, length);
  } else {
    memory.PeekBlock(LinearAddress(linear), std::span(out, length));
  }
}

// `size` bytes of video memory from `base`, turned so that they begin at `start`: the CRT
// controller's address counter wraps inside them.
std::vector<uint8_t> ReadFrom(const Memory& memory, uint32_t base, uint32_t size, uint32_t start) {
  std::vector<uint8_t> bytes(size);
  start %= size;
  CopyOut(memory, base + start, size - start, bytes.data());
  CopyOut(memory, base, start, bytes.data() + (size - start));
  return bytes;
}

uint32_t Linear(uint16_t segment) {
  return FarPtr(segment, 0).Linear().value();
}

// A byte's dots, leftmost first, for every byte value: 8 of 1 bit or 4 of 2 bits.
template <int kBits>
const std::array<std::array<uint8_t, kBitsPerByte / kBits>, 256>& DotsOfByte() {
  static const auto table = [] {
    constexpr int kDots = kBitsPerByte / kBits;
    std::array<std::array<uint8_t, kDots>, 256> t{};
    for (size_t byte = 0; byte < t.size(); ++byte) {
      for (int dot = 0; dot < kDots; ++dot) {
        t[byte][static_cast<size_t>(dot)] =
            static_cast<uint8_t>((byte >> ((kDots - 1 - dot) * kBits)) & ((1 << kBits) - 1));
      }
    }
    return t;
  }();
  return table;
}

// Spreads `count` bytes into their dots at `out`; returns the end of what was written.
uint8_t* Unpack(const uint8_t* bytes, size_t count, int bits, uint8_t* out) {
  if (bits == 1) {
    const auto& table = DotsOfByte<1>();
    for (size_t i = 0; i < count; ++i, out += kBitsPerByte) {
      std::memcpy(out, table[bytes[i]].data(), kBitsPerByte);
    }
  } else {
    const auto& table = DotsOfByte<2>();
    constexpr size_t kDots = kBitsPerByte / 2;
    for (size_t i = 0; i < count; ++i, out += kDots)
      std::memcpy(out, table[bytes[i]].data(), kDots);
  }
  return out;
}

Rgb24 DacColour(const VideoAdapter& adapter, uint8_t index) {
  const auto rgb = adapter.dac_color(index & adapter.dac_mask());
  return {monitor::DacLevel(rgb[0]), monitor::DacLevel(rgb[1]), monitor::DacLevel(rgb[2])};
}

// A dot's value through the EGA/VGA attribute controller to the monitor.
Rgb24 AttributeColour(const VideoAdapter& adapter, uint8_t value) {
  value &= adapter.attribute_register(kColourPlaneEnable) & kLowPaletteMask;
  const uint8_t palette = adapter.attribute_register(value) & kPaletteMask;
  if (adapter.type() == AdapterType::kVga) {
    const uint8_t select = adapter.attribute_register(kColourSelect);
    uint8_t index = palette;
    if (adapter.attribute_register(attribute::kModeRegister) & kModePaletteBits54) {
      index = static_cast<uint8_t>((palette & kLowPaletteMask) |
                                   ((select & kSelectBits54) << kSelect54Shift));
    }
    index = static_cast<uint8_t>(index | ((select & kSelectBits76) << kSelect76Shift));
    return DacColour(adapter, index);
  }
  if (adapter.type() == AdapterType::kEgaMono) {
    const uint8_t level = (palette & kMonoVideo) ? ((palette & kMonoIntensity) ? kFull : kTwoThirds)
                          : (palette & kMonoIntensity) ? kOneThird
                                                       : 0;
    return {level, level, level};
  }
  if (adapter.hardware_mode().scan_lines <= kCgaLines) {
    return monitor::CgaColour(static_cast<uint8_t>(
        (palette & kRgbBits) | ((palette & kEga200Intensity) ? kIrgbBright : 0)));
  }
  return monitor::EgaColour(palette);
}

// Colours 0..3 (or 0..1) of the CGA-layout modes as the CGA and MCGA make them from the
// colour select register; the picture is black while the mode control turns video off.
void CgaColours(const VideoAdapter& adapter, bool high_res, bool grey, DisplayedPicture& p) {
  if ((adapter.mode_control() & mode_control::kVideoEnable) == 0) return;
  const auto colours = cga_palette::DotColours(adapter.color_select(), high_res, grey);
  for (size_t i = 0; i < colours.size(); ++i) p.colours[i] = monitor::CgaColour(colours[i]);
}

// Modes 04h-06h: two banks of 100 lines each, 80 bytes a line, 2 or 1 bits a dot.
void DecodeCga(const VideoAdapter& adapter, const Memory& memory, DisplayedPicture& p) {
  bool high_res = adapter.hardware_mode().bios_mode == kCga640Mode;
  bool grey = adapter.hardware_mode().bios_mode == kCga320GreyMode;
  // The CGA and MCGA take the format from their mode control register.
  if (adapter.HasModeControl()) {
    high_res = (adapter.mode_control() & mode_control::kHighResGraphics) != 0;
    grey = (adapter.mode_control() & mode_control::kBlackWhite) != 0;
  }
  const int bits = high_res ? 1 : 2;
  const int dots_per_byte = kBitsPerByte / bits;
  const auto mask = static_cast<uint8_t>((1 << bits) - 1);
  p.width = static_cast<int>(kCgaBytesPerLine) * dots_per_byte;
  p.height = kCgaLines;
  p.pixels.resize(static_cast<size_t>(p.width * p.height));
  const uint32_t base = Linear(video_memory::kColorTextSegment);
  const uint32_t start = adapter.start_address() * kCgaBytesPerAddress;
  const std::vector<uint8_t> banks[] = {ReadFrom(memory, base, kCgaBankSize, start),
                                        ReadFrom(memory, base + kCgaBankSize, kCgaBankSize, start)};
  uint8_t* out = p.pixels.data();
  for (int y = 0; y < p.height; ++y) {
    const uint8_t* line = banks[y & 1].data() + static_cast<uint32_t>(y >> 1) * kCgaBytesPerLine;
    out = Unpack(line, kCgaBytesPerLine, bits, out);
  }
  if (adapter.IsEgaOrBetter()) {
    for (int i = 0; i <= mask; ++i) {
      p.colours[static_cast<size_t>(i)] = AttributeColour(adapter, static_cast<uint8_t>(i));
    }
  } else {
    CgaColours(adapter, high_res, grey, p);
  }
}

// Mode 13h: a byte a dot, each through the colour table.
void Decode256(const VideoAdapter& adapter, const Memory& memory, DisplayedPicture& p) {
  const HardwareMode& mode = adapter.hardware_mode();
  p.width = mode.cols * kDotsPerColumn;
  p.height = mode.scan_lines;
  p.pixels.resize(static_cast<size_t>(p.width * p.height));
  // The MCGA's 256-colour mode ignores the start address.
  const uint32_t start =
      adapter.type() == AdapterType::kVga ? adapter.start_address() * kChainedBytesPerAddress : 0;
  if (adapter.IsEgaOrBetter() && adapter.PlanesMapped()) {
    // Chain-4 turned off: the same dots, four by four across the planes.
    const PlanarMemory& planes = adapter.planes();
    for (size_t i = 0; i < p.pixels.size(); ++i) {
      const uint32_t n = start + static_cast<uint32_t>(i);
      p.pixels[i] = planes.PlaneByte(static_cast<int>(n % PlanarMemory::kPlaneCount),
                                     n / PlanarMemory::kPlaneCount);
    }
  } else {
    const std::vector<uint8_t> bytes =
        ReadFrom(memory, Linear(video_memory::kGraphicsSegment), kGraphicsWindow, start);
    std::copy_n(bytes.begin(), p.pixels.size(), p.pixels.begin());
  }
  for (int i = 0; i < DisplayedPicture::kColours; ++i) {
    p.colours[static_cast<size_t>(i)] = DacColour(adapter, static_cast<uint8_t>(i));
  }
}

// Mode 11h on the MCGA: a bit a dot, 80 bytes a line, white on black (its start address
// is not followed).
void DecodeTwoColour(const VideoAdapter& adapter, const Memory& memory, DisplayedPicture& p) {
  const HardwareMode& mode = adapter.hardware_mode();
  p.width = mode.cols * kDotsPerColumn;
  p.height = mode.scan_lines;
  p.pixels.resize(static_cast<size_t>(p.width * p.height));
  const std::vector<uint8_t> bytes =
      ReadFrom(memory, Linear(video_memory::kGraphicsSegment), kGraphicsWindow, 0);
  Unpack(bytes.data(), p.pixels.size() / kBitsPerByte, 1, p.pixels.data());
  p.colours[1] = monitor::CgaColour(kIrgbBright | kRgbBits);
}

// Modes 0Dh-12h: a dot's colour number takes one bit from each plane; a line is `cols`
// bytes of each plane (40 for 320 dots, 80 for 640) from the start address on.
void DecodePlanes(const VideoAdapter& adapter, DisplayedPicture& p) {
  const HardwareMode& mode = adapter.hardware_mode();
  p.width = mode.cols * kDotsPerColumn;
  p.height = mode.scan_lines;
  p.pixels.resize(static_cast<size_t>(p.width * p.height));
  const PlanarMemory& planes = adapter.planes();
  const uint32_t start = adapter.start_address();
  const auto& spread = DotsOfByte<1>();
  const size_t count = p.pixels.size() / kBitsPerByte;
  // A dot's colour number is what the colour plane enable lets through of its bits.
  constexpr uint64_t kEachByte = 0x0101010101010101;
  const uint64_t enabled =
      kEachByte * (adapter.attribute_register(kColourPlaneEnable) & kLowPaletteMask);
  uint8_t* out = p.pixels.data();
  for (size_t i = 0; i < count; ++i, out += kBitsPerByte) {
    const uint32_t at = start + static_cast<uint32_t>(i);
    // Eight dots at once: each byte of the word one dot, each plane one bit of it.
    uint64_t dots = 0;
    for (int plane = 0; plane < PlanarMemory::kPlaneCount; ++plane) {
      uint64_t bits = 0;
      std::memcpy(&bits, spread[planes.PlaneByte(plane, at)].data(), sizeof bits);
      dots |= bits << plane;
    }
    dots &= enabled;
    std::memcpy(out, &dots, sizeof dots);
  }
  for (int i = 0; i < kPlanarColours; ++i) {
    p.colours[static_cast<size_t>(i)] = AttributeColour(adapter, static_cast<uint8_t>(i));
  }
}

}  // namespace

namespace monitor {

Rgb24 CgaColour(uint8_t irgb) {
  constexpr uint8_t kBrown = 0x06;
  const uint8_t bright = (irgb & kIrgbBright) ? kOneThird : 0;
  auto level = [&](uint8_t bit) {
    return static_cast<uint8_t>(((irgb & bit) ? kTwoThirds : 0) + bright);
  };
  Rgb24 c{level(0x4), level(0x2), level(0x1)};
  // The monitor halves the green of dark yellow.
  if ((irgb & kLowPaletteMask) == kBrown) c.g = kOneThird;
  return c;
}

Rgb24 EgaColour(uint8_t rgbrgb) {
  auto level = [rgbrgb](int primary, int secondary) {
    return static_cast<uint8_t>(((rgbrgb >> primary) & 1) * kTwoThirds +
                                ((rgbrgb >> secondary) & 1) * kOneThird);
  };
  return {level(2, 5), level(1, 4), level(0, 3)};
}

uint8_t DacLevel(uint8_t six_bits) {
  constexpr unsigned kMax = 0x3F;
  return static_cast<uint8_t>(((six_bits & kMax) * kFull + kMax / 2) / kMax);
}

}  // namespace monitor

std::optional<DisplayedPicture> DecodePicture(const VideoAdapter& adapter, const Memory& memory) {
  const HardwareMode& mode = adapter.hardware_mode();
  if (mode.text || adapter.type() == AdapterType::kMda) return std::nullopt;
  DisplayedPicture p;
  p.bios_mode = mode.bios_mode;
  switch (mode.bios_mode) {
    case kCga320Mode:
    case kCga320GreyMode:
    case kCga640Mode:
      DecodeCga(adapter, memory, p);
      return p;
    case kTwoColour480Mode:
      // The VGA keeps this mode in its first plane, the MCGA in plain memory.
      if (adapter.IsEgaOrBetter()) {
        DecodePlanes(adapter, p);
      } else {
        DecodeTwoColour(adapter, memory, p);
      }
      return p;
    case k256ColourMode:
      Decode256(adapter, memory, p);
      return p;
    default:
      if (mode.bios_mode < kFirstPlanarMode || mode.bios_mode > kLastPlanarMode ||
          !adapter.IsEgaOrBetter()) {
        return std::nullopt;
      }
      DecodePlanes(adapter, p);
      return p;
  }
}

std::optional<DisplayedPicture> VideoAdapter::Picture() const {
  return DecodePicture(*this, memory_);
}

}  // namespace pc
