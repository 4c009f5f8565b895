// Files through the system file table: open, create, read, write, seek, close, devices,
// read-only files and the table's limits.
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
using testing::ReadThrough;
using testing::WriteHostFile;

// Access codes for the low bits of an open mode. Sharing and inheritance bits sit above them and
// are zero here, so a test that needs those bits ORs them in itself.
constexpr uint8_t kRead = 0;
constexpr uint8_t kWrite = 1;
constexpr uint8_t kReadWrite = 2;

// Helpers that do one step through the file table and check that it worked. Tests that expect an
// error call files() directly, because these would report the error as a failure.
class FsFiles : public FileSystemTest {
 protected:
  // Uses EXPECT because ASSERT returns without a value, which a function returning a number cannot
  // do. After a failure the test therefore goes on with whatever number the failed result holds,
  // and later failures may only be echoes of this one.
  uint16_t MustOpen(std::string_view name, uint8_t mode) {
    const FsResult<uint16_t> opened = files().Open(name, mode);
    EXPECT_TRUE(opened.ok()) << name << ": error " << int(opened.status.error);
    return opened.value;
  }
  // Creating also opens the file, so the caller gets an entry that it has to close before the name
  // is free of open handles. The attributes apply to the file, not to the returned entry.
  uint16_t MustCreate(std::string_view name, uint8_t attributes = 0) {
    const FsResult<uint16_t> created = files().Create(name, attributes);
    EXPECT_TRUE(created.ok()) << name << ": error " << int(created.status.error);
    return created.value;
  }
  // Returns the count written and checks only the status, so a caller that cares about a short
  // write has to compare the count with the length of its text.
  uint16_t WriteText(uint16_t sft, std::string_view text) {
    const FsResult<uint16_t> written = files().Write(sft, Bytes(text));
    EXPECT_TRUE(written.ok());
    return written.value;
  }
  // Cuts the text to the count that was read. A read at the end of the file thus gives "" and
  // counts as success, while a refused read is reported as a failure.
  std::string ReadText(uint16_t sft, size_t count) {
    std::vector<uint8_t> buffer(count);
    const FsResult<uint16_t> got = files().Read(sft, buffer);
    EXPECT_TRUE(got.ok());
    return std::string(buffer.begin(), buffer.begin() + got.value);
  }
};

// Covers both directions: lookups ignore the case of each path part, and a create through a DOS
// name reuses the host file it matches instead of making a second one.
TEST_F(FsFiles, HostNamesMatchWhateverTheirCase) {
  WriteHostFile(c_dir() / "readme.txt", "lower");
  fs::create_directory(c_dir() / "Games");
  WriteHostFile(c_dir() / "Games" / "Shot.Kvr", "mixed");
  Build();
  // The last two spellings add a drive, once with a backslash and once with a forward slash, so
  // both separators have to lead to the same root.
  for (std::string_view name :
       {"README.TXT", "readme.txt", "ReadMe.Txt", "C:\\README.TXT", "c:/Readme.txt"}) {
    EXPECT_EQ(ReadThrough(files(), name), "lower") << name;
  }
  EXPECT_EQ(ReadThrough(files(), "GAMES\\SHOT.KVR"), "mixed");
  EXPECT_EQ(ReadThrough(files(), "games/shot.kvr"), "mixed");
  // Writing through a DOS name keeps the host's spelling.
  const uint16_t sft = MustCreate("GAMES\\SHOT.KVR");
  WriteText(sft, "new");
  files().Close(sft);
  // Both checks are needed: the text must have reached Shot.Kvr, and no upper-case twin may stand
  // beside it. The second one holds only on a host file system that tells case apart.
  EXPECT_EQ(ReadHostFile(c_dir() / "Games" / "Shot.Kvr"), "new");
  EXPECT_FALSE(fs::exists(c_dir() / "Games" / "SHOT.KVR"));
}

