// What the BIOS makes of a key: the make code (scan code set 1, with or without the E0h
// prefix of the enhanced keyboard's grey keys) and the shift state give the key word that
// goes into the buffer, scan code in the high byte and character in the low byte.
//
// Words are stored in their enhanced form. The enhanced read functions (10h, 11h) return
// them almost as stored; the original ones (00h, 01h) see the keyboard an old program
// knows: grey keys look like their keypad twins and words only the enhanced keyboard has
// are dropped. Enhanced-only words whose scan code an old program would know (Alt-Esc,
// Alt-Enter, keypad 5 without Num Lock...) are stored with F0h in the low byte so the
// original functions can tell them apart from a program's own stuffed words.
#pragma once

#include <cstdint>
#include <optional>

namespace pc {

// Make codes the keyboard interrupt treats itself rather than through the tables.
namespace scan {
inline constexpr uint8_t kLeftCtrl = 0x1D;  // E0h 1Dh: right Ctrl
inline constexpr uint8_t kLeftShift = 0x2A;
inline constexpr uint8_t kRightShift = 0x36;
inline constexpr uint8_t kKeypadStar = 0x37;  // E0h 37h: Print Screen
inline constexpr uint8_t kLeftAlt = 0x38;     // E0h 38h: right Alt
inline constexpr uint8_t kCapsLock = 0x3A;
inline constexpr uint8_t kNumLock = 0x45;     // after E1h 1Dh: Pause
inline constexpr uint8_t kScrollLock = 0x46;  // E0h 46h: Break (Ctrl + Pause)
inline constexpr uint8_t kInsert = 0x52;      // keypad 0, or the grey Ins with E0h
inline constexpr uint8_t kDelete = 0x53;      // keypad ., or the grey Del with E0h
inline constexpr uint8_t kReleaseBit = 0x80;
inline constexpr uint8_t kCodeMask = 0x7F;
inline constexpr uint8_t kExtendedPrefix = 0xE0;
inline constexpr uint8_t kPausePrefix = 0xE1;
// Not keys: the keyboard's replies and its overrun marks.
inline constexpr uint8_t kOverrun = 0x00;
inline constexpr uint8_t kAcknowledge = 0xFA;
inline constexpr uint8_t kResend = 0xFE;
inline constexpr uint8_t kOverrunSet1 = 0xFF;
}  // namespace scan

namespace key_word {
inline constexpr uint16_t kCtrlPrintScreen = 0x7200;
// Low bytes that mark stored words (see above).
inline constexpr uint8_t kGreyKeyMark = 0xE0;
inline constexpr uint8_t kEnhancedOnlyMark = 0xF0;
// A high byte of E0h is the grey Enter or grey /, which old programs see on the main keys.
inline constexpr uint8_t kGreyCharacterKey = 0xE0;
inline constexpr uint8_t kEnterScan = 0x1C;
inline constexpr uint8_t kSlashScan = 0x35;
// The highest scan code in a word the original read functions deliver.
inline constexpr uint8_t kLastCompatibleScan = 0x84;
}  // namespace key_word

// The key word for a make code under the shift state byte (0040h:0017h): Alt before Ctrl
// before Shift; Caps Lock reverses Shift for letters, Num Lock for the keypad. Empty for
// keys that give no word in that state, and for the shift and lock keys themselves.
std::optional<uint16_t> TranslateMakeCode(uint8_t scan_code, bool extended, uint8_t shift_flags);

// For the keypad's digit keys (without E0h): the digit, as Alt + keypad entry uses it.
std::optional<uint8_t> KeypadDigit(uint8_t scan_code);

// A stored word as functions 00h/01h return it; empty when they skip it.
std::optional<uint16_t> CompatibleKeyWord(uint16_t stored);
// A stored word as functions 10h/11h return it.
uint16_t EnhancedKeyWord(uint16_t stored);

}  // namespace pc
