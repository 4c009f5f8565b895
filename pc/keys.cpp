/*
 * Translates key names, chords and characters into the scan code bytes a keyboard would send.
 * Names and characters are first looked up in two tables that give a key code; make and break
 * sequences are then built from that code. Chords wrap a tapped key in its modifiers, and typed
 * characters reuse the same path with Shift, Ctrl or Alt. Nothing here keeps state between calls,
 * so every sequence releases the modifiers it pressed.
 */
#include "pc/keys.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace pc {

namespace {

struct NamedKey {
  std::string_view name;
  KeyCode code;
};

// Several names may share one code. The grey keys and the keypad keys share scan codes and differ
// in the extended flag: "home" is 47h with the prefix, "kp7" is 47h without it.
constexpr NamedKey kNamedKeys[] = {
    {"esc", key::kEsc},
    {"escape", key::kEsc},
    {"backspace", key::kBackspace},
    {"tab", key::kTab},
    {"enter", key::kEnter},
    {"return", key::kEnter},
    {"space", key::kSpace},
    {"ctrl", key::kLeftCtrl},
    {"shift", key::kLeftShift},
    {"alt", key::kLeftAlt},
    {"rctrl", key::kRightCtrl},
    {"rshift", key::kRightShift},
    {"ralt", key::kRightAlt},
    {"capslock", key::kCapsLock},
    {"numlock", key::kNumLock},
    {"scrolllock", key::kScrollLock},
    {"break", key::kBreak},
    {"prtsc", key::kPrintScreen},
    {"pause", key::kPause},
    {"f1", {0x3B}},
    {"f2", {0x3C}},
    {"f3", {0x3D}},
    {"f4", {0x3E}},
    {"f5", {0x3F}},
    {"f6", {0x40}},
    {"f7", {0x41}},
    {"f8", {0x42}},
    {"f9", {0x43}},
    {"f10", {0x44}},
    {"f11", {0x57}},
    {"f12", {0x58}},
    {"home", {0x47, true}},
    {"up", {0x48, true}},
    {"pgup", {0x49, true}},
    {"pageup", {0x49, true}},
    {"left", {0x4B, true}},
    {"right", {0x4D, true}},
    {"end", {0x4F, true}},
    {"down", {0x50, true}},
    {"pgdn", {0x51, true}},
    {"pagedown", {0x51, true}},
    {"ins", {0x52, true}},
    {"insert", {0x52, true}},
    {"del", {0x53, true}},
    {"delete", {0x53, true}},
    {"kp7", {0x47}},
    {"kp8", {0x48}},
    {"kp9", {0x49}},
    {"kp-", {0x4A}},
    {"kp4", {0x4B}},
    {"kp5", {0x4C}},
    {"kp6", {0x4D}},
    {"kp+", {0x4E}},
    {"kp1", {0x4F}},
    {"kp2", {0x50}},
    {"kp3", {0x51}},
    {"kp0", {0x52}},
    {"kp.", {0x53}},
    {"kp*", {0x37}},
    {"kp/", {0x35, true}},
    {"kpenter", {0x1C, true}},
};

// The US layout's character keys: runs of consecutive scan codes with what each types
// alone and with Shift.
struct LayoutRow {
  uint8_t first_scan;
  std::string_view plain;
  std::string_view shifted;
};

constexpr LayoutRow kLayout[] = {
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
    {0x39, " ", " "},
};

struct CharacterKey {
  KeyCode key;
  bool shifted = false;
};

// The scan code is the row's first code plus the position in the string, so both strings of a row
// must stay aligned. "r" is at position 3 of the row from 10h, giving 13h; "~" is at position 11
// of the row from 1Eh, giving 29h with Shift. The plain string is searched first, so a blank needs
// no Shift.
std::optional<CharacterKey> KeyForCharacter(char ch) {
  for (const LayoutRow& row : kLayout) {
    if (const size_t i = row.plain.find(ch); i != std::string_view::npos) {
      return CharacterKey{{static_cast<uint8_t>(row.first_scan + i)}, false};
    }
    if (const size_t i = row.shifted.find(ch); i != std::string_view::npos) {
      return CharacterKey{{static_cast<uint8_t>(row.first_scan + i)}, true};
    }
  }
  return std::nullopt;
}

// The keypad's digit keys, 0 to 9.
constexpr std::array<KeyCode, 10> kKeypadDigits{
    KeyCode{0x52}, KeyCode{0x4F}, KeyCode{0x50}, KeyCode{0x51}, KeyCode{0x4B},
    KeyCode{0x4C}, KeyCode{0x4D}, KeyCode{0x47}, KeyCode{0x48}, KeyCode{0x49}};

constexpr KeyCode kTwoKey{0x03};  // Ctrl-2 types NUL
constexpr uint8_t kBackspaceChar = 0x08;
constexpr uint8_t kTabChar = 0x09;
constexpr uint8_t kEnterChar = 0x0D;
constexpr uint8_t kEscChar = 0x1B;
constexpr uint8_t kFirstCtrlLetter = 0x01;  // Ctrl-A
constexpr uint8_t kLastCtrlLetter = 0x1A;   // Ctrl-Z
constexpr uint8_t kFirstPrintable = 0x20;
constexpr uint8_t kLastPrintable = 0x7E;
// The sequence already contains the releases, 9Dh and C5h being 1Dh and 45h with the break bit.
constexpr uint8_t kPauseMake[] = {key::kPausePrefix, 0x1D, 0x45, key::kPausePrefix, 0x9D, 0xC5};

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool IsModifier(KeyCode key) {
  return key == key::kLeftCtrl || key == key::kRightCtrl || key == key::kLeftShift ||
         key == key::kRightShift || key == key::kLeftAlt || key == key::kRightAlt;
}

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& codes) {
  out.insert(out.end(), codes.begin(), codes.end());
}

