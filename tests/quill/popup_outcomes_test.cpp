// The popup's outcomes other than a plain snapshot: cancelling, the overwrite question, a
// file that cannot be created, drives that fail, and screens that cannot be saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/quill/quill_pc.h"

namespace pc::quill::testing {
namespace {

namespace fs = std::filesystem;

constexpr char kOldContent[] = "an older snapshot";

int FilesIn(const fs::path& folder) {
  int n = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) n += entry.is_regular_file();
  return n;
}

class QuillPopup : public ::testing::Test {
 protected:
  explicit QuillPopup(QuillSetup setup = {}) : pc(setup) {}
  void SetUp() override {
    ASSERT_TRUE(pc.Boot());
    ASSERT_TRUE(pc.LoadQuill()) << pc.Text();
    ASSERT_TRUE(pc.Command("DIR Z:"));
    pc.Beeps();
    before = pc.Cells();
    cursor = pc.CursorWord();
  }
  // The screen and cursor came back, and the shell still runs commands.
  void ExpectPutBack() {
    ASSERT_TRUE(pc.WaitForScreen(before)) << pc.Text();
    EXPECT_EQ(pc.CursorWord(), cursor);
    EXPECT_FALSE(pc.Shows("Abort")) << pc.Text();
    ASSERT_TRUE(pc.Command("ECHO ALIVE"));
    EXPECT_TRUE(pc.Shows("ALIVE")) << pc.Text();
  }

  QuillPc pc;
  std::vector<uint16_t> before;
  uint16_t cursor = 0;
};

TEST_F(QuillPopup, EscapeAndBlankNamesWriteNothing) {
  ASSERT_TRUE(pc.PopUp());
  ASSERT_TRUE(pc.Keys("HALF"));
  ASSERT_TRUE(pc.Tap("esc"));
  ASSERT_TRUE(pc.WaitForScreen(before)) << pc.Text();

  for (const char* blank : {"\r", "    \r", "\t \t\r"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(blank)));
    ASSERT_TRUE(pc.PopUp());
    ASSERT_TRUE(pc.Keys(blank));
    ASSERT_TRUE(pc.WaitForScreen(before)) << pc.Text();
  }
  EXPECT_EQ(FilesIn(pc.c()), 0);
  EXPECT_EQ(pc.Beeps(), 0);
  ExpectPutBack();
}

TEST_F(QuillPopup, CtrlBreakInTheNameFieldCancels) {
  ASSERT_TRUE(pc.PopUp());
  ASSERT_TRUE(pc.Keys("SHOT"));
  ASSERT_TRUE(pc.Tap("ctrl+break"));
  ASSERT_TRUE(pc.WaitForScreen(before)) << pc.Text();
  EXPECT_EQ(FilesIn(pc.c()), 0);
  EXPECT_EQ(pc.Beeps(), 0);
  ExpectPutBack();
}

// The overwrite question: N and Enter keep the old file, Esc is no answer, Y replaces it.
TEST_F(QuillPopup, AsksBeforeOverwriting) {
  const fs::path file = pc.c() / "SHOT.KVR";
  WriteHostFile(file, kOldContent);
  for (const char* answer : {"n", "N", "\r"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(answer)));
    ASSERT_TRUE(pc.PopUp());
    ASSERT_TRUE(pc.Keys("SHOT\r"));
    ASSERT_TRUE(pc.WaitFor(kOverwriteQuestion)) << pc.Text();
    EXPECT_TRUE(pc.Shows("File Already Exists - Overwrite? [N]")) << pc.Text();
    ASSERT_TRUE(pc.Keys(answer));
    ASSERT_TRUE(pc.WaitForScreen(before)) << pc.Text();
    EXPECT_EQ(ReadHostFile(file), kOldContent);
  }
  EXPECT_EQ(pc.Beeps(), 0);

  ASSERT_TRUE(pc.PopUp());
  ASSERT_TRUE(pc.Keys("SHOT\r"));
  ASSERT_TRUE(pc.WaitFor(kOverwriteQuestion));
  ASSERT_TRUE(pc.Tap("esc"));
  ASSERT_TRUE(pc.Tap("f1"));
  ASSERT_TRUE(pc.Tap("ctrl+break"));
  ASSERT_TRUE(pc.Keys("q"));
  pc.driver().RunFor(TicksFromMilliseconds(200));
  EXPECT_TRUE(pc.Shows(kOverwriteQuestion)) << "only Y, N or Enter answer\n" << pc.Text();
  ASSERT_TRUE(pc.Keys("y"));
  ASSERT_TRUE(pc.WaitForScreen(before)) << pc.Text();
  pc.driver().RunFor(TicksFromMilliseconds(300));
  EXPECT_EQ(ReadHostFile(file), QuillPc::SnapshotBytes(before));
  EXPECT_EQ(pc.Beeps(), 1);
  ExpectPutBack();
}

