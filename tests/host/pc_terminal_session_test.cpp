// The interactive front end in a pseudo-terminal: what it sends the terminal, how it
// answers the terminal's replies, and that the terminal is put back on every way out.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <string>

#include "host/pc/exit_status.h"
#include "host/pc/interactive.h"
#include "pc_echo_machine.h"

namespace pc::host {
namespace {

using testing::EchoMachine;
using testing::FaultingMachine;

// Bounds every wait so that a broken front end fails the test instead of hanging it.
constexpr auto kPatience = std::chrono::seconds(30);
constexpr int kSignalExitBase = 128;

class PtySession {
 public:
  // Starts the front end with the machine in a child process on a new pseudo-terminal.
  PtySession(MachineConfig machine, int cols = 90, int rows = 30) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    if (::openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) {
      ADD_FAILURE() << "openpty failed";
      return;
    }
    ::tcgetattr(slave_, &original_);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(master_);
      ::login_tty(::dup(slave_));
      InteractiveSetup setup;
      setup.machine = std::move(machine);
      setup.adapter_name = "VGA";
      setup.drives = {"C: test"};
      const int status = RunInteractive(std::move(setup), std::cerr);
      std::cerr.flush();
      ::_exit(status);
    }
  }
  ~PtySession() {
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(master_);
    ::close(slave_);
  }

  // Reads until `needle` appears after `from` in the output; false at the end of patience.
  bool ReadUntil(const std::string& needle, size_t from = 0) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (output_.find(needle, from) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (!ReadSome(100)) return false;
    }
    return true;
  }
  void Write(const std::string& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void Resize(int cols, int rows) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    ::ioctl(master_, TIOCSWINSZ, &ws);
  }
  void Signal(int sig) { ::kill(pid_, sig); }

  // Waits for the child to end, reading what it still writes; its exit status, or -1.
  int Wait() {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    int wstatus = 0;
    while (::waitpid(pid_, &wstatus, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) return -1;
      ReadSome(50);
    }
    waited_ = true;
    while (ReadSome(0)) {
    }
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  }

  const std::string& output() const { return output_; }
  // The terminal's mode now, as against before the front end started.
  bool ModeRestored() const {
    termios now{};
    ::tcgetattr(slave_, &now);
    return now.c_iflag == original_.c_iflag && now.c_oflag == original_.c_oflag &&
           now.c_lflag == original_.c_lflag && now.c_cflag == original_.c_cflag &&
           now.c_cc[VMIN] == original_.c_cc[VMIN] && now.c_cc[VTIME] == original_.c_cc[VTIME];
  }
  bool ModeIsRaw() const {
    termios now{};
    ::tcgetattr(slave_, &now);
    return (now.c_lflag & (ICANON | ECHO | ISIG)) == 0;
  }

 private:
  bool ReadSome(int timeout_ms) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return timeout_ms != 0;
    char buf[8192];
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    output_.append(buf, static_cast<size_t>(n));
    return true;
  }

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  bool waited_ = false;
  termios original_{};
  std::string output_;
};

const std::string kCtrlBracket = "\x1d";

void ExpectRestored(const PtySession& s) {
  const std::string& out = s.output();
  const size_t alt = out.find("\x1b[?1049h");
  ASSERT_NE(alt, std::string::npos);
  for (const char* seq : {"\x1b[<u", "\x1b[>4m", "\x1b[?7h", "\x1b[?25h", "\x1b[?1049l"}) {
    EXPECT_NE(out.find(seq, alt), std::string::npos) << "missing restore sequence " << seq + 1;
  }
  EXPECT_TRUE(s.ModeRestored());
}

TEST(TerminalSession, StartsOnTheAlternateScreenAndAsksHowKeysAreReported) {
  PtySession s(EchoMachine());
  ASSERT_TRUE(s.ReadUntil("echo>"));
  const std::string& out = s.output();
  const size_t alt = out.find("\x1b[?1049h");
  ASSERT_NE(alt, std::string::npos);
  EXPECT_LT(alt, out.find("\x1b[?7l"));
  // kitty's flags are asked before the device attributes, which every terminal answers.
  const size_t kitty = out.find("\x1b[?u");
  ASSERT_NE(kitty, std::string::npos);
  EXPECT_LT(kitty, out.find("\x1b[c"));
  EXPECT_TRUE(s.ModeIsRaw());
  // The status line under the 25 rows, with the quit key.
  ASSERT_TRUE(s.ReadUntil("Ctrl-] q: quit"));
  EXPECT_NE(out.find("\x1b[26H"), std::string::npos);
  EXPECT_NE(out.find("mode 03h, 25 rows, page 0"), std::string::npos);
  s.Write(kCtrlBracket + "q");
  EXPECT_EQ(s.Wait(), exit_status::kOk);
}

