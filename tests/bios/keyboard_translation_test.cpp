// Scan codes through IRQ1 and INT 09h into the buffer, read back with the enhanced
// functions (10h/11h) and with the original ones (00h/01h).
#include "pc/bios/keyboard_translation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/bios/keyboard_test_machine.h"

namespace pc {
namespace {

using namespace testing;

// A row of kCases: `codes` are typed on a fresh machine, and the two words are what functions 11h
// and 01h must then report. For plain a that is 1E61h, scan code 1Eh above the character 61h. A
// row with just `enhanced` is a key the old functions skip, such as F11; with both empty the keys
// store nothing, as for Ctrl-1.
struct TranslationCase {
  std::string what;
  Codes codes;
  std::optional<uint16_t> enhanced;    // empty: no key stored at all
  std::optional<uint16_t> compatible;  // empty: functions 00h/01h skip it
};

// Shift(Tap(kA)) is 2Ah 1Eh 9Eh AAh. The helpers nest, the outer key going down first and up last,
// and the closing release is what leaves the shift flags clear at the end of a row.
Codes Shift(const Codes& c) {
  return Holding(sc::kLeftShift, c);
}
// The left Ctrl, as Holding adds no E0h by default; the right Ctrl row passes true and gets E0h
// 1Dh and E0h 9Dh around the key.
Codes Ctrl(const Codes& c) {
  return Holding(sc::kCtrl, c);
}
// Ctrl(Alt(Tap(kX))) becomes 1Dh 38h 2Dh ADh B8h 9Dh, so both keys are down when x arrives and the
// word shows which one wins.
Codes Alt(const Codes& c) {
  return Holding(sc::kAlt, c);
}
// A full tap, as the lock stays on after the release and a second tap turns it off. These vectors
// are built at start-up and copied into kCases, so they must stay above it; below, they would not
// be built yet when copied.
const Codes kCapsOn = Tap(sc::kCapsLock);
// Rows without this tap rely on Num Lock being off at power-on: keypad 7 gives 4700h then, and
// 4737h after the tap.
const Codes kNumOn = Tap(sc::kNumLock);

// Both forms the same.
TranslationCase Same(std::string what, Codes codes, uint16_t word) {
  // Filled by position, so `word` lands in `enhanced` and `compatible`; moving a field of
  // TranslationCase changes what goes where.
  return {std::move(what), std::move(codes), word, word};
}

// These are the words the functions return, which can differ from the buffer's: Alt-Esc is 0100h
// here, but the conversion test below has it stored as 01F0h. A zero character is still a key:
// Ctrl-2 must give 0300h, while Ctrl-1 must give nothing.
const TranslationCase kCases[] = {
    Same("a", Tap(sc::kA), 0x1E61),
    Same("Shift-a", Shift(Tap(sc::kA)), 0x1E41),
    Same("right Shift-a", Holding(sc::kRightShift, Tap(sc::kA)), 0x1E41),
    Same("Ctrl-a", Ctrl(Tap(sc::kA)), 0x1E01),
    Same("right Ctrl-a", Holding(sc::kCtrl, Tap(sc::kA), true), 0x1E01),
    Same("Ctrl-z", Ctrl(Tap(sc::kZ)), 0x2C1A),
    Same("Alt-a", Alt(Tap(sc::kA)), 0x1E00),
    Same("right Alt-q", Holding(sc::kAlt, Tap(sc::kQ), true), 0x1000),
    Same("Ctrl-Alt-x: Alt wins", Ctrl(Alt(Tap(sc::kX))), 0x2D00),
    Same("Ctrl-Shift-a: Ctrl wins", Ctrl(Shift(Tap(sc::kA))), 0x1E01),
    Same("1", Tap(sc::k1), 0x0231),
    Same("Shift-1", Shift(Tap(sc::k1)), 0x0221),
    {"Ctrl-1 gives nothing", Ctrl(Tap(sc::k1)), std::nullopt, std::nullopt},
    Same("Ctrl-2 is NUL", Ctrl(Tap(sc::k2)), 0x0300),
    Same("Ctrl-6", Ctrl(Tap(sc::k6)), 0x071E),
    Same("Ctrl--", Ctrl(Tap(sc::kMinus)), 0x0C1F),
    Same("Alt-1", Alt(Tap(sc::k1)), 0x7800),
    Same("Alt-=", Alt(Tap(sc::kEquals)), 0x8300),
    Same("Shift-;", Shift(Tap(sc::kSemicolon)), 0x273A),
    Same("Shift-'", Shift(Tap(sc::kQuote)), 0x2822),
    Same("`", Tap(sc::kBackquote), 0x2960),
    Same("Shift-\\", Shift(Tap(sc::kBackslash)), 0x2B7C),
    Same("Ctrl-\\", Ctrl(Tap(sc::kBackslash)), 0x2B1C),
    Same("Shift-/", Shift(Tap(sc::kSlash)), 0x353F),
    {"Alt-;", Alt(Tap(sc::kSemicolon)), 0x2700, std::nullopt},
    Same("Esc", Tap(sc::kEsc), 0x011B),
    {"Alt-Esc", Alt(Tap(sc::kEsc)), 0x0100, std::nullopt},
    Same("Enter", Tap(sc::kEnter), 0x1C0D),
    Same("Ctrl-Enter", Ctrl(Tap(sc::kEnter)), 0x1C0A),
    {"Alt-Enter", Alt(Tap(sc::kEnter)), 0x1C00, std::nullopt},
    Same("Backspace", Tap(sc::kBackspace), 0x0E08),
    Same("Ctrl-Backspace", Ctrl(Tap(sc::kBackspace)), 0x0E7F),
    {"Alt-Backspace", Alt(Tap(sc::kBackspace)), 0x0E00, std::nullopt},
    Same("Tab", Tap(sc::kTab), 0x0F09),
    Same("Shift-Tab", Shift(Tap(sc::kTab)), 0x0F00),
    {"Ctrl-Tab", Ctrl(Tap(sc::kTab)), 0x9400, std::nullopt},
    {"Alt-Tab", Alt(Tap(sc::kTab)), 0xA500, std::nullopt},
    Same("Space", Tap(sc::kSpace), 0x3920),
    Same("Alt-Space", Alt(Tap(sc::kSpace)), 0x3920),
    Same("F1", Tap(sc::kF1), 0x3B00),
    Same("Shift-F1", Shift(Tap(sc::kF1)), 0x5400),
    Same("Ctrl-F1", Ctrl(Tap(sc::kF1)), 0x5E00),
    Same("Alt-F1", Alt(Tap(sc::kF1)), 0x6800),
    Same("Alt-Shift-F1: Alt wins", Alt(Shift(Tap(sc::kF1))), 0x6800),
    Same("F10", Tap(sc::kF10), 0x4400),
    Same("Shift-F10", Shift(Tap(sc::kF10)), 0x5D00),
    Same("Ctrl-F10", Ctrl(Tap(sc::kF10)), 0x6700),
    Same("Alt-F10", Alt(Tap(sc::kF10)), 0x7100),
    {"F11", Tap(sc::kF11), 0x8500, std::nullopt},
    {"Shift-F11", Shift(Tap(sc::kF11)), 0x8700, std::nullopt},
    {"F12", Tap(sc::kF12), 0x8600, std::nullopt},
    {"Ctrl-F12", Ctrl(Tap(sc::kF12)), 0x8A00, std::nullopt},
    {"Alt-F12", Alt(Tap(sc::kF12)), 0x8C00, std::nullopt},
    // The keypad, Num Lock off.
    Same("keypad 7 is Home", Tap(sc::kKeypad7), 0x4700),
    Same("Shift-keypad 7 is 7", Shift(Tap(sc::kKeypad7)), 0x4737),
    {"keypad 5 alone", Tap(sc::kKeypad5), 0x4C00, std::nullopt},
    Same("Shift-keypad 5", Shift(Tap(sc::kKeypad5)), 0x4C35),
    Same("keypad 0 is Ins", Tap(sc::kKeypad0), 0x5200),
    Same("keypad . is Del", Tap(sc::kKeypadDot), 0x5300),
    Same("Ctrl-Left", Ctrl(Tap(sc::kKeypad4)), 0x7300),
    Same("Ctrl-Right", Ctrl(Tap(sc::kKeypad6)), 0x7400),
    Same("Ctrl-Home", Ctrl(Tap(sc::kKeypad7)), 0x7700),
    Same("Ctrl-End", Ctrl(Tap(sc::kKeypad1)), 0x7500),
    Same("Ctrl-PgUp", Ctrl(Tap(sc::kKeypad9)), 0x8400),
    Same("Ctrl-PgDn", Ctrl(Tap(sc::kKeypad3)), 0x7600),
    {"Ctrl-Up", Ctrl(Tap(sc::kKeypad8)), 0x8D00, std::nullopt},
    {"Ctrl-Down", Ctrl(Tap(sc::kKeypad2)), 0x9100, std::nullopt},
    Same("keypad -", Tap(sc::kKeypadMinus), 0x4A2D),
    Same("keypad +", Tap(sc::kKeypadPlus), 0x4E2B),
    Same("keypad *", Tap(sc::kKeypadStar), 0x372A),
    {"Alt-keypad -", Alt(Tap(sc::kKeypadMinus)), 0x4A00, std::nullopt},
    {"Alt-keypad +", Alt(Tap(sc::kKeypadPlus)), 0x4E00, std::nullopt},
    {"Ctrl-keypad *", Ctrl(Tap(sc::kKeypadStar)), 0x9600, std::nullopt},
    // The grey keys.
    {"grey Up", GreyTap(sc::kGreyUp), 0x48E0, 0x4800},
    {"grey Left", GreyTap(sc::kGreyLeft), 0x4BE0, 0x4B00},
    {"grey Home", GreyTap(sc::kGreyHome), 0x47E0, 0x4700},
    {"grey Ins", GreyTap(sc::kGreyIns), 0x52E0, 0x5200},
    {"grey Del", GreyTap(sc::kGreyDel), 0x53E0, 0x5300},
    // What the keyboard sends for Shift + grey Up: its own Shift release and press around.
    {"Shift-grey Up with the keyboard's fake shifts",
     Shift({kE0, 0xAA, kE0, sc::kGreyUp, kE0, sc::kGreyUp | kUp, kE0, sc::kLeftShift}), 0x48E0,
     0x4800},
    {"Ctrl-grey Left", Ctrl(GreyTap(sc::kGreyLeft)), 0x73E0, 0x7300},
    {"Ctrl-grey Right", Ctrl(GreyTap(sc::kGreyRight)), 0x74E0, 0x7400},
    {"Ctrl-grey Home", Ctrl(GreyTap(sc::kGreyHome)), 0x77E0, 0x7700},
    {"Ctrl-grey End", Ctrl(GreyTap(sc::kGreyEnd)), 0x75E0, 0x7500},
    {"Ctrl-grey Up", Ctrl(GreyTap(sc::kGreyUp)), 0x8DE0, std::nullopt},
    {"Alt-grey Up", Alt(GreyTap(sc::kGreyUp)), 0x9800, std::nullopt},
    {"Alt-grey Home is no keypad digit", Alt(GreyTap(sc::kGreyHome)), 0x9700, std::nullopt},
    {"grey Enter", GreyTap(sc::kEnter), 0xE00D, 0x1C0D},
    {"Ctrl-grey Enter", Ctrl(GreyTap(sc::kEnter)), 0xE00A, 0x1C0A},
    {"Alt-grey Enter", Alt(GreyTap(sc::kEnter)), 0xA600, std::nullopt},
    {"grey /", GreyTap(sc::kSlash), 0xE02F, 0x352F},
    {"Ctrl-grey /", Ctrl(GreyTap(sc::kSlash)), 0x9500, std::nullopt},
    Same("Ctrl-Print Screen", Ctrl(GreyTap(sc::kPrintScreen)), 0x7200),
    // Caps Lock: letters only, Shift reverses it.
    Same("Caps Lock a", Join({kCapsOn, Tap(sc::kA)}), 0x1E41),
    Same("Caps Lock Shift-a", Join({kCapsOn, Shift(Tap(sc::kA))}), 0x1E61),
    Same("Caps Lock 1", Join({kCapsOn, Tap(sc::k1)}), 0x0231),
    Same("Caps Lock ;", Join({kCapsOn, Tap(sc::kSemicolon)}), 0x273B),
    Same("Caps Lock Ctrl-a", Join({kCapsOn, Ctrl(Tap(sc::kA))}), 0x1E01),
    Same("Caps Lock twice a", Join({kCapsOn, kCapsOn, Tap(sc::kA)}), 0x1E61),
    // Num Lock: the keypad's digits, Shift reverses it; grey keys stay cursor keys.
    Same("Num Lock keypad 7", Join({kNumOn, Tap(sc::kKeypad7)}), 0x4737),
    Same("Num Lock Shift-keypad 7", Join({kNumOn, Shift(Tap(sc::kKeypad7))}), 0x4700),
    Same("Num Lock keypad .", Join({kNumOn, Tap(sc::kKeypadDot)}), 0x532E),
    Same("Num Lock keypad 0 types 0", Join({kNumOn, Tap(sc::kKeypad0)}), 0x5230),
    Same("Num Lock Ctrl-keypad 7", Join({kNumOn, Ctrl(Tap(sc::kKeypad7))}), 0x7700),
    {"Num Lock grey Up", Join({kNumOn, GreyTap(sc::kGreyUp)}), 0x48E0, 0x4800},
    Same("Num Lock keypad -", Join({kNumOn, Tap(sc::kKeypadMinus)}), 0x4A2D),
};

// The checks run from 11h to 01h and not the other way round, because 01h may remove the very word
// 11h has to show. F11 must give 8500h first and then nothing.
TEST(KeyboardTranslation, EachKeyAndShiftStateGivesItsKeyWord) {
  for (const TranslationCase& c : kCases) {
    SCOPED_TRACE(c.what);
    // A new machine for each row keeps locks and waiting keys out of the next one; the rows that
    // tap Caps Lock once end with it still on.
    KeyboardMachine pc;
    // Send runs one more step after the last byte is delivered, so the checks below need no
    // waiting of their own.
    pc.Send(c.codes);
    // Function 11h shows the key without taking it; 01h then sees it as old programs do,
    // dropping it from the buffer when they may not.
    EXPECT_EQ(pc.Check(keyboard_fn::kCheckEnhancedKey), c.enhanced);
    EXPECT_EQ(pc.Check(keyboard_fn::kCheckKey), c.compatible);
    // Function 00h waits while the buffer is empty, so it is called just where 01h should have
    // found a key. It also takes that key out, which the next check depends on.
    if (c.compatible) {
      EXPECT_EQ(pc.Read(keyboard_fn::kReadKey), *c.compatible);
    }
    // The buffer must be empty by now, whether 00h took the key, 01h dropped it or none was
    // stored. A word found here is a second one, stored for instance on a release code or a fake
    // shift.
    EXPECT_EQ(pc.Check(keyboard_fn::kCheckEnhancedKey), std::nullopt) << "more than one key";
    // The lock bits stay out of the mask, since a row that taps a lock key once ends with its bit
    // set.
    EXPECT_EQ(pc.Bda(bda::kShiftFlags) &
                  (shift_flag::kEitherShift | shift_flag::kCtrl | shift_flag::kAlt),
              0)
        << "a shift key stays down";
    // A handler that returned without an end of interrupt would leave IRQ1's in-service bit, 02h,
    // set here and hold back further keyboard interrupts.
    EXPECT_EQ(pc.m.pic().isr(), 0);
  }
}

// Calls the two conversions directly, without a machine, so it can cover words that no row above
// types, such as FFFFh.
TEST(KeyboardTranslation, ReadFunctionsConvertStoredWords) {
  struct Case {
    uint16_t stored;
    std::optional<uint16_t> compatible;
    uint16_t enhanced;
  };
  // A low byte of E0h marks a grey key unless the high byte is zero: 48E0h becomes 4800h for old
  // programs, while 00E0h stays. F0h works alike but hides the key from them and reads as 0 in the
  // enhanced form. A high byte of E0h gives way to the old scan code, 1Ch for Enter and 35h for
  // the slash.
  const Case cases[] = {
      {0x1E61, 0x1E61, 0x1E61},        // an ordinary key
      {0x48E0, 0x4800, 0x48E0},        // grey Up
      {0x84E0, 0x8400, 0x84E0},        // Ctrl-grey PgUp: 84h is still an old code
      {0x8DE0, std::nullopt, 0x8DE0},  // Ctrl-grey Up
      {0xE00D, 0x1C0D, 0xE00D},        // grey Enter
      {0xE02F, 0x352F, 0xE02F},        // grey /
      {0x01F0, std::nullopt, 0x0100},  // Alt-Esc as stored
      {0x8500, std::nullopt, 0x8500},  // F11
      {0x00E0, 0x00E0, 0x00E0},        // Alt + 224: a character, not a grey key
      {0x00F0, 0x00F0, 0x00F0},        // Alt + 240
      {0x0000, 0x0000, 0x0000},        // Ctrl-Break
      {0xFFFF, std::nullopt, 0xFFFF},  // a program's test word
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(HexWord(c.stored));
    EXPECT_EQ(CompatibleKeyWord(c.stored), c.compatible);
    EXPECT_EQ(EnhancedKeyWord(c.stored), c.enhanced);
  }
}

}  // namespace
}  // namespace pc
