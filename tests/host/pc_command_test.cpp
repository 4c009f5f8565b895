// The `pc` binary itself, headless: options, scripts from a file or standard input, and
// its exit statuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/pc/exit_status.h"

extern char** environ;

namespace pc::host {
namespace {

namespace fs = std::filesystem;

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the binary with the arguments and the text on its standard input.
Result RunPc(const std::vector<std::string>& args, const std::string& input = "") {
  int in[2], out[2], err[2];
  EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
  EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
  EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<std::string> argv_text = {PC_BINARY};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, PC_BINARY, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  Result r;
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << PC_BINARY;
    return r;
  }
  size_t written = 0;
  if (input.empty()) ::close(in[1]);
  bool in_open = !input.empty(), out_open = true, err_open = true;
  while (out_open || err_open) {
    std::vector<pollfd> fds = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    if (in_open) fds.push_back({in[1], POLLOUT, 0});
    ::poll(fds.data(), fds.size(), -1);
    char buf[4096];
    auto drain = [&](int fd, bool& open, std::string& into) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n > 0) {
        into.append(buf, static_cast<size_t>(n));
      } else {
        open = false;
      }
    };
    if (out_open && fds[0].revents) drain(out[0], out_open, r.out);
    if (err_open && fds[1].revents) drain(err[0], err_open, r.err);
    if (in_open && fds.size() > 2 && fds[2].revents) {
      const ssize_t n = ::write(in[1], input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      if (n <= 0 || written == input.size()) {
        ::close(in[1]);
        in_open = false;
      }
    }
  }
  if (in_open) ::close(in[1]);
  ::close(out[0]);
  ::close(err[0]);
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  return r;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class PcCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("pc_command_test_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "c");
  }
  void TearDown() override { fs::remove_all(root_); }

  std::vector<std::string> Headless(const std::string& script) {
    return {"--headless", "--script", script, "--drive", "C=" + (root_ / "c").string()};
  }
  std::string WriteScript(const std::string& text) {
    const fs::path p = root_ / "script.txt";
    std::ofstream(p) << text;
    return p.string();
  }

  fs::path root_;
};

TEST_F(PcCommand, HelpListsTheOptionsAndLeavesWithZero) {
  const Result r = RunPc({"--help"});
  EXPECT_EQ(r.status, exit_status::kOk);
  EXPECT_TRUE(Has(r.out, "--headless")) << r.out;
  EXPECT_TRUE(Has(r.out, "wait-for")) << r.out;
  EXPECT_EQ(r.err, "");
}

TEST_F(PcCommand, BadOptionsLeaveWithTwo) {
  const Result r = RunPc({"--adapter", "hercules"});
  EXPECT_EQ(r.status, exit_status::kUsage);
  EXPECT_TRUE(Has(r.err, "--adapter")) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(RunPc({"--headless", "--script", (root_ / "none.txt").string(), "--drive",
                   "C=" + (root_ / "c").string()})
                .status,
            exit_status::kUsage);
}

TEST_F(PcCommand, AScriptOnStandardInputRunsOnTheBootedPc) {
  std::ofstream(root_ / "c" / "HELLO.TXT") << "hello from the host\r\n";
  const Result r = RunPc(Headless("-"),
                         "echo \"booted\"\n"
                         "wait-for \"C:\\>\"\n"
                         "peek 0040:0049 1\n"
                         "type \"dir\\r\"\n"
                         "wait-for \"HELLO    TXT\"\n"
                         "type \"type hello.txt\\r\"\n"
                         "wait-for \"hello from the host\"\n"
                         "speaker\n"
                         "echo \"--\"\n"
                         "type \"echo \\x07\\r\"\n"
                         "wait 1s\n"
                         "speaker\n"
                         "screen\n");
  EXPECT_EQ(r.status, exit_status::kOk) << r.err;
  // VGA mode 3; no sound until the shell echoes a BEL, which the BIOS sounds as its bell.
  const std::string start = "booted\n0040:0049 03\n--\nbeep 896 Hz at ";
  EXPECT_EQ(r.out.substr(0, start.size()), start) << r.out;
  EXPECT_TRUE(Has(r.out, " ms for 250 ms\nC:\\>dir\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "\nC:\\>type hello.txt\nhello from the host\n")) << r.out;
}

TEST_F(PcCommand, TheBootCommandIsTypedAtTheFirstPrompt) {
  const Result r = RunPc(
      {"--headless", "--script", "-", "--drive", "C=" + (root_ / "c").string(), "--run", "ver"},
      "wait-for \"Version 6.22\"\nscreen\n");
  EXPECT_EQ(r.status, exit_status::kOk) << r.err;
  EXPECT_EQ(r.out.substr(0, 9), "C:\\>ver\n\n") << r.out;
  EXPECT_TRUE(Has(r.out, "Version 6.22")) << r.out;
}

TEST_F(PcCommand, ABadScriptLineLeavesWithTwoNamingTheLine) {
  const Result r = RunPc(Headless(WriteScript("echo \"x\"\npeek nowhere 1\n")));
  EXPECT_EQ(r.status, exit_status::kUsage);
  EXPECT_TRUE(Has(r.err, "script line 2: peek nowhere 1")) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST_F(PcCommand, AMissedWaitLeavesWithOneAndTheScreenOnStandardError) {
  const Result r = RunPc(Headless("-"), "wait-for \"no such text\" 1s\n");
  EXPECT_EQ(r.status, exit_status::kWaitFailed);
  EXPECT_TRUE(Has(r.err, "not on the screen within 1 s")) << r.err;
  EXPECT_GE(std::count(r.err.begin(), r.err.end(), '\n'), 26) << r.err;
}

}  // namespace
}  // namespace pc::host
