/*
 * Checks that output files appear whole under their final name or not at all. Tests work in a
 * scratch folder of their own and compare its full listing with what should be there, so a
 * leftover temporary shows up as an extra entry. They cover commit, replacement, destruction
 * without commit, a killed process and failed writes.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/qview/atomic_file.h"

namespace pc::qview {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep tests running at the same time out of each other's folders.
    dir_ = fs::temp_directory_path() /
           ("atomic_file_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    // Directory iteration has no set order, so the names are sorted for comparison.
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Read(const fs::path& p) const {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;
};

const std::vector<uint8_t> kBytes = {'p', 'a', 'g', 'e'};

TEST_F(AtomicFileTest, WritesOrReplacesTheFileAndLeavesNothingElse) {
  const auto target = dir_ / "shot.png";
  WriteFileAtomically(target, std::string_view("first"));
  EXPECT_EQ(Read(target), "first");
  WriteFileAtomically(target, std::string_view("second, longer"));
  EXPECT_EQ(Read(target), "second, longer");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"shot.png"}));
}

TEST_F(AtomicFileTest, WrittenAndReplacedWithEitherTemporary) {
  for (const auto temporary :
       {AtomicOutput::Temporary::kUnnamedWherePossible, AtomicOutput::Temporary::kNamed}) {
    // The longest name a file may have: the temporary beside it must need no longer one.
    const fs::path target = dir_ / std::string(255, 'x');
    // The first pass creates the target and the second replaces it. The listing is taken while the
    // output object still lives, so Commit itself must have cleared the temporary.
    for (const std::string text : {"first", "second"}) {
      AtomicOutput out(target, temporary);
      out.Write(
          std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
      out.Commit();
      EXPECT_EQ(Read(target), text);
      EXPECT_EQ(Entries(), (std::vector<std::string>{target.filename()}));
    }
    // Lets the other kind of temporary start without a target too.
    fs::remove(target);
  }
}

TEST_F(AtomicFileTest, AnOutputNeverCommittedLeavesNothing) {
  const fs::path target = dir_ / "page.html";
  {
    // Leaving the block without Commit makes the destructor do the cleaning up.
    AtomicOutput out(target, AtomicOutput::Temporary::kNamed);
    out.Write(kBytes);
  }
  {
    AtomicOutput out(target);
    out.Write(kBytes);
    // Unfinished, the file has no name in the folder at all.
    if (out.unnamed()) {
      EXPECT_EQ(Entries(), std::vector<std::string>{});
    }
  }
  EXPECT_EQ(Entries(), std::vector<std::string>{});
}

// The child reports through a pipe once its bytes are written, then sleeps until killed. SIGKILL
// runs no destructors, so only a file without a name can vanish by itself.
TEST_F(AtomicFileTest, AProcessKilledWhileWritingLeavesNothing) {
  const fs::path target = dir_ / "page.html";
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    AtomicOutput out(target);
    out.Write(kBytes);
    const char byte = out.unnamed() ? 'u' : 'n';
    (void)!write(ready[1], &byte, 1);
    // Keeps the output open; returning would run the destructor and the rest of the test in the
    // child.
    for (;;) pause();
  }
  // With the parent's write end closed, a child that dies early gives end of file instead of a
  // read that blocks forever.
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  kill(child, SIGKILL);
  int status = 0;
  // Waits until the child is gone, and its descriptors with it, before the folder is listed.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A named temporary outlives a killed process, so the check below holds only for 'u'.
  if (byte != 'u') GTEST_SKIP() << "this file system has no unnamed files";
  EXPECT_EQ(Entries(), std::vector<std::string>{});
}

TEST_F(AtomicFileTest, FailuresNameTheTargetSafely) {
  // The folder "none" is never created, and the file name begins with an escape character that the
  // message must show as '?'.
  const fs::path target = dir_ / "none" / "\x1b[2Jpage.html";
  try {
    WriteFileAtomically(target, std::string_view("x"));
    FAIL() << "written into a missing folder";
  } catch (const OutputError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("cannot create " + (dir_ / "none").string()), std::string::npos) << what;
    EXPECT_NE(what.find("?[2Jpage.html"), std::string::npos) << what;
    EXPECT_EQ(what.find('\x1b'), std::string::npos);
  }
  // A folder where the file should go: the old entry stays and nothing else is left.
  fs::create_directories(dir_ / "taken" / "inside");
  // A file cannot replace a directory. The listing also shows that the failed write above did not
  // create "none".
  EXPECT_THROW(WriteFileAtomically(dir_ / "taken", std::string_view("x")), OutputError);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"taken"}));
}

}  // namespace
}  // namespace pc::qview
