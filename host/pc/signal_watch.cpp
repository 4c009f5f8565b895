/*
 * Turns four signals into bytes on a non-blocking pipe, which Take empties in the order they came.
 * The constructor opens the pipe before it installs the handlers, and the destructor puts the old
 * handlers back before it closes the pipe. The handler works on file-static state alone;
 * PrepareEmergencyRestore fills in the part it needs to put the terminal back without the main
 * loop.
 */
#include "host/pc/signal_watch.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace pc::host {

namespace {

constexpr std::array<int, 4> kWatched = {SIGINT, SIGTERM, SIGHUP, SIGWINCH};
constexpr int kSignalExitBase = 128;  // the shell's convention: 128 + the signal number
constexpr size_t kMaxRestoreBytes = 256;

// The handler's state; see the header for why it is static.
int g_pipe[2] = {-1, -1};
volatile sig_atomic_t g_ending = 0;
volatile sig_atomic_t g_restore_ready = 0;
int g_restore_fd = -1;
termios g_restore_mode{};
char g_restore_bytes[kMaxRestoreBytes];
size_t g_restore_length = 0;
struct sigaction g_previous[kWatched.size()];
struct sigaction g_previous_pipe;

// The first ending signal sets g_ending and queues its byte. A later one, with a restore prepared,
// exits from here: SIGINT (2) gives status 130.
void OnSignal(int sig) {
  // The write may change errno, which the interrupted code may be about to read.
  const int saved_errno = errno;
  if (sig != SIGWINCH) {
    if (g_ending && g_restore_ready) {
      // Only async-signal-safe calls from here on.
      ssize_t ignored = ::write(g_restore_fd, g_restore_bytes, g_restore_length);
      (void)ignored;
      ::tcsetattr(g_restore_fd, TCSANOW, &g_restore_mode);
      ::_exit(kSignalExitBase + sig);
    }
    g_ending = 1;
  }
  const unsigned char b = static_cast<unsigned char>(sig);
  ssize_t ignored = ::write(g_pipe[1], &b, 1);
  (void)ignored;
  errno = saved_errno;
}

}  // namespace

SignalWatch::SignalWatch() {
  // Non-blocking at both ends: a full pipe cannot hang the handler, and Take can read until
  // nothing is left.
  if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  g_ending = 0;
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (size_t i = 0; i < kWatched.size(); ++i) ::sigaction(kWatched[i], &sa, &g_previous[i]);
  // A terminal that went away shows as a failed write, not a killed process.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, &g_previous_pipe);
  ok_ = true;
}

SignalWatch::~SignalWatch() {
  if (!ok_) return;
  ClearEmergencyRestore();
  for (size_t i = 0; i < kWatched.size(); ++i) ::sigaction(kWatched[i], &g_previous[i], nullptr);
  ::sigaction(SIGPIPE, &g_previous_pipe, nullptr);
  ::close(g_pipe[0]);
  ::close(g_pipe[1]);
  g_pipe[0] = g_pipe[1] = -1;
}

int SignalWatch::fd() const {
  return g_pipe[0];
}

std::vector<int> SignalWatch::Take() {
  std::vector<int> signals;
  unsigned char buf[64];
  while (true) {
    const ssize_t n = ::read(g_pipe[0], buf, sizeof buf);
    if (n <= 0) break;
    signals.insert(signals.end(), buf, buf + n);
  }
  return signals;
}

void SignalWatch::PrepareEmergencyRestore(int tty_fd, const termios& mode, std::string_view bytes) {
  // Lowered before the data changes and raised after it: the handler uses the data only while this
  // is set.
  g_restore_ready = 0;
  g_restore_fd = tty_fd;
  g_restore_mode = mode;
  g_restore_length = std::min(bytes.size(), kMaxRestoreBytes);
  std::memcpy(g_restore_bytes, bytes.data(), g_restore_length);
  g_restore_ready = 1;
}

void SignalWatch::ClearEmergencyRestore() {
  g_restore_ready = 0;
}

}  // namespace pc::host
