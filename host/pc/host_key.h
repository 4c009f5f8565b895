// A key as the host terminal reports it: a named key or a character, with the modifiers
// held. What the terminal cannot tell apart (Ctrl-Tab and Tab on most terminals) arrives
// as the same event; the escape parser decides nothing about the PC's keyboard.
#pragma once

#include <cstdint>
#include <string_view>

namespace pc::host {

enum class NamedKey : uint8_t {
  kNone,  // the event is a character
  kEnter,
  kTab,
  kBackspace,
  kEsc,
  kInsert,
  kDelete,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kUp,
  kDown,
  kLeft,
  kRight,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kKeypad0,
  kKeypad1,
  kKeypad2,
  kKeypad3,
  kKeypad4,
  kKeypad5,
  kKeypad6,
  kKeypad7,
  kKeypad8,
  kKeypad9,
  kKeypadDecimal,
  kKeypadDivide,
  kKeypadMultiply,
  kKeypadSubtract,
  kKeypadAdd,
  kKeypadEnter,
  kCapsLock,
  kScrollLock,
  kNumLock,
  kPrintScreen,
  kPause,
  kLeftShift,
  kLeftCtrl,
  kLeftAlt,
  kRightShift,
  kRightCtrl,
  kRightAlt,
};

namespace mod {
inline constexpr uint8_t kShift = 0x01;
inline constexpr uint8_t kAlt = 0x02;
inline constexpr uint8_t kCtrl = 0x04;
}  // namespace mod

struct HostKey {
  NamedKey named = NamedKey::kNone;
  char32_t ch = 0;  // the character when `named` is kNone (lower case for Ctrl-letters)
  uint8_t mods = 0;
  bool operator==(const HostKey&) const = default;

  bool ctrl() const { return (mods & mod::kCtrl) != 0; }
  bool alt() const { return (mods & mod::kAlt) != 0; }
  bool shift() const { return (mods & mod::kShift) != 0; }
};

inline HostKey Named(NamedKey k, uint8_t mods = 0) {
  return HostKey{k, 0, mods};
}
inline HostKey Char(char32_t c, uint8_t mods = 0) {
  return HostKey{NamedKey::kNone, c, mods};
}

// The PC keyboard's name for a named key (as pc/keys.h spells it): "up", "f5", "kp7".
std::string_view PcKeyName(NamedKey k);

}  // namespace pc::host
