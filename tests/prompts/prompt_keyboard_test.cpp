// The prompts at the PC's own keyboard: keys go through the keyboard controller, the BIOS's
// INT 09h and INT 16h, and Ctrl-Break through INT 1Bh.
#include <gtest/gtest.h>

#include "tests/prompts/prompt_machine.h"

namespace pc::prompts {
namespace {

using testing::PromptMachine;

TEST(PromptKeyboardTest, GreyAndKeypadKeysEditAndCtrlBreakCancelsWithoutEndingTheProgram) {
  struct Case {
    std::vector<const char*> keys;
    const char* text;
    uint8_t escaped;
  };
  const Case cases[] = {
      {{"home", "del", "end", "left", "x", "enter"}, "bxc", 0},
      {{"kp7", "kp.", "kp1", "kp4", "x", "enter"}, "bxc", 0},  // Num Lock off: the keypad edits
      {{"ctrl+right", "ctrl+end", "enter"}, "abc", 0},
      {{"home", "ctrl+t", "enter"}, "", 0},
      {{"a", "ctrl+break"}, "abc", 1},
  };
  for (const Case& c : cases) {
    PromptMachine pm(false);
    PString text = "abc";
    uint8_t escaped = 0xFF, pending = 0xFF, check = 0xFF;
    pm.Run([&](PromptUnit& p, screen::ScreenUnit& s) {
      for (const char* k : c.keys) pm.Press(k);
      p.PromptLine("N: ", 3, 3, 10, 0x07, 0x70, 0x4F, escaped, text);
      pending = s.BreakPending;
      check = s.BreakCheckEnabled;
    });
    EXPECT_EQ(text, c.text) << c.keys.front();
    EXPECT_EQ(escaped, c.escaped);
    EXPECT_EQ(pending, 0) << "a Ctrl-Break during the edit is no pending break";
    EXPECT_EQ(check, 1);
  }
}

TEST(PromptKeyboardTest, TheQuestionIgnoresCtrlBreakAndExtendedKeys) {
  PromptMachine pm(false);
  bool yes = false;
  uint8_t pending = 0xFF;
  pm.Run([&](PromptUnit& p, screen::ScreenUnit& s) {
    for (const char* k : {"ctrl+break", "f1", "up", "esc", "enter"}) pm.Press(k);
    yes = p.AskYesNo("Overwrite?", 5, 3, 0x07, 'y');
    pending = s.BreakPending;
  });
  EXPECT_TRUE(yes);
  EXPECT_EQ(pending, 0);
}

}  // namespace
}  // namespace pc::prompts
