// Drives that are not ready, write-protected, read-only or full.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/dos/fs_test_support.h"

namespace pc::dos {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::FileSystemTest;
using testing::ReadHostFile;
using testing::TreeSnapshot;
using testing::WriteHostFile;

// Puts a drive into one abnormal state at a time and checks how each operation fails. A not-ready
// or write-protected drive answers with a critical error that carries the drive, a code and the
// direction, while a read-only drive answers with a plain DOS error. One table of path operations
// runs against all three states, with a host snapshot proving that nothing changed. The quota
// tests use a drive limited to 1000 bytes, where a write that does not fit comes back short
// instead of failing.
constexpr uint8_t kDriveC = 2;
constexpr uint8_t kDriveZ = 25;

struct Operation {
  std::string_view name;
  std::function<FsStatus(FileSystem&)> run;
  // True when the operation itself would change the disk. It gives the direction expected in a
  // critical error, and tells which operations write protection must stop. Opening for writing
  // counts as false, because the open alone changes nothing.
  bool writes;
};

// Each path operation on C:, against a folder holding FILE.TXT and DIR\\.
const std::vector<Operation>& PathOperations() {
  // The entries run one after another on the same folder with no reset between them, which works
  // only because the tests expect every change to be refused: a real delete would take FILE.TXT
  // away from the entries after it. On a readable drive, "change directory" leaves C: in DIR, so
  // names used after the table should start at the root.
  static const std::vector<Operation> operations = {
      {"open", [](FileSystem& f) { return f.Open("C:\\FILE.TXT", 0).status; }, false},
      {"open for writing", [](FileSystem& f) { return f.Open("C:\\FILE.TXT", 2).status; }, false},
      {"create", [](FileSystem& f) { return f.Create("C:\\NEW.TXT", 0).status; }, true},
      {"create over", [](FileSystem& f) { return f.Create("C:\\FILE.TXT", 0).status; }, true},
      {"delete", [](FileSystem& f) { return f.Delete("C:\\FILE.TXT"); }, true},
      {"rename", [](FileSystem& f) { return f.Rename("C:\\FILE.TXT", "C:\\OTHER.TXT"); }, true},
      {"make directory", [](FileSystem& f) { return f.MakeDirectory("C:\\NEWDIR"); }, true},
      {"remove directory", [](FileSystem& f) { return f.RemoveDirectory("C:\\DIR"); }, true},
      {"set attributes",
       [](FileSystem& f) { return f.SetAttributes("C:\\FILE.TXT", attr::kReadOnly); }, true},
      {"get attributes", [](FileSystem& f) { return f.GetAttributes("C:\\FILE.TXT").status; },
       false},
      {"change directory", [](FileSystem& f) { return f.ChangeDirectory("C:\\DIR"); }, false},
      {"find first", [](FileSystem& f) { return f.FindFirst("C:\\*.*", 0).status; }, false},
      {"free space", [](FileSystem& f) { return f.FreeSpace(kDriveC).status; }, false},
  };
  return operations;
}

// Only lays out the folder; each test calls Build itself with the drive state it needs.
class FsDriveFaults : public FileSystemTest {
 protected:
  FsDriveFaults() {
    WriteHostFile(c_dir() / "FILE.TXT", "content");
    fs::create_directory(c_dir() / "DIR");
  }
};

TEST_F(FsDriveFaults, NotReadyIsACriticalErrorForEveryAccess) {
  Build([](DriveConfig& c, DriveConfig&) { c.not_ready = true; });
  const auto before = TreeSnapshot(c_dir());
  for (const Operation& op : PathOperations()) {
    SCOPED_TRACE(std::string(op.name));
    const FsStatus status = op.run(files());
    ASSERT_TRUE(status.critical.has_value());
    EXPECT_EQ(status.critical->drive, kDriveC);
    EXPECT_EQ(status.critical->code, critical_code::kNotReady);
    EXPECT_EQ(status.critical->writing, op.writes);
  }
  EXPECT_EQ(TreeSnapshot(c_dir()), before);
  // What needs no disk still answers, devices included, so DOS can open its standard
  // handles with a current drive that is not ready.
  EXPECT_TRUE(files().CurrentDirectory(kDriveC).ok());
  EXPECT_TRUE(files().Canonical("C:\\FILE.TXT").ok());
  // Opens and creates that failed must not keep a file table entry.
  EXPECT_EQ(files().entries_in_use(), 0);
  for (const char* device : {"CON", "C:NUL", "C:\\AUX"}) {
    SCOPED_TRACE(device);
    const FsResult<uint16_t> opened = files().Open(device, 2);
    ASSERT_TRUE(opened.ok());
    // The names resolve to devices even with a drive and a root directory in front, so the disk is
    // not touched.
    EXPECT_NE(files().KindOf(opened.value), DeviceKind::kFile);
    EXPECT_TRUE(files().Close(opened.value).ok());
  }
  // A device behind a directory needs the directory, so the drive.
  EXPECT_TRUE(files().Open("C:\\DIR\\NUL", 0).status.critical.has_value());
}

TEST_F(FsDriveFaults, ADriveMadeReadyAgainWorksOnRetry) {
  Build();
  // The handles and the search start while the drive is ready, so what follows tests state that
  // was already open when the disk went away.
  const uint16_t reader = files().Open("FILE.TXT", 0).value;
  const uint16_t writer = files().Open("FILE.TXT", 2).value;
  const FsResult<FindRecord> found = files().FindFirst("*.*", attr::kDirectory);
  ASSERT_TRUE(found.ok());
  FindRecord record = found.value;
  DriveConfig config = testing::HostDrive('C', c_dir());
  config.not_ready = true;
  // Reconfigure changes the drive in place: open handles and search records stay valid across it.
  ASSERT_TRUE(files().Reconfigure(config));
  std::vector<uint8_t> buffer(4);
  const FsResult<uint16_t> read = files().Read(reader, buffer);
  ASSERT_TRUE(read.status.critical.has_value());
  EXPECT_FALSE(read.status.critical->writing);
  const FsResult<uint16_t> written = files().Write(writer, Bytes("new"));
  ASSERT_TRUE(written.status.critical.has_value());
  EXPECT_TRUE(written.status.critical->writing);
  const FsStatus next = files().FindNext(record);
  ASSERT_TRUE(next.critical.has_value());
  EXPECT_EQ(next.critical->code, critical_code::kNotReady);
  // The retry after the disk is back does what the first try would have done.
  config.not_ready = false;
  ASSERT_TRUE(files().Reconfigure(config));
  // The failed read must not have moved the file pointer, so the retry starts at 0 and gets the
  // first four bytes of "content".
  EXPECT_EQ(files().Read(reader, buffer).value, 4);
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "cont");
  EXPECT_EQ(files().Write(writer, Bytes("new")).value, 3);
  EXPECT_TRUE(files().FindNext(record).ok());
  // Three bytes written at offset 0 turn "content" into "newtent", which shows that the failed
  // write had not moved its pointer either.
  EXPECT_EQ(ReadHostFile(c_dir() / "FILE.TXT"), "newtent");
  // Only a configured host drive can be changed: Q: was never set up and Z: is built in.
  EXPECT_FALSE(files().Reconfigure(testing::HostDrive('Q', c_dir())));
  EXPECT_FALSE(files().Reconfigure(testing::HostDrive('Z', c_dir())));
}

