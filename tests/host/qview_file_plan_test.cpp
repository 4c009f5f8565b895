/*
 * Checks how host paths turn into DOS drives, batches and command arguments, using real files in a
 * scratch folder. Each test creates files through the fixture, hands their paths to PlanFiles with
 * a StagingFolder, and compares the drives of every batch and the argument of each file, which
 * keep the order of the input. Files that DOS can open by their own name stay in place on drives
 * from C: on; the others are reached through the staging drive. The last test covers the naming of
 * outputs and touches no disk.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/qview/file_plan.h"

namespace pc::qview {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder of its own. The process id in the name keeps test programs
// running at the same time apart, and SetUp first clears whatever an ended process with the same
// id left behind.
class FilePlanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qview_plan_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path Touch(const std::string& relative, const std::string& content = "snapshot") {
    const fs::path p = dir_ / relative;
    fs::create_directories(p.parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // content is on disk before the path is returned.
    std::ofstream(p) << content;
    return p;
  }
  // Keeps the drives' order, so comparisons check the order in which letters were given out, not
  // just the set.
  static std::vector<char> Letters(const std::vector<dos::DriveConfig>& drives) {
    std::vector<char> letters;
    for (const dos::DriveConfig& d : drives) letters.push_back(d.letter);
    return letters;
  }
  fs::path dir_;
};

TEST_F(FilePlanTest, FoldersBecomeReadOnlyDrivesAndNamesStayAsDosSeesThem) {
  StagingFolder staging;
  const FilePlan plan = PlanFiles(
      {Touch("a/shot.kvr"), Touch("a/TWO.KVR"), Touch("b/THREE.kvr"), dir_ / "a" / "gone.kvr"},
      staging);
  ASSERT_EQ(plan.batches.size(), 1u);
  EXPECT_EQ(Letters(plan.batches[0]), (std::vector<char>{'C', 'D'}));
  for (const dos::DriveConfig& d : plan.batches[0]) EXPECT_TRUE(d.read_only);
  // The plan holds the resolved folder, so the expected path must be resolved too, in case the
  // temporary directory is reached through a symbolic link.
  EXPECT_EQ(plan.batches[0][0].folder, fs::canonical(dir_ / "a"));
  const std::vector<std::string> want = {"C:\\SHOT.KVR", "C:\\TWO.KVR", "D:\\THREE.KVR",
                                         "C:\\GONE.KVR"};
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(plan.files[i].dos_argument, want[i]);
  EXPECT_FALSE(staging.made());
}

TEST_F(FilePlanTest, NamesQviewWouldChangeAreStagedUnderShortNames) {
  StagingFolder staging;
  const fs::path long_name = Touch("a long name.kvr", "long");
  const fs::path other = Touch("SHOT.BIN", "bin");
  const fs::path bare = Touch("SHOT", "bare");
  // DOS sees the upper-case spelling of the name; the lower-case file is another one.
  Touch("case/SHOT.KVR", "upper");
  // The two spellings are separate files only on a case-sensitive file system, which this test
  // needs.
  const fs::path shadowed = Touch("case/shot.kvr", "lower");
  const fs::path missing_folder = dir_ / "nowhere" / "SHOT.KVR";
  const FilePlan plan = PlanFiles({long_name, other, bare, shadowed, missing_folder}, staging);
  ASSERT_TRUE(staging.made());
  ASSERT_EQ(plan.batches.size(), 1u);
  // The five files come from three folders, yet none of these gets a letter: a folder is mounted
  // only for a file shown in place.
  EXPECT_EQ(Letters(plan.batches[0]), (std::vector<char>{kStagingDrive}));
  const char* contents[] = {"long", "bin", "bare", "lower"};
  for (size_t i = 0; i < 4; ++i) {
    const std::string& arg = plan.files[i].dos_argument;
    ASSERT_EQ(arg.substr(0, 3), "Y:\\");
    // Dropping the three characters of "Y:\" leaves the name inside the staging folder.
    std::ifstream in(staging.path() / arg.substr(3));
    std::string got;
    in >> got;
    EXPECT_EQ(got, contents[i]) << arg;
  }
  // A file that is not there gets a name of its own that is not there either.
  const std::string& gone = plan.files[4].dos_argument;
  EXPECT_FALSE(fs::exists(staging.path() / gone.substr(3)));
}

// The spelling DOS tries first is the one it opens, whatever other spellings are there.
TEST_F(FilePlanTest, AFileSpeltAsDosSpellsItIsShownWhereItIs) {
  StagingFolder staging;
  const fs::path upper = Touch("case/SHOT.KVR", "upper");
  Touch("case/shot.kvr", "lower");
  Touch("case/Shot.Kvr", "mixed");
  const FilePlan plan = PlanFiles({upper}, staging);
  ASSERT_EQ(plan.batches.size(), 1u);
  EXPECT_EQ(Letters(plan.batches[0]), (std::vector<char>{'C'}));
  EXPECT_EQ(plan.files[0].dos_argument, "C:\\SHOT.KVR");
  EXPECT_FALSE(staging.made());
}

TEST_F(FilePlanTest, TheStagingFolderGoesWithItsObject) {
  fs::path folder;
  {
    StagingFolder staging;
    PlanFiles({Touch("long name.kvr")}, staging);
    // The path is copied out because the object is gone when the folder is checked again.
    folder = staging.path();
    EXPECT_TRUE(fs::exists(folder));
  }
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(FilePlanTest, MoreFoldersThanDriveLettersMakeFurtherBatches) {
  std::vector<fs::path> files;
  for (int i = 0; i < 30; ++i) files.push_back(Touch("f" + std::to_string(i) + "/S.KVR"));
  files.push_back(Touch("long name " + std::to_string(0) + ".kvr"));
  files.push_back(files.front());  // its folder again, now in the second batch
  StagingFolder staging;
  const FilePlan plan = PlanFiles(files, staging);
  ASSERT_EQ(plan.batches.size(), 2u);
  // Files 0 to 21 take the 22 letters from C to X, so file 22 opens the second batch and starts at
  // C again.
  EXPECT_EQ(plan.batches[0].size(), 22u);  // C: to X:
  EXPECT_EQ(plan.batches[0].back().letter, 'X');
  EXPECT_EQ(plan.files[21].batch, 0u);
  EXPECT_EQ(plan.files[22].batch, 1u);
  EXPECT_EQ(plan.files[22].dos_argument, "C:\\S.KVR");
  EXPECT_EQ(plan.files[30].dos_argument.substr(0, 3), "Y:\\");
  EXPECT_EQ(plan.files[31].batch, 1u);
  EXPECT_EQ(plan.files[31].dos_argument, "K:\\S.KVR");
  // Files 22 to 29 take C to J, the long name then brings in Y, and the first folder, whose drive
  // belonged to the other batch, gets the next free letter, K.
  EXPECT_EQ(Letters(plan.batches[1]),
            (std::vector<char>{'C', 'D', 'E', 'F', 'F' + 1, 'H', 'I', 'J', 'Y', 'K'}));
}

// Folders do not count towards uniqueness, so equal stems are numbered from 2 in input order. A
// name that is only a dot and letters has no extension to remove.
TEST(OutputStems, NamesWithoutExtensionMadeUnique) {
  EXPECT_EQ(OutputStems({"a/SHOT.KVR", "b/SHOT.KVR", "SHOT.kvr", "x/.KVR", "README"}),
            (std::vector<std::string>{"SHOT", "SHOT-2", "SHOT-3", ".KVR", "README"}));
}

}  // namespace
}  // namespace pc::qview
