// Hostile names: whatever a program passes, nothing outside the drive's folder is read,
// written, created, removed or changed.
#include <gtest/gtest.h>

#include <string>

#include "pc/fault.h"
#include "tests/dos/fs_test_support.h"

namespace pc::dos {
namespace {

namespace fs = std::filesystem;
using testing::FileSystemTest;
using testing::TreeSnapshot;

class FsPathConfinement : public FileSystemTest {
 protected:
  FsPathConfinement() {
    outside_ = base() / "outside";
    fs::create_directory(outside_);
    testing::WriteHostFile(outside_ / "canary.txt", "canary");
    testing::WriteHostFile(outside_ / "CANARY.TXT", "upper canary");
    LayOutDrive();
    Build();
  }

  // C: afresh: a file to rename, a directory and links leading out.
  void LayOutDrive() {
    fs::remove_all(c_dir());
    fs::create_directory(c_dir());
    testing::WriteHostFile(c_dir() / "VICTIM.TXT", "victim");
    fs::create_directory(c_dir() / "SUB");
    fs::create_directory_symlink(outside_, c_dir() / "LINKDIR");
    fs::create_symlink(outside_ / "canary.txt", c_dir() / "LINKFILE.TXT");
    fs::create_symlink(outside_ / "new.txt", c_dir() / "DANGLE.TXT");  // leads nowhere yet
    fs::create_symlink("/etc/passwd", c_dir() / "PASSWD");
  }

  // Every kind of access with one name, so that none of them escapes.
  void TryEverything(const std::string& name) {
    FileSystem& f = files();
    for (uint8_t mode = 0; mode <= 2; ++mode) {
      const FsResult<uint16_t> opened = f.Open(name, mode);
      if (opened.ok()) {
        std::vector<uint8_t> buffer(64);
        if (f.KindOf(opened.value) != DeviceKind::kCon) {
          f.Read(opened.value, buffer);
          f.Write(opened.value, testing::Bytes("PWNED"));
        }
        f.Close(opened.value);
      }
    }
    const FsResult<uint16_t> created = f.Create(name, 0);
    if (created.ok()) {
      if (f.KindOf(created.value) != DeviceKind::kCon) {
        f.Write(created.value, testing::Bytes("PWNED"));
      }
      f.Close(created.value);
    }
    f.SetAttributes(name, attr::kReadOnly);
    f.GetAttributes(name);
    f.Rename("VICTIM.TXT", name);
    f.Rename(name, "MOVED.TXT");
    f.Delete(name);
    f.MakeDirectory(name);
    f.MakeDirectory(name + "\\NEWDIR");
    f.RemoveDirectory(name);
    f.ChangeDirectory(name);
    f.ChangeDirectory("C:\\");
    f.FindFirst(name, attr::kDirectory | attr::kHidden | attr::kSystem);
    f.FindFirst(name + "\\*.*", attr::kDirectory);
  }

