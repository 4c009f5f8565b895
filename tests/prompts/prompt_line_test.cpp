// PromptLine driven key by key: the text, the cursor and the escape flag every editing
// command leaves, the settings, the cursor shapes between keys and the field's cells.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/prompts/prompt_machine.h"

namespace pc::prompts {
namespace {

using namespace std::string_literals;
using namespace testing::key;
using testing::CellOf;
using testing::PromptMachine;

constexpr uint8_t kRow = 3, kCol = 3;
// The field and control attributes must differ here, because PromptLine turns Ctrl-P off when they
// are equal and the Ctrl-P edits in the table would then fail.
constexpr uint8_t kPromptAttr = 0x0E, kFieldAttr = 0x1F, kCtrlAttr = 0x4F;
const PString kPrompt = "NAME: ";
// The 6 is the length of kPrompt, so the two change together: 3 + 6 puts the first cell in column
// 9.
constexpr uint8_t kFieldStart = kCol + 6;  // 1-based column of the field's first cell

// Lets a key list mix typed runs with single keys: Join({Text("abc"), {kEnter}}) is four keys.
std::vector<uint16_t> Join(std::initializer_list<std::vector<uint16_t>> parts) {
  std::vector<uint16_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// One row of the tables: the starting text and limit, the keys to feed, and what the edit must
// leave behind.
struct Edit {
  std::string name;
  std::string initial;
  uint8_t max_len;
  std::vector<uint16_t> keys;
  // The returned text, after trimming. It can be shorter than what the cursor position refers to:
  // typing "  a b  " returns "a b" although the cursor stood at 8.
  std::string text;
  // Counted from 1, and one past the text is a valid place, so "abc" with the cursor behind it is
  // 4. The last key has not acted yet: after Esc the full text is back, but this is still the
  // place before Esc.
  int pos;  // the cursor's place in the text when the last key was read; 0: off the screen
  bool escaped;
};

// Runs one edit; checks the result, the cursor and that every key was used.
void Check(const Edit& e, std::function<void(PromptUnit&)> settings = {}) {
  SCOPED_TRACE(e.name);
  PromptMachine pm;
  pm.keys.assign(e.keys.begin(), e.keys.end());
  PString text(e.initial);
  // Neither 0 nor 1, so an edit that never sets the flag fails the comparison below.
  uint8_t escaped = 0xFF;
  pm.Run([&](PromptUnit& p, screen::ScreenUnit&) {
    // Settings belong to the unit, which is only at hand inside Run, and they must be in place
    // before PromptLine starts. An empty function means the defaults.
    if (settings) settings(p);
    p.PromptLine(kPrompt, kRow, kCol, e.max_len, kPromptAttr, kFieldAttr, kCtrlAttr, escaped, text);
  });
  EXPECT_EQ(text.str(), e.text);
  EXPECT_EQ(escaped, e.escaped ? 1 : 0);
  // Keys left over mean the edit ended too early, which the text alone might not show.
  EXPECT_TRUE(pm.keys.empty()) << pm.keys.size() << " keys were not read";
  // Protects back() below. A failed assertion leaves only Check, so the remaining edits of the
  // table still run.
  ASSERT_FALSE(pm.reads.empty());
  if (e.pos == 0) return;
  // Row in the high byte and column in the low byte, both counted from 0. For position 4 the row
  // is 2 and the column byte 11, which is column 12 = 9 + 4 - 1.
  const uint16_t cursor = pm.reads.back().cursor;
  EXPECT_EQ(cursor >> 8, kRow - 1);
  EXPECT_EQ((cursor & 0xFF) + 1, kFieldStart + e.pos - 1) << "cursor column";
}

// With the default settings the cursor starts behind the text in insert mode, and a character as
// the first key replaces the whole text, while a movement key first keeps it. To trace a row, take
// "Left, Right, Ctrl-S and Ctrl-D": "abc" starts at 4, Ctrl-S and Left go to 2, 'x' makes "axbc"
// at 3, then Ctrl-D and Right end at 5.
TEST(PromptLineTest, EveryEditingCommand) {
  // A key after Ctrl-P is taken literally and a key after Ctrl-Q picks a command, so neither has
  // its usual meaning. That is why the row that types 0Dh needs two Enters: the first becomes
  // text, the second ends the edit.
  const std::vector<Edit> edits = {
      {"typing", "", 10, Join({Text("abc"), {kEnter}}), "abc", 4, false},
      {"a letter first replaces the text", "SHOT", 10, {Char('x'), kEnter}, "x", 2, false},
      {"Home first keeps the text", "SHOT", 10, {kHome, Char('x'), kEnter}, "xSHOT", 2, false},
      {"Right first keeps the text", "SHOT", 10, {kRight, Char('x'), kEnter}, "SHOTx", 6, false},
      {"an initial text longer than the limit is cut",
       "ABCDEFGHIJKL",
       10,
       {kEnter},
       "ABCDEFGHIJ",
       11,
       false},
      {"Esc gives back the cut initial text",
       "ABCDEFGHIJKL",
       10,
       {kBackspace, kBackspace, kEsc},
       "ABCDEFGHIJ",
       9,
       true},
      {"Ctrl-Break cancels like Esc", "SHOT", 10, {Char('x'), kCtrlBreak}, "SHOT", 2, true},
      {"insert with a full text ignores keys", "", 3, Join({Text("abcd"), {kEnter}}), "abc", 4,
       false},
      {"overwrite replaces and keeps the length",
       "abcd",
       10,
       {kIns, kHome, Char('x'), Char('y'), kEnter},
       "xycd",
       3,
       false},
      {"overwrite after the limit ignores keys",
       "abc",
       3,
       {kIns, Char('z'), kEnter},
       "abc",
       4,
       false},
      {"overwrite at the end extends", "ab", 5, {kIns, Char('c'), kEnter}, "abc", 4, false},
      {"Ins twice is insert again",
       "ab",
       5,
       {kIns, kIns, kHome, Char('x'), kEnter},
       "xab",
       2,
       false},
      {"Backspace and Left at the start do nothing",
       "abc",
       10,
       {kHome, kBackspace, kLeft, kEnter},
       "abc",
       1,
       false},
      {"Right at the end does nothing", "abc", 10, {kRight, kRight, kEnter}, "abc", 4, false},
      {"Backspace, Ctrl-H and Ctrl-Backspace",
       "abcd",
       10,
       {kBackspace, Ctrl('H'), kCtrlBackspace, kEnter},
       "a",
       2,
       false},
      {"Del and Ctrl-G", "abcd", 10, {kHome, kDel, Ctrl('G'), kEnter}, "cd", 1, false},
      {"Del after the text does nothing", "ab", 10, {kDel, kEnter}, "ab", 3, false},
      {"Left, Right, Ctrl-S and Ctrl-D",
       "abc",
       10,
       {Ctrl('S'), kLeft, Char('x'), Ctrl('D'), kRight, kEnter},
       "axbc",
       5,
       false},
      {"Ctrl-Left inside a word goes to its start",
       "one two three",
       20,
       {kHome, kCtrlRight, kRight, kCtrlLeft, kEnter},
       "one two three",
       5,
       false},
      {"Ctrl-Left again goes to the word before",
       "one two three",
       20,
       {kHome, kCtrlRight, kRight, kCtrlLeft, kCtrlLeft, kEnter},
       "one two three",
       1,
       false},
      {"Ctrl-A from the end", "one two", 20, {Ctrl('A'), kEnter}, "one two", 5, false},
      {"Ctrl-Right on the last word goes after the text",
       "one two",
       20,
       {kHome, kCtrlRight, kCtrlRight, kEnter},
       "one two",
       8,
       false},
      {"Ctrl-F", "one two", 20, {kHome, Ctrl('F'), kEnter}, "one two", 5, false},
      {"Ctrl-T on a blank removes the blanks",
       "one   two",
       20,
       {kHome, kRight, kRight, kRight, Ctrl('T'), kEnter},
       "onetwo",
       4,
       false},
      {"Ctrl-T on a letter removes the word and its blanks",
       "one   two",
       20,
       {kHome, Ctrl('T'), kEnter},
       "two",
       1,
       false},
      {"Ctrl-T inside a word removes its rest",
       "one two",
       20,
       {kHome, kRight, Ctrl('T'), kEnter},
       "otwo",
       2,
       false},
      {"Ctrl-T after the text does nothing", "one", 20, {Ctrl('T'), kEnter}, "one", 4, false},
      {"Ctrl-Home at position 5",
       "abcdefg",
       10,
       {kHome, kRight, kRight, kRight, kRight, kCtrlHome, kEnter},
       "efg",
       1,
       false},
      {"Ctrl-End", "abcdefg", 10, {kHome, kRight, kRight, kCtrlEnd, kEnter}, "ab", 3, false},
      {"Ctrl-Y", "abc", 10, {Ctrl('Y'), kEnter}, "", 1, false},
      {"Ctrl-X", "abc", 10, {Ctrl('X'), kEnter}, "", 1, false},
      {"Ctrl-R restores and editing goes on",
       "abc",
       10,
       {kBackspace, kBackspace, Char('x'), Ctrl('R'), Char('d'), kEnter},
       "abcd",
       5,
       false},
      {"Ctrl-Q L restores", "abc", 10, {Ctrl('Y'), Ctrl('Q'), Char('L'), kEnter}, "abc", 4, false},
      {"Ctrl-Q l restores", "abc", 10, {Ctrl('Y'), Ctrl('Q'), Char('l'), kEnter}, "abc", 4, false},
      {"Ctrl-Q Ctrl-L restores",
       "abc",
       10,
       {Ctrl('Y'), Ctrl('Q'), Ctrl('L'), kEnter},
       "abc",
       4,
       false},
      {"Ctrl-Q s goes to the start",
       "abc",
       10,
       {Ctrl('Q'), Char('s'), Char('x'), kEnter},
       "xabc",
       2,
       false},
      {"Ctrl-Q S goes to the start", "abc", 10, {Ctrl('Q'), Char('S'), kEnter}, "abc", 1, false},
      {"Ctrl-Q Ctrl-S goes to the start",
       "abc",
       10,
       {Ctrl('Q'), Ctrl('S'), kEnter},
       "abc",
       1,
       false},
      {"Ctrl-Q d goes to the end",
       "abc",
       10,
       {kHome, Ctrl('Q'), Char('d'), kEnter},
       "abc",
       4,
       false},
      {"Ctrl-Q D goes to the end",
       "abc",
       10,
       {kHome, Ctrl('Q'), Char('D'), kEnter},
       "abc",
       4,
       false},
      {"Ctrl-Q y deletes to the end",
       "abc",
       10,
       {kHome, kRight, Ctrl('Q'), Char('y'), kEnter},
       "a",
       2,
       false},
      {"Ctrl-Q Y deletes to the end",
       "abc",
       10,
       {kHome, kRight, Ctrl('Q'), Char('Y'), kEnter},
       "a",
       2,
       false},
      {"Ctrl-Q with another key does nothing, the key is not typed",
       "abc",
       10,
       {kHome, Ctrl('Q'), Char('x'), kEnter},
       "abc",
       1,
       false},
      {"Ctrl-P then Ctrl-A types 01h", "", 10, {Ctrl('P'), Ctrl('A'), kEnter}, "\x01", 2, false},
      {"Ctrl-P then Enter types 0Dh", "", 10, {Ctrl('P'), kEnter, kEnter}, "\r", 2, false},
      {"Ctrl-P as the first key replaces the text",
       "SHOT",
       10,
       {Ctrl('P'), Ctrl('B'), kEnter},
       "\x02",
       2,
       false},
      {"F1, Up and other extended keys do nothing",
       "abc",
       10,
       {kF1, kUp, 0x3F00, 0x8500, kEnter},
       "abc",
       4,
       false},
      {"other control keys do nothing",
       "abc",
       10,
       {Ctrl('B'), Ctrl('Z'), Ctrl('O'), kEnter},
       "abc",
       4,
       false},
      {"blanks around the text are trimmed", "", 20, Join({Text("  a b  "), {kEnter}}), "a b", 8,
       false},
      {"a limit above 254 counts as 254",
       std::string(300, 'x'),
       255,
       {kEnter},
       std::string(254, 'x'),
       0,
       false},
      {"a limit of 0 takes no text", "abc", 0, {Char('x'), kEnter}, "", 1, false},
  };
  for (const Edit& e : edits) Check(e);
}

// Ctrl-A tells the two behaviours apart: after a working Ctrl-P it would be typed as 01h and
// replace the text, but with Ctrl-P off it is the command that moves a word left.
TEST(PromptLineTest, CtrlPIsOffWhenControlCharactersWouldShowAsOrdinaryOnes) {
  PromptMachine pm;
  pm.keys = {Ctrl('P'), Ctrl('A'), kEnter};
  PString text = "one two";
  uint8_t escaped = 0xFF;
  pm.Run([&](PromptUnit& p, screen::ScreenUnit&) {
    // The same attribute for the field and for control characters is what turns Ctrl-P off.
    p.PromptLine(kPrompt, kRow, kCol, 20, kPromptAttr, kFieldAttr, kFieldAttr, escaped, text);
  });
  EXPECT_EQ(text, "one two");
  ASSERT_EQ(pm.reads.size(), 3u);
  // Position 5, the start of "two": 9 + 5 - 1 is column 13.
  EXPECT_EQ((pm.reads.back().cursor & 0xFF) + 1, kFieldStart + 4) << "Ctrl-A moved a word left";
}

// Each case changes one setting from its default and uses keys whose result differs because of it.
// With StartInInsert at 0, for example, Home and 'x' turn "abc" into "xbc" instead of "xabc".
TEST(PromptLineTest, TheSettings) {
  struct Case {
    Edit edit;
    std::function<void(PromptUnit&)> settings;
  };
  const std::vector<Case> cases = {
      {{"CursorAtEnd 0 starts at the first character",
        "abc",
        10,
        {kRight, kEnter},
        "abc",
        2,
        false},
       [](PromptUnit& p) { p.CursorAtEnd = 0; }},
      {{"CursorAtEnd 0 after Ctrl-R", "abc", 10, {kEnd, Ctrl('R'), kEnter}, "abc", 1, false},
       [](PromptUnit& p) { p.CursorAtEnd = 0; }},
      {{"StartInInsert 0 overwrites", "abc", 10, {kHome, Char('x'), kEnter}, "xbc", 2, false},
       [](PromptUnit& p) { p.StartInInsert = 0; }},
      {{"FirstKeyReplaces 0 keeps the text", "abc", 10, {Char('x'), kEnter}, "abcx", 5, false},
       [](PromptUnit& p) { p.FirstKeyReplaces = 0; }},
      {{"TrimResult 0 keeps the blanks", "", 10, Join({Text(" a "), {kEnter}}), " a ", 4, false},
       [](PromptUnit& p) { p.TrimResult = 0; }},
      {{"UpcaseInput 1", "", 10, Join({Text("ab1"), {kEnter}}), "AB1", 4, false},
       [](PromptUnit& p) { p.UpcaseInput = 1; }},
      {{"a replaced classifier", "", 10, Text("abq"), "ab", 3, false},
       [](PromptUnit& p) {
         // The classifier receives the whole key word, with the character in its low byte. Here
         // 'q' accepts the text and is not added to it, so the key list needs no Enter.
         p.KeyClassifier = [](uint16_t key) { return (key & 0xFF) == 'q' ? CmdAccept : CmdChar; };
       }},
  };
  for (const Case& c : cases) Check(c.edit, c.settings);
}

// Insert mode shows the thick cursor, overwrite mode the underline, and a pending Ctrl-P the
// block. The caller's own shape, position and break checking must be back once the edit ends.
TEST(PromptLineTest, TheCursorShapeBetweenKeysAndWhatIsPutBack) {
  // The first scan line is in the high byte and the last in the low byte, so SetCursorShape(0x01,
  // 0x06) reads back as 0x0106.
  constexpr uint16_t kThick = 0x0507, kUnderline = 0x0607, kBlock = 0x0007;
  PromptMachine pm;
  pm.keys = {Char('a'), kIns, Char('b'), Ctrl('P'), Ctrl('A'), kIns, kEnter};
  PString text;
  uint8_t escaped = 0xFF;
  uint8_t break_after = 0;
  pm.Run([&](PromptUnit& p, screen::ScreenUnit& s) {
    // A shape that none of the three edit shapes equals, so the check at the end can only pass if
    // it was really put back.
    s.SetCursorShape(0x01, 0x06);
    s.MoveCursorTo(20, 10);
    p.PromptLine(kPrompt, kRow, kCol, 10, kPromptAttr, kFieldAttr, kCtrlAttr, escaped, text);
    // Read inside the callback, straight after the edit, because the unit is passed in there.
    break_after = s.BreakCheckEnabled;
  });
  EXPECT_EQ(text.str(), "ab\x01"s);
  // Entry i is the shape while key i is awaited, so it reflects the keys before it. Ins at index 1
  // first shows at entry 2, and the block at entry 4 lasts only until Ctrl-A has been taken.
  const std::vector<uint16_t> shapes = {kThick, kThick,     kUnderline, kUnderline,
                                        kBlock, kUnderline, kThick};
  ASSERT_EQ(pm.reads.size(), shapes.size());
  for (size_t i = 0; i < shapes.size(); ++i) {
    EXPECT_EQ(pm.reads[i].shape, shapes[i]) << "at key " << i;
    EXPECT_EQ(pm.reads[i].break_check, 0) << "Ctrl-Break checking is off during the edit";
  }
  EXPECT_EQ(break_after, 1);
  EXPECT_EQ(pm.Shape(), 0x0106);
  // Column 20 and row 10 counted from 0: 19 is 0x13 and 9 is 0x09.
  EXPECT_EQ(pm.Cursor(), 0x0913);
}

// The popup's own call: the prompt, the 31-column field and the cursor, cell by cell
// after every key.
TEST(PromptLineTest, TheFieldsCellsAfterEachKey) {
  // The field starts behind the ten characters of "FILENAME: ", at 3 + 10. It is one cell wider
  // than the limit of 30, which leaves room for the cursor behind a full text.
  constexpr uint8_t kFileRow = 3, kFileCol = 3, kFileField = 13, kFileWidth = 31;
  constexpr uint8_t kAttrPrompt = 0x0E, kAttrField = 0x49;
  PromptMachine pm;
  pm.keys = {Char('a'), Char('b'), kLeft, Char('X'), kHome, kDel, kEnter};
  // Entry i of both lists is the state before key i acts. 'X' goes in at position 2 of "ab", so
  // the next read shows "aXb" with the cursor at 3.
  const std::vector<std::string> fields = {"", "a", "ab", "ab", "aXb", "aXb", "Xb"};
  const std::vector<int> positions = {1, 2, 3, 2, 3, 1, 1};
  PString text;
  uint8_t escaped = 0xFF;
  std::vector<uint16_t> before;
  pm.Run([&](PromptUnit& p, screen::ScreenUnit&) {
    // Taken before the prompt is drawn, so the cells around the prompt and field can be compared
    // too.
    before = pm.Row(kFileRow);
    p.PromptLine("FILENAME: ", kFileRow, kFileCol, 30, kAttrPrompt, kAttrField, kAttrField, escaped,
                 text);
  });
  EXPECT_EQ(text, "Xb");
  EXPECT_EQ(escaped, 0);
  // Builds the whole row from the saved one and replaces just the prompt and the 31 field cells. A
  // write to any other cell of the row therefore makes the comparison fail.
  auto expected_row = [&](const std::string& field) {
    std::vector<uint16_t> row = before;
    const std::string prompt = "FILENAME: ";
    for (size_t i = 0; i < prompt.size(); ++i)
      row[kFileCol - 1 + i] = CellOf(kAttrPrompt, prompt[i]);
    for (size_t i = 0; i < kFileWidth; ++i) {
      // Cells behind the text are blanks in the field's attribute, so the check after Del also
      // proves that the old last character was cleared.
      row[kFileField - 1 + i] = CellOf(kAttrField, i < field.size() ? field[i] : ' ');
    }
    return row;
  };
  ASSERT_EQ(pm.reads.size(), fields.size());
  for (size_t i = 0; i < fields.size(); ++i) {
    SCOPED_TRACE("before key " + std::to_string(i));
    EXPECT_EQ(pm.reads[i].row, expected_row(fields[i]));
    // For position 1 this is row byte 2 and column byte 12, that is 0x020C.
    EXPECT_EQ(pm.reads[i].cursor, ((kFileRow - 1) << 8) | (kFileField - 1 + positions[i] - 1));
  }
  EXPECT_EQ(pm.Row(kFileRow), expected_row("Xb")) << "the field stays after the edit";
}

TEST(PromptLineTest, AFullFieldPutsTheCursorInItsLastColumn) {
  PromptMachine pm;
  // One character more than the limit of 30; the last 'q' must be ignored.
  pm.SetKeys(Join({Text(std::string(31, 'q')), {kEnter}}));
  PString text;
  uint8_t escaped = 0xFF;
  pm.Run([&](PromptUnit& p, screen::ScreenUnit&) {
    p.PromptLine("FILENAME: ", 3, 3, 30, 0x0E, 0x49, 0x49, escaped, text);
  });
  EXPECT_EQ(text.str(), std::string(30, 'q'));
  // Thirty characters fill columns 13 to 42, so the cursor stands in the extra cell, whose index
  // from 0 is 42.
  EXPECT_EQ(pm.reads.back().cursor, 0x0200 | 42) << "column 43";
  EXPECT_EQ(pm.reads.back().row[42], CellOf(0x49, ' '));
}

TEST(PromptLineTest, ControlCharactersShowAsLettersInTheirOwnAttribute) {
  PromptMachine pm;
  // The second Ctrl-P makes Esc ordinary text, 1Bh, where it would otherwise cancel the edit.
  pm.keys = {Ctrl('P'), Ctrl('A'), Ctrl('P'), kEsc, Char('z'), kEnter};
  PString text;
  uint8_t escaped = 0xFF;
  pm.Run([&](PromptUnit& p, screen::ScreenUnit&) {
    p.PromptLine(kPrompt, kRow, kCol, 10, kPromptAttr, kFieldAttr, kCtrlAttr, escaped, text);
  });
  EXPECT_EQ(text, "\x01\x1Bz");
  const std::vector<uint16_t>& row = pm.reads.back().row;
  EXPECT_EQ(row[kFieldStart - 1], CellOf(kCtrlAttr, 'A'));
  // The letter shown is the code plus 0x40: 01h becomes 'A' and 1Bh becomes 5Bh, which is '['.
  EXPECT_EQ(row[kFieldStart], CellOf(kCtrlAttr, '['));
  EXPECT_EQ(row[kFieldStart + 1], CellOf(kFieldAttr, 'z'));
}

// A field narrower than the text scrolls sideways with the cursor.
TEST(PromptLineTest, ANarrowFieldScrolls) {
  // The field starts behind the two characters of "N:", at 3 + 2.
  constexpr uint8_t kStart = 5, kWidth = 5;
  PromptMachine pm;
  // The letters are keys 0 to 7, so read 8 shows the state after 'h', read 9 after Home, read 10
  // after End and read 11 after Backspace.
  pm.SetKeys(Join({Text("abcdefgh"), {kHome, kEnd, kBackspace, kEnter}}));
  PString text;
  uint8_t escaped = 0xFF;
  pm.Run([&](PromptUnit& p, screen::ScreenUnit&) {
    // Without this the limit of 10 characters would give a field of 11 cells and nothing would
    // scroll.
    p.FieldWidthLimit = kWidth;
    p.PromptLine("N:", kRow, kCol, 10, kPromptAttr, kFieldAttr, kCtrlAttr, escaped, text);
  });
  EXPECT_EQ(text, "abcdefg");
  // Returns one cell more than the field is wide, to catch writes past its end. An index beyond
  // the recorded reads, such as 99, takes the row as it is on the screen after the edit.
  auto field = [&](size_t read) {
    std::string shown;
    const std::vector<uint16_t>& row = read < pm.reads.size() ? pm.reads[read].row : pm.Row(kRow);
    for (int i = 0; i < kWidth + 1; ++i) shown += static_cast<char>(row[kStart - 1 + i] & 0xFF);
    return shown;
  };
  auto column = [&](size_t read) { return (pm.reads[read].cursor & 0xFF) + 1; };
  // The cell after the field is the blank the screen had.
  EXPECT_EQ(field(8), "efgh  ");
  // The text is 8 long and the cursor at 9, so the five cells show positions 5 to 9 and the cursor
  // is in the last one.
  EXPECT_EQ(column(8), kStart + 4);
  EXPECT_EQ(field(9), "abcde ") << "Home";
  EXPECT_EQ(column(9), kStart);
  EXPECT_EQ(field(10), "efgh  ") << "End";
  // The cursor is now at 8, and the cells show positions 4 to 8 with the cursor still in the last
  // one.
  EXPECT_EQ(field(11), "defg  ") << "Backspace scrolls back by one";
  EXPECT_EQ(column(11), kStart + 4);
  EXPECT_EQ(field(99), "defg  ") << "the final field as the last key left it";
}

// Bad places: nothing is written outside the screen, the edit still works.
TEST(PromptLineTest, PlacesOffTheScreenAreIgnored) {
  struct Case {
    const char* name;
    std::string prompt;
    uint8_t row, col;
    // Row and column count from 1 like the call's own arguments. The long prompts may change their
    // row from the starting column on, but must not run over into the next row or past the last
    // one.
    uint8_t changed_row;  // the one row that may change, 0 for none
    uint8_t first_col;    // the first column that may change in it
  };
  const Case cases[] = {
      {"row 0", "NAME: ", 0, 3, 0, 0},
      {"row 26", "NAME: ", 26, 3, 0, 0},
      {"row 255, column 255", "NAME: ", 255, 255, 0, 0},
      {"column 0", "NAME: ", 3, 0, 3, 1},
      {"column 81", "NAME: ", 3, 81, 0, 0},
      {"column 200", "NAME: ", 3, 200, 0, 0},
      {"a prompt past the row's end", std::string(250, 'p'), 3, 10, 3, 10},
      {"the last row's end", std::string(10, 'p'), 25, 75, 25, 75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PromptMachine pm;
    pm.SetKeys(Join({Text("ab"), {kEnter}}));
    PString text;
    uint8_t escaped = 0xFF;
    std::vector<uint8_t> before, after;
    constexpr uint16_t kWatched = 0x8000;  // all of B800h's 32 KiB
    pm.Run([&](PromptUnit& p, screen::ScreenUnit&) {
      for (uint16_t i = 0; i < kWatched; i += 2) {
        // Every word gets a different value, up to 0xF0FE without overflow, so cells that were
        // moved or copied show up as well as cells overwritten.
        pm.d.mem().WriteWord(FarPtr(testing::kTextSegment, i), static_cast<uint16_t>(0x7100 + i));
      }
      before = pm.d.mem().ReadBytes(FarPtr(testing::kTextSegment, 0), kWatched);
      p.PromptLine(PString(c.prompt), c.row, c.col, 10, kPromptAttr, kFieldAttr, kCtrlAttr, escaped,
                   text);
      after = pm.d.mem().ReadBytes(FarPtr(testing::kTextSegment, 0), kWatched);
    });
    EXPECT_EQ(text, "ab");
    EXPECT_EQ(escaped, 0);
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i) {
      const size_t cell = i / 2;
      // A cell covers two bytes, character and attribute. Row 3 from column 10 means row index 2
      // and column index 9 or more. The test for 0 comes first because 0 - 1u would wrap to a huge
      // row number.
      const bool may_change = c.changed_row != 0 && cell < testing::kPageBytes / 2 &&
                              cell / testing::kColumns == c.changed_row - 1u &&
                              cell % testing::kColumns >= c.first_col - 1u;
      if (!may_change && before[i] != after[i]) {
        ADD_FAILURE() << "byte " << i << " changed";
        // One report per case is enough; a stray scroll could otherwise list thousands of bytes.
        break;
      }
    }
  }
}

TEST(PromptLineTest, EveryExtendedKeyIsHarmless) {
  PromptMachine pm;
  // An extended key has its scan code in the high byte and 0 in the low byte, so this feeds 0x0100
  // to 0xFF00. The counter needs more than 8 bits: a uint8_t would wrap from 0xFF to 0 and the
  // loop would not end.
  for (uint16_t scan = 1; scan <= 0xFF; ++scan) pm.keys.push_back(static_cast<uint16_t>(scan << 8));
  pm.keys.push_back(kEnter);
  PString text;
  uint8_t escaped = 0xFF;
  pm.Run([&](PromptUnit& p, screen::ScreenUnit&) {
    p.PromptLine(kPrompt, kRow, kCol, 10, kPromptAttr, kFieldAttr, kCtrlAttr, escaped, text);
  });
  // The text starts empty, so this shows that none of these keys types a character, and the flag
  // below that none cancels.
  EXPECT_EQ(text, "");
  EXPECT_EQ(escaped, 0);
}

}  // namespace
}  // namespace pc::prompts

namespace pc::prompts {
namespace {

// With PositionsInWindow the place is relative to the console window's top-left cell.
TEST(PromptLineTest, PositionsInTheConsoleWindow) {
  PromptMachine pm;
  // The screen row to record: window row 2 in a window whose top is row 6 gives 6 + 2 - 1 = 7.
  pm.watched_row = 7;
  pm.keys = {testing::key::Char('a'), testing::key::kEnter};
  PString text;
  uint8_t escaped = 0xFF;
  pm.Run([&](PromptUnit& p, screen::ScreenUnit& s) {
    // The window's top-left cell is column 11, row 6, so column 3 inside it is screen column 13.
    s.SetConsoleWindow(11, 6, 60, 20);
    p.PositionsInWindow = 1;
    p.PromptLine("N:", 2, 3, 4, 0x0E, 0x1F, 0x4F, escaped, text);
  });
  EXPECT_EQ(text, "a");
  const std::vector<uint16_t>& row = pm.reads.back().row;
  EXPECT_EQ(row[12], testing::CellOf(0x0E, 'N')) << "screen column 13";
  EXPECT_EQ(row[14], testing::CellOf(0x1F, 'a'));
  // "N:" takes columns 13 and 14, and a limit of 4 gives five field cells, columns 15 to 19. Index
  // 18 is the last of them.
  EXPECT_EQ(row[18], testing::CellOf(0x1F, ' ')) << "the field's last cell";
  EXPECT_EQ(row[19], uint16_t{0x0720}) << "after the field";
  EXPECT_EQ(pm.reads.back().cursor, 0x0600 | 15) << "row 7, column 16";
}

}  // namespace
}  // namespace pc::prompts
