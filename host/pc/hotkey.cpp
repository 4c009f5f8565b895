/*
 * Turns each host key into the scan codes the PC should receive, holding back Ctrl-] and letting
 * the key after it choose a chord, the quit flag or the list of keys.
 */
#include "host/pc/hotkey.h"

#include "host/pc/key_translation.h"
#include "pc/keys.h"

namespace pc::host {

namespace {

std::vector<uint8_t> ChordOf(std::string_view chord) {
  const auto parsed = ParseKeyChord(chord);
  return parsed ? ChordCodes(*parsed) : std::vector<uint8_t>{};
}

bool IsLetter(const HostKey& key, char lower) {
  return key.named == NamedKey::kNone && !key.ctrl() && !key.alt() &&
         (key.ch == static_cast<char32_t>(lower) ||
          key.ch == static_cast<char32_t>(lower - 'a' + 'A'));
}

}  // namespace

bool IsHotkeyPrefix(const HostKey& key) {
  return key.named == NamedKey::kNone && key.ch == U']' && key.ctrl() && !key.alt();
}

HotkeyOutcome HotkeyFilter::Process(const HostKey& key) {
  if (!armed_) {
    if (IsHotkeyPrefix(key)) {
      armed_ = true;
      return {};
    }
    return {ScanCodesFor(key), false};
  }
  // Disarmed before the choice is made, so the prefix covers one key whatever that key is; a
  // second Ctrl-] is sent to the PC and does not arm again.
  armed_ = false;
  if (key.named == NamedKey::kTab) return {ChordOf("ctrl+tab"), false};
  if (IsLetter(key, 'b')) return {ChordOf("ctrl+break"), false};
  if (key.named == NamedKey::kDelete) return {ChordOf("ctrl+alt+del"), false};
  if (IsLetter(key, 'q')) return {{}, true};
  if (IsHotkeyPrefix(key)) return {ScanCodesFor(key), false};
  return {{}, false, true};
}

}  // namespace pc::host