TEST(TerminalSession, TheQuitKeyPutsTheTerminalBack) {
  PtySession s(EchoMachine());
  ASSERT_TRUE(s.ReadUntil("echo>"));
  s.Write(kCtrlBracket);
  s.Write("q");
  EXPECT_EQ(s.Wait(), exit_status::kOk);
  ExpectRestored(s);
}

// Ctrl-] Del sends Ctrl-Alt-Del: the PC restarts (the machine boots again, counted on its
// screen) and the front end goes on with it.
TEST(TerminalSession, CtrlBracketDelRestartsThePc) {
  MachineConfig machine = EchoMachine();
  auto boots = std::make_shared<int>(0);
  machine.boot = [boots, echo_loop = machine.boot](Machine& m) {
    ++*boots;
    for (const char c : "boot " + std::to_string(*boots) + " ") {
      testing::Teletype(m, static_cast<uint8_t>(c));
    }
    echo_loop(m);
  };
  PtySession s(std::move(machine));
  ASSERT_TRUE(s.ReadUntil("boot 1 echo>"));
  s.Write("ab");
  ASSERT_TRUE(s.ReadUntil("ab"));
  s.Write(kCtrlBracket + "\x1b[3~");
  ASSERT_TRUE(s.ReadUntil("boot 2 echo>"));
  s.Write(kCtrlBracket + "q");
  EXPECT_EQ(s.Wait(), exit_status::kOk);
  ExpectRestored(s);
}

TEST(TerminalSession, SigtermPutsTheTerminalBack) {
  PtySession s(EchoMachine());
  ASSERT_TRUE(s.ReadUntil("echo>"));
  s.Signal(SIGTERM);
  EXPECT_EQ(s.Wait(), kSignalExitBase + SIGTERM);
  ExpectRestored(s);
}

TEST(TerminalSession, SighupPutsTheTerminalBack) {
  PtySession s(EchoMachine());
  ASSERT_TRUE(s.ReadUntil("echo>"));
  s.Signal(SIGHUP);
  EXPECT_EQ(s.Wait(), kSignalExitBase + SIGHUP);
  ExpectRestored(s);
}

TEST(TerminalSession, AMachineFaultIsReportedAfterTheTerminalIsBack) {
  PtySession s(FaultingMachine(TicksFromMilliseconds(300)));
  EXPECT_EQ(s.Wait(), exit_status::kMachineFault);
  ExpectRestored(s);
  const size_t restored = s.output().find("\x1b[?1049l");
  const size_t report = s.output().find("machine fault");
  ASSERT_NE(report, std::string::npos) << s.output();
  EXPECT_GT(report, restored);
  EXPECT_NE(s.output().find("4000:0000", report), std::string::npos);
}

TEST(TerminalSession, TypedKeysReachThePcsScreen) {
  PtySession s(EchoMachine());
  ASSERT_TRUE(s.ReadUntil("echo>"));
  const size_t prompt = s.output().find("echo>");
  s.Write("QZ");
  ASSERT_TRUE(s.ReadUntil("Z", prompt));
  EXPECT_LT(s.output().find('Q', prompt), s.output().find('Z', prompt));
  s.Write(kCtrlBracket + "q");
  EXPECT_EQ(s.Wait(), exit_status::kOk);
}

// A program in mode 04h fills its left half in colour 1 (bright cyan) and, after a key,
// its right half in colour 2 (bright magenta): the terminal gets the picture in half
// blocks, then only the cells that changed.
TEST(TerminalSession, AGraphicsModeShowsItsPictureAndThenOnlyChanges) {
  MachineConfig config;
  config.boot = [](Machine& m) {
    auto fill = [&m](int x0, uint8_t colour) {
      for (int y = 0; y < 200; ++y) {
        for (int x = x0; x < x0 + 160; ++x) {
          m.regs().ax = static_cast<uint16_t>(0x0C00 | colour);
          m.regs().bx = 0;
          m.regs().cx = static_cast<uint16_t>(x);
          m.regs().dx = static_cast<uint16_t>(y);
          m.cpu().Interrupt(testing::echo::kVideoVector);
        }
      }
    };
    m.regs().ax = 0x0004;
    m.cpu().Interrupt(testing::echo::kVideoVector);
    fill(0, 1);
    m.regs().set_ah(testing::echo::kReadKey);
    m.cpu().Interrupt(testing::echo::kKeyboardVector);
    fill(160, 2);
    while (true) {
      m.regs().set_ah(testing::echo::kReadKey);
      m.cpu().Interrupt(testing::echo::kKeyboardVector);
    }
  };
  PtySession s(std::move(config), 80, 24);
  ASSERT_TRUE(s.ReadUntil("VGA mode 04h"));
  ASSERT_TRUE(s.ReadUntil("106m"));  // the terminal's bright cyan as background
  const size_t drawn = s.output().size();
  s.Write("x");
  ASSERT_TRUE(s.ReadUntil("105m", drawn));  // bright magenta
  EXPECT_EQ(s.output().find("\x1b[2J", drawn), std::string::npos);
  s.Write(kCtrlBracket + "q");
  EXPECT_EQ(s.Wait(), exit_status::kOk);
}

