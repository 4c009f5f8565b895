// AskYesNo and ReadKeyInSet: defaults, the keys that answer and those that are ignored, the
// question's cells and the cursor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/prompts/prompt_machine.h"

namespace pc::prompts {
namespace {

using namespace testing::key;
using testing::CellOf;
using testing::PromptMachine;

// Asks questions on an emulated PC with a scripted keyboard and checks the answers, the cells
// written and the cursor. Most tests build a fresh machine per case, queue the key words, ask
// inside the body given to Run, and check afterwards what the body stored in captured locals. The
// fixture records the screen just before it hands over a key, so the recorded reads show the
// question while it still waits. A read from an empty queue faults, so a key wrongly ignored
// cannot pass unnoticed.
constexpr uint16_t kExtendedKeys[] = {kF1, kUp, kLeft, kHome, kDel, 0x8600};

TEST(AskYesNoTest, DefaultsAndAnswers) {
  struct Case {
    const char* name;
    uint8_t default_answer;
    std::vector<uint16_t> keys;
    bool yes;
  };
  // Ctrl('Y') is 1019h: its character is 19h, not a letter, so it must not count as a yes.
  std::vector<uint16_t> ignored = {kEsc, kCtrlBreak, Char('x'), Char(' '), Ctrl('Y')};
  ignored.insert(ignored.end(), std::begin(kExtendedKeys), std::end(kExtendedKeys));
  // Takes the list by value, so `ignored` itself stays unchanged for the next case.
  auto then = [&](std::vector<uint16_t> keys, uint16_t last) {
    keys.push_back(last);
    return keys;
  };
  const Case cases[] = {
      {"Y: Enter", 'Y', {kEnter}, true},
      {"Y: n", 'Y', {Char('n')}, false},
      {"Y: N", 'Y', {Char('N')}, false},
      {"y: Enter is yes", 'y', {kEnter}, true},
      {"y: N", 'y', {Char('N')}, false},
      {"N: Enter", 'N', {kEnter}, false},
      {"N: y", 'N', {Char('y')}, true},
      {"N: Y", 'N', {Char('Y')}, true},
      {"n: Enter", 'n', {kEnter}, false},
      {"blank: Enter is no answer", ' ', {kEnter, Char('y')}, true},
      {"blank: n", ' ', {kEnter, kEnter, Char('n')}, false},
      {"N: Esc, Ctrl-Break, extended and other keys are ignored", 'N', then(ignored, kEnter),
       false},
      {"Y: the same", 'Y', then(ignored, kEnter), true},
      {"blank: the same", ' ', then(ignored, Char('Y')), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PromptMachine pm;
    pm.watched_row = 5;
    pm.keys.assign(c.keys.begin(), c.keys.end());
    pm.keys.push_back(Char('y'));  // must stay unread: the answer needs nothing after it
    // Starts as the opposite of the expected answer, so a call that never delivers one fails.
    bool yes = !c.yes;
    pm.Run([&](PromptUnit& p, screen::ScreenUnit&) {
      yes = p.AskYesNo("Overwrite?", 5, 3, 0x8E, c.default_answer);
    });
    EXPECT_EQ(yes, c.yes);
    // Catches a key that answers too early even when the answer happens to match. In the "N:
    // Esc..." case 13 words are queued; if Esc answered no, `yes` would be right but 12 words
    // would remain.
    EXPECT_EQ(pm.keys.size(), 1u) << "keys left unread";
  }
}

// The popup's own question: the cells, the underline cursor behind it, the cursor put
// back and Ctrl-Break checking off meanwhile.
TEST(AskYesNoTest, TheQuestionsCellsAndCursor) {
  PromptMachine pm;
  pm.watched_row = 5;
  // F1 is ignored, which gives a second read: the question and cursor must look the same after an
  // ignored key.
  pm.keys = {kF1, kEnter};
  bool yes = true;
  uint8_t break_after = 0;
  std::vector<uint16_t> before;
  pm.Run([&](PromptUnit& p, screen::ScreenUnit& s) {
    // Differs from the underline shape 0607h, so both the change and the return to 0203h can be
    // seen.
    s.SetCursorShape(0x02, 0x03);
    // Column first, then row, 1-based: column 1, row 20 is 1300h in the BIOS's 0-based word.
    s.MoveCursorTo(1, 20);
    before = pm.Row(5);
    yes = p.AskYesNo("File Already Exists - Overwrite?", 5, 3, 0x8E, 'N');
    break_after = s.BreakCheckEnabled;
  });
  EXPECT_FALSE(yes);
  const std::string shown = "File Already Exists - Overwrite? [N]  ";
  ASSERT_EQ(shown.size(), 38u);
  std::vector<uint16_t> row = before;
  // Column 3 is index 2, so the 38 characters fill indexes 2 to 39. The two trailing blanks take
  // the attribute too, and the cursor waits on the second.
  for (size_t i = 0; i < shown.size(); ++i) row[2 + i] = CellOf(0x8E, shown[i]);
  ASSERT_EQ(pm.reads.size(), 2u);
  for (const testing::KeyRead& read : pm.reads) {
    EXPECT_EQ(read.row, row) << "columns 3 to 40, nothing else";
    EXPECT_EQ(read.shape, 0x0607) << "underline";
    EXPECT_EQ(read.cursor, 0x0400 | 39) << "row 5, column 40";
    EXPECT_EQ(read.break_check, 0);
  }
  EXPECT_EQ(pm.Row(5), row) << "the question stays";
  EXPECT_EQ(pm.Shape(), 0x0203);
  EXPECT_EQ(pm.Cursor(), 0x1300);
  EXPECT_EQ(break_after, 1);
}

TEST(AskYesNoTest, WithoutADefaultNoBracketsAreShown) {
  PromptMachine pm;
  pm.watched_row = 5;
  pm.keys = {Char('n')};
  pm.Run([&](PromptUnit& p, screen::ScreenUnit&) { p.AskYesNo("Sure?", 5, 3, 0x07, ' '); });
  ASSERT_EQ(pm.reads.size(), 1u);
  std::string shown;
  // Eight cells reach past the question's five letters to where " [Y]" would show; the mask drops
  // the attribute byte.
  for (int i = 2; i < 10; ++i) shown += static_cast<char>(pm.reads[0].row[i] & 0xFF);
  EXPECT_EQ(shown, "Sure?   ");
  EXPECT_EQ(pm.reads[0].cursor, 0x0400 | 7) << "on the blank after the question";
}

TEST(AskYesNoTest, EchoAnswerWritesTheLetterBehindTheQuestion) {
  struct Case {
    uint16_t key;
    char shown;
  };
  const Case cases[] = {{kEnter, 'N'}, {Char('y'), 'Y'}};
  for (const Case& c : cases) {
    PromptMachine pm;
    pm.keys = {c.key};
    uint8_t echo_after = 0;
    pm.Run([&](PromptUnit& p, screen::ScreenUnit&) {
      p.EchoAnswer = 1;
      // The lower-case default must still be shown and echoed as a capital N.
      p.AskYesNo("Q?", 5, 3, 0x1E, 'n');
      echo_after = p.EchoAnswer;
    });
    EXPECT_EQ(echo_after, 1);
    // "Q? [N] " is 7 characters from column 3, so the letter lands in column 10, the cell where
    // the cursor waits.
    EXPECT_EQ(pm.Cell(5, 3 + 7), CellOf(0x1E, c.shown)) << "after \"Q? [N] \"";
  }
}

TEST(ReadKeyInSetTest, AnswersAreUpperCaseCharactersOrScanCodesWithBit7) {
  struct Case {
    uint16_t key;
    uint8_t answer;
  };
  // An extended key has character 0 and answers with its scan code plus 80h: F1 is 3Bh, giving
  // BBh, and Ctrl-Break is 0, giving 80h. E1h is a real character and passes unchanged.
  const Case cases[] = {
      {Char('a'), 'A'}, {Char('z'), 'Z'}, {Char('1'), '1'},   {Ctrl('C'), 0x03},
      {kF1, 0xBB},      {kUp, 0xC8},      {kCtrlBreak, 0x80}, {Char('\xE1'), 0xE1},
  };
  for (const Case& c : cases) {
    PromptMachine pm;
    pm.keys = {c.key};
    uint8_t answer = 0;
    pm.Run([&](PromptUnit& p, screen::ScreenUnit&) {
      CharSet keys;
      // Only the expected code is in the set, so any other translation of the key would be ignored
      // and the next read would fault.
      keys.set(c.answer);
      p.ReadKeyInSet("?", 5, 3, 0x07, keys, answer);
    });
    EXPECT_EQ(answer, c.answer) << "key " << c.key;
  }
}

TEST(ReadKeyInSetTest, HideAnswerCursorHidesIt) {
  PromptMachine pm;
  pm.keys = {Char('y')};
  pm.Run([&](PromptUnit& p, screen::ScreenUnit& s) {
    s.SetCursorShape(0x06, 0x07);
    p.HideAnswerCursor = 1;
    CharSet keys;
    keys.set('Y');
    uint8_t answer = 0;
    p.ReadKeyInSet("?", 5, 3, 0x07, keys, answer);
  });
  ASSERT_EQ(pm.reads.size(), 1u);
  // Bit 5 of the start line byte turns the cursor off.
  EXPECT_EQ(pm.reads[0].shape, 0x2000);
  EXPECT_EQ(pm.Shape(), 0x0607);
}

TEST(ReadKeyInSetTest, APlaceOffTheScreenWritesNothing) {
  for (const auto& [row, col] : {std::pair<uint8_t, uint8_t>{0, 3}, {26, 3}, {5, 0}, {5, 200}}) {
    PromptMachine pm;
    // The key contradicts the default 'Y', so a false result proves that the key was still read
    // and obeyed.
    pm.keys = {Char('n')};
    std::vector<uint8_t> before, after;
    bool yes = true;
    pm.Run([&](PromptUnit& p, screen::ScreenUnit&) {
      // Covers the whole 32 KB of colour text memory, so a write that strays beyond page 0 shows
      // as well.
      before = pm.d.mem().ReadBytes(FarPtr(testing::kTextSegment, 0), 0x8000);
      yes = p.AskYesNo("Q?", row, col, 0x07, 'Y');
      after = pm.d.mem().ReadBytes(FarPtr(testing::kTextSegment, 0), 0x8000);
    });
    EXPECT_FALSE(yes);
    if (col == 0) {
      // Only the cells of row 5 that lie on the screen.
      for (size_t i = 0; i < before.size(); ++i) {
        // A row is 160 bytes, so row 5 is bytes 640 to 799. From column 0 only the first character
        // is off the screen, and the rest may change that row.
        if (i / 160 != 4) {
          EXPECT_EQ(before[i], after[i]) << "byte " << i;
        }
      }
    } else {
      EXPECT_EQ(before, after) << "row " << int{row} << ", column " << int{col};
    }
  }
}

}  // namespace
}  // namespace pc::prompts
