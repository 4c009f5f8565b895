// The `pc` binary itself, headless: options, scripts from a file or standard input, and
// its exit statuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/pc/exit_status.h"

// POSIX leaves this declaration to the program. The variable is passed to posix_spawn so that the
// PC runs in the test's own environment.
extern char** environ;

namespace pc::host {
namespace {

namespace fs = std::filesystem;

// What one run left behind. The status stays -1 when the binary could not be started or was ended
// by a signal; a normal exit gives 0 to 255, so the two cannot be confused.
struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the binary with the arguments and the text on its standard input.
Result RunPc(const std::vector<std::string>& args, const std::string& input = "") {
  // One pipe for each stream, with the read end at 0 and the write end at 1. O_CLOEXEC closes
  // these descriptors in the child, and only the copies made on 0, 1 and 2 survive. Otherwise the
  // child would hold the write end of its own standard input and never see it end.
  int in[2], out[2], err[2];
  EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
  EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
  EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  // The strings own the characters and argv only points into them, so the list of strings must be
  // complete before the pointers are taken. The null pointer at the end is what tells the child
  // where its arguments stop.
  std::vector<std::string> argv_text = {PC_BINARY};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, PC_BINARY, &actions, nullptr, argv.data(), environ);
  // After the spawn the parent gives up the child's ends. If it kept a write end of out or err,
  // reading would never reach end of file and the loop below would not finish.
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
  // With no input the write end closes at once, so a child that reads its standard input gets end
  // of file instead of waiting.
  if (input.empty()) ::close(in[1]);
  bool in_open = !input.empty(), out_open = true, err_open = true;
  // Both outputs are read as they come. A pipe holds a limited amount, so if one were read to its
  // end first, a child that filled the other would stall and neither would end.
  while (out_open || err_open) {
    // The places are fixed: 0 is standard output, 1 standard error, and 2, when present, standard
    // input. An output that has ended keeps its place, and its open flag stops it from being read
    // again.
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
    // Any event counts, not just POLLIN: a pipe whose writer has gone may report only a hang-up,
    // and it takes a read returning 0 to mark it closed.
    if (out_open && fds[0].revents) drain(out[0], out_open, r.out);
    if (err_open && fds[1].revents) drain(err[0], err_open, r.err);
    if (in_open && fds.size() > 2 && fds[2].revents) {
      // A write may accept less than it was offered, so the next round goes on from where this one
      // stopped.
      const ssize_t n = ::write(in[1], input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      if (n <= 0 || written == input.size()) {
        ::close(in[1]);
        in_open = false;
      }
    }
  }
  // A child that leaves early can end both outputs before it has taken all its input; the write
  // end is then still open here.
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
    // Process ids come round again, so a folder from a run that was cut off may have this very
    // name. It is cleared so that C: starts out empty.
    fs::remove_all(root_);
    fs::create_directories(root_ / "c");
  }
  void TearDown() override { fs::remove_all(root_); }

