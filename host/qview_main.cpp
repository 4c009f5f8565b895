// The `qview` command: see host/qview/qview_command.h.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "host/qview/qview_command.h"

// The standard streams stay synchronised with C's: unsynchronised, they would allocate six
// buffers of their own at start-up (six heap pages touched) for output that goes out once.
int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return pc::qview::RunQviewCommand(args, {std::cout, std::cerr, isatty(STDOUT_FILENO) == 1});
}
