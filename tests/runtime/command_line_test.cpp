/*
 * Checks how a command tail is cut into parameters, with no machine running: one table of tails
 * goes through Split, which turns the PString results into std::string so that whole vectors can
 * be compared.
 */
#include "pc/runtime/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pc::runtime {
namespace {

std::vector<std::string> Split(std::string_view tail) {
  std::vector<std::string> out;
  for (const PString& p : SplitParameters(tail)) out.push_back(p.str());
  return out;
}

TEST(SplitParametersTest, SplitsAtEveryRunOfCodesUpTo20h) {
  using V = std::vector<std::string>;
  struct Case {
    std::string tail;
    V expected;
  };
  // The row with an embedded 00h passes its length, because a std::string made from the bare
  // literal would end at the NUL. Literals are broken after an escape such as \x01 because a
  // following B would be read as one more hex digit.
  const Case cases[] = {
      {"", V{}},
      {"   ", V{}},
      {" \t\r", V{}},
      {" SHOT", V{"SHOT"}},
      {"SHOT", V{"SHOT"}},
      {" SHOT  OTHER ", V{"SHOT", "OTHER"}},
      {"\tA\tB", V{"A", "B"}},
      {std::string("A\x01"
                   "B\x1F"
                   "C\x20"
                   "D",
                   7),
       V{"A", "B", "C", "D"}},
      {std::string("A\0B", 3), V{"A", "B"}},
      {"\"two words\"", V{"\"two", "words\""}},  // no quoting
      {"A\x21"
       "B",
       V{"A!B"}},  // 21h is no separator
      {"\xFF"
       "X",
       V{"\xFF"
         "X"}},  // nor are codes from 80h up
  };
  for (const Case& c : cases) EXPECT_EQ(Split(c.tail), c.expected) << "tail '" << c.tail << "'";
}

}  // namespace
}  // namespace pc::runtime
