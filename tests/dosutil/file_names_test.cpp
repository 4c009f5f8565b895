// The name operations as tables: trimming, the dot of an extension, a new extension.
#include "dosutil/file_names.h"

#include <gtest/gtest.h>

#include <string>

namespace pc::dosutil {
namespace {

using namespace std::string_literals;

// The split literals and the s suffix are needed: \xFFA would be read as one hex escape, and
// without the suffix the text would end at its first zero byte and arrive empty.
TEST(FileNamesTest, StripEdgesDropsOnlyCodesUpTo20hAtBothEnds) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"", ""},
      {" \t\r\n ", ""},
      {"\tA B\r", "A B"},
      {"  SHOT  ", "SHOT"},
      {"\x01SHOT\x1F", "SHOT"},
      {"A\tB", "A\tB"},  // inside, control characters stay
      {"\xFF"
       "A\xFF",
       "\xFF"
       "A\xFF"},
      {"\x80", "\x80"},  // compared unsigned: 80h is no blank
      {"\x00X\x00"s, "X"},
      {"!", "!"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StripEdges(PString(c.in)).str(), c.out) << "input of length " << c.in.size();
  }
}

// 1 + 253 + 1 characters make 255, the most a PString holds; with a blank at both ends 253 are
// left.
TEST(FileNamesTest, StripEdgesOfAFullStringKeepsEveryInnerCharacter) {
  const std::string inner = "A" + std::string(253, 'x') + "Z";
  EXPECT_EQ(StripEdges(PString(inner)).str(), inner);
  EXPECT_EQ(StripEdges(PString(" " + std::string(253, 'y') + " ")).str(), std::string(253, 'y'));
}

// The position counts from 1 and is set even when the answer is false: it is that of the last dot,
// or 0 for a name without one. In C:\DIR.X\NAME the dot is character 7 and a backslash follows at
// 9, hence false with 7.
TEST(FileNamesTest, FindExtensionDotFindsTheLastDotWithNoBackslashAfterIt) {
  struct Case {
    std::string s;
    bool result;
    uint16_t dot;
  };
  const Case cases[] = {
      {"SHOT.TXT", true, 5},
      {"SHOT", false, 0},
      {"C:\\DIR.X\\NAME", false, 7},
      {"SHOT.", true, 5},
      {"", false, 0},
      {".", true, 1},
      {"..", true, 2},
      {"A.B.C", true, 4},
      {"..\\SHOT", false, 2},
      {"C:\\DIR.X\\NAME.TXT", true, 14},
      {"A.B/C", true, 2},  // only the backslash separates directories
      {"A.B:C", true, 2},
  };
  for (const Case& c : cases) {
    // No case expects this start value, so the 0 of a name without a dot has to be written by the
    // call.
    uint16_t dot = 0xBEEF;
    EXPECT_EQ(FindExtensionDot(PString(c.s), dot), c.result) << c.s;
    EXPECT_EQ(dot, c.dot) << c.s;
  }
}

// A backslash far after the dot still makes it a directory's dot, so the extension of
// such a name is never put in the middle of its path.
TEST(FileNamesTest, ABackslashBeyond64CharactersAfterTheDotStillCounts) {
  // The dot is character 5 and the next backslash character 77, 72 places on.
  const std::string s = "C:\\A.B" + std::string(70, 'x') + "\\NAME";
  uint16_t dot = 0;
  EXPECT_FALSE(FindExtensionDot(PString(s), dot));
  EXPECT_EQ(dot, 5);
  EXPECT_EQ(ReplaceExtension(PString(s), "KVR").str(), s + ".KVR");
}

TEST(FileNamesTest, ReplaceExtensionReplacesOrAppends) {
  struct Case {
    std::string name, out;
  };
  // Everything from the dot on gives way to a dot and the new extension, so .. keeps its first dot
  // and becomes ..KVR.
  const Case cases[] = {
      {"SHOT", "SHOT.KVR"},
      {"SHOT.TXT", "SHOT.KVR"},
      {"SHOT.", "SHOT.KVR"},
      {"A.B.C", "A.B.KVR"},
      {"C:\\DIR.X\\NAME", "C:\\DIR.X\\NAME.KVR"},
      {"", ".KVR"},
      {".", ".KVR"},
      {"..", "..KVR"},
      {"C:\\SHOTS\\MY.SCREEN", "C:\\SHOTS\\MY.KVR"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReplaceExtension(PString(c.name), PString("KVR")).str(), c.out) << c.name;
  }
  EXPECT_EQ(ReplaceExtension(PString("SHOT.TXT"), PString("")).str(), "SHOT.");
}

TEST(FileNamesTest, AResultLongerThan255CharactersIsCut) {
  // 253 + 1 + 3 is 257, two too many, so only the K of the extension fits.
  const std::string name(253, 'N');
  const PString appended = ReplaceExtension(PString(name), PString("KVR"));
  EXPECT_EQ(appended.length(), PString::kMaxLength);
  EXPECT_EQ(appended.str(), name + ".K");
  // The dot is character 251, which leaves room for 4 of the 10 new characters.
  const std::string dotted = std::string(250, 'N') + ".TXT";
  EXPECT_EQ(ReplaceExtension(PString(dotted), PString(std::string(10, 'E'))).str(),
            std::string(250, 'N') + "." + std::string(4, 'E'));
}

}  // namespace
}  // namespace pc::dosutil
