/*
 * Turns one key event into the bytes a PC keyboard would send for a press and release. Named keys
 * are looked up by their PC name, characters go through code page 437, and both kinds get the held
 * modifiers placed around them. An empty result means the PC has no way to type the key.
 */
#include "host/pc/key_translation.h"

#include <optional>

#include "host/render/cp437.h"
#include "pc/keys.h"

namespace pc::host {

namespace {

constexpr char32_t kFirstNonAscii = 0x80;

bool IsModifierKey(NamedKey k) {
  switch (k) {
    case NamedKey::kLeftShift:
    case NamedKey::kLeftCtrl:
    case NamedKey::kLeftAlt:
    case NamedKey::kRightShift:
    case NamedKey::kRightCtrl:
    case NamedKey::kRightAlt:
      return true;
    default:
      return false;
  }
}

// The modifier keys held around a key, in the order they go down.
std::vector<KeyCode> ModifierKeys(uint8_t mods) {
  std::vector<KeyCode> keys;
  if (mods & mod::kCtrl) keys.push_back(key::kLeftCtrl);
  if (mods & mod::kAlt) keys.push_back(key::kLeftAlt);
  if (mods & mod::kShift) keys.push_back(key::kLeftShift);
  return keys;
}

// Modifiers are released in the reverse of the order they were pressed: Ctrl and Alt give Ctrl
// down, Alt down, the key, Alt up, Ctrl up. With no inner codes nothing is sent, so an untypeable
// key does not tap its modifiers.
std::vector<uint8_t> Wrapped(uint8_t mods, const std::vector<uint8_t>& inner) {
  if (inner.empty()) return {};
  std::vector<uint8_t> out;
  const std::vector<KeyCode> held = ModifierKeys(mods);
  for (const KeyCode& k : held) {
    const auto make = MakeCodes(k);
    out.insert(out.end(), make.begin(), make.end());
  }
  out.insert(out.end(), inner.begin(), inner.end());
  for (auto it = held.rbegin(); it != held.rend(); ++it) {
    const auto brk = BreakCodes(*it);
    out.insert(out.end(), brk.begin(), brk.end());
  }
  return out;
}

std::vector<uint8_t> NamedKeyCodes(const HostKey& k) {
  // A modifier pressed by itself ignores k.mods; a left Ctrl event that also reports Ctrl as held
  // would otherwise press the same key twice.
  if (IsModifierKey(k.named)) {
    const auto code = KeyByName(PcKeyName(k.named));
    if (!code) return {};
    auto out = MakeCodes(*code);
    const auto brk = BreakCodes(*code);
    out.insert(out.end(), brk.begin(), brk.end());
    return out;
  }
  // Ctrl-Pause is the enhanced keyboard's Break key.
  const std::string_view name =
      k.named == NamedKey::kPause && k.ctrl() ? std::string_view("break") : PcKeyName(k.named);
  const auto code = KeyByName(name);
  if (!code) return {};
  return ChordCodes(KeyChord{ModifierKeys(k.mods), *code});
}

std::vector<uint8_t> CharacterCodes(const HostKey& k) {
  uint8_t mods = k.mods;
  std::optional<uint8_t> byte;
  if (k.ch < kFirstNonAscii) {
    char c = static_cast<char>(k.ch);
    // A shifted letter is the capital; other shifted characters are typed as they are.
    if ((mods & mod::kShift) && c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
      mods &= static_cast<uint8_t>(~mod::kShift);
    }
    byte = static_cast<uint8_t>(c);
  } else {
    // For example, U+00E9 becomes byte 0x82; a character outside the code page types nothing.
    byte = render::Cp437FromCodePoint(k.ch);
    if (!byte) return {};
  }
  const std::vector<uint8_t> inner = CodesForCharacter(*byte);
  // The character's own Shift (for 'A' or '!') already goes round it.
  const auto shift_make = MakeCodes(key::kLeftShift);
  const bool has_shift = !inner.empty() && (inner.front() == shift_make.front() ||
                                            inner.front() == MakeCodes(key::kRightShift).front());
  // Only Shift is dropped, so Ctrl and Alt still go round the character's own Shift.
  if (has_shift) mods &= static_cast<uint8_t>(~mod::kShift);
  return Wrapped(mods, inner);
}

}  // namespace

std::vector<uint8_t> ScanCodesFor(const HostKey& key) {
  if (key.named != NamedKey::kNone) return NamedKeyCodes(key);
  return CharacterCodes(key);
}

}  // namespace pc::host
