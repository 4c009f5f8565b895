/*
 * Checks how DOS path text becomes a drive, a directory list and a leaf, and which texts are
 * refused with which error. The fixture supplies a small fake machine: each parse asks it for a
 * drive's current directory, so no disk is needed. Accepted paths are turned back into text and
 * compared as strings, while refused ones are compared by error code alone. The last test covers
 * the text builders on their own.
 */
#include "pc/dos/fs_path.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace pc::dos {
namespace {

// Drive numbers count from zero for A:, so C: is 2, and 25 gives "Z:\" in the last test.
constexpr uint8_t kC = 2;
constexpr uint8_t kD = 3;

class FsPathParsing : public ::testing::Test {
 protected:
  FsPathParsing() {
    cwd_[kC] = {ParseName("GAMES").name, ParseName("SAVE").name};
    exists_[kC] = exists_[kD] = true;
  }

  PathParse Parse(std::string_view text) {
    // The null pointer stands for a drive that does not exist. The size check must come first,
    // because it guards the index into the 26 entries.
    return ParsePath(text, kC, [this](uint8_t drive) -> const std::vector<DirName>* {
      return drive < exists_.size() && exists_[drive] ? &cwd_[drive] : nullptr;
    });
  }

  // "C:\\GAMES\\FILE.TXT", with "*" marking a pattern leaf and "=DEV" a device.
  static std::string Describe(const PathParse& parse) {
    std::string text = FullPathText(parse.path.drive, parse.path.All());
    if (!parse.path.leaf) text += " (dir)";
    if (parse.path.leaf_is_pattern) text += " (pattern)";
    if (parse.path.device) text += " (device)";
    return text;
  }

  // An empty list is the root, which is why "d:" gives "D:\" while a bare name on C: lands in
  // GAMES\SAVE.
  std::array<std::vector<DirName>, 26> cwd_;
  std::array<bool, 26> exists_{};
};

TEST_F(FsPathParsing, NormalisesAgainstTheCurrentDirectory) {
  struct Case {
    std::string_view text;
    std::string_view result;
  };
  // Results are in DOS form: upper case, names cut to 8.3, and "*" widened to question marks. For
  // "C:\a\.\b\..\c", "." adds nothing and ".." takes B away again, leaving C:\A\C.
  const Case cases[] = {
      {"file.txt", "C:\\GAMES\\SAVE\\FILE.TXT"},
      {"\\file.txt", "C:\\FILE.TXT"},
      {"/dir/file.txt", "C:\\DIR\\FILE.TXT"},
      {"c:file.txt", "C:\\GAMES\\SAVE\\FILE.TXT"},
      {"C:\\a\\.\\b\\..\\c", "C:\\A\\C"},
      {"..\\x", "C:\\GAMES\\X"},
      {"..\\..\\..\\..\\x", "C:\\X"},  // ".." stops at the root
      {"C:\\..\\..\\x", "C:\\X"},
      {"d:\\sub\\", "D:\\SUB (dir)"},
      {"d:", "D:\\ (dir)"},
      {"\\", "C:\\ (dir)"},
      {"..", "C:\\GAMES (dir)"},
      {".", "C:\\GAMES\\SAVE (dir)"},
      {"longdirectory.name\\longfilename.text", "C:\\GAMES\\SAVE\\LONGDIRE.NAM\\LONGFILE.TEX"},
      {"*.kvr", "C:\\GAMES\\SAVE\\????????.KVR (pattern)"},
      {"C:\\DIR\\CON.TXT", "C:\\DIR\\CON.TXT (device)"},
      {"nul", "C:\\GAMES\\SAVE\\NUL (device)"},
      {"PRN:", "C:\\GAMES\\SAVE\\PRN (device)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    const PathParse parse = Parse(c.text);
    // The path is described only after a parse without error; a failure here ends the whole test,
    // not just this case.
    ASSERT_EQ(parse.error, PathError::kNone);
    EXPECT_EQ(Describe(parse), c.result);
  }
}

TEST_F(FsPathParsing, RefusesWhatDosRefuses) {
  // Owns its text, unlike the table above, since the 128-character case is built from a temporary
  // that a view would outlive.
  struct Case {
    std::string text;
    PathError error;
  };
  // The error tells which part failed first: "A:B:C" reports the missing drive A:, not the second
  // colon. Patterns and devices are accepted as a leaf but not as a directory.
  const Case cases[] = {
      {"", PathError::kEmpty},
      {"Q:\\FILE", PathError::kInvalidDrive},
      {"1:\\FILE", PathError::kBadDirectory},
      {"A:B:C", PathError::kInvalidDrive},
      {"DIR:\\FILE", PathError::kBadDirectory},
      {"FOO:BAR", PathError::kBadLeaf},
      {"DIR\\FOO:BAR", PathError::kBadLeaf},
      {"*\\FILE", PathError::kBadDirectory},
      {"SUB?\\FILE", PathError::kBadDirectory},
      {"CON\\FILE", PathError::kBadDirectory},
      {"A\\\\B", PathError::kBadDirectory},
      {"\\\\server\\share", PathError::kBadDirectory},
      {"...", PathError::kBadLeaf},
      {"A.B.C", PathError::kBadLeaf},
      {"A\tB", PathError::kBadLeaf},
      {"DIR\x7F\\X", PathError::kBadDirectory},
      {std::string(128, 'A'), PathError::kTooLong},
      // Eight directories of eight characters make 71 > 63 characters of directory text.
      {"\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGGGGGG\\HHHHHHHH\\F",
       PathError::kTooLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Parse(c.text).error, c.error);
  }
  // Seven such directories (62 characters) still fit.
  EXPECT_EQ(Parse("\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGGGGG\\F").error,
            PathError::kNone);
}

TEST(FsPathText, DirectoryTextHasNoLeadingBackslash) {
  const std::vector<DirName> dirs = {ParseName("GAMES").name, ParseName("save.old").name};
  EXPECT_EQ(DirectoryText(dirs), "GAMES\\SAVE.OLD");
  EXPECT_EQ(DirectoryText({}), "");
  EXPECT_EQ(FullPathText(25, {}), "Z:\\");
}

}  // namespace
}  // namespace pc::dos
