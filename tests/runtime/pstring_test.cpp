/*
 * Checks the string type that holds at most 255 characters: cutting of longer text, positions
 * counted from one, and the form in memory, a length byte followed by the characters. Most tests
 * need just the object itself; the last takes a bare Machine for its memory and runs no program.
 */
#include "pc/runtime/pstring.h"

#include <gtest/gtest.h>

#include <string>

#include "pc/machine.h"

namespace pc::runtime {
namespace {

TEST(PStringTest, LongerTextIsCutTo255Characters) {
  const std::string long_text(300, 'x');
  EXPECT_EQ(PString(long_text).length(), 255u);

  // 250 characters leave room for five of the seven appended, so the string ends in "bcdef".
  PString s(std::string(250, 'a'));
  s += "bcdefgh";
  EXPECT_EQ(s.length(), 255u);
  EXPECT_EQ(s.view().substr(250), "bcdef");
}

TEST(PStringTest, CopyAndPosCountFromOne) {
  const PString s("SHOT.TXT");
  struct Case {
    size_t position, count;
    const char* expected;
  };
  // A count past the end is cut to what is left, position 9 of an 8-character string gives
  // nothing, and position 0 acts like 1.
  for (const Case& c : {Case{1, 4, "SHOT"}, Case{5, 255, ".TXT"}, Case{8, 1, "T"}, Case{9, 3, ""},
                        Case{0, 2, "SH"}}) {
    EXPECT_EQ(s.Copy(c.position, c.count), c.expected) << c.position << "," << c.count;
  }
  EXPECT_EQ(s.Pos("."), 5u);
  // T also stands at 6 and 8; the first match counts.
  EXPECT_EQ(s.Pos("T"), 4u);
  EXPECT_EQ(s.Pos("Z"), 0u);
  EXPECT_EQ(s.Pos(""), 0u);
}

TEST(PStringTest, StoreAndLoadUseTheLengthByteForm) {
  Machine m;
  Memory& mem = m.memory();
  const FarPtr at(0x2000, 0x0010);
  mem.Poke((at + 4).Linear(), 0xEE);  // canary right after the string
  PString("ABC").Store(mem, at);
  EXPECT_EQ(mem.Peek(at.Linear()), 3);
  EXPECT_EQ(mem.Peek((at + 1).Linear()), 'A');
  EXPECT_EQ(mem.Peek((at + 3).Linear()), 'C');
  EXPECT_EQ(mem.Peek((at + 4).Linear()), 0xEE);
  EXPECT_EQ(PString::Load(mem, at), "ABC");

  // A length byte of 255 is read as 255 characters, bytes of any value included.
  mem.Poke(at.Linear(), 255);
  for (uint16_t i = 1; i <= 255; ++i) mem.Poke((at + i).Linear(), static_cast<uint8_t>(i));
  const PString full = PString::Load(mem, at);
  ASSERT_EQ(full.length(), 255u);
  // The cast keeps a signed char of FFh from comparing as -1.
  EXPECT_EQ(static_cast<uint8_t>(full.At(255)), 255);
}

}  // namespace
}  // namespace pc::runtime
