// Hostile names: whatever a program passes, nothing outside the drive's folder is read,
// written, created, removed or changed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "pc/dos/fs_beneath.h"
#include "pc/fault.h"
#include "tests/dos/fs_test_support.h"

namespace pc::dos {
namespace {

namespace fs = std::filesystem;
using testing::FileSystemTest;
using testing::TreeSnapshot;

// Passes hostile names to the DOS file system and checks on the host that nothing beyond the
// drive's folder changed. The fixture lays out C: with links leading to outside_, a sibling tree
// whose canary files must survive. Some tests send names through every FileSystem call and compare
// snapshots taken before and after. Others swap a directory for a link, once between two
// OpenBeneath calls or continuously from a second thread. The error codes are checked too, since a
// refusal has to look like an ordinary DOS error.
class FsPathConfinement : public FileSystemTest {
 protected:
  FsPathConfinement() {
    outside_ = base() / "outside";
    fs::create_directory(outside_);
    testing::WriteHostFile(outside_ / "canary.txt", "canary");
    // DOS names are folded to upper case, so on a case-sensitive host only an upper-case canary
    // could be hit by a folded name that got out.
    testing::WriteHostFile(outside_ / "CANARY.TXT", "upper canary");
    LayOutDrive();
    Build();
  }

  // C: afresh: a file to rename, a directory and links leading out.
  void LayOutDrive() {
    // remove_all deletes a link itself and not what it points to, so clearing the drive leaves
    // outside_ alone. The folder itself is replaced as well, even while a built file system is
    // using it.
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
    // Results are ignored on purpose: a call may succeed or fail, and the caller judges only by
    // the host tree. Whatever opens is closed again, so the final entries_in_use() check holds.
    FileSystem& f = files();
    for (uint8_t mode = 0; mode <= 2; ++mode) {
      const FsResult<uint16_t> opened = f.Open(name, mode);
      if (opened.ok()) {
        std::vector<uint8_t> buffer(64);
        // A name such as SUB\CON.TXT opens the console, which is only opened and closed here.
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
    // The name serves first as the target of a rename, then as the source. VICTIM.TXT gives the
    // first call something real to move.
    f.Rename("VICTIM.TXT", name);
    f.Rename(name, "MOVED.TXT");
    f.Delete(name);
    f.MakeDirectory(name);
    f.MakeDirectory(name + "\\NEWDIR");
    f.RemoveDirectory(name);
    f.ChangeDirectory(name);
    // If the name was accepted as a directory, going back to the root keeps the relative names
    // that follow, here and in the next case, resolved from there.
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
  // Excess ".." parts stop at the root, which decides the code: "..\..\x" becomes C:\X, a missing
  // file, while "..\..\outside\canary.txt" becomes C:\OUTSIDE\CANARY.TXT, whose directory is
  // missing. A link leading out gives path not found as a directory part and access denied as the
  // last name.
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
  // Taken once before the loop, so each case is compared with the untouched state and not with
  // what an earlier case left.
  const auto outside_before = TreeSnapshot(outside_);
  const auto base_before = testing::HostNames(base());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // TryEverything can rename or delete what is on the drive, so each name starts from a fresh
    // layout.
    LayOutDrive();
    const FsResult<uint16_t> opened = files().Open(c.name, 0);
    EXPECT_EQ(opened.status.error, c.open_error);
    EXPECT_FALSE(opened.status.critical.has_value());
    if (opened.ok()) files().Close(opened.value);
    TryEverything(c.name);
    EXPECT_EQ(TreeSnapshot(outside_), outside_before);
    EXPECT_EQ(testing::HostNames(base()), base_before);
    // This is the target of DANGLE.TXT: a create that followed the link would make it.
    EXPECT_FALSE(fs::exists(outside_ / "new.txt"));
  }
  EXPECT_EQ(files().entries_in_use(), 0);
}

// Changing to such a link or searching in it answers path not found, as if no directory were
// there; creating, deleting, removing or setting attributes on it answers access denied.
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
  // FindNext advances the search record in place, so the same record is passed back until a status
  // is not ok.
  for (FsStatus next = found.status; next.ok(); next = f.FindNext(found.value)) {
    listed.emplace_back(reinterpret_cast<const char*>(&found.value[0x1E]));
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"SUB", "VICTIM.TXT"}));
  EXPECT_TRUE(fs::is_symlink(c_dir() / "LINKFILE.TXT"));
  EXPECT_TRUE(fs::is_symlink(c_dir() / "LINKDIR"));
}

TEST_F(FsPathConfinement, LinksInsideTheFolderWork) {
  testing::WriteHostFile(c_dir() / "SUB" / "REAL.TXT", "real");
  // The targets are absolute host paths that lie inside the folder, so what counts is where a link
  // leads, not that it is a link.
  fs::create_symlink(c_dir() / "SUB" / "REAL.TXT", c_dir() / "ALIAS.TXT");
  fs::create_directory_symlink(c_dir() / "SUB", c_dir() / "SUBLINK");
  FileSystem& f = files();
  EXPECT_EQ(testing::ReadThrough(f, "ALIAS.TXT"), "real");
  EXPECT_EQ(testing::ReadThrough(f, "SUBLINK\\REAL.TXT"), "real");
  // Deleting the alias removes the name, not the file it stands for.
  EXPECT_TRUE(f.Delete("ALIAS.TXT").ok());
  // symlink_status looks at the link itself. A plain exists() follows it, and would also say false
  // if the target had been deleted and the link left dangling.
  EXPECT_FALSE(fs::exists(fs::symlink_status(c_dir() / "ALIAS.TXT")));
  EXPECT_EQ(testing::ReadHostFile(c_dir() / "SUB" / "REAL.TXT"), "real");
}

// A path checked once and then swapped: the walk from the folder's descriptor stops at
// the link instead of following it out.
TEST_F(FsPathConfinement, APathSwappedAfterItsLookupIsNotFollowed) {
  const fs::path root = fs::canonical(c_dir());
  testing::WriteHostFile(root / "SUB" / "FILE.TXT", "inside");
  // Both opens succeed before the swap, so the refusals below come from the link and not from a
  // wrong path or flag.
  ASSERT_TRUE(OpenBeneath(root, root / "SUB" / "FILE.TXT", O_RDONLY).has_value());
  ASSERT_TRUE(OpenBeneath(root, root, O_RDONLY | O_DIRECTORY).has_value());
  fs::rename(root / "SUB", root / "OLDSUB");
  fs::create_directory_symlink(outside_, root / "SUB");
  // The file must exist behind the link too; otherwise the open would fail merely because nothing
  // is there.
  testing::WriteHostFile(outside_ / "FILE.TXT", "outside");
  const struct {
    fs::path path;
    int flags;
  } kCases[] = {
      {root / "SUB" / "FILE.TXT", O_RDONLY},
      {root / "SUB" / "NEW.TXT", O_RDWR | O_CREAT | O_EXCL},
      {root / "SUB", O_RDONLY | O_DIRECTORY},
      {root / "LINKFILE.TXT", O_RDONLY},  // a link as the last name
      {outside_ / "canary.txt", O_RDONLY},
      {root / ".." / "outside" / "canary.txt", O_RDONLY},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path.string());
    EXPECT_FALSE(OpenBeneath(root, c.path, c.flags, 0666).has_value());
  }
  // The parent of this path is SUB, now a link, so opening the directory alone must be refused as
  // well.
  EXPECT_FALSE(OpenParentBeneath(root, root / "SUB" / "FILE.TXT").has_value());
  EXPECT_FALSE(fs::exists(outside_ / "NEW.TXT"));
}