std::vector<uint8_t> Tap(KeyCode key) {
  std::vector<uint8_t> out = MakeCodes(key);
  Append(out, BreakCodes(key));
  return out;
}

std::vector<uint8_t> TapWith(KeyCode modifier, KeyCode key) {
  return ChordCodes(KeyChord{{modifier}, key});
}

}  // namespace

// The name table comes before the single characters. A character that needs Shift is refused, so
// "!" names no key, while "A" is lowered first and finds the A key.
std::optional<KeyCode> KeyByName(std::string_view name) {
  const std::string lower = Lower(name);
  for (const NamedKey& k : kNamedKeys) {
    if (k.name == lower) return k.code;
  }
  if (lower.size() == 1 && lower[0] != ' ') {
    const auto ch = KeyForCharacter(lower[0]);
    if (ch && !ch->shifted) return ch->key;
  }
  return std::nullopt;
}

// Strips modifiers from the front until the rest is not a modifier followed by "+". "ctrl+kp+"
// loses "ctrl+", then stops because the next "+" ends the text, leaving "kp+". With "a+b" nothing
// is stripped, and the lookup of the whole text fails.
std::optional<KeyChord> ParseKeyChord(std::string_view text) {
  KeyChord chord;
  for (;;) {
    const size_t plus = text.find('+');
    // A "+" at the very end belongs to the key's name ("kp+").
    if (plus == std::string_view::npos || plus == 0 || plus + 1 == text.size()) break;
    const auto modifier = KeyByName(text.substr(0, plus));
    if (!modifier || !IsModifier(*modifier)) break;
    chord.modifiers.push_back(*modifier);
    text.remove_prefix(plus + 1);
  }
  const auto key = KeyByName(text);
  if (!key) return std::nullopt;
  chord.key = *key;
  return chord;
}

std::vector<uint8_t> MakeCodes(KeyCode key) {
  // Tested before the general case, which would send E0h 45h for Pause.
  if (key == key::kPause) return {std::begin(kPauseMake), std::end(kPauseMake)};
  std::vector<uint8_t> out;
  if (key.extended) out.push_back(key::kExtendedPrefix);
  out.push_back(key.scan);
  return out;
}

// The prefix is repeated on release: right Ctrl goes up as E0h 9Dh. Pause yields no bytes.
std::vector<uint8_t> BreakCodes(KeyCode key) {
  if (key == key::kPause) return {};
  std::vector<uint8_t> out;
  if (key.extended) out.push_back(key::kExtendedPrefix);
  out.push_back(static_cast<uint8_t>(key.scan | key::kBreakBit));
  return out;
}

std::vector<uint8_t> ChordCodes(const KeyChord& chord) {
  KeyCode key = chord.key;
  const bool ctrl = std::any_of(chord.modifiers.begin(), chord.modifiers.end(), [](KeyCode m) {
    return m == key::kLeftCtrl || m == key::kRightCtrl;
  });
  // The swap comes before any codes are built, so "ctrl+pause" gives 1Dh, E0h 46h, E0h C6h, 9Dh.
  if (key == key::kPause && ctrl) key = key::kBreak;
  std::vector<uint8_t> out;
  for (const KeyCode& m : chord.modifiers) Append(out, MakeCodes(m));
  Append(out, Tap(key));
  for (auto it = chord.modifiers.rbegin(); it != chord.modifiers.rend(); ++it) {
    Append(out, BreakCodes(*it));
  }
  return out;
}

std::vector<uint8_t> CodesForCharacter(uint8_t ch) {
  // These cases must precede the control-letter range, which also covers 08h, 09h and 0Dh and
  // would type them as Ctrl-H, Ctrl-I and Ctrl-M.
  switch (ch) {
    case kEnterChar:
      return Tap(key::kEnter);
    case kTabChar:
      return Tap(key::kTab);
    case kBackspaceChar:
      return Tap(key::kBackspace);
    case kEscChar:
      return Tap(key::kEsc);
    case 0:
      return TapWith(key::kLeftCtrl, kTwoKey);
    default:
      break;
  }
  if (ch >= kFirstCtrlLetter && ch <= kLastCtrlLetter) {
    // 03h becomes "c". The layout holds all 26 letters, so the result can be used without a test.
    const auto letter = KeyForCharacter(static_cast<char>('a' + (ch - kFirstCtrlLetter)));
    return TapWith(key::kLeftCtrl, letter->key);
  }
  if (ch >= kFirstPrintable && ch <= kLastPrintable) {
    if (const auto k = KeyForCharacter(static_cast<char>(ch))) {
      return k->shifted ? TapWith(key::kLeftShift, k->key) : Tap(k->key);
    }
  }
  // Alt held while the decimal code is typed on the keypad; the BIOS stores the character
  // when Alt comes up.
  const std::string digits = std::to_string(ch);
  std::vector<uint8_t> out = MakeCodes(key::kLeftAlt);
  // Byte E1h is 225, so keypad 2, 2 and 5 are tapped: 38h, 50h D0h, 50h D0h, 4Ch CCh, B8h.
  for (char d : digits) Append(out, Tap(kKeypadDigits[static_cast<size_t>(d - '0')]));
  Append(out, BreakCodes(key::kLeftAlt));
  return out;
}

}  // namespace pc
