/*
 * Checks snapshot file naming at three levels: finding the extension's dot, replacing the
 * extension within 255 characters, and the finished name.
 */
#include "snapshot/snapshot_names.h"

#include <gtest/gtest.h>

#include <string>

namespace pc::snapshot {
namespace {

// The name a user gives and the file both programs then use.
TEST(SnapshotFileName, BothProgramsTurnANameIntoTheSameFile) {
  // Only the text from the last dot on is replaced, so ".." keeps its first dot and becomes
  // "..KVR".
  const struct {
    const char* given;
    const char* file;
  } kCases[] = {
      {"SHOT", "SHOT.KVR"},
      {"SHOT.TXT", "SHOT.KVR"},
      {"SHOT.", "SHOT.KVR"},
      {"A.B.C", "A.B.KVR"},
      {"C:\\SNAP.DIR\\SHOT", "C:\\SNAP.DIR\\SHOT.KVR"},
      {"..\\SHOT", "..\\SHOT.KVR"},
      {"shot.kvr", "shot.KVR"},
      {"C:SHOT.BIN", "C:SHOT.KVR"},
      {"DIR/SUB.X", "DIR/SUB.KVR"},  // only the backslash separates directories
      {"", ".KVR"},
      {".", ".KVR"},
      {"..", "..KVR"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(SnapshotFileName(c.given), c.file) << "given " << c.given;
  }
}

TEST(FindExtensionDot, ReportsTheLastDotAndWhetherAnExtensionFollows) {
  const struct {
    const char* name;
    bool has_extension;
    // Counted from 1, with 0 for no dot; a directory's dot still reports its place, 7 in
    // C:\DIR.X\NAME.
    uint16_t dot_pos;
  } kCases[] = {
      {"SHOT.TXT", true, 5}, {"SHOT", false, 0}, {"C:\\DIR.X\\NAME", false, 7},
      {"SHOT.", true, 5},    {"A.B.C", true, 4}, {"", false, 0},
  };
  for (const auto& c : kCases) {
    // No case expects 99, so a search that leaves dot_pos unwritten fails.
    uint16_t dot_pos = 99;
    EXPECT_EQ(FindExtensionDot(c.name, dot_pos), c.has_extension) << c.name;
    EXPECT_EQ(dot_pos, c.dot_pos) << c.name;
  }
}

TEST(FindExtensionDot, LooksAtMostSixtyFourCharactersPastTheDot) {
  uint16_t dot_pos = 0;
  // The backslash is the 64th character after the dot, the last one looked at.
  const std::string near = "X." + std::string(63, 'A') + "\\NAME";
  EXPECT_FALSE(FindExtensionDot(near, dot_pos));
  // Now the backslash is the 65th and goes unseen, so the dot passes for an extension's.
  const std::string far = "X." + std::string(64, 'A') + "\\NAME";
  EXPECT_TRUE(FindExtensionDot(far, dot_pos));
  EXPECT_EQ(dot_pos, 2);
}

TEST(ReplaceExtension, CutsTheResultTo255Characters) {
  // With the dot this fills all 255 characters, leaving no room for KVR.
  const std::string long_name(254, 'N');
  const std::string result = ReplaceExtension(long_name, "KVR");
  EXPECT_EQ(result.size(), kMaxNameLength);
  EXPECT_EQ(result, long_name + ".");
  EXPECT_EQ(ReplaceExtension(std::string(250, 'N') + ".TXT", "KVR"),
            std::string(250, 'N') + ".KVR");
}

}  // namespace
}  // namespace pc::snapshot
