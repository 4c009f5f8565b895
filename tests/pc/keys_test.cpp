/*
 * Checks the way from text to the bytes a PC keyboard sends. A single name becomes a key code, a
 * chord such as "ctrl+tab" becomes modifiers plus a key, and chords and typed characters become
 * lists of make and break codes. The expected bytes are written out as literals, so they do not
 * depend on the code under test. The sequence test builds its chords with ParseKeyChord, so a
 * parsing mistake can fail it as well.
 */
#include "pc/keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "pc/address.h"

namespace pc {
namespace {

// Names match in either case. The flag in KeyCode separates keys that share a scan code: "home" is
// 0x47 with the flag, "kp7" is 0x47 without it.
TEST(KeyNames, NameTheKeysOfTheEnhancedKeyboard) {
  struct Case {
    std::string name;
    std::optional<KeyCode> key;
  };
  const Case cases[] = {
      {"enter", key::kEnter},
      {"ENTER", key::kEnter},
      {"Return", key::kEnter},
      {"esc", key::kEsc},
      {"tab", key::kTab},
      {"backspace", key::kBackspace},
      {"space", key::kSpace},
      {"f1", KeyCode{0x3B}},
      {"F10", KeyCode{0x44}},
      {"f11", KeyCode{0x57}},
      {"f12", KeyCode{0x58}},
      {"up", KeyCode{0x48, true}},
      {"left", KeyCode{0x4B, true}},
      {"home", KeyCode{0x47, true}},
      {"END", KeyCode{0x4F, true}},
      {"pgdn", KeyCode{0x51, true}},
      {"ins", KeyCode{0x52, true}},
      {"del", KeyCode{0x53, true}},
      {"a", KeyCode{0x1E}},
      {"Z", KeyCode{0x2C}},
      {"0", KeyCode{0x0B}},
      {"1", KeyCode{0x02}},
      {"-", KeyCode{0x0C}},
      {"=", KeyCode{0x0D}},
      {"[", KeyCode{0x1A}},
      {";", KeyCode{0x27}},
      {"'", KeyCode{0x28}},
      {"`", KeyCode{0x29}},
      {"\\", KeyCode{0x2B}},
      {"/", KeyCode{0x35}},
      {"ctrl", key::kLeftCtrl},
      {"rctrl", key::kRightCtrl},
      {"shift", key::kLeftShift},
      {"rshift", key::kRightShift},
      {"alt", key::kLeftAlt},
      {"ralt", key::kRightAlt},
      {"capslock", key::kCapsLock},
      {"numlock", key::kNumLock},
      {"scrolllock", key::kScrollLock},
      {"break", key::kBreak},
      {"prtsc", key::kPrintScreen},
      {"pause", key::kPause},
      {"kp0", KeyCode{0x52}},
      {"kp7", KeyCode{0x47}},
      {"kp9", KeyCode{0x49}},
      {"kp+", KeyCode{0x4E}},
      {"kp-", KeyCode{0x4A}},
      {"kp*", KeyCode{0x37}},
      {"kp/", KeyCode{0x35, true}},
      {"kp.", KeyCode{0x53}},
      {"KPEnter", KeyCode{0x1C, true}},
      // Not names: shifted characters need Shift, which a key code cannot say.
      {"", std::nullopt},
      {"!", std::nullopt},
      {"A!", std::nullopt},
      {"f13", std::nullopt},
      {"kp", std::nullopt},
      {" ", std::nullopt},
      {"ctrl+a", std::nullopt},
  };
  for (const Case& c : cases) {
    // The quotes keep the empty name and the single blank visible in a failure message.
    SCOPED_TRACE("\"" + c.name + "\"");
    // Both sides are optionals, so this fails on a wrong key, on a name wrongly refused and on one
    // wrongly accepted.
    EXPECT_EQ(KeyByName(c.name), c.key);
  }
}

// Every part before the last must be a modifier, while the last may be any key, even a modifier:
// "ctrl+shift" is Shift held under Ctrl, but "tab+ctrl" is refused. A plus sign can also belong to
// a name, as in "ctrl+kp+".
TEST(KeyChords, ParseIntoModifiersAndAKey) {
  struct Case {
    std::string text;
    bool valid;
    // In the order written, which also sets the order of the make codes.
    std::vector<KeyCode> modifiers;
    KeyCode key;
  };
  const Case cases[] = {
      {"ctrl+tab", true, {key::kLeftCtrl}, key::kTab},
      {"Ctrl+Tab", true, {key::kLeftCtrl}, key::kTab},
      {"alt+shift+f1", true, {key::kLeftAlt, key::kLeftShift}, KeyCode{0x3B}},
      {"ctrl+break", true, {key::kLeftCtrl}, key::kBreak},
      {"rctrl+ralt+del", true, {key::kRightCtrl, key::kRightAlt}, KeyCode{0x53, true}},
      {"ctrl+kp+", true, {key::kLeftCtrl}, KeyCode{0x4E}},
      {"kp+", true, {}, KeyCode{0x4E}},
      {"f5", true, {}, KeyCode{0x3F}},
      {"ctrl", true, {}, key::kLeftCtrl},
      {"ctrl+shift", true, {key::kLeftCtrl}, key::kLeftShift},
      {"", false, {}, {}},
      {"+", false, {}, {}},
      {"ctrl+", false, {}, {}},
      {"a+b", false, {}, {}},
      {"tab+ctrl", false, {}, {}},
      {"ctrl+nokey", false, {}, {}},
      {"meta+a", false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    const auto chord = ParseKeyChord(c.text);
    ASSERT_EQ(chord.has_value(), c.valid);
    // A refused text has no chord to look into; the check above has already settled that this was
    // expected.
    if (!chord) continue;
    EXPECT_EQ(chord->modifiers, c.modifiers);
    EXPECT_EQ(chord->key, c.key);
  }
}

// A break code is the make code plus 0x80, and an extended key repeats its 0xE0 prefix in both.
// Modifiers go down in order and come up in reverse: "alt+shift+f1" gives 38 2A 3B, then BB AA B8.
TEST(KeyChords, SendMakeAndBreakSequences) {
  struct Case {
    std::string chord;
    std::vector<uint8_t> codes;
  };
  const Case cases[] = {
      {"a", {0x1E, 0x9E}},
      {"ctrl+tab", {0x1D, 0x0F, 0x8F, 0x9D}},
      {"up", {0xE0, 0x48, 0xE0, 0xC8}},
      {"rctrl+up", {0xE0, 0x1D, 0xE0, 0x48, 0xE0, 0xC8, 0xE0, 0x9D}},
      {"alt+shift+f1", {0x38, 0x2A, 0x3B, 0xBB, 0xAA, 0xB8}},
      {"ctrl+break", {0x1D, 0xE0, 0x46, 0xE0, 0xC6, 0x9D}},
      // Pause sends everything at once and nothing on release; under Ctrl it is Break.
      {"pause", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}},
      {"ctrl+pause", {0x1D, 0xE0, 0x46, 0xE0, 0xC6, 0x9D}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chord);
    const auto chord = ParseKeyChord(c.chord);
    ASSERT_TRUE(chord);
    EXPECT_EQ(ChordCodes(*chord), c.codes);
  }
}

// A character with no key of its own, shifted or under Ctrl, is entered as its decimal code on the
// keypad while Alt is held: 0x7F is 127, so keys 1, 2 and 7 send 4F, 50 and 47 with their breaks.
TEST(TypedCharacters, UseTheKeysAUsKeyboardHas) {
  struct Case {
    uint8_t ch;
    std::vector<uint8_t> codes;
  };
  const Case cases[] = {
      {'a', {0x1E, 0x9E}},
      {'A', {0x2A, 0x1E, 0x9E, 0xAA}},
      {'!', {0x2A, 0x02, 0x82, 0xAA}},
      {'~', {0x2A, 0x29, 0xA9, 0xAA}},
      {' ', {0x39, 0xB9}},
      {'\r', {0x1C, 0x9C}},
      {'\t', {0x0F, 0x8F}},
      {'\b', {0x0E, 0x8E}},
      {0x1B, {0x01, 0x81}},
      {0x01, {0x1D, 0x1E, 0x9E, 0x9D}},  // Ctrl-A
      {0x0A, {0x1D, 0x24, 0xA4, 0x9D}},  // Ctrl-J
      {0x00, {0x1D, 0x03, 0x83, 0x9D}},  // Ctrl-2
      // Alt + keypad 1, 2, 8.
      {0x80, {0x38, 0x4F, 0xCF, 0x50, 0xD0, 0x48, 0xC8, 0xB8}},
      {0x1C, {0x38, 0x50, 0xD0, 0x48, 0xC8, 0xB8}},              // Alt + 28
      {0x7F, {0x38, 0x4F, 0xCF, 0x50, 0xD0, 0x47, 0xC7, 0xB8}},  // Alt + 127
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(HexByte(c.ch));
    EXPECT_EQ(CodesForCharacter(c.ch), c.codes);
  }
}

}  // namespace
}  // namespace pc