// Needs a case-sensitive host, where each pair is two separate files. In byte order "D" (0x44)
// comes before "d" (0x64), so the first pair follows the same order as the second.
TEST_F(FsFiles, OfNamesDifferingInCaseTheUpperCaseOneIsSeen) {
  WriteHostFile(c_dir() / "data.txt", "lower");
  WriteHostFile(c_dir() / "DATA.TXT", "upper");
  WriteHostFile(c_dir() / "Memo.txt", "mixed");
  WriteHostFile(c_dir() / "memo.txt", "lower");
  Build();
  EXPECT_EQ(ReadThrough(files(), "data.txt"), "upper");
  EXPECT_EQ(ReadThrough(files(), "MEMO.TXT"), "mixed");  // "M" sorts before "m"
}

TEST_F(FsFiles, NewFilesGetTruncatedUpperCaseNames) {
  Build();
  struct Case {
    std::string_view dos_name, host_name;
  };
  // The base is cut to eight characters and the extension to three: "LongFileName.Text" becomes
  // LONGFILE plus TEX. A dot with nothing after it is dropped.
  const Case cases[] = {
      {"new.txt", "NEW.TXT"},
      {"LongFileName.Text", "LONGFILE.TEX"},
      {"noext", "NOEXT"},
      {"dot.", "DOT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dos_name));
    // Closed at once, which leaves an empty file and frees the entry for the next case.
    files().Close(MustCreate(c.dos_name));
    EXPECT_TRUE(fs::exists(c_dir() / c.host_name));
  }
  // The complete listing shows that no file with the untruncated spelling was made as well.
  EXPECT_EQ(testing::HostNames(c_dir()),
            (std::vector<std::string>{"DOT", "LONGFILE.TEX", "NEW.TXT", "NOEXT"}));
  // The long name opens the truncated file.
  EXPECT_EQ(ReadThrough(files(), "LONGFILEXYZ.TEXTS"), "");
  // The file is empty, so the empty text above says little by itself. This open shows that the
  // name really resolves, as LONGFILEXYZ.TEXTS is also cut to LONGFILE.TEX.
  EXPECT_TRUE(files().Open("LONGFILEXYZ.TEXTS", kRead).ok());
}

TEST_F(FsFiles, ReadWriteSeekAndTheEndOfFile) {
  Build();
  const uint16_t sft = MustCreate("DATA.BIN");
  EXPECT_EQ(WriteText(sft, "0123456789"), 10);
  struct SeekCase {
    int32_t offset;
    uint8_t origin;
    uint32_t position;
  };
  // Origin 0 counts from the start, 1 from the current position and 2 from the end, which is 10.
  // The cases share one handle and must run in this order: 3, then 3+2=5, 10-1=9, 10+5=15 past the
  // end, 15-15=0, and back to 10.
  const SeekCase seeks[] = {{3, 0, 3}, {2, 1, 5}, {-1, 2, 9}, {5, 2, 15}, {-15, 1, 0}, {0, 2, 10}};
  for (const SeekCase& s : seeks) {
    SCOPED_TRACE(s.offset);
    const FsResult<uint32_t> moved = files().Seek(sft, s.offset, s.origin);
    ASSERT_TRUE(moved.ok());
    EXPECT_EQ(moved.value, s.position);
  }
  // The refused origin must not move the position: the read that follows still finds itself at 10.
  EXPECT_EQ(files().Seek(sft, 0, 3).status.error, error::kInvalidFunction);
  EXPECT_EQ(ReadText(sft, 4), "");  // at the end
  files().Seek(sft, 7, 0);
  // Asking for 100 bytes with three left is a short read, not an error. The next read gives zero
  // bytes, which is how a program notices the end.
  EXPECT_EQ(ReadText(sft, 100), "789");
  EXPECT_EQ(ReadText(sft, 100), "");
  // A write past the end fills the gap with zeros.
  files().Seek(sft, 14, 0);
  EXPECT_EQ(WriteText(sft, "X"), 1);
  // Moving by 0 from the current position reports it without changing it: 14 plus the one byte
  // written is 15.
  EXPECT_EQ(files().Seek(sft, 0, 1).value, 15u);
  files().Close(sft);
  // The explicit length keeps the zeros in the expected text, which would otherwise end at the
  // first one: 10 digits, 4 zeros and the X make 15.
  EXPECT_EQ(ReadHostFile(c_dir() / "DATA.BIN"), std::string("0123456789\0\0\0\0X", 15));
}

// An empty write is not a no-op: it cuts or extends the file at the current position.
TEST_F(FsFiles, AWriteOfNothingSetsTheSizeToThePosition) {
  WriteHostFile(c_dir() / "CUT.TXT", "0123456789");
  Build();
  const uint16_t sft = MustOpen("CUT.TXT", kReadWrite);
  files().Seek(sft, 4, 0);
  EXPECT_EQ(files().Write(sft, {}).value, 0);
  // Read while the handle is still open, so the cut from 10 to 4 bytes must reach the host at once
  // and not wait for the close.
  EXPECT_EQ(ReadHostFile(c_dir() / "CUT.TXT"), "0123");
  // Position 6 now lies two bytes past the new end, so the second empty write grows the file by
  // two zeros.
  files().Seek(sft, 6, 0);
  files().Write(sft, {});
  files().Close(sft);
  EXPECT_EQ(ReadHostFile(c_dir() / "CUT.TXT"), std::string("0123\0\0", 6));
}

TEST_F(FsFiles, CreateTruncatesAnExistingFile) {
  WriteHostFile(c_dir() / "OLD.TXT", "old content");
  Build();
  const uint16_t sft = MustCreate("old.txt");
  // Also shows that a created handle may read: ReadText would report a refusal, whereas an empty
  // file just gives nothing.
  EXPECT_EQ(ReadText(sft, 10), "");
  WriteText(sft, "new");
  files().Close(sft);
  EXPECT_EQ(ReadHostFile(c_dir() / "OLD.TXT"), "new");
}

// The access code belongs to each handle, not to the file: a reader and a writer are open on the
// same file and each is refused only what it did not ask for.
TEST_F(FsFiles, AccessModesAreEnforced) {
  WriteHostFile(c_dir() / "FILE.TXT", "content");
  Build();
  const uint16_t reader = MustOpen("FILE.TXT", kRead);
  EXPECT_EQ(files().Write(reader, Bytes("x")).status.error, error::kAccessDenied);
  const uint16_t writer = MustOpen("FILE.TXT", kWrite);
  std::vector<uint8_t> buffer(4);
  EXPECT_EQ(files().Read(writer, buffer).status.error, error::kAccessDenied);
  // Sharing and inheritance bits do not matter; an access code beyond 2 does.
  const FsResult<uint16_t> shared = files().Open("FILE.TXT", 0x80 | 0x40 | kReadWrite);
  // 0x80 | 0x40 | 2 is 0xC2. Only the low code, 2, decides the access, so this is a plain
  // read/write open.
  EXPECT_TRUE(shared.ok());
  EXPECT_EQ(files().Open("FILE.TXT", 3).status.error, error::kInvalidAccess);
  files().Close(reader);
  files().Close(writer);
  files().Close(shared.value);
}

// The host lets root write whatever the mode bits say, so trying a host open would not reveal a
// read-only file. The answer has to come from the owner's write bit itself.
TEST_F(FsFiles, ReadOnlyComesFromTheOwnerWriteBitEvenForRoot) {
  WriteHostFile(c_dir() / "LOCKED.TXT", "keep");
  // This replaces the whole mode, leaving only read permission for the owner and the group.
  fs::permissions(c_dir() / "LOCKED.TXT", fs::perms::owner_read | fs::perms::group_read);
  WriteHostFile(c_dir() / "OPEN.TXT", "free");
  Build();
  FileSystem& f = files();
  EXPECT_EQ(f.GetAttributes("LOCKED.TXT").value, attr::kReadOnly | attr::kArchive);
  EXPECT_EQ(f.GetAttributes("OPEN.TXT").value, attr::kArchive);
  EXPECT_EQ(f.Open("LOCKED.TXT", kWrite).status.error, error::kAccessDenied);
  EXPECT_EQ(f.Open("LOCKED.TXT", kReadWrite).status.error, error::kAccessDenied);
  // A create would empty the file, so it has to be refused before anything is truncated; the text
  // read back below is still "keep".
  EXPECT_EQ(f.Create("LOCKED.TXT", 0).status.error, error::kAccessDenied);
  EXPECT_EQ(f.Delete("LOCKED.TXT").error, error::kAccessDenied);
  EXPECT_EQ(ReadThrough(f, "LOCKED.TXT"), "keep");
  // Clearing the attribute gives the owner the write bit back; setting it takes all away.
  EXPECT_TRUE(f.SetAttributes("LOCKED.TXT", 0).ok());
  // The delete refused above now succeeds, which proves that the write bit came back.
  EXPECT_TRUE(f.Delete("LOCKED.TXT").ok());
  EXPECT_TRUE(f.SetAttributes("OPEN.TXT", attr::kReadOnly | attr::kArchive).ok());
  EXPECT_EQ(testing::HostMode(c_dir() / "OPEN.TXT") & (S_IWUSR | S_IWGRP | S_IWOTH), 0u);
  EXPECT_EQ(f.Open("OPEN.TXT", kWrite).status.error, error::kAccessDenied);
  // Directory and volume describe what an entry is, so they cannot be given to an existing file.
  EXPECT_EQ(f.SetAttributes("OPEN.TXT", attr::kDirectory).error, error::kAccessDenied);
  EXPECT_EQ(f.SetAttributes("OPEN.TXT", attr::kVolume).error, error::kAccessDenied);
}

// Read-only is checked when a file is opened. The handle that created it keeps its access until it
// is closed, and only a later open for writing is refused.
TEST_F(FsFiles, CreatingReadOnlyKeepsTheHandleWritable) {
  Build();
  const uint16_t sft = MustCreate("RO.TXT", attr::kReadOnly);
  EXPECT_EQ(WriteText(sft, "written"), 7);
  files().Close(sft);
  EXPECT_EQ(ReadHostFile(c_dir() / "RO.TXT"), "written");
  EXPECT_EQ(files().GetAttributes("RO.TXT").value & attr::kReadOnly, attr::kReadOnly);
  EXPECT_EQ(files().Open("RO.TXT", kWrite).status.error, error::kAccessDenied);
}

TEST_F(FsFiles, TheTableHoldsFilesEntries) {
  WriteHostFile(c_dir() / "KEEP.TXT", "keep");
  // The second argument is the size of the table, kept small so that the test can fill it.
  Build({}, 8);
  FileSystem& f = files();
  EXPECT_EQ(f.table_size(), 8);
  // What DOS opens for the first process: CON three times, AUX, PRN.
  for (std::string_view device : {"CON", "CON", "CON", "AUX", "PRN"}) MustOpen(device, kReadWrite);
  const uint16_t a = MustOpen("KEEP.TXT", kRead);
  // Opening a file again takes another entry rather than sharing the first, and a device takes one
  // too. Five devices, KEEP.TXT twice and NUL make 8.
  MustOpen("KEEP.TXT", kRead);
  MustOpen("NUL", kRead);
  EXPECT_EQ(f.entries_in_use(), 8);
  EXPECT_EQ(f.Open("KEEP.TXT", kRead).status.error, error::kTooManyOpenFiles);
  EXPECT_EQ(f.Open("NUL", kRead).status.error, error::kTooManyOpenFiles);
  // A create that finds no entry leaves an existing file alone.
  EXPECT_EQ(f.Create("KEEP.TXT", 0).status.error, error::kTooManyOpenFiles);
  EXPECT_EQ(f.Create("FRESH.TXT", 0).status.error, error::kTooManyOpenFiles);
  // An entry has to be found before the host is touched. Otherwise the failed creates would have
  // emptied KEEP.TXT or left FRESH.TXT behind.
  EXPECT_EQ(ReadHostFile(c_dir() / "KEEP.TXT"), "keep");
  EXPECT_FALSE(fs::exists(c_dir() / "FRESH.TXT"));
  // One close is enough to make room for one open, so the entry is reused at once.
  EXPECT_TRUE(f.Close(a).ok());
  EXPECT_TRUE(f.Open("KEEP.TXT", kRead).ok());
}

TEST_F(FsFiles, DuplicatedEntriesCloseWithTheirLastReference) {
  WriteHostFile(c_dir() / "SHARED.TXT", "abcdef");
  Build();
  FileSystem& f = files();
  const uint16_t sft = MustOpen("SHARED.TXT", kRead);
  // The open counts as the first reference, so with these two there are three, and only the third
  // close frees the entry.
  f.AddReference(sft);
  f.AddReference(sft);
  EXPECT_EQ(ReadText(sft, 2), "ab");
  EXPECT_TRUE(f.Close(sft).ok());
  EXPECT_TRUE(f.Close(sft).ok());
  EXPECT_TRUE(f.IsOpen(sft));
  EXPECT_EQ(ReadText(sft, 2), "cd");  // one position for all references
  EXPECT_TRUE(f.Close(sft).ok());
  EXPECT_FALSE(f.IsOpen(sft));
  // A stale number gives Close an ordinary DOS error, but adding a reference to it is a machine
  // fault. Callers must check that an entry is open before they duplicate it.
  EXPECT_EQ(f.Close(sft).error, error::kInvalidHandle);
  EXPECT_THROW(f.AddReference(sft), MachineFault);
}

// Transfers, seeks and closes answer with an error code here, while KindOf throws, so it may be
// called only for an open entry.
TEST_F(FsFiles, EntriesThatAreNotOpenAreInvalidHandles) {
  Build();
  FileSystem& f = files();
  std::vector<uint8_t> buffer(4);
  // Nothing has been opened since Build, so even entry 0 is not in use. 0xFFFF is the largest
  // number that the type can hold.
  for (uint16_t sft : {uint16_t{0}, uint16_t{19}, uint16_t{20}, uint16_t{0xFFFF}}) {
    SCOPED_TRACE(sft);
    EXPECT_FALSE(f.IsOpen(sft));
    EXPECT_EQ(f.Read(sft, buffer).status.error, error::kInvalidHandle);
    EXPECT_EQ(f.Write(sft, buffer).status.error, error::kInvalidHandle);
    EXPECT_EQ(f.Seek(sft, 0, 0).status.error, error::kInvalidHandle);
    EXPECT_EQ(f.Close(sft).error, error::kInvalidHandle);
    EXPECT_THROW(f.KindOf(sft), MachineFault);
  }
}

TEST_F(FsFiles, OpenAndCreateErrors) {
  fs::create_directory(c_dir() / "DIR");
  WriteHostFile(c_dir() / "FILE.TXT", "x");
  Build();
  struct Case {
    std::string_view name;
    uint8_t open_error, create_error;
  };
  // When only the last part is missing, open fails and create succeeds. A bad directory or drive
  // gives both calls the same error. Wildcards and forbidden characters are "file not found" for
  // open but "path not found" for create.
  const Case cases[] = {
      {"MISSING.TXT", error::kFileNotFound, error::kNone},
      {"NODIR\\FILE.TXT", error::kPathNotFound, error::kPathNotFound},
      {"FILE.TXT\\X", error::kPathNotFound, error::kPathNotFound},
      {"DIR", error::kAccessDenied, error::kAccessDenied},
      {"C:\\", error::kPathNotFound, error::kPathNotFound},
      {"DIR\\", error::kPathNotFound, error::kPathNotFound},
      {"", error::kPathNotFound, error::kPathNotFound},
      {"Q:\\FILE.TXT", error::kInvalidDrive, error::kInvalidDrive},
      {"*.TXT", error::kFileNotFound, error::kPathNotFound},
      {"BAD|NAME", error::kFileNotFound, error::kPathNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    // Open has to come first: the create makes MISSING.TXT, and an open after it would succeed.
    const FsResult<uint16_t> opened = files().Open(c.name, kRead);
    EXPECT_EQ(opened.status.error, c.open_error);
    const FsResult<uint16_t> created = files().Create(c.name, 0);
    EXPECT_EQ(created.status.error, c.create_error);
    // Without this close the count at the end of the test would be 1.
    if (created.ok()) files().Close(created.value);
  }
  EXPECT_EQ(files().Create("NEW.TXT", attr::kDirectory).status.error, error::kAccessDenied);
  EXPECT_EQ(files().Create("NEW.TXT", attr::kVolume).status.error, error::kAccessDenied);
  EXPECT_FALSE(fs::exists(c_dir() / "NEW.TXT"));
  // The failed calls must give back any entry they took, or repeated errors would fill the table.
  EXPECT_EQ(files().entries_in_use(), 0);
}

TEST_F(FsFiles, DevicesWhereverTheyAppear) {
  fs::create_directory(c_dir() / "DIR");
  Build();
  FileSystem& f = files();
  struct Case {
    std::string_view name;
    DeviceKind kind;
  };
  // A device is known by its base name alone: the drive, an existing directory, the extension and
  // a trailing colon make no difference. LPT1 is the same device as PRN, and COM1 the same as AUX.
  const Case cases[] = {
      {"CON", DeviceKind::kCon},
      {"con.txt", DeviceKind::kCon},
      {"C:\\DIR\\CON.TXT", DeviceKind::kCon},
      {"CON:", DeviceKind::kCon},
      {"NUL", DeviceKind::kNul},
      {"D:NUL.KVR", DeviceKind::kNul},
      {"PRN", DeviceKind::kPrn},
      {"LPT1", DeviceKind::kPrn},
      {"AUX", DeviceKind::kAux},
      {"COM1", DeviceKind::kAux},
      {"CLOCK$", DeviceKind::kClock},
      {"Z:\\NUL", DeviceKind::kNul},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    const FsResult<uint16_t> opened = f.Open(c.name, kReadWrite);
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(f.KindOf(opened.value), c.kind);
    f.Close(opened.value);
    const FsResult<uint16_t> created = f.Create(c.name, 0);
    ASSERT_TRUE(created.ok());
    EXPECT_EQ(f.KindOf(created.value), c.kind);
    f.Close(created.value);
  }
  // None of the creates above may leave a host file such as CON.TXT, so only the directory made at
  // the start is there.
  EXPECT_EQ(testing::HostNames(c_dir()), std::vector<std::string>{"DIR"});
  EXPECT_TRUE(testing::HostNames(d_dir()).empty());
  // The directory before a device must exist: "IF EXIST DIR\\NUL" tests for a directory.
  EXPECT_EQ(f.Open("NODIR\\NUL", kRead).status.error, error::kPathNotFound);
  EXPECT_EQ(f.Delete("NUL").error, error::kAccessDenied);
  EXPECT_EQ(f.Rename("NUL", "X.TXT").error, error::kAccessDenied);
}

TEST_F(FsFiles, DeviceTransfers) {
  Build();
  FileSystem& f = files();
  std::vector<uint8_t> buffer(8, 0xAA);
  const uint16_t nul = MustOpen("NUL", kReadWrite);
  // NUL is at its end from the start: a read succeeds with no bytes, while a write reports its
  // full length and keeps nothing.
  EXPECT_EQ(f.Read(nul, buffer).value, 0);
  EXPECT_EQ(WriteText(nul, "gone"), 4);
  // A device has no position to move, so asking for 100 gives 0.
  EXPECT_EQ(f.Seek(nul, 100, 0).value, 0u);
  const uint16_t prn = MustOpen("PRN", kWrite);
  const uint16_t lpt = MustOpen("LPT1", kWrite);
  EXPECT_EQ(WriteText(prn, "Hello, "), 7);
  EXPECT_EQ(WriteText(lpt, "printer"), 7);
  // PRN and LPT1 are two entries but feed one log, in the order of the writes.
  EXPECT_EQ(std::string(f.printer_log().begin(), f.printer_log().end()), "Hello, printer");
  const uint16_t aux = MustOpen("AUX", kReadWrite);
  EXPECT_EQ(WriteText(aux, "serial"), 6);
  // With nothing to receive, the read returns zero bytes at once instead of waiting for input.
  EXPECT_EQ(f.Read(aux, buffer).value, 0);
  // The console is the kernel's: asking the file system to move its bytes is a fault.
  const uint16_t con = MustOpen("CON", kReadWrite);
  EXPECT_THROW(f.Read(con, buffer), MachineFault);
  EXPECT_THROW(f.Write(con, buffer), MachineFault);
}

}  // namespace
}  // namespace pc::dos
