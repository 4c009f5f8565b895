// Find first/next: patterns, attributes, the record in the DTA, and the built-in drive.
#include "pc/dos/fs_find.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <ctime>
#include <string>

#include "tests/dos/fs_test_support.h"

namespace pc::dos {
namespace {

namespace fs = std::filesystem;
using testing::FileSystemTest;
using testing::WriteHostFile;

// Volume is left out because, asked for alone, it turns the search into one for the label.
constexpr uint8_t kAll = attr::kHidden | attr::kSystem | attr::kDirectory;

// Reads up to the first zero byte, so the record must hold a terminated name. It returns a copy,
// which stays valid when FindNext overwrites the record.
std::string NameIn(const FindRecord& record) {
  return reinterpret_cast<const char*>(&record[find_record::kName]);
}

// Words are stored low byte first. Fields longer than a word, such as the size, are read as two
// words, the low one first.
uint16_t WordAt(const FindRecord& record, size_t offset) {
  return static_cast<uint16_t>(record[offset] | (record[offset + 1] << 8));
}

// Every name a search returns, in order, or "error N".
std::vector<std::string> Search(FileSystem& files, std::string_view pattern, uint8_t attributes) {
  // FindNext works in place: the record holds both the entry found and the state of the search, so
  // each name has to be taken before the next call.
  FsResult<FindRecord> found = files.FindFirst(pattern, attributes);
  if (!found.ok()) return {"error " + std::to_string(found.status.error)};
  std::vector<std::string> names;
  FsStatus next;
  // FindFirst has already found one entry, so its name is stored before the first FindNext.
  do {
    names.push_back(NameIn(found.value));
    next = files.FindNext(found.value);
  } while (next.ok());
  // The search must stop because it ran out of names; a different error would otherwise look like
  // a short list.
  EXPECT_EQ(next.error, error::kNoMoreFiles);
  return names;
}

class FsFind : public FileSystemTest {
 protected:
  // Each file in the root contains its own name, so its size is the length of that name. The set
  // mixes valid names, names that need an alias and a dot file.
  FsFind() {
    for (const char* name : {"A.TXT", "ABC.TXT", "AXC.TXT", "B.KVR", "NOEXT", "readme.txt",
                             "Long File Name.txt", "TOOLONGNAME.TXT", ".hidden"}) {
      WriteHostFile(c_dir() / name, name);
    }
    fs::create_directory(c_dir() / "SUB");
    WriteHostFile(c_dir() / "SUB" / "INNER.TXT", "inner");
    Build();
  }
};

TEST_F(FsFind, PatternsAndAttributes) {
  using Names = std::vector<std::string>;
  struct Case {
    std::string_view pattern;
    uint8_t attributes;
    Names names;
  };
  // Attributes add to the normal files, they do not select: with kDirectory, SUB joins the list at
  // its sorted place. "*" has no extension and so finds only names without one. Error 18 means
  // nothing matched, 3 a bad directory and 15 a bad drive.
  const Case cases[] = {
      // Names that are no 8.3 names are seen under aliases; dot files are hidden.
      {"*.*",
       0,
       {"A.TXT", "ABC.TXT", "AXC.TXT", "B.KVR", "LONGFI~1.TXT", "NOEXT", "README.TXT",
        "TOOLON~1.TXT"}},
      {"*.*",
       attr::kDirectory,
       {"A.TXT", "ABC.TXT", "AXC.TXT", "B.KVR", "LONGFI~1.TXT", "NOEXT", "README.TXT", "SUB",
        "TOOLON~1.TXT"}},
      {"C:\\*.*",
       attr::kHidden | attr::kSystem,
       {"A.TXT", "ABC.TXT", "AXC.TXT", "B.KVR", "HIDDEN~1", "LONGFI~1.TXT", "NOEXT", "README.TXT",
        "TOOLON~1.TXT"}},
      {"*.KVR", 0, {"B.KVR"}},
      {"*.kvr", kAll, {"B.KVR"}},
      {"A?C.TXT", 0, {"ABC.TXT", "AXC.TXT"}},
      {"A??.TXT", 0, {"A.TXT", "ABC.TXT", "AXC.TXT"}},
      {"*", kAll, {"HIDDEN~1", "NOEXT", "SUB"}},
      {"readme.txt", 0, {"README.TXT"}},
      {"SUB", 0, {"error 18"}},
      {"SUB", attr::kDirectory, {"SUB"}},
      {"SUB\\*.*", attr::kDirectory, {".", "..", "INNER.TXT"}},
      {"sub/*.*", 0, {"INNER.TXT"}},
      {"SUB\\..\\B.*", 0, {"B.KVR"}},
      {"NOPE.*", kAll, {"error 18"}},
      {"BAD|NAME.*", 0, {"error 18"}},
      {"MISSING\\*.*", 0, {"error 3"}},
      {"B.KVR\\*.*", 0, {"error 3"}},
      {"Q:\\*.*", 0, {"error 15"}},
      {"C:\\", kAll, {"error 18"}},
      {"SUB\\NUL", 0, {"NUL"}},  // what "IF EXIST SUB\\NUL" asks
      {"NOPE\\NUL", 0, {"error 3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " attr " + std::to_string(c.attributes));
    EXPECT_EQ(Search(files(), c.pattern, c.attributes), c.names);
  }
}

TEST_F(FsFind, TheVolumeLabelOnlyWhenAskedForAlone) {
  FsResult<FindRecord> label = files().FindFirst("C:\\*.*", attr::kVolume);
  ASSERT_TRUE(label.ok());
  EXPECT_EQ(NameIn(label.value), "DRIVE_C");
  EXPECT_EQ(label.value[find_record::kAttributes], attr::kVolume);
  EXPECT_EQ(files().FindNext(label.value).error, error::kNoMoreFiles);
  // The label belongs to the root, so the same request in a subdirectory finds nothing.
  EXPECT_EQ(files().FindFirst("SUB\\*.*", attr::kVolume).status.error, error::kNoMoreFiles);
  EXPECT_EQ(NameIn(files().FindFirst("Z:\\*.*", attr::kVolume).value), "BUILTIN");
  // With another attribute beside it, the volume bit no longer asks for the label and the search
  // is an ordinary one.
  EXPECT_EQ(Search(files(), "*.KVR", attr::kVolume | attr::kDirectory),
            std::vector<std::string>{"B.KVR"});
}

TEST_F(FsFind, TheRecordHoldsTheEntryWhereDosPutsIt) {
  std::tm local{};
  local.tm_year = 2021 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 4;
  local.tm_hour = 5;
  local.tm_min = 6;
  local.tm_sec = 8;
  // Lets mktime decide whether daylight saving time applies, so the local hour stays 5 in whatever
  // time zone the test runs.
  local.tm_isdst = -1;
  const std::time_t when = std::mktime(&local);
  const utimbuf times{.actime = when, .modtime = when};
  ASSERT_EQ(::utime((c_dir() / "B.KVR").c_str(), &times), 0);
  // More than 65535 bytes, so the size needs its high word: 70000 is 1 * 65536 + 4464.
  WriteHostFile(c_dir() / "BIG.DAT", std::string(70000, 'x'));
  fs::permissions(c_dir() / "BIG.DAT", fs::perms::owner_write, fs::perm_options::remove);

  const FsResult<FindRecord> found = files().FindFirst("B.KVR", 0);
  ASSERT_TRUE(found.ok());
  const FindRecord& record = found.value;
  EXPECT_EQ(record[find_record::kAttributes], attr::kArchive);
  // Hours, minutes and seconds are packed into one word. Seconds count in steps of two, so 8 is
  // stored as 4.
  EXPECT_EQ(WordAt(record, find_record::kTime), (5 << 11) | (6 << 5) | 4);
  // Years count from 1980, so 2021 is 41. The month starts at 1 here but at 0 in std::tm, hence 3
  // against the 2 set above.
  EXPECT_EQ(WordAt(record, find_record::kDate), (41 << 9) | (3 << 5) | 4);
  EXPECT_EQ(WordAt(record, find_record::kSize), 5);  // "B.KVR" is its own content
  EXPECT_EQ(WordAt(record, find_record::kSize + 2), 0);
  // The bytes after the name are zero in this array, so the comparison also requires the rest of
  // the name field to be cleared, not just ended.
  const std::array<uint8_t, find_record::kNameBytes> name = {'B', '.', 'K', 'V', 'R'};
  EXPECT_TRUE(std::equal(name.begin(), name.end(), record.begin() + find_record::kName));

  const FindRecord big = files().FindFirst("BIG.DAT", 0).value;
  EXPECT_EQ(big[find_record::kAttributes], attr::kArchive | attr::kReadOnly);
  EXPECT_EQ(WordAt(big, find_record::kSize), 70000 & 0xFFFF);
  EXPECT_EQ(WordAt(big, find_record::kSize + 2), 70000 >> 16);
}

// The whole state of a search lives in its record. Programs may copy it, run several searches at
// once or go back to an older copy, and each one goes on from its own place.
TEST_F(FsFind, RecordsAreSelfContainedCopies) {
  const FsResult<FindRecord> first = files().FindFirst("*.TXT", 0);
  const FsResult<FindRecord> other = files().FindFirst("SUB\\*.*", attr::kDirectory);
  ASSERT_TRUE(first.ok() && other.ok());
  FindRecord copy = first.value;  // as if moved to another DTA
  FindRecord inner = other.value;
  ASSERT_TRUE(files().FindNext(copy).ok());
  EXPECT_EQ(NameIn(copy), "ABC.TXT");
  // This search was started before the other one moved on, and still continues in SUB after ".".
  ASSERT_TRUE(files().FindNext(inner).ok());
  EXPECT_EQ(NameIn(inner), "..");
  // The original record goes on from where it was, independently of its copy.
  FindRecord original = first.value;
  ASSERT_TRUE(files().FindNext(original).ok());
  EXPECT_EQ(NameIn(original), "ABC.TXT");
  ASSERT_TRUE(files().FindNext(copy).ok());
  EXPECT_EQ(NameIn(copy), "AXC.TXT");
  // A record that is none of ours finds nothing.
  FindRecord garbage{};
  // Programs can pass memory that never held a search. Both fillings have to end like a finished
  // search instead of raising a fault.
  EXPECT_EQ(files().FindNext(garbage).error, error::kNoMoreFiles);
  garbage.fill(0x5A);
  EXPECT_EQ(files().FindNext(garbage).error, error::kNoMoreFiles);
}

TEST_F(FsFind, DeletingWhatWasFoundSkipsNothing) {
  std::vector<std::string> deleted;
  FsResult<FindRecord> found = files().FindFirst("*.TXT", 0);
  // The search must not resume by counting entries. With A.TXT gone, ABC.TXT would become entry 0,
  // and going on at entry 1 would skip it and return AXC.TXT.
  for (FsStatus next = found.status; next.ok(); next = files().FindNext(found.value)) {
    deleted.push_back(NameIn(found.value));
    ASSERT_TRUE(files().Delete(NameIn(found.value)).ok());
  }
  EXPECT_EQ(deleted, (std::vector<std::string>{"A.TXT", "ABC.TXT", "AXC.TXT", "LONGFI~1.TXT",
                                               "README.TXT", "TOOLON~1.TXT"}));
  EXPECT_EQ(Search(files(), "*.TXT", 0), std::vector<std::string>{"error 18"});
  // The aliases deleted the host files they stand for, and nothing else.
  EXPECT_FALSE(fs::exists(c_dir() / "Long File Name.txt"));
  EXPECT_FALSE(fs::exists(c_dir() / "TOOLONGNAME.TXT"));
  EXPECT_TRUE(fs::exists(c_dir() / ".hidden"));
}

TEST_F(FsFind, TheBuiltInDriveListsItsProgramsEachTime) {
  // Added after Build, so the drive has to read the list at each search. This name does not fit
  // 8.3 and is left out, whereas a host file would get an alias.
  builtin_.push_back({"not valid.com", 5});
  EXPECT_EQ(Search(files(), "Z:\\*.*", kAll), (std::vector<std::string>{"MODE.COM", "QVIEW.EXE"}));
  builtin_.push_back({"quill.com", 77});
  EXPECT_EQ(Search(files(), "Z:*.COM", 0), (std::vector<std::string>{"MODE.COM", "QUILL.COM"}));
  // The built-in drive has only a root, so a directory on it is a bad path, not an empty one.
  EXPECT_EQ(Search(files(), "Z:\\SUB\\*.*", 0), std::vector<std::string>{"error 3"});
  const FindRecord quill = files().FindFirst("Z:\\QUILL.COM", 0).value;
  EXPECT_EQ(WordAt(quill, find_record::kSize), 77);
}

}  // namespace
}  // namespace pc::dos
