// Drives and directories: current drive and directory, make/remove/change directory,
// rename, canonical names and the built-in drive's files.
#include <gtest/gtest.h>

#include <string>

#include "pc/fault.h"
#include "tests/dos/fs_test_support.h"

namespace pc::dos {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::FileSystemTest;
using testing::ReadHostFile;
using testing::WriteHostFile;

// Checks how DOS paths resolve on the host drives C: and D: and the built-in drive Z:, and which
// error each bad path gives. The fixture fills C: with a small tree before it builds the file
// system. Tests then change that tree through FileSystem and look at the result both through DOS
// names and on the host. The current drive and each drive's current directory carry over from call
// to call, so the order of the steps within a test matters.
constexpr uint8_t kDriveC = 2;
constexpr uint8_t kDriveD = 3;
// Drives are numbered from 0 for A:, so Z: is 25 and 26 is the first number past the end.
constexpr uint8_t kDriveZ = 25;

class FsDirectories : public FileSystemTest {
 protected:
  FsDirectories() {
    fs::create_directories(c_dir() / "GAMES" / "SAVE");
    WriteHostFile(c_dir() / "GAMES" / "SCORE.TXT", "100");
    WriteHostFile(c_dir() / "FILE.TXT", "file");
    Build();
  }
  // The path comes without drive letter or leading backslash, so the root reads as an empty
  // string. The status is dropped, so this suits only drives known to exist.
  std::string Cwd(uint8_t drive) { return files().CurrentDirectory(drive).value; }
};

TEST_F(FsDirectories, DrivesAndTheCurrentDrive) {
  FileSystem& f = files();
  EXPECT_EQ(f.current_drive(), kDriveC);  // the lowest host drive
  EXPECT_TRUE(f.DriveExists(kDriveC));
  EXPECT_TRUE(f.DriveExists(kDriveD));
  EXPECT_TRUE(f.DriveExists(kDriveZ));
  EXPECT_FALSE(f.DriveExists(0));
  EXPECT_FALSE(f.DriveExists(26));
  EXPECT_EQ(f.last_drive(), kDriveZ);
  EXPECT_FALSE(f.SetCurrentDrive(0));
  // The refused change must leave the current drive as it was.
  EXPECT_EQ(f.current_drive(), kDriveC);
  EXPECT_TRUE(f.SetCurrentDrive(kDriveZ));
  // A bare name takes the drive just made current.
  EXPECT_EQ(f.Canonical("MODE.COM").value, "Z:\\MODE.COM");
  EXPECT_EQ(f.CurrentDirectory(1).status.error, error::kInvalidDrive);
}

TEST_F(FsDirectories, ChangingDirectoryPerDrive) {
  FileSystem& f = files();
  EXPECT_EQ(Cwd(kDriveC), "");
  EXPECT_TRUE(f.ChangeDirectory("games\\save").ok());
  EXPECT_EQ(Cwd(kDriveC), "GAMES\\SAVE");
  EXPECT_EQ(f.Canonical("x.txt").value, "C:\\GAMES\\SAVE\\X.TXT");
  // Relative to GAMES\SAVE this is GAMES\SCORE.TXT, which the fixture wrote.
  EXPECT_EQ(testing::ReadThrough(f, "..\\score.txt"), "100");
  EXPECT_TRUE(f.ChangeDirectory("..").ok());
  EXPECT_EQ(Cwd(kDriveC), "GAMES");
  EXPECT_TRUE(f.ChangeDirectory("..\\..\\..").ok());  // stops at the root
  EXPECT_EQ(Cwd(kDriveC), "");
  // Another drive's directory changes without changing the current drive.
  fs::create_directory(d_dir() / "WORK");
  EXPECT_TRUE(f.ChangeDirectory("D:WORK").ok());
  EXPECT_EQ(Cwd(kDriveD), "WORK");
  EXPECT_EQ(f.current_drive(), kDriveC);
  EXPECT_EQ(f.Canonical("D:NOTE.TXT").value, "D:\\WORK\\NOTE.TXT");
  // A path from the root ignores D:'s current directory WORK. "a" and ".." cancel out and "."
  // drops away by text alone: neither A nor B is created here, so a canonical name does not need
  // its directories to exist.
  EXPECT_EQ(f.Canonical("d:/a/../b/./c.txt").value, "D:\\B\\C.TXT");
  struct Case {
    std::string_view path;
    uint8_t error;
  };
  // Every reason a directory cannot be entered gives path not found, be it a file, a wildcard, a
  // device or an empty name; only an unknown drive has its own code.
  const Case failures[] = {
      {"NOPE", error::kPathNotFound}, {"FILE.TXT", error::kPathNotFound},
      {"GAM*", error::kPathNotFound}, {"CON", error::kPathNotFound},
      {"Q:\\", error::kInvalidDrive}, {"Z:\\SUB", error::kPathNotFound},
      {"", error::kPathNotFound},
  };
  for (const Case& c : failures) {
    SCOPED_TRACE(std::string(c.path));
    EXPECT_EQ(f.ChangeDirectory(c.path).error, c.error);
  }
  // None of the failed changes may have moved C: away from its root.
  EXPECT_EQ(Cwd(kDriveC), "");
  EXPECT_TRUE(f.ChangeDirectory("Z:\\").ok());
}

TEST_F(FsDirectories, MakingAndRemovingDirectories) {
  FileSystem& f = files();
  EXPECT_TRUE(f.MakeDirectory("newdir").ok());
  EXPECT_TRUE(fs::is_directory(c_dir() / "NEWDIR"));
  // Each part is cut to eight characters and three for the extension, so the host gets
  // LONGDIRN.EXT.
  EXPECT_TRUE(f.MakeDirectory("newdir\\longdirname.extension").ok());
  EXPECT_TRUE(fs::is_directory(c_dir() / "NEWDIR" / "LONGDIRN.EXT"));
  struct Case {
    std::string_view path;
    uint8_t make_error;
  };
  // A name already taken, the root included, is access denied. A missing parent, a wildcard or a
  // device name is path not found.
  const Case makes[] = {
      {"NEWDIR", error::kAccessDenied}, {"FILE.TXT", error::kAccessDenied},
      {"C:\\", error::kAccessDenied},   {"NOPE\\SUB", error::kPathNotFound},
      {"NEW*", error::kPathNotFound},   {"NUL", error::kPathNotFound},
      {"Q:\\X", error::kInvalidDrive},
  };
  for (const Case& c : makes) {
    SCOPED_TRACE(std::string(c.path));
    EXPECT_EQ(f.MakeDirectory(c.path).error, c.make_error);
  }
  // A directory name cannot be created as a file.
  EXPECT_EQ(f.Create("NEWDIR", 0).status.error, error::kAccessDenied);

  EXPECT_EQ(f.RemoveDirectory("NEWDIR").error, error::kAccessDenied);  // not empty
  // This host name does not fit the 8.3 form. The directory must still count as not empty, or
  // removing it would lose a file the program never saw.
  WriteHostFile(c_dir() / "GAMES" / "SAVE" / "Hidden from DOS.sav", "x");
  EXPECT_EQ(f.RemoveDirectory("GAMES\\SAVE").error, error::kAccessDenied);
  EXPECT_EQ(f.RemoveDirectory("FILE.TXT").error, error::kPathNotFound);
  EXPECT_EQ(f.RemoveDirectory("NOPE").error, error::kPathNotFound);
  EXPECT_EQ(f.RemoveDirectory("C:\\").error, error::kRemoveCurrentDir);  // the root is current
  EXPECT_TRUE(f.ChangeDirectory("NEWDIR\\LONGDIRN.EXT").ok());
  EXPECT_EQ(f.RemoveDirectory("C:\\NEWDIR\\LONGDIRN.EXT").error, error::kRemoveCurrentDir);
  EXPECT_EQ(f.RemoveDirectory(".").error, error::kRemoveCurrentDir);
  // Now that the current directory is further down, the root is refused with a different code than
  // above: the check for the current directory comes first.
  EXPECT_EQ(f.RemoveDirectory("\\").error, error::kAccessDenied);
  // Leaves the directory so that it can be removed; the inner one then goes first, because its
  // parent has to be empty.
  EXPECT_TRUE(f.ChangeDirectory("\\").ok());
  EXPECT_TRUE(f.RemoveDirectory("NEWDIR\\LONGDIRN.EXT").ok());
  EXPECT_TRUE(f.RemoveDirectory("newdir").ok());
  EXPECT_FALSE(fs::exists(c_dir() / "NEWDIR"));
}

TEST_F(FsDirectories, DirectoryPathsHaveDosLengthLimit) {
  FileSystem& f = files();
  std::string path;
  // Six names of 8 characters and one of 7 make 55, and the 6 backslashes between them bring the
  // path to 61. Adding "\HI" gives 64, one too many, and "\H" gives exactly 63.
  for (const char* dir :
       {"AAAAAAAA", "BBBBBBBB", "CCCCCCCC", "DDDDDDDD", "EEEEEEEE", "FFFFFFFF", "GGGGGGG"}) {
    path += std::string(path.empty() ? "" : "\\") + dir;
    ASSERT_TRUE(f.MakeDirectory(path).ok()) << path;
  }
  EXPECT_EQ(f.MakeDirectory(path + "\\HI").error, error::kPathNotFound);  // 64 characters
  EXPECT_TRUE(f.MakeDirectory(path + "\\H").ok());                        // 63 still fit
  EXPECT_TRUE(f.ChangeDirectory(path + "\\H").ok());
  EXPECT_EQ(Cwd(kDriveC).size(), 63u);
}

TEST_F(FsDirectories, Renaming) {
  FileSystem& f = files();
  EXPECT_TRUE(f.Rename("FILE.TXT", "renamed.txt").ok());
  EXPECT_EQ(ReadHostFile(c_dir() / "RENAMED.TXT"), "file");
  EXPECT_TRUE(f.Rename("RENAMED.TXT", "GAMES\\SAVE\\MOVED.TXT").ok());  // files may move
  EXPECT_EQ(ReadHostFile(c_dir() / "GAMES" / "SAVE" / "MOVED.TXT"), "file");
  EXPECT_TRUE(f.Rename("GAMES\\SAVE", "GAMES\\SAVED").ok());  // directories in place
  EXPECT_TRUE(fs::is_directory(c_dir() / "GAMES" / "SAVED"));
  WriteHostFile(c_dir() / "OTHER.TXT", "other");
  struct Case {
    std::string_view from, to;
    uint8_t error;
  };
  // A wildcard is file not found as the source but path not found as the target. "other.txt" folds
  // to the name of the source itself, which exists, so it is refused like any taken name.
  const Case failures[] = {
      {"OTHER.TXT", "D:\\OTHER.TXT", error::kNotSameDevice},
      {"OTHER.TXT", "GAMES\\SCORE.TXT", error::kAccessDenied},  // exists
      {"OTHER.TXT", "GAMES", error::kAccessDenied},
      {"OTHER.TXT", "other.txt", error::kAccessDenied},
      {"MISSING.TXT", "NEW.TXT", error::kFileNotFound},
      {"NODIR\\X.TXT", "NEW.TXT", error::kPathNotFound},
      {"OTHER.TXT", "NODIR\\X.TXT", error::kPathNotFound},
      {"OTHER.TXT", "*.BAK", error::kPathNotFound},
      {"*.TXT", "NEW.TXT", error::kFileNotFound},
      {"GAMES\\SAVED", "MOVEDDIR", error::kAccessDenied},  // not to another parent
      {"Q:\\X", "Q:\\Y", error::kInvalidDrive},
  };
  for (const Case& c : failures) {
    SCOPED_TRACE(std::string(c.from) + " -> " + std::string(c.to));
    EXPECT_EQ(f.Rename(c.from, c.to).error, c.error);
  }
  // After all the refusals the source still has its name and content.
  EXPECT_EQ(ReadHostFile(c_dir() / "OTHER.TXT"), "other");
  // A directory that holds the current directory keeps its name.
  EXPECT_TRUE(f.ChangeDirectory("GAMES\\SAVED").ok());
  // \GAMES is the parent of the current directory, GAMES\SAVED, whose stored path would no longer
  // exist after the rename.
  EXPECT_EQ(f.Rename("\\GAMES", "\\PLAY").error, error::kAccessDenied);
}

TEST_F(FsDirectories, CanonicalNames) {
  FileSystem& f = files();
  // Sets the directory that the relative names in the table are completed with.
  f.ChangeDirectory("GAMES");
  struct Case {
    std::string_view path;
    std::string_view canonical;  // empty: the error below
    uint8_t error;
  };
  // An invalid character or wildcard in the last part is file not found; an invalid character in a
  // directory part is path not found.
  const Case cases[] = {
      {"shot.kvr", "C:\\GAMES\\SHOT.KVR", 0},
      {"C:\\games\\..\\x", "C:\\X", 0},
      {"..", "C:\\", 0},
      {"d:y.txt", "D:\\Y.TXT", 0},
      {"verylongname.text", "C:\\GAMES\\VERYLONG.TEX", 0},
      {"Q:X", "", error::kInvalidDrive},
      {"A|B", "", error::kFileNotFound},
      {"A|B\\C", "", error::kPathNotFound},
      {"*.KVR", "", error::kFileNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path));
    const FsResult<std::string> canonical = f.Canonical(c.path);
    EXPECT_EQ(canonical.status.error, c.error);
    if (c.error == 0) {
      EXPECT_EQ(canonical.value, c.canonical);
    }
  }
}

