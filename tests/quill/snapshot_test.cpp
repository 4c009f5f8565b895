// Snapshots taken through the keyboard on a whole PC: over the DOS prompt, over a program
// waiting for a key and over one computing; the file against the screen before the popup,
// the screen and cursor put back, the bells, and the interrupted program going on.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/quill/quill_pc.h"

namespace pc::quill::testing {
namespace {

namespace fs = std::filesystem;

class QuillSnapshot : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pc.Boot());
    ASSERT_TRUE(pc.LoadQuill()) << pc.Text();
    pc.Beeps();
  }
  // The displayed page before the popup; then a whole snapshot under `name`; the file
  // must hold exactly those cells and the screen must be them again.
  void SnapshotAndCheck(const std::string& name, const fs::path& file) {
    const std::vector<uint16_t> before = pc.Cells();
    const uint16_t cursor = pc.CursorWord();
    const auto shape = pc.CursorShape();
    ASSERT_TRUE(pc.PopUp()) << pc.Text();
    EXPECT_TRUE(pc.Shows("FILENAME: ")) << pc.Text();
    ASSERT_TRUE(pc.Keys(name + "\r"));
    ASSERT_TRUE(pc.WaitForScreen(before)) << pc.Text();
    pc.driver().RunFor(TicksFromMilliseconds(300));
    EXPECT_EQ(pc.Cells(), before);
    EXPECT_EQ(pc.CursorWord(), cursor);
    EXPECT_EQ(pc.CursorShape(), shape);
    ASSERT_TRUE(fs::exists(file)) << file;
    EXPECT_EQ(ReadHostFile(file), QuillPc::SnapshotBytes(before));
    EXPECT_EQ(pc.Beeps(), 1);
  }

  QuillPc pc;
};

TEST_F(QuillSnapshot, AtTheDosPrompt) {
  ASSERT_TRUE(pc.Command("DIR Z:"));
  SnapshotAndCheck("SHOT", pc.c() / "SHOT.KVR");
  // The shell still reads its line: neither Ctrl-Tab nor the name reached it.
  ASSERT_TRUE(pc.Command("ECHO STILL HERE"));
  EXPECT_TRUE(pc.Shows("STILL HERE")) << pc.Text();
  EXPECT_FALSE(pc.Shows("SHOT\xcd")) << pc.Text();
}

TEST_F(QuillSnapshot, OverAProgramWaitingForAKey) {
  ASSERT_TRUE(pc.Start("KEYWAIT", kKeyWaitReady));
  pc.driver().RunFor(TicksFromMilliseconds(100));
  SnapshotAndCheck("WAITING", pc.c() / "WAITING.KVR");
  // The program gets the next key and its registers are as it left them.
  ASSERT_TRUE(pc.Tap("esc"));
  ASSERT_TRUE(pc.WaitFor(kRegistersKept)) << pc.Text();
}

TEST_F(QuillSnapshot, OverAProgramComputing) {
  ASSERT_TRUE(pc.Start("CRUNCH", kCrunchReady));
  SnapshotAndCheck("BUSY", pc.c() / "BUSY.KVR");
  pc.driver().RunFor(TicksFromMilliseconds(500));
  ASSERT_TRUE(pc.Keys("x"));
  ASSERT_TRUE(pc.WaitFor(kRegistersKept)) << pc.Text();
}

TEST_F(QuillSnapshot, SnapshotsTakenOneAfterAnother) {
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(pc.Command("ECHO round " + std::to_string(i)));
    SnapshotAndCheck("R" + std::to_string(i), pc.c() / ("R" + std::to_string(i) + ".KVR"));
  }
}

// What the user types, and the file QUILL writes for it.
struct NameCase {
  const char* label;
  const char* typed;
  const char* file;  // relative to C:'s folder
  friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }
};

class QuillNames : public QuillSnapshot, public ::testing::WithParamInterface<NameCase> {};

TEST_P(QuillNames, WritesTheKvrFile) {
  fs::create_directories(pc.c() / "SNAP.DIR");
  SnapshotAndCheck(GetParam().typed, pc.c() / GetParam().file);
  // Nothing else was written.
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(pc.c()))
    files += entry.is_regular_file();
  EXPECT_EQ(files, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Names, QuillNames,
    ::testing::Values(NameCase{"Plain", "SHOT", "SHOT.KVR"},
                      NameCase{"OtherExtension", "SHOT.TXT", "SHOT.KVR"},
                      NameCase{"LowerCase", "shot.txt", "SHOT.KVR"},
                      NameCase{"TrailingDot", "SHOT.", "SHOT.KVR"},
                      NameCase{"Blanks", "   PAD   ", "PAD.KVR"},
                      NameCase{"DriveAndFolder", "C:\\SNAP.DIR\\SHOT", "SNAP.DIR/SHOT.KVR"},
                      NameCase{"DottedFolder", "SNAP.DIR\\X", "SNAP.DIR/X.KVR"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace pc::quill::testing
