// The `qview` command: see host/qview/qview_command.h.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "host/qview/qview_command.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return pc::qview::RunQviewCommand(args, {std::cout, std::cerr, isatty(STDOUT_FILENO) == 1});
}
