// INT 09h beyond the tables: the shift state bytes, Ctrl-Break, Print Screen, Alt + keypad
// entry, the full buffer, and the end-of-interrupt on every path.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pc/bios/bios.h"
#include "pc/devices/speaker.h"
#include "pc/fault.h"
#include "tests/bios/keyboard_test_machine.h"

namespace pc {
namespace {

using namespace testing;

// Each test builds a new KeyboardMachine, feeds it scan codes with Send, and then looks at what
// the interrupt left behind: bytes and words in the BIOS data area, the key words INT 16h returns,
// and the state of the interrupt controller. The small helpers build press and release codes as
// lists, which Join, Tap and Holding combine into longer sequences. Where a key leads on to
// another interrupt, HookedInterrupt must be in place before the codes are sent, because it
// records the state at the moment of the call, which later steps change.
constexpr FarPtr kTestCode{0x1000, 0x0000};
constexpr uint8_t kE1 = 0xE1;

Codes Down(uint8_t scan) {
  return {scan};
}
Codes Up(uint8_t scan) {
  // A release is the press code with the kUp bit added. The OR gives an int, and a braced list
  // refuses to narrow one, so the cast is needed.
  return {static_cast<uint8_t>(scan | kUp)};
}
Codes GreyDown(uint8_t scan) {
  return {kE0, scan};
}
Codes GreyUp(uint8_t scan) {
  // The E0h prefix goes out again before the release, and only the second byte carries kUp.
  return {kE0, static_cast<uint8_t>(scan | kUp)};
}

TEST(KeyboardInterrupt, TracksShiftAndLockKeys) {
  struct Case {
    std::string what;
    Codes codes;
    uint8_t shift;   // 0017h
    uint8_t down;    // 0018h
    uint8_t status;  // 0096h without the enhanced-keyboard bit
    // Key words that ReadAll should find. Cases that leave it out expect none, so a shift or lock
    // key that stored a word would fail.
    size_t keys = 0;
  };
  using namespace shift_flag;
  // The right Ctrl and Alt are recorded in the 0096h byte and the left ones in 0018h, so the table
  // needs a column for each.
  const uint8_t kRCtrl = keyboard_status::kRightCtrl;
  const uint8_t kRAlt = keyboard_status::kRightAlt;
  // The Ctrl and Alt bits in 0017h are shared by the left and right keys, so releasing one while
  // the other is held must leave the bit set. Lock keys and Ins toggle on the first press only:
  // the "held" bit in 0018h tells a repeat from a new press. Two full taps of Caps Lock therefore
  // end at 0, while two presses without a release end with it on.
  const Case cases[] = {
      {"left Shift", Down(sc::kLeftShift), kLeftShift, 0, 0},
      {"right Shift", Down(sc::kRightShift), kRightShift, 0, 0},
      {"both Shifts, left up",
       Join({Down(sc::kLeftShift), Down(sc::kRightShift), Up(sc::kLeftShift)}), kRightShift, 0, 0},
      {"left Ctrl", Down(sc::kCtrl), kCtrl, key_down::kLeftCtrl, 0},
      {"right Ctrl", GreyDown(sc::kCtrl), kCtrl, 0, kRCtrl},
      {"both Ctrls, left up", Join({Down(sc::kCtrl), GreyDown(sc::kCtrl), Up(sc::kCtrl)}), kCtrl, 0,
       kRCtrl},
      {"both Ctrls, right up", Join({Down(sc::kCtrl), GreyDown(sc::kCtrl), GreyUp(sc::kCtrl)}),
       kCtrl, key_down::kLeftCtrl, 0},
      {"both Ctrls, both up",
       Join({Down(sc::kCtrl), GreyDown(sc::kCtrl), GreyUp(sc::kCtrl), Up(sc::kCtrl)}), 0, 0, 0},
      {"left Alt", Down(sc::kAlt), kAlt, key_down::kLeftAlt, 0},
      {"right Alt", GreyDown(sc::kAlt), kAlt, 0, kRAlt},
      {"both Alts, right up", Join({Down(sc::kAlt), GreyDown(sc::kAlt), GreyUp(sc::kAlt)}), kAlt,
       key_down::kLeftAlt, 0},
      {"Caps Lock tapped", Tap(sc::kCapsLock), kCapsLock, 0, 0},
      {"Caps Lock held and repeating", Join({Down(sc::kCapsLock), Down(sc::kCapsLock)}), kCapsLock,
       key_down::kCapsLock, 0},
      {"Caps Lock tapped twice", Join({Tap(sc::kCapsLock), Tap(sc::kCapsLock)}), 0, 0, 0},
      {"Num Lock tapped", Tap(sc::kNumLock), kNumLock, 0, 0},
      {"Num Lock held", Down(sc::kNumLock), kNumLock, key_down::kNumLock, 0},
      {"Scroll Lock tapped", Tap(sc::kScrollLock), kScrollLock, 0, 0},
      {"Scroll Lock held", Down(sc::kScrollLock), kScrollLock, key_down::kScrollLock, 0},
      {"grey Ins tapped", GreyTap(sc::kGreyIns), kInsert, 0, 0, 1},
      {"grey Ins held and repeating: one toggle, one key",
       Join({GreyDown(sc::kGreyIns), GreyDown(sc::kGreyIns)}), kInsert, key_down::kInsert, 0, 1},
      {"keypad Ins tapped twice", Join({Tap(sc::kKeypad0), Tap(sc::kKeypad0)}), 0, 0, 0, 2},
      {"keypad 0 under Num Lock is a digit", Join({Tap(sc::kNumLock), Tap(sc::kKeypad0)}), kNumLock,
       0, 0, 1},
      {"Shift-keypad 0 under Num Lock is Ins",
       Join({Tap(sc::kNumLock), Holding(sc::kLeftShift, Tap(sc::kKeypad0))}), kNumLock | kInsert, 0,
       0, 1},
      {"Ctrl-Ins is no toggle", Holding(sc::kCtrl, GreyTap(sc::kGreyIns)), 0, 0, 0, 1},
      {"the E0h prefix waits for its key", {kE0}, 0, 0, keyboard_status::kE0Prefix},
      {"the keyboard's own Shift codes are ignored", {kE0, sc::kLeftShift}, 0, 0, 0},
      {"Pause: no key, no Ctrl, no Num Lock", {kE1, 0x1D, 0x45, kE1, 0x9D, 0xC5}, 0, 0, 0},
      {"Ctrl + Num Lock (old Pause) does not toggle", Holding(sc::kCtrl, Tap(sc::kNumLock)), 0, 0,
       0},
      {"keyboard replies are no keys", {0xFA, 0xFE, 0xFF, 0x00}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new machine for each case, since toggles and a pending prefix would otherwise carry over
    // into the next one.
    KeyboardMachine pc;
    pc.Send(c.codes);
    EXPECT_EQ(pc.Bda(bda::kShiftFlags), c.shift);
    EXPECT_EQ(pc.Bda(bda::kShiftFlags2), c.down);
    // The table leaves the enhanced-keyboard bit out, but it must survive every sequence, so it is
    // added here.
    EXPECT_EQ(pc.Bda(bda::kKeyboardFlags3), c.status | keyboard_status::kEnhanced);
    pc.r().set_ah(keyboard_fn::kShiftFlags);
    // INT 16h must report the same byte in AL that the data area holds.
    EXPECT_EQ(pc.Int(vec::kKeyboard).al(), c.shift);
    EXPECT_EQ(pc.ReadAll().size(), c.keys);
  }
}

TEST(KeyboardInterrupt, EnhancedShiftFlagsCombineTheLeftAndRightKeys) {
  KeyboardMachine pc;
  // Left Ctrl, right Alt and Caps Lock held; Num Lock on.
  pc.Send(Join({Tap(sc::kNumLock), Down(sc::kCtrl), GreyDown(sc::kAlt), Down(sc::kCapsLock)}));
  pc.r().ax = static_cast<uint16_t>(keyboard_fn::kEnhancedShiftFlags << 8);
  pc.Int(vec::kKeyboard);
  EXPECT_EQ(pc.r().al(),
            shift_flag::kCtrl | shift_flag::kAlt | shift_flag::kNumLock | shift_flag::kCapsLock);
  // In AL the lock bits mean "switched on", in AH they mean "held down". Num Lock was only tapped
  // and so is missing from AH, while Caps Lock is in both: 01h + 08h + 40h = 49h.
  constexpr uint8_t kLeftCtrlDown = 0x01, kRightAltDown = 0x08, kCapsLockDown = 0x40;
  EXPECT_EQ(pc.r().ah(), kLeftCtrlDown | kRightAltDown | kCapsLockDown);
}

// A native INT 1Bh or INT 05h handler that records what it saw.
struct HookedInterrupt {
  HookedInterrupt(KeyboardMachine& pc, uint8_t vector)
      : code(pc.m, FarPtr(kTestCode.segment(), static_cast<uint16_t>(vector * 0x10)), 0x10) {
    // The handler keeps a pointer to this object, so the hook must stay where it was built and
    // outlive every interrupt that can reach it.
    pc.m.memory().WriteFarPtr(VectorAddress(vector), code.Bind("test hook", [this](Machine& m) {
      ++calls;
      head = m.memory().PeekWord(bda::At(bda::kKeyboardHead).Linear());
      tail = m.memory().PeekWord(bda::At(bda::kKeyboardTail).Linear());
      break_flag = m.memory().Peek(bda::At(bda::kBreakFlag).Linear());
      // Read inside the handler, this tells whether the keyboard interrupt was still in service
      // when the handler was called.
      in_service = m.pic().isr();
    }));
  }
  CodeArea code;
  int calls = 0;
  // Both start at 0, so finding them equal proves something only together with a check that calls
  // is not 0.
  uint16_t head = 0, tail = 0;
  uint8_t break_flag = 0, in_service = 0;
};

TEST(KeyboardInterrupt, CtrlBreakEmptiesTheBufferAndCallsInt1B) {
  // Three ways to press Break: Ctrl with Scroll Lock, Ctrl with the grey Break key, and the same
  // with the right Ctrl.
  const Codes kCtrlScrollLock = Holding(sc::kCtrl, Tap(sc::kScrollLock));
  const Codes kBreakKey = Holding(sc::kCtrl, GreyTap(sc::kBreak));
  const Codes kRightCtrlBreak = Holding(sc::kCtrl, GreyTap(sc::kBreak), true);
  for (const Codes& codes : {kCtrlScrollLock, kBreakKey, kRightCtrlBreak}) {
    KeyboardMachine pc;
    HookedInterrupt hook(pc, vec::kCtrlBreak);
    // Two keys go in first. With a buffer that was empty anyway, equal head and tail would not
    // show that it had been cleared.
    pc.Send(Join({Tap(sc::kA), Tap(sc::kS)}));
    pc.Send(codes);
    EXPECT_EQ(hook.calls, 1);
    EXPECT_EQ(hook.head, hook.tail) << "the buffer is emptied before INT 1Bh";
    EXPECT_EQ(hook.break_flag & break_flag::kCtrlBreak, break_flag::kCtrlBreak);
    EXPECT_EQ(pc.Bda(bda::kBreakFlag) & break_flag::kCtrlBreak, break_flag::kCtrlBreak);
    EXPECT_EQ(pc.Bda(bda::kShiftFlags), 0) << "Scroll Lock is not toggled";
    // The hook saw an empty buffer, so this word is stored only after INT 1Bh returns. The words
    // for A and S must be gone.
    EXPECT_EQ(pc.ReadAllCompatible(), std::vector<uint16_t>{kCtrlBreakKeyWord});
    EXPECT_EQ(pc.m.pic().isr(), 0);
  }
}

TEST(KeyboardInterrupt, PrintScreenKeysCallInt05WithTheControllerFree) {
  struct Case {
    std::string what;
    Codes codes;
    bool enhanced_keyboard;
    int prints;
    std::vector<uint16_t> keys;
  };
  // Shift with keypad * prints only on the old keyboard. On the enhanced one it is an ordinary
  // character, 372Ah: scan code 37h, ASCII 2Ah.
  const Case cases[] = {
      {"Print Screen", GreyTap(sc::kPrintScreen), true, 1, {}},
      {"Shift-Print Screen", Holding(sc::kLeftShift, GreyTap(sc::kPrintScreen)), true, 1, {}},
      {"Shift-keypad * on the old keyboard",
       Holding(sc::kLeftShift, Tap(sc::kKeypadStar)),
       false,
       1,
       {}},
      {"Shift-keypad * on the enhanced keyboard",
       Holding(sc::kLeftShift, Tap(sc::kKeypadStar)),
       true,
       0,
       {0x372A}},
      {"keypad * on the old keyboard", Tap(sc::kKeypadStar), false, 0, {0x372A}},
      {"Ctrl-Print Screen", Holding(sc::kCtrl, GreyTap(sc::kPrintScreen)), true, 0, {0x7200}},
      {"Alt-Print Screen (SysReq)", Holding(sc::kAlt, GreyTap(sc::kPrintScreen)), true, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeyboardMachine pc;
    // Clearing the byte at 0096h removes the enhanced-keyboard bit, which makes the BIOS treat the
    // keyboard as an old one. It has to happen before the codes are sent.
    if (!c.enhanced_keyboard) pc.m.memory().WriteByte(bda::At(bda::kKeyboardFlags3), 0);
    HookedInterrupt hook(pc, vec::kPrintScreen);
    pc.Send(c.codes);
    EXPECT_EQ(hook.calls, c.prints);
    // in_service is 0 by default, so it says something only if the hook ran. The end-of-interrupt
    // has to come before INT 05h, and the way out must not send another, which the spurious count
    // below checks.
    if (c.prints) {
      EXPECT_EQ(hook.in_service, 0) << "no end-of-interrupt before INT 05h";
    }
    EXPECT_EQ(pc.ReadAll(), c.keys);
    EXPECT_EQ(pc.m.pic().isr(), 0);
    EXPECT_EQ(pc.m.pic().spurious_eois(), 0u) << "a second end-of-interrupt";
  }
}

TEST(KeyboardInterrupt, PrintScreenReachesThePrinterAndKeysArriveMeanwhile) {
  KeyboardMachine pc;
  const char text[] = "SNAPSHOT ME";
  for (size_t i = 0; i < std::strlen(text); ++i) {
    // Each screen cell is a word with the character in the low byte and attribute 07h in the high
    // byte, so cell i is at offset 2 * i: "S" puts 0753h at offset 0 and "N" puts 074Eh at offset
    // 2.
    pc.m.memory().WriteWord(FarPtr(0xB800, static_cast<uint16_t>(2 * i)),
                            static_cast<uint16_t>(0x0700 | text[i]));
  }
  // A key typed while the screen prints is not lost.
  pc.Send(Join({GreyTap(sc::kPrintScreen), Tap(sc::kA)}));
  // No hook is set here, so the BIOS's own INT 05h does the printing.
  const auto& log = BiosOf(pc.m).printer_log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0], "SNAPSHOT ME");
  EXPECT_EQ(pc.ReadAll(), std::vector<uint16_t>{0x1E61});
  EXPECT_EQ(pc.m.pic().spurious_eois(), 0u);
}

TEST(KeyboardInterrupt, AltWithKeypadDigitsTypesACharacterCode) {
  struct Case {
    std::string what;
    Codes codes;
    std::vector<uint16_t> keys;
  };
  // Taps the digits in order under one held Alt, so that they build a single number. The last
  // argument picks the right Alt.
  const auto alt_digits = [](std::initializer_list<uint8_t> digits, bool right_alt = false) {
    Codes inner;
    for (uint8_t d : digits) {
      const Codes tap = Tap(d);
      inner.insert(inner.end(), tap.begin(), tap.end());
    }
    return Holding(sc::kAlt, inner, right_alt);
  };
  // The number is kept in one byte: 300 - 256 = 44 (2Ch), and 678 - 512 = 166 (A6h). The key word
  // has scan code 0, which sets a typed 224 (00E0h) apart from a grey key. In the case with X, the
  // 1 before it is dropped, so 66 (42h) arrives and not 166. A total of 0 stores nothing, so
  // character 0 cannot be entered this way.
  const Case cases[] = {
      {"65", alt_digits({sc::kKeypad6, sc::kKeypad5}), {0x0041}},
      {"224 is a character, not a grey key",
       alt_digits({sc::kKeypad2, sc::kKeypad2, sc::kKeypad4}),
       {0x00E0}},
      {"255", alt_digits({sc::kKeypad2, sc::kKeypad5, sc::kKeypad5}), {0x00FF}},
      {"300 wraps to 44", alt_digits({sc::kKeypad3, sc::kKeypad0, sc::kKeypad0}), {0x002C}},
      {"with the right Alt", alt_digits({sc::kKeypad9, sc::kKeypad7}, true), {0x0061}},
      {"0 gives nothing", alt_digits({sc::kKeypad0}), {}},
      {"another key starts the number again",
       Holding(sc::kAlt,
               Join({Tap(sc::kKeypad1), Tap(sc::kX), Tap(sc::kKeypad6), Tap(sc::kKeypad6)})),
       {0x2D00, 0x0042}},
      {"delivered only when both Alts are up",
       Join({Down(sc::kAlt), GreyDown(sc::kAlt), Tap(sc::kKeypad6), Tap(sc::kKeypad7),
             GreyUp(sc::kAlt), Tap(sc::kKeypad8), Up(sc::kAlt)}),
       {0x00A6}},  // 678 modulo 256
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeyboardMachine pc;
    pc.Send(c.codes);
    EXPECT_EQ(pc.ReadAll(), c.keys);
    // The number must be back at 0 afterwards, or the next Alt entry would start from old digits.
    EXPECT_EQ(pc.Bda(bda::kAltKeypad), 0);
  }
}

TEST(KeyboardInterrupt, AltKeypadValueBuildsUpWhileAltIsHeld) {
  KeyboardMachine pc;
  pc.Send(Join({Down(sc::kAlt), Tap(sc::kKeypad1), Tap(sc::kKeypad2)}));
  // Each digit multiplies the number by ten and adds itself: 1, then 1 * 10 + 2 = 12. Nothing is
  // stored until Alt goes up.
  EXPECT_EQ(pc.Bda(bda::kAltKeypad), 12);
  EXPECT_FALSE(pc.Check());
  pc.Send(Up(sc::kAlt));
  EXPECT_EQ(pc.Read(keyboard_fn::kReadKey), 0x000C);
}

TEST(KeyboardInterrupt, CtrlAltDelSetsTheWarmStartFlagAndJumpsToTheResetVector) {
  for (const Codes& del : {Tap(sc::kKeypadDot), GreyTap(sc::kGreyDel)}) {
    KeyboardMachine pc;
    pc.Send(Tap(sc::kA));
    // The A moved the tail off its starting place. Comparing the tail before and after shows that
    // Del added no word, without running the interrupted machine any further.
    const uint16_t tail = pc.m.memory().PeekWord(bda::At(bda::kKeyboardTail).Linear());
    // The reset vector's jump reaches the ROM's start-up, which restarts the machine.
    EXPECT_THROW(pc.Send(Holding(sc::kCtrl, Holding(sc::kAlt, del))), Restart);
    EXPECT_EQ(pc.m.memory().PeekWord(bda::At(bda::kResetFlag).Linear()), bda::kWarmStartFlag);
    EXPECT_EQ(pc.m.memory().PeekWord(bda::At(bda::kKeyboardTail).Linear()), tail)
        << "no key stored";
  }
  // Del under Ctrl or Alt alone is an ordinary key.
  KeyboardMachine pc;
  pc.Send(Holding(sc::kCtrl, GreyTap(sc::kGreyDel)));
  pc.Send(Holding(sc::kAlt, GreyTap(sc::kGreyDel)));
  EXPECT_EQ(pc.ReadAll(), (std::vector<uint16_t>{0x93E0, 0xA300}));
  // Neither Ctrl-Del nor Alt-Del may touch the reset flag. It is set only when both are held.
  EXPECT_EQ(pc.m.memory().PeekWord(bda::At(bda::kResetFlag).Linear()), 0);
}

TEST(KeyboardInterrupt, AFullBufferLosesTheKeyAndBeeps) {
  KeyboardMachine pc;
  // Sixteen keys for a ring that holds fifteen: one slot stays free, because an equal head and
  // tail mean "empty".
  const uint8_t row[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
                         0x18, 0x19, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23};  // q..p, a..h
  Codes codes;
  for (uint8_t s : row) {
    const Codes tap = Tap(s);
    codes.insert(codes.end(), tap.begin(), tap.end());
  }
  pc.Send(codes);
  const auto& log = pc.m.speaker().log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].kind, SoundKind::kBeep);
  // The beep must also have been switched off again, not left sounding.
  EXPECT_TRUE(log[0].stop.has_value());
  EXPECT_EQ(pc.m.pic().spurious_eois(), 0u);
  const std::vector<uint16_t> keys = pc.ReadAll();
  ASSERT_EQ(keys.size(), 15u);
  EXPECT_EQ(keys.front(), 0x1071);  // q
  EXPECT_EQ(keys.back(), 0x2267);   // g; h was lost
  // Room again: the next key is taken without a beep.
  pc.Send(Tap(sc::kA));
  EXPECT_EQ(pc.ReadAll(), std::vector<uint16_t>{0x1E61});
  EXPECT_EQ(log.size(), 1u);
}

