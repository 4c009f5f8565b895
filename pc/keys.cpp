#include "pc/keys.h"

namespace pc {

std::optional<KeyCode> KeyByName(std::string_view) { return std::nullopt; }
std::optional<KeyChord> ParseKeyChord(std::string_view) { return std::nullopt; }

std::vector<uint8_t> MakeCodes(KeyCode key) {
  std::vector<uint8_t> out;
  if (key.extended) out.push_back(key::kExtendedPrefix);
  out.push_back(key.scan);
  return out;
}

std::vector<uint8_t> BreakCodes(KeyCode key) {
  std::vector<uint8_t> out;
  if (key.extended) out.push_back(key::kExtendedPrefix);
  out.push_back(static_cast<uint8_t>(key.scan | key::kBreakBit));
  return out;
}

std::vector<uint8_t> ChordCodes(const KeyChord& chord) {
  std::vector<uint8_t> out;
  for (const KeyCode& m : chord.modifiers) {
    auto codes = MakeCodes(m);
    out.insert(out.end(), codes.begin(), codes.end());
  }
  auto make = MakeCodes(chord.key);
  out.insert(out.end(), make.begin(), make.end());
  auto brk = BreakCodes(chord.key);
  out.insert(out.end(), brk.begin(), brk.end());
  for (auto it = chord.modifiers.rbegin(); it != chord.modifiers.rend(); ++it) {
    auto codes = BreakCodes(*it);
    out.insert(out.end(), codes.begin(), codes.end());
  }
  return out;
}

std::vector<uint8_t> CodesForCharacter(uint8_t) { return {}; }

}  // namespace pc
