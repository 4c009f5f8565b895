/*
 * Opens a terminal device, switches it to raw mode and back, and moves bytes through its
 * descriptor. EnterRawMode saves whatever mode it finds, so it belongs before any other change of
 * mode. Only its success sets raw_, and RestoreMode does nothing without that. Reads and writes
 * interrupted by a signal are tried again.
 */
#include "host/pc/tty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pc::host {

namespace {
constexpr size_t kReadChunk = 4096;
constexpr TerminalSize kAssumedSize{80, 24};
}  // namespace

std::unique_ptr<Tty> Tty::Open(std::string& error, const char* path) {
  // O_NOCTTY keeps the open from making this the controlling terminal; O_CLOEXEC keeps the
  // descriptor from programs started later.
  const int fd = ::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = std::string("cannot open ") + path + ": " + std::strerror(errno);
    return nullptr;
  }
  if (!::isatty(fd)) {
    ::close(fd);
    error = std::string(path) + " is not a terminal";
    return nullptr;
  }
  return std::unique_ptr<Tty>(new Tty(fd));
}

Tty::~Tty() {
  RestoreMode();
  ::close(fd_);
}

bool Tty::EnterRawMode(std::string& error) {
  if (::tcgetattr(fd_, &saved_) != 0) {
    error = std::string("cannot read the terminal's mode: ") + std::strerror(errno);
    return false;
  }
  termios raw = saved_;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  // A blocking read returns as soon as one byte is there, with no timer.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(fd_, TCSAFLUSH, &raw) != 0) {
    error = std::string("cannot set the terminal's mode: ") + std::strerror(errno);
    return false;
  }
  raw_ = true;
  return true;
}

void Tty::RestoreMode() {
  if (!raw_) return;
  // TCSADRAIN: what we wrote (the restore sequences) goes out before the mode changes.
  ::tcsetattr(fd_, TCSADRAIN, &saved_);
  raw_ = false;
}

bool Tty::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      // A write may be partial: with 6 of 10 bytes taken, the next round sends the last 4.
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd p{fd_, POLLOUT, 0};
      ::poll(&p, 1, -1);
      continue;
    }
    return false;
  }
  return true;
}

std::string Tty::ReadAvailable(bool& closed) {
  closed = false;
  char buf[kReadChunk];
  while (true) {
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    // At most kReadChunk bytes a call; the rest waits for the next one.
    if (n > 0) return std::string(buf, static_cast<size_t>(n));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return {};
    closed = true;  // end of file or EIO: the terminal is gone
    return {};
  }
}

TerminalSize Tty::Size() const {
  winsize ws{};
  // A zero in either direction counts as unknown, so callers do not get an empty screen.
  if (::ioctl(fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return kAssumedSize;
  return TerminalSize{ws.ws_col, ws.ws_row};
}

}  // namespace pc::host