TEST(KeyboardInterrupt, EveryInterruptEndsWithOneEndOfInterrupt) {
  KeyboardMachine pc;
  // The sequence takes different ways through the handler: a plain key, a prefixed key, Ctrl-Break
  // with its nested INT 1Bh, Alt entry, Pause and a lock key.
  pc.Send(Join({Tap(sc::kA),
                GreyTap(sc::kGreyUp),
                Holding(sc::kCtrl, Tap(sc::kScrollLock)),
                Holding(sc::kAlt, Join({Tap(sc::kKeypad6), Tap(sc::kKeypad5)})),
                {kE1, 0x1D, 0x45, kE1, 0x9D, 0xC5},
                Tap(sc::kCapsLock)}));
  // Nothing left in service means no end-of-interrupt is missing, and no spurious one means none
  // was sent twice. It takes both checks to prove exactly one for each interrupt.
  EXPECT_EQ(pc.m.pic().isr(), 0);
  EXPECT_EQ(pc.m.pic().spurious_eois(), 0u);
  // The timer kept running all along.
  pc.RunFor(TicksFromSeconds(1));
  // The timer ticks about 18.2 times a second, so one second gives at least 18.
  EXPECT_GE(pc.BdaWord(bda::kTickCount), 18);
}

}  // namespace
}  // namespace pc
