#include "host/render/cell_style.h"

namespace pc::render {

namespace {

namespace attr {
constexpr uint8_t kForeground = 0x0F;
constexpr uint8_t kIntensity = 0x08;
constexpr uint8_t kColourBits = 0x07;  // foreground or background without intensity
constexpr int kBackgroundShift = 4;
constexpr uint8_t kHighBit = 0x80;  // blink, or background intensity
// Monochrome patterns of the three colour bits.
constexpr uint8_t kMonoOff = 0x0;
constexpr uint8_t kMonoUnderline = 0x1;
constexpr uint8_t kMonoLit = 0x7;
}  // namespace attr

constexpr CellLook ColourLook(uint8_t a, bool blink_enabled) {
  CellLook look;
  const bool high = (a & attr::kHighBit) != 0;
  look.style.fg = a & attr::kForeground;
  look.style.bg = (a >> attr::kBackgroundShift) & attr::kColourBits;
  if (high && blink_enabled) look.style.blink = true;
  if (high && !blink_enabled) look.style.bg |= palette::kBright;
  return look;
}

constexpr CellLook MonoLook(uint8_t a, bool blink_enabled) {
  CellLook look;
  const uint8_t fg = a & attr::kColourBits;
  const uint8_t bg = (a >> attr::kBackgroundShift) & attr::kColourBits;
  const bool intense = (a & attr::kIntensity) != 0;
  const bool high = (a & attr::kHighBit) != 0;
  // With blinking off the high bit brightens a lit background.
  const uint8_t lit_background = high && !blink_enabled ? palette::kWhite : palette::kLightGrey;
  if (fg == bg && (fg == attr::kMonoOff || fg == attr::kMonoLit)) {
    // Nothing but the background: black for 00h, a lit block for 77h.
    look.glyph_visible = false;
    look.style.bg = bg == attr::kMonoLit ? lit_background : palette::kBlack;
    look.style.fg = look.style.bg;
    return look;
  }
  look.style.blink = high && blink_enabled;
  if (fg == attr::kMonoOff && bg == attr::kMonoLit) {
    look.style.fg = palette::kBlack;
    look.style.bg = lit_background;
    return look;
  }
  look.style.fg = intense ? palette::kWhite : palette::kLightGrey;
  look.style.bg = palette::kBlack;
  look.style.bold = intense;
  look.style.underline = fg == attr::kMonoUnderline && bg == attr::kMonoOff;
  return look;
}

// Every attribute under each of the four rule sets, indexed [monochrome][blink][attribute].
using LookTable = std::array<std::array<std::array<CellLook, 256>, 2>, 2>;
constexpr LookTable kLooks = [] {
  LookTable t{};
  for (int a = 0; a < 256; ++a) {
    const auto attribute = static_cast<uint8_t>(a);
    for (const bool blink : {false, true}) {
      t[0][blink][a] = ColourLook(attribute, blink);
      t[1][blink][a] = MonoLook(attribute, blink);
    }
  }
  return t;
}();

}  // namespace

const CellLook& LookOf(uint8_t attribute, bool monochrome, bool blink_enabled) {
  return kLooks[monochrome][blink_enabled][attribute];
}

}  // namespace pc::render
