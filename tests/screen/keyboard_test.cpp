// Keys through INT 16h: extended keys in two halves, Ctrl-Break's key word, peeking, and
// DOS's idle call before every test for a key.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "pc/bios/keyboard_flags.h"
#include "tests/screen/screen_fixture.h"

namespace pc::screen::testing {
namespace {

// An INT 16h answering from a list of key words, with `idle_polls` "no key" answers before
// each key, and an INT 28h, both logging into one sequence.
struct KeyScript {
  std::deque<uint16_t> words;
  int idle_polls = 0;
  int idle_left = 0;
  std::vector<std::string> log;
};

void ScriptKeys(ScreenMachine& pc, KeyScript& keys) {
  pc.Hook(0x28, "test INT 28h", [&keys](Machine&) { keys.log.push_back("28"); });
  pc.Hook(vec::kKeyboard, "test INT 16h", [&keys](Machine& m) {
    Registers& r = m.regs();
    if (r.ah() == keyboard_fn::kCheckKey) {
      keys.log.push_back("16/01");
      const bool none = keys.idle_left > 0 || keys.words.empty();
      if (keys.idle_left > 0) --keys.idle_left;
      m.cpu().SetCallerFlag(flag::kZero, none);
      if (!none) r.ax = keys.words.front();
    } else if (r.ah() == keyboard_fn::kReadKey) {
      keys.log.push_back("16/00");
      r.ax = keys.words.front();
      keys.words.pop_front();
      keys.idle_left = keys.idle_polls;
    } else {
      keys.log.push_back("16/other");
    }
  });
}

TEST(ScreenKeys, IdleCallBeforeEveryPollTheFirstIncluded) {
  ScreenMachine pc(Config(AdapterType::kVga));
  KeyScript keys;
  keys.words = {0x1E61, 0x3062};
  keys.idle_polls = 2;
  keys.idle_left = 2;
  ScriptKeys(pc, keys);
  pc.RunUnit([&](Units& u) {
    keys.log.clear();
    EXPECT_EQ(u.s.WaitForKey(), 'a');
    const std::vector<std::string> expected = {"28", "16/01", "28",   "16/01",
                                               "28", "16/01", "16/00"};
    EXPECT_EQ(keys.log, expected);
    keys.log.clear();
    EXPECT_EQ(u.s.WaitForKeyWord(), 0x3062);
    EXPECT_EQ(keys.log, expected);
  });
}

TEST(ScreenKeys, ExtendedKeyComesInTwoHalvesTheSecondWithoutWaiting) {
  ScreenMachine pc(Config(AdapterType::kVga));
  KeyScript keys;
  keys.words = {0x3B00, 0x0000, 0x1C0D};
  ScriptKeys(pc, keys);
  pc.RunUnit([&](Units& u) {
    EXPECT_EQ(u.s.WaitForKey(), 0);
    EXPECT_EQ(u.s.PendingScanCode, 0x3B);
    EXPECT_TRUE(u.s.KeyAvailable());
    uint16_t peeked = 0xABCD;
    keys.log.clear();
    EXPECT_EQ(u.s.WaitForKey(), 0x3B);
    EXPECT_TRUE(keys.log.empty());  // no idle call, no poll
    EXPECT_EQ(u.s.PendingScanCode, 0);
    // Ctrl-Break's key word: Ctrl-C, nothing pending.
    EXPECT_TRUE(u.s.PeekKey(peeked));
    EXPECT_EQ(peeked, 0x0000);
    EXPECT_EQ(u.s.WaitForKey(), 3);
    EXPECT_EQ(u.s.PendingScanCode, 0);
    EXPECT_EQ(u.s.WaitForKey(), 0x0D);
  });
}

TEST(ScreenKeys, PendingScanCodeMakesAKeyAvailableButNotPeekable) {
  ScreenMachine pc(Config(AdapterType::kVga));
  KeyScript keys;
  ScriptKeys(pc, keys);
  pc.RunUnit([&](Units& u) {
    EXPECT_FALSE(u.s.KeyAvailable());
    u.s.PendingScanCode = 0x48;
    keys.log.clear();
    EXPECT_TRUE(u.s.KeyAvailable());
    EXPECT_TRUE(keys.log.empty());
    uint16_t key = 0x1234;
    EXPECT_FALSE(u.s.PeekKey(key));
    EXPECT_EQ(key, 0x1234);
    const std::vector<std::string> no_idle = {"16/01"};
    EXPECT_EQ(keys.log, no_idle);
  });
}

TEST(ScreenKeys, PeekLeavesTheKeyForTheNextRead) {
  ScreenMachine pc(Config(AdapterType::kVga));
  KeyScript keys;
  keys.words = {0x2E63};
  ScriptKeys(pc, keys);
  pc.RunUnit([&](Units& u) {
    uint16_t key = 0;
    EXPECT_TRUE(u.s.PeekKey(key));
    EXPECT_EQ(key, 0x2E63);
    EXPECT_EQ(keys.words.size(), 1u);
    EXPECT_EQ(u.s.WaitForKeyWord(), 0x2E63);
    EXPECT_TRUE(keys.words.empty());
  });
}

TEST(ScreenKeys, RealKeyboardPlainAndEnhancedKeys) {
  ScreenMachine pc(Config(AdapterType::kVga));
  pc.RunUnit([&](Units& u) {
    pc.Keys("f1");
    pc.Keys("up");   // a grey cursor key of the 101-key keyboard
    pc.Keys("f11");  // not seen by the plain read function
    pc.Keys("x");
    EXPECT_EQ(u.s.WaitForKey(), 0);
    EXPECT_EQ(u.s.WaitForKey(), 0x3B);
    EXPECT_EQ(u.s.WaitForKeyWord(), 0x4800);
    EXPECT_EQ(u.s.WaitForKeyWord(), 0x2D78);
  });
}

TEST(ScreenKeys, ShiftStateFromTheBios) {
  ScreenMachine pc(Config(AdapterType::kVga));
  pc.RunUnit([&](Units& u) {
    pc.mem().WriteByte(bda::At(bda::kShiftFlags), 0x24);
    EXPECT_EQ(u.s.ShiftState(), 0x24);
  });
}

}  // namespace
}  // namespace pc::screen::testing