TEST(TerminalSession, TheBellRingsTheTerminalAndMarksTheStatus) {
  PtySession s(EchoMachine());
  ASSERT_TRUE(s.ReadUntil("echo>"));
  const size_t before = s.output().size();
  s.Write("\x07");  // Ctrl-G: the echo machine writes BEL back, and the BIOS beeps
  ASSERT_TRUE(s.ReadUntil("\a", before));
  ASSERT_TRUE(s.ReadUntil("\xE2\x99\xAA", before));
  s.Write(kCtrlBracket + "q");
  EXPECT_EQ(s.Wait(), exit_status::kOk);
}

struct ReplyCase {
  const char* terminal;
  std::string replies;
  std::string expected;
  const char* status;
};

const ReplyCase kReplies[] = {
    {"kitty", "\x1b[?0u\x1b[?62;c", "\x1b[>1u", "kitty keys"},
    {"xterm", "\x1b[?64;1;2;22c", "\x1b[>4;2m", "xterm keys"},
};

TEST(TerminalSession, TheTerminalsRepliesChooseTheKeyboardProtocol) {
  for (const auto& c : kReplies) {
    // Wide enough for the whole status line, which ends in the protocol's name.
    PtySession s(EchoMachine(), 120);
    ASSERT_TRUE(s.ReadUntil("\x1b[c")) << c.terminal;
    const size_t asked = s.output().size();
    s.Write(c.replies);
    EXPECT_TRUE(s.ReadUntil(c.expected, asked)) << c.terminal;
    EXPECT_TRUE(s.ReadUntil(c.status, asked)) << c.terminal;
    // With the protocol on, Ctrl-Tab arrives as such; the echo machine ignores it, and
    // the quit key still works in the protocol's form (Ctrl-] as CSI 93;5u).
    s.Write("\x1b[9;5u\x1b[93;5uq");
    EXPECT_EQ(s.Wait(), exit_status::kOk) << c.terminal;
  }
}

// A terminal just the screen's size has no row for the status: the quit key shows on the
// screen's last row at start, and Ctrl-] with a key that is none of its own lists them
// without typing either key.
TEST(TerminalSession, WithoutRoomForTheStatusTheKeysAreStillFound) {
  PtySession s(EchoMachine(), 80, 25);
  ASSERT_TRUE(s.ReadUntil("echo>"));
  ASSERT_TRUE(s.ReadUntil("Ctrl-] q: quit, Ctrl-] ?: keys"));
  EXPECT_NE(s.output().find("\x1b[25;51H"), std::string::npos);
  const size_t asked = s.output().size();
  s.Write(kCtrlBracket + "x");
  ASSERT_TRUE(s.ReadUntil("b: Ctrl-Break  q: quit", asked));
  s.Write("Z");
  ASSERT_TRUE(s.ReadUntil("Z", asked));
  EXPECT_EQ(s.output().find('x', asked), std::string::npos);
  s.Write(kCtrlBracket + "q");
  EXPECT_EQ(s.Wait(), exit_status::kOk);
}

TEST(TerminalSession, FollowsResizesAndSaysWhenTheTerminalIsTooSmall) {
  PtySession s(EchoMachine());
  ASSERT_TRUE(s.ReadUntil("echo>"));
  s.Resize(60, 20);
  ASSERT_TRUE(s.ReadUntil("This terminal is 60x20;"));
  const size_t small = s.output().size();
  s.Resize(100, 30);
  ASSERT_TRUE(s.ReadUntil("echo>", small));
  s.Write(kCtrlBracket + "q");
  EXPECT_EQ(s.Wait(), exit_status::kOk);
  ExpectRestored(s);
}

}  // namespace
}  // namespace pc::host