TEST_F(FsDriveFaults, WriteProtectedReadsButEveryWriteIsACriticalError) {
  Build([](DriveConfig& c, DriveConfig&) { c.write_protected = true; });
  const auto before = TreeSnapshot(c_dir());
  for (const Operation& op : PathOperations()) {
    SCOPED_TRACE(std::string(op.name));
    const FsStatus status = op.run(files());
    if (!op.writes) {
      EXPECT_TRUE(status.ok());
      continue;
    }
    ASSERT_TRUE(status.critical.has_value());
    EXPECT_EQ(status.critical->drive, kDriveC);
    EXPECT_EQ(status.critical->code, critical_code::kWriteProtect);
    EXPECT_TRUE(status.critical->writing);
  }
  // A handle opened for writing reads, but its writes fail the same way.
  const uint16_t sft = files().Open("C:\\FILE.TXT", 2).value;
  std::vector<uint8_t> buffer(7);
  EXPECT_EQ(files().Read(sft, buffer).value, 7);
  const FsResult<uint16_t> written = files().Write(sft, Bytes("x"));
  ASSERT_TRUE(written.status.critical.has_value());
  EXPECT_EQ(written.status.critical->code, critical_code::kWriteProtect);
  // An empty write counts as a write, since it sets the file's length to the current position.
  EXPECT_TRUE(files().Write(sft, {}).status.critical.has_value());
  EXPECT_EQ(TreeSnapshot(c_dir()), before);
  // Names that do not exist are reported as such before anything would be written.
  EXPECT_EQ(files().Delete("C:\\MISSING.TXT").error, error::kFileNotFound);
  EXPECT_EQ(files().Create("C:\\NODIR\\NEW.TXT", 0).status.error, error::kPathNotFound);
}

