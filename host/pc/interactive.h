// The PC in the terminal: the displayed screen drawn on the alternate screen, host keys
// fed to the keyboard controller as make and break codes, the virtual clock paced to the
// wall clock (sleeping in poll() while the PC idles), the bell rung on the terminal, and
// the terminal put back on every way out: quit key, signal, hang-up or machine fault.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "host/render/ansi_renderer.h"
#include "pc/machine_config.h"

namespace pc::host {

struct InteractiveSetup {
  MachineConfig machine;
  std::string adapter_name;         // for the status line: "VGA"
  std::vector<std::string> drives;  // for the status line: "C: ~/pc/c"
  std::string boot_command;         // typed at the first prompt; empty for none
  render::AnsiOptions colours;
  std::string tty_path = "/dev/tty";
};

// Returns the exit status: 0 after the quit key or a hang-up, 128 + the signal number
// after SIGINT, SIGTERM or SIGHUP, 2 without a terminal, 3 after a machine fault (whose
// report goes to `err` once the terminal is restored).
int RunInteractive(InteractiveSetup setup, std::ostream& err);

}  // namespace pc::host
