#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/qview/atomic_file.h"

namespace pc::qview {
namespace {

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        std::filesystem::temp_directory_path() / ("qview_atomic_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  size_t Entries() {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir_),
                                             std::filesystem::directory_iterator()));
  }
  std::filesystem::path dir_;
};

TEST_F(AtomicFileTest, WritesOrReplacesTheFileAndLeavesNothingElse) {
  const auto target = dir_ / "shot.png";
  WriteFileAtomically(target, std::string_view("first"));
  EXPECT_EQ(Read(target), "first");
  WriteFileAtomically(target, std::string_view("second, longer"));
  EXPECT_EQ(Read(target), "second, longer");
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(AtomicFileTest, AFailureNamesThePathAndLeavesNoFile) {
  const auto in_missing_folder = dir_ / "no" / "shot.png";
  try {
    WriteFileAtomically(in_missing_folder, std::string_view("x"));
    FAIL() << "no error";
  } catch (const OutputError& e) {
    EXPECT_NE(std::string(e.what()).find(in_missing_folder.string()), std::string::npos);
  }
  // A folder in the way of the rename: the temporary file is removed again.
  std::filesystem::create_directories(dir_ / "busy" / "inside");
  EXPECT_THROW(WriteFileAtomically(dir_ / "busy", std::string_view("x")), OutputError);
  EXPECT_EQ(Entries(), 1u);
}

}  // namespace
}  // namespace pc::qview
