// INT 16h as programs call it: waiting, checking, storing, and the buffer's ring.
#include <gtest/gtest.h>

#include "tests/bios/keyboard_test_machine.h"

namespace pc {
namespace {

using namespace testing;

// The keyboard sends scan codes at `when`, while the machine runs.
void TypeLater(Machine& m, PitTicks when, const Codes& codes) {
  // The codes are captured by value because the callback runs after the caller's temporary list is
  // gone. The machine is captured by reference and must still exist then.
  m.SetPausePoint(when, [&m, codes] {
    for (uint8_t c : codes) m.keyboard().Enqueue(c);
    m.Reschedule();
  });
}

uint8_t Store(KeyboardMachine& pc, uint16_t word) {
  // Takes the key word in CX and answers in AL: 0 when it was stored, 1 when the buffer was full.
  pc.r().ax = static_cast<uint16_t>(keyboard_fn::kStoreKey << 8);
  pc.r().cx = word;
  return pc.Int(vec::kKeyboard).al();
}

TEST(KeyboardCall, ReadWaitsForAKeyWithInterruptsEnabled) {
  for (const uint8_t function : {keyboard_fn::kReadKey, keyboard_fn::kReadEnhancedKey}) {
    KeyboardMachine pc;
    const PitTicks start = pc.m.now();
    const PitTicks delay = TicksFromMilliseconds(300);
    // The keys must be arranged before the read, which does not return until one arrives.
    TypeLater(pc.m, start + delay, Tap(sc::kA));
    pc.m.cpu().Cli();  // the caller's IF does not matter, and comes back as it was
    EXPECT_EQ(pc.Read(function), 0x1E61);
    EXPECT_GE(pc.m.now(), start + delay);
    // 300 ms at about 18.2 ticks a second is 5.4 ticks, so at least 5 must have been counted.
    EXPECT_GE(pc.BdaWord(bda::kTickCount), 5) << "the timer ran meanwhile";
    // The read has to let interrupts in, or the key could never arrive, yet the caller gets its
    // cleared IF back.
    EXPECT_FALSE(pc.r().interrupts_enabled());
  }
}

TEST(KeyboardCall, ReadSkipsWhatOldProgramsMayNotSee) {
  KeyboardMachine pc;
  ASSERT_EQ(Store(pc, 0x8500), 0);  // F11
  ASSERT_EQ(Store(pc, 0x9400), 0);  // Ctrl-Tab
  // Neither stored word satisfies the old read, so it discards both and waits. Without this later
  // key it would wait for ever.
  TypeLater(pc.m, pc.m.now() + TicksFromMilliseconds(100), Tap(sc::kA));
  EXPECT_EQ(pc.Read(keyboard_fn::kReadKey), 0x1E61);
  EXPECT_FALSE(pc.Check());
}

TEST(KeyboardCall, CheckReportsAKeyWithoutTakingIt) {
  KeyboardMachine pc;
  pc.r().bx = 0x1234;
  // Function 01h with FFh in AL as a marker, so that any change to AX shows.
  pc.r().ax = 0x01FF;
  pc.Int(vec::kKeyboard);
  EXPECT_TRUE(pc.r().zero());
  EXPECT_EQ(pc.r().ax, 0x01FF) << "AX stays when no key waits";

  pc.Send(Tap(sc::kA));
  // Asking twice shows that the first check left the key in the buffer.
  for (int i = 0; i < 2; ++i) {
    pc.r().set_ah(keyboard_fn::kCheckKey);
    pc.Int(vec::kKeyboard);
    EXPECT_FALSE(pc.r().zero());
    EXPECT_EQ(pc.r().ax, 0x1E61);
  }
  EXPECT_EQ(pc.Read(keyboard_fn::kReadKey), 0x1E61);
  EXPECT_EQ(pc.Check(keyboard_fn::kCheckKey), std::nullopt);
  EXPECT_EQ(pc.r().bx, 0x1234);
}

TEST(KeyboardCall, CheckDropsEnhancedOnlyKeysBeforeTheNextOne) {
  KeyboardMachine pc;
  // F11 and F12 exist only for the enhanced functions. The grey Up between them is visible to both
  // sets, but as different words.
  pc.Send(Join({Tap(sc::kF11), GreyTap(sc::kGreyUp), Tap(sc::kF12)}));
  EXPECT_EQ(pc.Check(keyboard_fn::kCheckEnhancedKey), 0x8500);
  EXPECT_EQ(pc.Check(keyboard_fn::kCheckKey), 0x4800);  // F11 is gone now
  // The old check returned 4800h, yet the buffer still holds 48E0h: the word is translated on its
  // way out, not in place.
  EXPECT_EQ(pc.Check(keyboard_fn::kCheckEnhancedKey), 0x48E0);
  EXPECT_EQ(pc.Read(keyboard_fn::kReadKey), 0x4800);
  // F12 is next, and the old check drops it too, so even the enhanced check below finds nothing.
  EXPECT_EQ(pc.Check(keyboard_fn::kCheckKey), std::nullopt);
  EXPECT_EQ(pc.Check(keyboard_fn::kCheckEnhancedKey), std::nullopt);
}

TEST(KeyboardCall, StoreKeyFillsTheBufferAndSaysWhenFull) {
  KeyboardMachine pc;
  // Fifteen words fill the sixteen-slot ring, as one slot stays free to tell full from empty.
  for (uint16_t i = 0; i < 15; ++i) EXPECT_EQ(Store(pc, static_cast<uint16_t>(0x3000 + i)), 0);
  EXPECT_EQ(Store(pc, 0x3100), 1);
  EXPECT_TRUE(pc.m.speaker().log().empty()) << "a program's store does not beep";
  EXPECT_EQ(pc.Read(), 0x3000);
  // One read frees one slot, so the word refused before now fits.
  EXPECT_EQ(Store(pc, 0x3100), 0);
}

TEST(KeyboardCall, AStoredTestWordComesBackOnlyThroughEnhancedFunctions) {
  // A program's test for an enhanced keyboard BIOS: store FFFFh, look with 11h.
  KeyboardMachine pc;
  EXPECT_EQ(Store(pc, 0xFFFF), 0);
  EXPECT_EQ(pc.Check(keyboard_fn::kCheckEnhancedKey), 0xFFFF);
  EXPECT_EQ(pc.Read(keyboard_fn::kReadEnhancedKey), 0xFFFF);
  EXPECT_EQ(Store(pc, 0xFFFF), 0);
  // The old check does not merely hide FFFFh, it reports an empty buffer, as with other words
  // meant for enhanced functions.
  EXPECT_EQ(pc.Check(keyboard_fn::kCheckKey), std::nullopt);
}

TEST(KeyboardCall, TheRingWrapsAndFollowsItsBoundsInTheDataArea) {
  struct Case {
    uint16_t start;
    uint16_t limit;
  };
  // The power-on ring, and one a program moved to 0040h:0200h..0210h (eight words).
  for (const Case c : {Case{bda::kKeyboardBuffer, bda::kKeyboardBufferEnd}, Case{0x200, 0x210}}) {
    SCOPED_TRACE(c.start);
    KeyboardMachine pc;
    Memory& mem = pc.m.memory();
    // All four words are set together: the bounds, then head and tail both at the start, which
    // makes the new ring empty.
    mem.WriteWord(bda::At(bda::kKeyboardBufferStart), c.start);
    mem.WriteWord(bda::At(bda::kKeyboardBufferLimit), c.limit);
    mem.WriteWord(bda::At(bda::kKeyboardHead), c.start);
    mem.WriteWord(bda::At(bda::kKeyboardTail), c.start);
    // Two bytes a word, less the free slot: 0200h to 0210h is 16 bytes, 8 slots, 7 keys.
    const int capacity = (c.limit - c.start) / 2 - 1;
    uint16_t next_in = 0x1000;
    uint16_t next_out = 0x1000;
    // Each round moves 7 words through 8 slots, so the next starts one slot earlier and the wrap
    // falls at a different point in the sequence.
    for (int round = 0; round < 5; ++round) {
      for (int i = 0; i < capacity; ++i) ASSERT_EQ(Store(pc, next_in++), 0);
      // The refused BEEFh must leave no trace, or the ordered reads below would meet it.
      ASSERT_EQ(Store(pc, 0xBEEF), 1);
      for (int i = 0; i < capacity - 2; ++i) ASSERT_EQ(pc.Read(), next_out++);
      const uint16_t head = pc.BdaWord(bda::kKeyboardHead);
      const uint16_t tail = pc.BdaWord(bda::kKeyboardTail);
      EXPECT_TRUE(head >= c.start && head < c.limit && tail >= c.start && tail < c.limit);
      while (pc.Check()) ASSERT_EQ(pc.Read(), next_out++);
    }
    // Every stored word came out once and in order. For the small ring that is 5 * 7 = 35 words,
    // ending at 1023h.
    EXPECT_EQ(next_out, next_in);
  }
}

TEST(KeyboardCall, UnknownFunctionsChangeNothing) {
  KeyboardMachine pc;
  pc.Send(Tap(sc::kA));
  for (const uint8_t function : {0x03, 0x04, 0x09, 0x0A, 0x13, 0x55, 0xFF}) {
    pc.r().ax = static_cast<uint16_t>(function << 8 | 0x5A);
    pc.r().bx = 0x1111;
    pc.r().cx = 0x2222;
    pc.r().dx = 0x3333;
    // All the flags are compared, so an unknown function may not even change ZF, which the check
    // functions use for their answer.
    const uint16_t flags = pc.r().flags;
    pc.Int(vec::kKeyboard);
    EXPECT_EQ(pc.r().ax, function << 8 | 0x5A);
    EXPECT_EQ(pc.r().bx, 0x1111);
    EXPECT_EQ(pc.r().cx, 0x2222);
    EXPECT_EQ(pc.r().dx, 0x3333);
    EXPECT_EQ(pc.r().flags, flags);
  }
  // The key sent at the start is still there, exactly once: no unknown function took it or added
  // another.
  EXPECT_EQ(pc.ReadAll(), std::vector<uint16_t>{0x1E61});
}

}  // namespace
}  // namespace pc