// The same with the file system's own calls, while another process swaps a directory of
// the drive with a link leading out as fast as it can.
TEST_F(FsPathConfinement, NoOperationEscapesWhileADirectoryIsSwappedForALink) {
  const fs::path root = fs::canonical(c_dir());
  fs::create_directory_symlink(outside_, root / "SWAP");
  // OLD.TXT exists on both sides, so an open that followed the link would find a real file and
  // overwrite it.
  testing::WriteHostFile(root / "SUB" / "OLD.TXT", "old");
  testing::WriteHostFile(outside_ / "OLD.TXT", "outside");
  const auto outside_before = TreeSnapshot(outside_);
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    while (!stop) {
      // RENAME_EXCHANGE trades the two names atomically: SUB is at every moment either the real
      // directory or the link, never missing.
      renameat2(AT_FDCWD, (root / "SUB").c_str(), AT_FDCWD, (root / "SWAP").c_str(),
                RENAME_EXCHANGE);
    }
  });
  FileSystem& f = files();
  constexpr int kRounds = 1000;
  for (int round = 0; round < kRounds; ++round) {
    // Timing decides whether a call succeeds, so results only tell whether there is a handle to
    // write and close.
    const FsResult<uint16_t> created = f.Create("SUB\\NEW.TXT", 0);
    if (created.ok()) {
      f.Write(created.value, testing::Bytes("PWNED"));
      f.Close(created.value);
    }
    const FsResult<uint16_t> opened = f.Open("SUB\\OLD.TXT", 2);
    if (opened.ok()) {
      f.Write(opened.value, testing::Bytes("PWNED"));
      f.Close(opened.value);
    }
    f.SetAttributes("SUB\\OLD.TXT", attr::kReadOnly);
    // Clears read-only again so that the next round can open the file for writing.
    f.SetAttributes("SUB\\OLD.TXT", 0);
    f.Rename("SUB\\NEW.TXT", "SUB\\MOVED.TXT");
    f.Delete("SUB\\MOVED.TXT");
    // The rename may have failed, so both possible names are deleted before the next round.
    f.Delete("SUB\\NEW.TXT");
    f.MakeDirectory("SUB\\NEWDIR");
    f.RemoveDirectory("SUB\\NEWDIR");
  }
  stop = true;
  // The swapping has to end before the final snapshot is taken.
  swapper.join();
  EXPECT_EQ(TreeSnapshot(outside_), outside_before);
  EXPECT_EQ(f.entries_in_use(), 0);
}

TEST_F(FsPathConfinement, AMissingFolderIsNoWayToTheHostRoot) {
  // With its folder gone, the drive must neither resolve \etc\passwd from the host's root nor
  // bring the folder back on a create.
  fs::remove_all(c_dir());
  EXPECT_EQ(files().Open("\\etc\\passwd", 0).status.error, error::kPathNotFound);
  EXPECT_EQ(files().Create("NEW.TXT", 0).status.error, error::kPathNotFound);
  EXPECT_FALSE(fs::exists(c_dir()));
}

}  // namespace
}  // namespace pc::dos
