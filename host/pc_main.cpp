// The `pc` command: the simulated PC in this terminal, or headless following a script.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>

#include "host/pc/drive_locks.h"
#include "host/pc/exit_status.h"
#include "host/pc/interactive.h"
#include "host/pc/machine_setup.h"
#include "host/pc/options.h"
#include "host/pc/script_runner.h"

namespace {

bool ReadScript(const std::string& path, std::string& text) {
  if (path == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return true;
  }
  // A folder opens as a stream on Linux and only fails on the first read, with an exception.
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  try {
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace pc::host;
  const OptionsOutcome parsed = ParseOptions(argc, argv);
  if (!parsed.options) {
    (parsed.message_is_error ? std::cerr : std::cout) << parsed.message;
    return parsed.exit_status;
  }
  const PcOptions& options = *parsed.options;
  // Held until the PC is switched off: no other pc writes to these folders meanwhile.
  std::string lock_message;
  const std::optional<DriveLocks> locks = DriveLocks::Take(options.drives, lock_message);
  if (!locks) {
    std::cerr << "pc: " << lock_message << '\n';
    return exit_status::kUsage;
  }
  if (options.headless) {
    std::string script;
    if (!ReadScript(options.script, script)) {
      std::cerr << "pc: cannot read the script " << options.script << '\n';
      return exit_status::kUsage;
    }
    return RunScript(script, BuildMachineConfig(options), options.boot_command, std::cout,
                     std::cerr);
  }
  InteractiveSetup setup;
  setup.machine = BuildMachineConfig(options);
  setup.adapter_name = pc::AdapterName(options.adapter);
  setup.drives = DriveDescriptions(options.drives);
  setup.boot_command = options.boot_command;
  if (options.true_colour || TerminalSaysTrueColour(std::getenv("COLORTERM")))
    setup.colours.colours = pc::render::ColourDepth::kTrueColour;
  return RunInteractive(std::move(setup), std::cerr);
}