TEST_F(FsDriveFaults, ReadOnlyDriveRefusesWritesWithAccessDenied) {
  Build([](DriveConfig& c, DriveConfig&) { c.read_only = true; });
  const auto before = TreeSnapshot(c_dir());
  for (const Operation& op : PathOperations()) {
    SCOPED_TRACE(std::string(op.name));
    const FsStatus status = op.run(files());
    EXPECT_FALSE(status.critical.has_value());
    // Unlike write protection, a read-only drive already refuses the open for writing, although
    // that entry's writes flag is false. The entry is picked by its name, so the two strings must
    // match.
    const bool refused = op.writes || op.name == "open for writing";
    EXPECT_EQ(status.error, refused ? error::kAccessDenied : error::kNone);
  }
  EXPECT_EQ(TreeSnapshot(c_dir()), before);
  // Files on such a drive report the read-only attribute on top of their own; directories do not.
  EXPECT_EQ(files().GetAttributes("C:\\FILE.TXT").value, attr::kReadOnly | attr::kArchive);
  EXPECT_EQ(files().GetAttributes("C:\\DIR").value, attr::kDirectory);
  EXPECT_EQ(testing::ReadThrough(files(), "C:\\FILE.TXT"), "content");
}

TEST_F(FsDriveFaults, TheBuiltInDriveIsWriteProtected) {
  Build();
  FileSystem& f = files();
  // New and existing names alike must hit the write protection, so the table has a create for
  // each.
  const std::function<FsStatus()> writes[] = {
      [&] { return f.Create("Z:\\NEW.COM", 0).status; },
      [&] { return f.Create("Z:\\MODE.COM", 0).status; },
      [&] { return f.Delete("Z:\\MODE.COM"); },
      [&] { return f.Rename("Z:\\MODE.COM", "Z:\\M.COM"); },
      [&] { return f.MakeDirectory("Z:\\DIR"); },
      [&] { return f.SetAttributes("Z:\\MODE.COM", 0); },
  };
  for (const auto& write : writes) {
    const FsStatus status = write();
    ASSERT_TRUE(status.critical.has_value());
    EXPECT_EQ(status.critical->drive, kDriveZ);
    EXPECT_EQ(status.critical->code, critical_code::kWriteProtect);
    EXPECT_TRUE(status.critical->writing);
  }
  // As on a write-protected host drive, opening for writing succeeds and only the write fails.
  const uint16_t sft = f.Open("Z:\\MODE.COM", 2).value;
  EXPECT_EQ(f.Write(sft, Bytes("x")).status.critical->code, critical_code::kWriteProtect);
  EXPECT_EQ(f.Delete("Z:\\NOPE.COM").error, error::kFileNotFound);
}

class FsQuota : public FileSystemTest {
 protected:
  // The limit covers everything in the folder. OLD.DAT takes 600 bytes, so each test starts with
  // 400 left.
  static constexpr uint64_t kQuota = 1000;
  FsQuota() {
    WriteHostFile(c_dir() / "OLD.DAT", std::string(600, 'o'));
    Build([](DriveConfig& c, DriveConfig&) { c.quota_bytes = kQuota; });
  }
};

TEST_F(FsQuota, AWriteThatCrossesTheQuotaIsShort) {
  const uint16_t sft = files().Create("NEW.DAT", 0).value;  // creating still works
  const std::string data(500, 'n');
  // Of 500 bytes only the 400 that fit are written. The call still succeeds, and the program
  // learns of the full disk only from the count.
  EXPECT_EQ(files().Write(sft, Bytes(data)).value, 400);
  EXPECT_EQ(files().Write(sft, Bytes("more")).value, 0);
  // Origin 1 with offset 0 reads the position: it has moved by the bytes written, not by those
  // asked for.
  EXPECT_EQ(files().Seek(sft, 0, 1).value, 400u);
  files().Close(sft);
  EXPECT_EQ(ReadHostFile(c_dir() / "NEW.DAT"), std::string(400, 'n'));
  const FsResult<FileSystem::DiskFree> space = files().FreeSpace(kDriveC);
  ASSERT_TRUE(space.ok());
  EXPECT_EQ(space.value.free_clusters, 0);
}

TEST_F(FsQuota, OverwritingInsideAFileNeedsNoRoom) {
  const uint16_t filler = files().Create("FILL.DAT", 0).value;
  // Asks for 1000 bytes, of which 400 fit, so the drive is now exactly full.
  files().Write(filler, Bytes(std::string(kQuota, 'f')));
  files().Close(filler);
  const uint16_t sft = files().Open("OLD.DAT", 2).value;
  files().Seek(sft, 590, 0);
  // From 590 to the old end at 600 the bytes replace existing ones and need no room. The other 6
  // of the 16 would grow the file and are dropped.
  EXPECT_EQ(files().Write(sft, Bytes("0123456789ABCDEF")).value, 10);  // to its old end only
  files().Close(sft);
  EXPECT_EQ(ReadHostFile(c_dir() / "OLD.DAT"), std::string(590, 'o') + "0123456789");
}