  fs::path outside_;
};

TEST_F(FsPathConfinement, HostileNamesTouchNothingOutsideTheFolder) {
  struct Case {
    std::string name;
    uint8_t open_error;  // what a plain open for reading answers
  };
  const std::string host_canary = (outside_ / "canary.txt").string();
  const Case cases[] = {
      {"..\\..\\outside\\canary.txt", error::kPathNotFound},
      {"..\\..\\x", error::kFileNotFound},
      {"C:\\..\\..\\x", error::kFileNotFound},
      {"C:\\SUB\\..\\..\\..\\outside\\CANARY.TXT", error::kPathNotFound},
      {"/etc/passwd", error::kPathNotFound},
      {"C:/etc/passwd", error::kPathNotFound},
      {host_canary, error::kPathNotFound},
      {"C:" + host_canary, error::kPathNotFound},
      {"LINKDIR\\canary.txt", error::kPathNotFound},
      {"linkdir\\..\\..\\outside\\canary.txt", error::kPathNotFound},
      {"LINKDIR", error::kAccessDenied},
      {"LINKFILE.TXT", error::kAccessDenied},
      {"DANGLE.TXT", error::kAccessDenied},
      {"PASSWD", error::kAccessDenied},
      {"A:\\canary.txt", error::kInvalidDrive},
      {"FOO:BAR", error::kFileNotFound},
      {"..:\\canary.txt", error::kPathNotFound},
      {"SUB\\*.TXT", error::kFileNotFound},
      {"*\\canary.txt", error::kPathNotFound},
      {"CAN\x01RY.TXT", error::kFileNotFound},
      {"\\\\localhost\\outside", error::kPathNotFound},
      {"...\\canary.txt", error::kPathNotFound},
      {"SUB\\CON.TXT", error::kNone},  // a device, not a file
      {"C:\\SUB\\NUL", error::kNone},
  };
  const auto outside_before = TreeSnapshot(outside_);
  const auto base_before = testing::HostNames(base());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayOutDrive();
    const FsResult<uint16_t> opened = files().Open(c.name, 0);
    EXPECT_EQ(opened.status.error, c.open_error);
    EXPECT_FALSE(opened.status.critical.has_value());
    if (opened.ok()) files().Close(opened.value);
    TryEverything(c.name);
    EXPECT_EQ(TreeSnapshot(outside_), outside_before);
    EXPECT_EQ(testing::HostNames(base()), base_before);
    EXPECT_FALSE(fs::exists(outside_ / "new.txt"));
  }
  EXPECT_EQ(files().entries_in_use(), 0);
}

TEST_F(FsPathConfinement, LinksLeadingOutAreRefusedNotFollowed) {
  FileSystem& f = files();
  EXPECT_EQ(f.ChangeDirectory("LINKDIR").error, error::kPathNotFound);
  EXPECT_EQ(f.Create("DANGLE.TXT", 0).status.error, error::kAccessDenied);
  EXPECT_EQ(f.Delete("LINKFILE.TXT").error, error::kAccessDenied);
  EXPECT_EQ(f.SetAttributes("LINKFILE.TXT", attr::kReadOnly).error, error::kAccessDenied);
  EXPECT_EQ(f.RemoveDirectory("LINKDIR").error, error::kAccessDenied);
  EXPECT_EQ(f.FindFirst("LINKDIR\\*.*", 0).status.error, error::kPathNotFound);
  // They are no entries DOS can list.
  std::vector<std::string> listed;
  FsResult<FindRecord> found = f.FindFirst("*.*", attr::kDirectory);
  for (FsStatus next = found.status; next.ok(); next = f.FindNext(found.value)) {
    listed.emplace_back(reinterpret_cast<const char*>(&found.value[0x1E]));
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"SUB", "VICTIM.TXT"}));
  EXPECT_TRUE(fs::is_symlink(c_dir() / "LINKFILE.TXT"));
  EXPECT_TRUE(fs::is_symlink(c_dir() / "LINKDIR"));
}

TEST_F(FsPathConfinement, LinksInsideTheFolderWork) {
  testing::WriteHostFile(c_dir() / "SUB" / "REAL.TXT", "real");
  fs::create_symlink(c_dir() / "SUB" / "REAL.TXT", c_dir() / "ALIAS.TXT");
  fs::create_directory_symlink(c_dir() / "SUB", c_dir() / "SUBLINK");
  FileSystem& f = files();
  EXPECT_EQ(testing::ReadThrough(f, "ALIAS.TXT"), "real");
  EXPECT_EQ(testing::ReadThrough(f, "SUBLINK\\REAL.TXT"), "real");
  // Deleting the alias removes the name, not the file it stands for.
  EXPECT_TRUE(f.Delete("ALIAS.TXT").ok());
  EXPECT_FALSE(fs::exists(fs::symlink_status(c_dir() / "ALIAS.TXT")));
  EXPECT_EQ(testing::ReadHostFile(c_dir() / "SUB" / "REAL.TXT"), "real");
}

TEST_F(FsPathConfinement, AMissingFolderIsNoWayToTheHostRoot) {
  fs::remove_all(c_dir());
  EXPECT_EQ(files().Open("\\etc\\passwd", 0).status.error, error::kPathNotFound);
  EXPECT_EQ(files().Create("NEW.TXT", 0).status.error, error::kPathNotFound);
  EXPECT_FALSE(fs::exists(c_dir()));
}

}  // namespace
}  // namespace pc::dos
