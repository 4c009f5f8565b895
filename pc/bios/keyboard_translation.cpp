// The translation tables of a PC/AT BIOS for the 101-key keyboard, US layout.
#include "pc/bios/keyboard_translation.h"

#include <array>

#include "pc/bios/keyboard_flags.h"

namespace pc {

namespace {

enum class KeyKind : uint8_t {
  kNone,    // no entry: shift and lock keys, unused codes
  kPlain,   // Shift selects the shifted word
  kLetter,  // Caps Lock reverses Shift
  kKeypad,  // Num Lock reverses Shift; the shifted word is the digit
};

// 0000h never comes out of a table (the BIOS stores it only for Ctrl-Break), so it marks
// "no word in this state".
constexpr uint16_t kNo = 0x0000;

struct KeyEntry {
  uint8_t scan = 0;
  KeyKind kind = KeyKind::kNone;
  uint16_t normal = kNo;
  uint16_t shift = kNo;
  uint16_t ctrl = kNo;
  uint16_t alt = kNo;
};

constexpr uint16_t Word(uint8_t scan, uint8_t ch) {
  return static_cast<uint16_t>(scan << 8 | ch);
}

// An extended word (character 0) that only the enhanced functions see.
constexpr uint16_t EnhancedOnly(uint16_t word) {
  return static_cast<uint16_t>(word | key_word::kEnhancedOnlyMark);
}

constexpr uint8_t kCtrlLetterMask = 0x1F;
constexpr uint8_t kCaseBit = 0x20;

constexpr KeyEntry Letter(uint8_t scan, char lower) {
  const auto ch = static_cast<uint8_t>(lower);
  return {scan,
          KeyKind::kLetter,
          Word(scan, ch),
          Word(scan, static_cast<uint8_t>(ch & ~kCaseBit)),
          Word(scan, static_cast<uint8_t>(ch & kCtrlLetterMask)),
          Word(scan, 0)};
}

constexpr KeyKind P = KeyKind::kPlain;
constexpr KeyKind K = KeyKind::kKeypad;

// Keys without the E0h prefix. Columns: plain, Shift, Ctrl, Alt.
constexpr KeyEntry kMainKeys[] = {
    {0x01, P, 0x011B, 0x011B, 0x011B, EnhancedOnly(0x0100)},  // Esc
    {0x02, P, 0x0231, 0x0221, kNo, 0x7800},                   // 1 !
    {0x03, P, 0x0332, 0x0340, 0x0300, 0x7900},                // 2 @  (Ctrl-2 is NUL)
    {0x04, P, 0x0433, 0x0423, kNo, 0x7A00},                   // 3 #
    {0x05, P, 0x0534, 0x0524, kNo, 0x7B00},                   // 4 $
    {0x06, P, 0x0635, 0x0625, kNo, 0x7C00},                   // 5 %
    {0x07, P, 0x0736, 0x075E, 0x071E, 0x7D00},                // 6 ^
    {0x08, P, 0x0837, 0x0826, kNo, 0x7E00},                   // 7 &
    {0x09, P, 0x0938, 0x092A, kNo, 0x7F00},                   // 8 *
    {0x0A, P, 0x0A39, 0x0A28, kNo, 0x8000},                   // 9 (
    {0x0B, P, 0x0B30, 0x0B29, kNo, 0x8100},                   // 0 )
    {0x0C, P, 0x0C2D, 0x0C5F, 0x0C1F, 0x8200},                // - _
    {0x0D, P, 0x0D3D, 0x0D2B, kNo, 0x8300},                   // = +
    {0x0E, P, 0x0E08, 0x0E08, 0x0E7F, EnhancedOnly(0x0E00)},  // Backspace
    {0x0F, P, 0x0F09, 0x0F00, 0x9400, 0xA500},                // Tab
    Letter(0x10, 'q'),
    Letter(0x11, 'w'),
    Letter(0x12, 'e'),
    Letter(0x13, 'r'),
    Letter(0x14, 't'),
    Letter(0x15, 'y'),
    Letter(0x16, 'u'),
    Letter(0x17, 'i'),
    Letter(0x18, 'o'),
    Letter(0x19, 'p'),
    {0x1A, P, 0x1A5B, 0x1A7B, 0x1A1B, EnhancedOnly(0x1A00)},  // [ {
    {0x1B, P, 0x1B5D, 0x1B7D, 0x1B1D, EnhancedOnly(0x1B00)},  // ] }
    {0x1C, P, 0x1C0D, 0x1C0D, 0x1C0A, EnhancedOnly(0x1C00)},  // Enter
    Letter(0x1E, 'a'),
    Letter(0x1F, 's'),
    Letter(0x20, 'd'),
    Letter(0x21, 'f'),
    Letter(0x22, 'g'),
    Letter(0x23, 'h'),
    Letter(0x24, 'j'),
    Letter(0x25, 'k'),
    Letter(0x26, 'l'),
    {0x27, P, 0x273B, 0x273A, kNo, EnhancedOnly(0x2700)},     // ; :
    {0x28, P, 0x2827, 0x2822, kNo, EnhancedOnly(0x2800)},     // ' "
    {0x29, P, 0x2960, 0x297E, kNo, EnhancedOnly(0x2900)},     // ` ~
    {0x2B, P, 0x2B5C, 0x2B7C, 0x2B1C, EnhancedOnly(0x2B00)},  // \ |
    Letter(0x2C, 'z'),
    Letter(0x2D, 'x'),
    Letter(0x2E, 'c'),
    Letter(0x2F, 'v'),
    Letter(0x30, 'b'),
    Letter(0x31, 'n'),
    Letter(0x32, 'm'),
    {0x33, P, 0x332C, 0x333C, kNo, EnhancedOnly(0x3300)},     // , <
    {0x34, P, 0x342E, 0x343E, kNo, EnhancedOnly(0x3400)},     // . >
    {0x35, P, 0x352F, 0x353F, kNo, EnhancedOnly(0x3500)},     // / ?
    {0x37, P, 0x372A, 0x372A, 0x9600, EnhancedOnly(0x3700)},  // keypad *
    {0x39, P, 0x3920, 0x3920, 0x3920, 0x3920},                // Space
    {0x3B, P, 0x3B00, 0x5400, 0x5E00, 0x6800},                // F1
    {0x3C, P, 0x3C00, 0x5500, 0x5F00, 0x6900},                // F2
    {0x3D, P, 0x3D00, 0x5600, 0x6000, 0x6A00},                // F3
    {0x3E, P, 0x3E00, 0x5700, 0x6100, 0x6B00},                // F4
    {0x3F, P, 0x3F00, 0x5800, 0x6200, 0x6C00},                // F5
    {0x40, P, 0x4000, 0x5900, 0x6300, 0x6D00},                // F6
    {0x41, P, 0x4100, 0x5A00, 0x6400, 0x6E00},                // F7
    {0x42, P, 0x4200, 0x5B00, 0x6500, 0x6F00},                // F8
    {0x43, P, 0x4300, 0x5C00, 0x6600, 0x7000},                // F9
    {0x44, P, 0x4400, 0x5D00, 0x6700, 0x7100},                // F10
    // The keypad under Alt is Alt + digit entry, handled before the tables.
    {0x47, K, 0x4700, 0x4737, 0x7700, kNo},                   // 7 Home
    {0x48, K, 0x4800, 0x4838, 0x8D00, kNo},                   // 8 Up
    {0x49, K, 0x4900, 0x4939, 0x8400, kNo},                   // 9 PgUp
    {0x4A, P, 0x4A2D, 0x4A2D, 0x8E00, EnhancedOnly(0x4A00)},  // keypad -
    {0x4B, K, 0x4B00, 0x4B34, 0x7300, kNo},                   // 4 Left
    {0x4C, K, EnhancedOnly(0x4C00), 0x4C35, 0x8F00, kNo},     // 5
    {0x4D, K, 0x4D00, 0x4D36, 0x7400, kNo},                   // 6 Right
    {0x4E, P, 0x4E2B, 0x4E2B, 0x9000, EnhancedOnly(0x4E00)},  // keypad +
    {0x4F, K, 0x4F00, 0x4F31, 0x7500, kNo},                   // 1 End
    {0x50, K, 0x5000, 0x5032, 0x9100, kNo},                   // 2 Down
    {0x51, K, 0x5100, 0x5133, 0x7600, kNo},                   // 3 PgDn
    {0x52, K, 0x5200, 0x5230, 0x9200, kNo},                   // 0 Ins
    {0x53, K, 0x5300, 0x532E, 0x9300, kNo},                   // . Del
    {0x57, P, 0x8500, 0x8700, 0x8900, 0x8B00},                // F11
    {0x58, P, 0x8600, 0x8800, 0x8A00, 0x8C00},                // F12
};

// The grey keys, sent with E0h. Cursor keys keep E0h as their character so that a program
// can tell them from the keypad's; Num Lock does not touch them.
constexpr KeyEntry kGreyKeys[] = {
    {0x1C, P, 0xE00D, 0xE00D, 0xE00A, 0xA600},  // keypad Enter
    {0x35, P, 0xE02F, 0xE02F, 0x9500, 0xA400},  // keypad /
    {0x47, P, 0x47E0, 0x47E0, 0x77E0, 0x9700},  // Home
    {0x48, P, 0x48E0, 0x48E0, 0x8DE0, 0x9800},  // Up
    {0x49, P, 0x49E0, 0x49E0, 0x84E0, 0x9900},  // PgUp
    {0x4B, P, 0x4BE0, 0x4BE0, 0x73E0, 0x9B00},  // Left
    {0x4D, P, 0x4DE0, 0x4DE0, 0x74E0, 0x9D00},  // Right
    {0x4F, P, 0x4FE0, 0x4FE0, 0x75E0, 0x9F00},  // End
    {0x50, P, 0x50E0, 0x50E0, 0x91E0, 0xA000},  // Down
    {0x51, P, 0x51E0, 0x51E0, 0x76E0, 0xA100},  // PgDn
    {0x52, P, 0x52E0, 0x52E0, 0x92E0, 0xA200},  // Ins
    {0x53, P, 0x53E0, 0x53E0, 0x93E0, 0xA300},  // Del
};

constexpr size_t kScanCodes = 0x80;
using KeyIndex = std::array<KeyEntry, kScanCodes>;

template <size_t N>
constexpr KeyIndex IndexByScanCode(const KeyEntry (&entries)[N]) {
  KeyIndex index{};
  for (const KeyEntry& e : entries) index[e.scan] = e;
  return index;
}

constexpr KeyIndex kMainIndex = IndexByScanCode(kMainKeys);
constexpr KeyIndex kGreyIndex = IndexByScanCode(kGreyKeys);

const KeyEntry& Lookup(uint8_t scan_code, bool extended) {
  const KeyIndex& index = extended ? kGreyIndex : kMainIndex;
  return index[scan_code & scan::kCodeMask];
}

constexpr uint8_t High(uint16_t w) {
  return static_cast<uint8_t>(w >> 8);
}
constexpr uint8_t Low(uint16_t w) {
  return static_cast<uint8_t>(w);
}

}  // namespace

std::optional<uint16_t> TranslateMakeCode(uint8_t scan_code, bool extended, uint8_t shift_flags) {
  const KeyEntry& e = Lookup(scan_code, extended);
  if (e.kind == KeyKind::kNone) return std::nullopt;
  uint16_t word = kNo;
  if (shift_flags & shift_flag::kAlt) {
    word = e.alt;
  } else if (shift_flags & shift_flag::kCtrl) {
    word = e.ctrl;
  } else {
    bool shifted = (shift_flags & shift_flag::kEitherShift) != 0;
    if (e.kind == KeyKind::kLetter && (shift_flags & shift_flag::kCapsLock)) shifted = !shifted;
    if (e.kind == KeyKind::kKeypad && (shift_flags & shift_flag::kNumLock)) shifted = !shifted;
    word = shifted ? e.shift : e.normal;
  }
  if (word == kNo) return std::nullopt;
  return word;
}

std::optional<uint8_t> KeypadDigit(uint8_t scan_code) {
  const KeyEntry& e = Lookup(scan_code, false);
  const uint8_t ch = Low(e.shift);
  if (e.kind != KeyKind::kKeypad || ch < '0' || ch > '9') return std::nullopt;
  return static_cast<uint8_t>(ch - '0');
}

std::optional<uint16_t> CompatibleKeyWord(uint16_t stored) {
  const uint8_t high = High(stored);
  const uint8_t low = Low(stored);
  if (high == key_word::kGreyCharacterKey) {
    const bool enter = low == '\r' || low == '\n';
    return Word(enter ? key_word::kEnterScan : key_word::kSlashScan, low);
  }
  if (high > key_word::kLastCompatibleScan) return std::nullopt;
  // A scan code of 0 is a character typed with Alt + keypad: E0h and F0h are characters.
  if (high == 0) return stored;
  if (low == key_word::kEnhancedOnlyMark) return std::nullopt;
  if (low == key_word::kGreyKeyMark) return Word(high, 0);
  return stored;
}

uint16_t EnhancedKeyWord(uint16_t stored) {
  if (High(stored) != 0 && Low(stored) == key_word::kEnhancedOnlyMark) {
    return Word(High(stored), 0);
  }
  return stored;
}

}  // namespace pc
