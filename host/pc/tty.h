// The controlling terminal, opened as /dev/tty so that standard output stays free: raw
// mode through termios (saved first and put back by RestoreMode or the destructor),
// whole writes, reads of what is there, and the window size.
#pragma once

#include <termios.h>

#include <memory>
#include <string>
#include <string_view>

#include "host/pc/terminal_frame.h"

namespace pc::host {

class Tty {
 public:
  // Null, with the reason in `error`, when there is no terminal to open.
  static std::unique_ptr<Tty> Open(std::string& error, const char* path = "/dev/tty");
  ~Tty();
  Tty(const Tty&) = delete;
  Tty& operator=(const Tty&) = delete;

  int fd() const { return fd_; }
  // No echo, no line editing, no signals from keys, no output processing, 8-bit bytes.
  bool EnterRawMode(std::string& error);
  void RestoreMode();
  bool raw() const { return raw_; }
  const termios& saved_mode() const { return saved_; }

  // Writes everything, waiting as the terminal takes it; false when it is gone.
  bool Write(std::string_view bytes);
  // What has arrived, without waiting (call when poll says the terminal is readable).
  // Sets `closed` when the terminal hung up.
  std::string ReadAvailable(bool& closed);
  TerminalSize Size() const;

 private:
  explicit Tty(int fd) : fd_(fd) {}
  int fd_ = -1;
  termios saved_{};
  bool raw_ = false;
};

}  // namespace pc::host