// Names DOS cannot create: the message in the window, a key, and the screen back.
TEST_F(QuillPopup, AFileThatCannotBeCreatedIsToldAndNothingIsWritten) {
  // A read-only file (the host file without write permission) counts as absent and
  // cannot be replaced.
  const fs::path locked = pc.c() / "LOCKED.KVR";
  WriteHostFile(locked, kOldContent);
  fs::permissions(locked, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  for (const char* name : {"NOSUCH\\SHOT", "A.B.C", "Q:SHOT", "LOCKED"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(pc.PopUp());
    ASSERT_TRUE(pc.Keys(std::string(name) + "\r"));
    ASSERT_TRUE(pc.WaitFor(kUnableToOpen)) << pc.Text();
    const DisplayedScreen s = pc.m().Screen();
    // Row 5, column 3, blinking yellow on black.
    EXPECT_EQ(s.RowBytes(4).substr(2, std::string(kUnableToOpen).size()), kUnableToOpen);
    EXPECT_EQ(s.Attr(4, 2), 0x8E);
    ASSERT_TRUE(pc.Keys("x"));
    ASSERT_TRUE(pc.WaitForScreen(before)) << pc.Text();
  }
  EXPECT_EQ(FilesIn(pc.c()), 1);
  EXPECT_EQ(ReadHostFile(locked), kOldContent);
  EXPECT_EQ(pc.Beeps(), 0);
  ExpectPutBack();
}

class QuillOnFailingDrives : public QuillPopup {
 protected:
  QuillOnFailingDrives()
      : QuillPopup(QuillSetup{.d_not_ready = false, .d_write_protected = true, .e_quota = 1000}) {}
};

// A write-protected disk: the critical error is answered without a word to the user, the
// file is not created, and the message says so.
TEST_F(QuillOnFailingDrives, AWriteProtectedDiskIsAnsweredSilently) {
  ASSERT_TRUE(pc.PopUp());
  ASSERT_TRUE(pc.Keys("D:SHOT\r"));
  ASSERT_TRUE(pc.WaitFor(kUnableToOpen)) << pc.Text();
  ASSERT_TRUE(pc.Keys(" "));
  EXPECT_EQ(FilesIn(pc.d()), 0);
  EXPECT_EQ(pc.Beeps(), 0);
  ExpectPutBack();
}

// A full disk: the file is created but the write comes up short: no bell.
TEST_F(QuillOnFailingDrives, AFullDiskGivesNoBell) {
  ASSERT_TRUE(pc.PopUp());
  ASSERT_TRUE(pc.Keys("E:SHOT\r"));
  ASSERT_TRUE(pc.WaitForScreen(before)) << pc.Text();
  pc.driver().RunFor(TicksFromMilliseconds(300));
  EXPECT_LT(fs::file_size(pc.e() / "SHOT.KVR"), kSnapshotBytes);
  EXPECT_EQ(pc.Beeps(), 0);
  ExpectPutBack();
}

class QuillOnADriveNotReady : public QuillPopup {
 protected:
  QuillOnADriveNotReady() : QuillPopup(QuillSetup{.d_not_ready = true}) {}
};

TEST_F(QuillOnADriveNotReady, TheCriticalErrorIsAnsweredSilently) {
  ASSERT_TRUE(pc.PopUp());
  ASSERT_TRUE(pc.Keys("D:SHOT\r"));
  ASSERT_TRUE(pc.WaitFor(kUnableToOpen)) << pc.Text();
  ASSERT_TRUE(pc.Keys(" "));
  EXPECT_EQ(pc.Beeps(), 0);
  ExpectPutBack();
  // The shell's own critical-error handling is back: DOS asks the user again.
  pc.driver().Type("DIR D:\r");
  ASSERT_TRUE(pc.WaitFor("Abort")) << pc.Text();
  ASSERT_TRUE(pc.Keys("a"));
}

}  // namespace
}  // namespace pc::quill::testing
