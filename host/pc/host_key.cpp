/*
 * Gives named keys their short lower-case names, such as "pgup" for kPageUp, from one constant
 * table that PcKeyName searches.
 */
#include "host/pc/host_key.h"

#include <array>
#include <utility>

namespace pc::host {

namespace {
// The size must follow the rows: too many do not compile, while too few leave rows at the end with
// an empty name. Left and right modifiers have separate rows, and the left ones carry the plain
// name: "shift" is the left key, "rshift" the right.
constexpr std::array<std::pair<NamedKey, std::string_view>, 54> kPcNames = {{
    {NamedKey::kEnter, "enter"},
    {NamedKey::kTab, "tab"},
    {NamedKey::kBackspace, "backspace"},
    {NamedKey::kEsc, "esc"},
    {NamedKey::kInsert, "ins"},
    {NamedKey::kDelete, "del"},
    {NamedKey::kHome, "home"},
    {NamedKey::kEnd, "end"},
    {NamedKey::kPageUp, "pgup"},
    {NamedKey::kPageDown, "pgdn"},
    {NamedKey::kUp, "up"},
    {NamedKey::kDown, "down"},
    {NamedKey::kLeft, "left"},
    {NamedKey::kRight, "right"},
    {NamedKey::kF1, "f1"},
    {NamedKey::kF2, "f2"},
    {NamedKey::kF3, "f3"},
    {NamedKey::kF4, "f4"},
    {NamedKey::kF5, "f5"},
    {NamedKey::kF6, "f6"},
    {NamedKey::kF7, "f7"},
    {NamedKey::kF8, "f8"},
    {NamedKey::kF9, "f9"},
    {NamedKey::kF10, "f10"},
    {NamedKey::kF11, "f11"},
    {NamedKey::kF12, "f12"},
    {NamedKey::kKeypad0, "kp0"},
    {NamedKey::kKeypad1, "kp1"},
    {NamedKey::kKeypad2, "kp2"},
    {NamedKey::kKeypad3, "kp3"},
    {NamedKey::kKeypad4, "kp4"},
    {NamedKey::kKeypad5, "kp5"},
    {NamedKey::kKeypad6, "kp6"},
    {NamedKey::kKeypad7, "kp7"},
    {NamedKey::kKeypad8, "kp8"},
    {NamedKey::kKeypad9, "kp9"},
    {NamedKey::kKeypadDecimal, "kp."},
    {NamedKey::kKeypadDivide, "kp/"},
    {NamedKey::kKeypadMultiply, "kp*"},
    {NamedKey::kKeypadSubtract, "kp-"},
    {NamedKey::kKeypadAdd, "kp+"},
    {NamedKey::kKeypadEnter, "kpenter"},
    {NamedKey::kCapsLock, "capslock"},
    {NamedKey::kScrollLock, "scrolllock"},
    {NamedKey::kNumLock, "numlock"},
    {NamedKey::kPrintScreen, "prtsc"},
    {NamedKey::kPause, "pause"},
    {NamedKey::kLeftShift, "shift"},
    {NamedKey::kLeftCtrl, "ctrl"},
    {NamedKey::kLeftAlt, "alt"},
    {NamedKey::kRightShift, "rshift"},
    {NamedKey::kRightCtrl, "rctrl"},
    {NamedKey::kRightAlt, "ralt"},
    {NamedKey::kNone, ""},
}};
}  // namespace

// Searches from the top and returns the first match. A key without a row gives an empty view, the
// same answer as kNone. The views point at string literals, so they stay valid for the whole run.
std::string_view PcKeyName(NamedKey k) {
  for (const auto& [key, name] : kPcNames) {
    if (key == k) return name;
  }
  return {};
}

}  // namespace pc::host
