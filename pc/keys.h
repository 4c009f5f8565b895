// The PC keyboard as the host presses it: keys by name, scan code set 1 make and break
// sequences (E0h-prefixed for the enhanced keys), and characters typed on a US layout.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

struct KeyCode {
  uint8_t scan = 0;       // set 1 make code
  bool extended = false;  // sent with an E0h prefix
  bool operator==(const KeyCode&) const = default;
};

namespace key {
inline constexpr KeyCode kEsc{0x01};
inline constexpr KeyCode kBackspace{0x0E};
inline constexpr KeyCode kTab{0x0F};
inline constexpr KeyCode kEnter{0x1C};
inline constexpr KeyCode kLeftCtrl{0x1D};
inline constexpr KeyCode kLeftShift{0x2A};
inline constexpr KeyCode kRightShift{0x36};
inline constexpr KeyCode kLeftAlt{0x38};
inline constexpr KeyCode kSpace{0x39};
inline constexpr KeyCode kCapsLock{0x3A};
inline constexpr KeyCode kNumLock{0x45};
inline constexpr KeyCode kScrollLock{0x46};
inline constexpr KeyCode kRightCtrl{0x1D, true};
inline constexpr KeyCode kRightAlt{0x38, true};
inline constexpr KeyCode kBreak{0x46, true};  // Ctrl + Pause on the enhanced keyboard
inline constexpr KeyCode kPrintScreen{0x37, true};
// Pause has no break code; its make is the E1h sequence of Ctrl and Num Lock. No other key
// sends E0h 45h, so that pair names it here.
inline constexpr KeyCode kPause{0x45, true};
inline constexpr uint8_t kExtendedPrefix = 0xE0;
inline constexpr uint8_t kPausePrefix = 0xE1;
inline constexpr uint8_t kBreakBit = 0x80;
}  // namespace key

// "enter", "esc", "tab", "backspace", "space", "f1".."f12", "up", "down", "left",
// "right", "home", "end", "pgup", "pgdn", "ins", "del" (the grey keys), "a".."z", "0".."9",
// unshifted punctuation by its character (- = [ ] ; ' ` \ , . /), "ctrl", "shift", "alt"
// (the left ones), "rshift", "rctrl", "ralt", "capslock", "numlock", "scrolllock", "break",
// "prtsc", "pause", keypad keys as "kp0".."kp9", "kp+", "kp-", "kp*", "kp/", "kpenter",
// "kp.". Also "escape", "return", "pageup", "pagedown", "insert", "delete". Case-insensitive.
std::optional<KeyCode> KeyByName(std::string_view name);

// A key with modifiers held around it: "ctrl+tab", "alt+shift+f1", "ctrl+break". The
// modifiers are the names of Shift, Ctrl and Alt keys, each followed by "+"; what follows
// the last one names the key ("ctrl+kp+" is Ctrl with the keypad's +).
struct KeyChord {
  std::vector<KeyCode> modifiers;
  KeyCode key;
};
std::optional<KeyChord> ParseKeyChord(std::string_view text);

// The scan code bytes of pressing and of releasing one key.
std::vector<uint8_t> MakeCodes(KeyCode key);
std::vector<uint8_t> BreakCodes(KeyCode key);
// Pressing the modifiers, tapping the key, releasing the modifiers in reverse order. Pause
// under Ctrl is the Break key, as the keyboard itself sends it.
std::vector<uint8_t> ChordCodes(const KeyChord& chord);

// The scan codes that type one character (a code page 437 byte) on a US keyboard with the
// locks off: Enter, Tab, Backspace and Esc for 0Dh, 09h, 08h and 1Bh, Shift where the
// character needs it, Ctrl + letter for the other control characters 01h..1Ah, Ctrl-2 for
// 00h (Alt + keypad 0 gives nothing), and Alt with the decimal code on the keypad for
// every other byte.
std::vector<uint8_t> CodesForCharacter(uint8_t ch);

}  // namespace pc