TEST_F(FsDirectories, BuiltInPrograms) {
  FileSystem& f = files();
  // The answer is the bare upper-case name, and only for a program that exists on Z:. The same
  // name on C:, an unknown name or a wildcard gives nothing.
  EXPECT_EQ(f.BuiltinName("Z:\\MODE.COM"), "MODE.COM");
  EXPECT_EQ(f.BuiltinName("z:mode.com"), "MODE.COM");
  EXPECT_EQ(f.BuiltinName("C:\\MODE.COM"), std::nullopt);
  EXPECT_EQ(f.BuiltinName("Z:\\NOPE.COM"), std::nullopt);
  EXPECT_EQ(f.BuiltinName("Z:\\*.COM"), std::nullopt);
  f.SetCurrentDrive(kDriveZ);
  // With Z: current, a name without a drive is looked up there too.
  EXPECT_EQ(f.BuiltinName("qview.exe"), "QVIEW.EXE");
  EXPECT_EQ(f.GetAttributes("Z:\\QVIEW.EXE").value, attr::kArchive);
  EXPECT_EQ(f.GetAttributes("Z:\\NOPE.EXE").status.error, error::kFileNotFound);
  // Reading one gives a file of its size.
  const uint16_t sft = f.Open("Z:\\MODE.COM", 0).value;
  // Origin 2 counts from the end, so seeking by 0 returns the size.
  EXPECT_EQ(f.Seek(sft, 0, 2).value, 1234u);
  f.Seek(sft, 0, 0);
  std::vector<uint8_t> buffer(1000, 0xAA);
  EXPECT_EQ(f.Read(sft, buffer).value, 1000);
  // 1000 of the 1234 bytes are gone, so this read returns the remaining 234 and the next one 0,
  // which marks the end.
  EXPECT_EQ(f.Read(sft, buffer).value, 234);
  EXPECT_EQ(f.Read(sft, buffer).value, 0);
  f.Close(sft);
  // A copy of it to C: has that size too.
  EXPECT_EQ(testing::ReadThrough(f, "Z:\\MODE.COM").size(), 1234u);
  EXPECT_EQ(f.Open("Z:\\NOPE.COM", 0).status.error, error::kFileNotFound);
  EXPECT_EQ(f.Open("Z:\\DIR\\MODE.COM", 0).status.error, error::kPathNotFound);
}

TEST(FsConfig, BadDriveLettersAreFaults) {
  testing::TempFolder folder;
  // Builds a file system with one host drive per letter, all on the same folder, so only the
  // letters can cause a fault.
  const auto build = [&](std::vector<char> letters) {
    std::vector<DriveConfig> drives;
    for (char letter : letters) drives.push_back(testing::HostDrive(letter, folder.path()));
    FileSystem files(drives, 20, {});
  };
  // Z: belongs to the built-in drive. Letters are compared without case, so 'C' and 'c' clash, and
  // '1' is no letter.
  EXPECT_THROW(build({'Z'}), MachineFault);
  EXPECT_THROW(build({'C', 'c'}), MachineFault);
  EXPECT_THROW(build({'1'}), MachineFault);
  EXPECT_NO_THROW(build({'a', 'Y'}));
  FileSystem none({}, 20, {});
  // Without host drives, the built-in one becomes current.
  EXPECT_EQ(none.current_drive(), kDriveZ);
  EXPECT_EQ(none.FindFirst("*.*", 0).status.error, error::kNoMoreFiles);
}

}  // namespace
}  // namespace pc::dos