TEST_F(FsQuota, AGapPastTheEndCountsAndTruncatingFreesRoom) {
  const uint16_t sft = files().Create("GAP.DAT", 0).value;
  files().Seek(sft, 350, 0);
  // The gap of 350 bytes uses up room as well, leaving 50 of the 400 for data.
  EXPECT_EQ(files().Write(sft, Bytes(std::string(100, 'g'))).value, 50);
  EXPECT_EQ(fs::file_size(c_dir() / "GAP.DAT"), 400u);
  // Seeking further than the room and writing writes nothing and does not grow the file.
  files().Seek(sft, 900, 0);
  EXPECT_EQ(files().Write(sft, Bytes("x")).value, 0);
  EXPECT_EQ(fs::file_size(c_dir() / "GAP.DAT"), 400u);
  files().Seek(sft, 100, 0);
  // An empty write cuts the file at the current position, 100. That leaves 700 bytes in use and
  // 300 free, which is what the next write gets out of its 400.
  files().Write(sft, {});
  EXPECT_EQ(fs::file_size(c_dir() / "GAP.DAT"), 100u);
  files().Seek(sft, 100, 0);
  EXPECT_EQ(files().Write(sft, Bytes(std::string(400, 'h'))).value, 300);
  files().Close(sft);
}

TEST_F(FsQuota, FreeSpaceReportsWhatIsLeft) {
  const FsResult<FileSystem::DiskFree> space = files().FreeSpace(kDriveC);
  ASSERT_TRUE(space.ok());
  const FileSystem::DiskFree& d = space.value;
  const uint32_t cluster = uint32_t{d.sectors_per_cluster} * d.bytes_per_sector;
  EXPECT_EQ(d.bytes_per_sector, 512);
  // Whole clusters only, so both figures round down. With 512-byte clusters, 1000 bytes make one
  // cluster, and the 400 free bytes make none.
  EXPECT_EQ(uint64_t{d.total_clusters} * cluster, kQuota / cluster * cluster);
  EXPECT_EQ(uint64_t{d.free_clusters} * cluster, (kQuota - 600) / cluster * cluster);
  // Drive 17 is R:, which is not configured.
  EXPECT_EQ(files().FreeSpace(17).status.error, error::kInvalidDrive);
  const FsResult<FileSystem::DiskFree> z = files().FreeSpace(kDriveZ);
  ASSERT_TRUE(z.ok());
  EXPECT_EQ(z.value.free_clusters, 0);
}

// Function 36h has words for its counts: as MS-DOS does, a large drive is reported with
// clusters of 32 KB and at most 65535 of them, just under 2 GB; a read-only drive has
// no room at all.
TEST_F(FsQuota, FreeSpaceIsCappedNearTwoGigabytesAndNoneOnAReadOnlyDrive) {
  // This comes to 2,147,450,880 bytes, one 32 KB cluster short of 2 GB.
  constexpr uint64_t kCap = uint64_t{65535} * 64 * 512;
  // At 1 GB the 600 bytes of OLD.DAT cost a whole cluster of 32768 in the free figure. At 2 GB the
  // size would be 65536 clusters, one over the limit, so total and free both end at 65535 and the
  // used bytes no longer show.
  const struct {
    uint64_t quota;
    bool read_only;
    uint64_t total, free;
  } kCases[] = {
      {uint64_t{1} << 30, false, uint64_t{1} << 30, (uint64_t{1} << 30) - 32768},
      {uint64_t{1} << 31, false, kCap, kCap},
      {uint64_t{4} << 30, false, kCap, kCap},
      {uint64_t{64} << 30, false, kCap, kCap},
      {uint64_t{4} << 30, true, kCap, 0},
      {kQuota, true, kQuota / 512 * 512, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.quota) + (c.read_only ? " read-only" : ""));
    DriveConfig drive = testing::HostDrive('C', c_dir());
    drive.quota_bytes = c.quota;
    drive.read_only = c.read_only;
    // Changes the quota on the same file system, so OLD.DAT stays in place and counts in every
    // case.
    files().Reconfigure(drive);
    const FileSystem::DiskFree d = files().FreeSpace(kDriveC).value;
    const uint64_t cluster = uint64_t{d.sectors_per_cluster} * d.bytes_per_sector;
    // 64 sectors of 512 bytes are the 32 KB limit; beyond it the cluster count is capped instead.
    EXPECT_LE(d.sectors_per_cluster, 64);
    EXPECT_EQ(d.total_clusters * cluster, c.total);
    EXPECT_EQ(d.free_clusters * cluster, c.free);
  }
}

}  // namespace
}  // namespace pc::dos
