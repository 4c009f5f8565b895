// The `qview` command: see host/qview/qview_command.h.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "host/qview/qview_command.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  int status = 0;
  {
    const std::vector<std::string> args(argv + 1, argv + argc);
    status = pc::qview::RunQviewCommand(args, {std::cout, std::cerr, isatty(STDOUT_FILENO) == 1});
  }
  // Every output is written and closed by now: what is left is freeing memory and running
  // destructors, which the process's end does for nothing. Only the streams need emptying.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  _exit(status);
}