  // A script of "-" means standard input and goes with RunPc's second argument; anything else is a
  // path. Callers may append further options, such as a second --drive.
  std::vector<std::string> Headless(const std::string& script) {
    return {"--headless", "--script", script, "--drive", "C=" + (root_ / "c").string()};
  }
  std::string WriteScript(const std::string& text) {
    const fs::path p = root_ / "script.txt";
    // The temporary stream closes at the end of the statement, so the text is written out before a
    // PC opens the file.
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

TEST_F(PcCommand, AScriptThatCannotBeReadLeavesWithTwoAndSaysSo) {
  fs::create_directories(root_ / "folder");
  // On Linux a folder can be opened for reading and fails only when it is read, so a check of the
  // opening alone would let it through as an empty script.
  for (const fs::path& script : {root_ / "none.txt", root_ / "folder"}) {
    const Result r = RunPc(Headless(script.string()));
    EXPECT_EQ(r.status, exit_status::kUsage) << script;
    EXPECT_TRUE(Has(r.err, "cannot read the script " + script.string())) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(PcCommand, AScriptOnStandardInputRunsOnTheBootedPc) {
  std::ofstream(root_ / "c" / "HELLO.TXT") << "hello from the host\r\n";
  // Each wait-for holds the next keys back until the PC has finished the step before. The doubled
  // backslashes in \\r and \\x07 leave the escape for the script to decode. The first speaker must
  // print nothing, and the "--" after it marks that place in the output.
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
  // The time of the beep is not fixed by the test, so the comparison stops just before the number
  // and the next check picks up after it.
  EXPECT_EQ(r.out.substr(0, start.size()), start) << r.out;
  EXPECT_TRUE(Has(r.out, " ms for 250 ms\nC:\\>dir\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "\nC:\\>type hello.txt\nhello from the host\n")) << r.out;
}

// What an acceptance script does by hand: each case boots the PC, works at the prompt and
// checks the screen or PC memory (DOS 6.22 keeps InDOS at 0060:0325).
TEST_F(PcCommand, ScriptsProduceEachSituationAtThePrompt) {
  std::ofstream(root_ / "c" / "HELLO.TXT") << "hello from the host\r\n";
  std::ofstream(root_ / "c" / "CHECK.BAT")
      << "@echo off\r\nmode co81\r\nif errorlevel 1 echo mode failed with one\r\n";
  fs::create_directories(root_ / "d");
  // Each expected text holds PC memory in hex or a word echoed after a wait has succeeded. Row 84h
  // of the data area counts from 0, so 50 rows read as 31h, which is 49; "01 28" is mode 1 with 40
  // columns. Programs that give no text to wait for get a fixed second. The busy ones run for 5
  // seconds, so a peek one second in falls within the call.
  const struct {
    const char* what;
    std::vector<std::string> options;
    std::string script;
    std::string expected;  // in standard output
  } kCases[] = {
      {"InDOS is 1 at the prompt", {}, "peek 0060:0325 1\n", "0060:0325 01\n"},
      {"the key-waiting viewer has InDOS 0",
       {},
       "type \"view hello.txt\\r\"\nwait-for \"Esc quits\"\npeek 0060:0325 1\n",
       "0060:0325 00\n"},
      {"a disk call in progress is outside DOS",
       {},
       "type \"diskbusy 5\\r\"\nwait-for \"Disk busy for 5 seconds\"\nwait 1s\n"
       "peek 0060:0325 1\n",
       "0060:0325 00\n"},
      {"DOS kept busy",
       {},
       "type \"dosbusy 5\\r\"\nwait-for \"DOS busy for 5 seconds\"\nwait 1s\n"
       "peek 0060:0325 1\n",
       "0060:0325 01\n"},
      {"CD into a new folder",
       {},
       "type \"md sub\\r\"\ntype \"cd sub\\r\"\nwait-for \"C:\\SUB>\"\necho \"in\"\n",
       "in\n"},
      {"a program from Z: changes the mode and the data area",
       {"--adapter", "cga"},
       "type \"z:mode co40\\r\"\nwait 1s\npeek 0040:0049 2\n",
       "0040:0049 01 28\n"},
      {"MODE with 50 rows on VGA",
       {},
       "type \"mode co80,50\\r\"\nwait 1s\npeek 0040:0084 1\n",
       "0040:0084 31\n"},
      {"the page switcher shows page 1",
       {"--adapter", "cga"},
       "type \"page 1\\r\"\nwait-for \"Page 1\"\npeek 0040:0062 1\n",
       "0040:0062 01\n"},
      {"a graphics mode",
       {"--adapter", "cga"},
       "type \"graph\\r\"\nwait 1s\npeek 0040:0049 1\n",
       "0040:0049 04\n"},
      {"an exit code seen by IF ERRORLEVEL",
       {},
       "type \"check\\r\"\nwait-for \"mode failed with one\"\necho \"seen\"\n",
       "seen\n"},
      {"the critical-error prompt on a drive that is not ready",
       {"--drive", "D=" + (root_ / "d").string() + ":notready"},
       "type \"dir d:\\r\"\nwait-for \"Abort, Retry, Fail?\"\ntype \"f\"\n"
       "wait-for \"Fail on INT 24\"\necho \"failed\"\n",
       "failed\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = Headless("-");
    args.insert(args.end(), c.options.begin(), c.options.end());
    // The prompt is awaited first in every case, so keys and peeks meet a shell that is ready
    // rather than a PC still booting.
    const Result r = RunPc(args, "wait-for \"C:\\>\"\n" + c.script);
    EXPECT_EQ(r.status, exit_status::kOk) << r.err;
    EXPECT_TRUE(Has(r.out, c.expected)) << r.out;
  }
}

TEST_F(PcCommand, TheBootCommandIsTypedAtTheFirstPrompt) {
  const Result r = RunPc(
      {"--headless", "--script", "-", "--drive", "C=" + (root_ / "c").string(), "--run", "ver"},
      "wait-for \"Version 6.22\"\nscreen\n");
  EXPECT_EQ(r.status, exit_status::kOk) << r.err;
  // The nine characters are the prompt, "ver", its line end and one blank line: the prompt is at
  // the very top of the screen and the command was typed once.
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
  // One line end for the message and 25 for the rows of the screen; more lines do no harm.
  EXPECT_GE(std::count(r.err.begin(), r.err.end(), '\n'), 26) << r.err;
}

// Two PCs writing to one folder would lose data: the first one's lock refuses the second
// at start, naming the folder; read-only mappings share it.
TEST_F(PcCommand, AFolderMappedWritableByARunningPcIsRefusedToASecondOne) {
  const std::string folder = (root_ / "c").string();
  // The first PC waits for its script on standard input, holding its drives meanwhile.
  int in[2];
  // RunPc returns only after its PC has ended, so this one is started by hand: it has to keep
  // running while others try for its folder.
  ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> argv_text = {PC_BINARY, "--headless", "--script",
                                        "-",       "--drive",    "C=" + folder};
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t first = 0;
  ASSERT_EQ(posix_spawn(&first, PC_BINARY, &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  // Until the first PC holds its lock (seen in /proc/locks, so that no probe of ours can
  // get in its way), or it has ended.
  struct stat folder_info {};
  ASSERT_EQ(::stat(folder.c_str(), &folder_info), 0);
  // A line in /proc/locks gives the holder's process id between blanks and the file as
  // major:minor:inode. The delimiters make whole numbers match: " 123 " is not found in " 1234 ".
  const std::string inode = ":" + std::to_string(folder_info.st_ino) + " ";
  const std::string holder = " " + std::to_string(first) + " ";
  bool locked = false;
  // The tries are a millisecond or more apart, so a PC that never takes its lock fails the test
  // after ten seconds or a little longer.
  for (int tries = 0; tries < 10000 && !locked; ++tries) {
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
      if (Has(line, "FLOCK") && Has(line, holder) && Has(line + " ", inode)) locked = true;
    }
    int wstatus = 0;
    // With WNOHANG the result is 0 while the child runs, so a first PC that fails at start ends
    // the test here and not after all the tries.
    ASSERT_EQ(::waitpid(first, &wstatus, WNOHANG), 0) << "the first pc ended";
    if (!locked) ::usleep(1000);
  }
  ASSERT_TRUE(locked);

  const std::string script = WriteScript("poweroff\n");
  const Result second = RunPc(Headless(script));
  EXPECT_EQ(second.status, exit_status::kUsage);
  EXPECT_TRUE(Has(second.err, "drive C: the folder " + folder + " is in use by another pc"))
      << second.err;
  // A quota still leaves the folder writable, so this one is refused as well; the :ro mapping
  // after it gets in while the first PC is running.
  const Result other_letter = RunPc({"--headless", "--script", script, "--drive",
                                     "C=" + (root_ / "c").string() + ":quota=100000"});
  EXPECT_EQ(other_letter.status, exit_status::kUsage) << other_letter.err;
  const Result read_only =
      RunPc({"--headless", "--script", script, "--drive", "C=" + folder + ":ro"});
  EXPECT_EQ(read_only.status, exit_status::kOk) << read_only.err;

  ASSERT_EQ(::write(in[1], "poweroff\n", 9), 9);
  ::close(in[1]);
  int wstatus = 0;
  // The first PC must have ended before the folder is tried again, because it holds the lock while
  // it runs.
  ASSERT_EQ(::waitpid(first, &wstatus, 0), first);
  EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == exit_status::kOk);
  // Once it is off, the folder is free again; nothing was added to it.
  EXPECT_EQ(RunPc(Headless(script)).status, exit_status::kOk);
  EXPECT_TRUE(fs::is_empty(root_ / "c"));
}

}  // namespace
}  // namespace pc::host
