// Signals for the terminal front end. SIGINT, SIGTERM and SIGHUP end the front end (which
// restores the terminal first), SIGWINCH reports a resize; each is written as a byte to a
// pipe that the main loop polls beside the terminal. Should a second ending signal come
// before the loop has seen the first (the loop is stuck), the handler restores the
// terminal itself, from bytes and a mode prepared in advance, and exits.
//
// A signal handler can only reach static state, so there is one watch per process.
#pragma once

#include <termios.h>

#include <string_view>
#include <vector>

namespace pc::host {

class SignalWatch {
 public:
  SignalWatch();   // installs the handlers
  ~SignalWatch();  // puts the previous handlers back
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  bool ok() const { return ok_; }
  int fd() const;  // readable when a signal came
  // The signals since the last call, in order.
  std::vector<int> Take();

  // What the handler writes to `tty_fd` and the mode it sets there, if it must restore
  // the terminal on its own. `bytes` is copied (and cut to a fixed size).
  static void PrepareEmergencyRestore(int tty_fd, const termios& mode, std::string_view bytes);
  static void ClearEmergencyRestore();

 private:
  bool ok_ = false;
};

}  // namespace pc::host
