/*
 * Checks that DriveLocks::Take either holds the writable folders of a whole set of drives or
 * returns nothing and names the folder in the way. The test keeps one set alive while others ask
 * for the same folders, then drops it and asks again. Read-only drives are let in beside the
 * holder.
 */
#include "host/pc/drive_locks.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace pc::host {
namespace {

namespace fs = std::filesystem;

dos::DriveConfig Drive(char letter, const fs::path& folder, bool read_only = false) {
  dos::DriveConfig d;
  d.letter = letter;
  d.folder = folder;
  d.read_only = read_only;
  return d;
}

class DriveLocksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep runs side by side out of each other's folders.
    dir_ = fs::temp_directory_path() /
           ("drive_locks_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_ / "a");
    fs::create_directories(dir_ / "b");
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(DriveLocksTest, AWritableFolderIsHeldByOneSetOfDrivesAtATime) {
  std::string message;
  std::optional<DriveLocks> first = DriveLocks::Take(
      {Drive('C', dir_ / "a"), Drive('D', dir_ / "a"), Drive('E', dir_ / "b")}, message);
  ASSERT_TRUE(first.has_value()) << message;  // one folder on two drives of one PC is fine

  const struct {
    std::vector<dos::DriveConfig> drives;
    bool taken;
  } kCases[] = {
      {{Drive('C', dir_ / "a")}, false},
      {{Drive('F', dir_ / "b")}, false},
      {{Drive('C', dir_ / "a", /*read_only=*/true), Drive('D', dir_ / "b", true)}, true},
  };
  for (const auto& c : kCases) {
    message.clear();
    // Each result is destroyed at the end of its round, so a set that was taken does not stand in
    // the way of the next case.
    const std::optional<DriveLocks> second = DriveLocks::Take(c.drives, message);
    EXPECT_EQ(second.has_value(), c.taken) << c.drives[0].folder;
    if (!c.taken) {
      EXPECT_NE(message.find(c.drives[0].folder.string()), std::string::npos) << message;
    }
  }
  // A refused set holds nothing: b stays free for the first set's owner to release.
  first.reset();
  EXPECT_TRUE(DriveLocks::Take({Drive('C', dir_ / "a"), Drive('D', dir_ / "b")}, message));
  // Locking must leave no file behind, since it would show up as a file on the DOS drive.
  EXPECT_TRUE(fs::is_empty(dir_ / "a"));
}

}  // namespace
}  // namespace pc::host
