// The `pc` command line: the machine (adapter, DOS version, ROM, drives, a command to run
// at boot) and the mode (interactive in the terminal, or headless following a script).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "pc/dos/dos_config.h"
#include "pc/machine_config.h"
#include "pc/video/video_adapter.h"

namespace pc::host {

struct PcOptions {
  AdapterType adapter = AdapterType::kVga;
  dos::DosVersion dos = dos::DosVersion::k6_22;
  RomType rom = RomType::kPlain;
  std::vector<dos::DriveConfig> drives;  // C: always among them after parsing
  std::string boot_command;              // typed at the first prompt; empty for none
  bool headless = false;
  std::string script;  // headless: a file, or "-" for standard input
  bool true_colour = false;
  uint64_t cpu_hz = kDefaultCpuHz;  // --cpu-mhz
  unsigned trace_topics = 0;        // --trace
};

// What parsing gave: options to run with, or a text to print (help on standard output,
// an error on standard error) and the exit status to leave with.
struct OptionsOutcome {
  std::optional<PcOptions> options;
  std::string message;
  bool message_is_error = false;
  int exit_status = 0;
};

OptionsOutcome ParseOptions(int argc, const char* const* argv);

// "C=FOLDER[:ro][:notready][:wp][:quota=BYTES]"; the error message otherwise.
std::variant<dos::DriveConfig, std::string> ParseDriveOption(const std::string& option);

// Where C: lives when no --drive C= is given: $XDG_DATA_HOME/quill-pc/c, by default
// ~/.local/share/quill-pc/c, or ./drive_c when there is no home folder.
std::filesystem::path DefaultDriveCFolder();

// Whether the terminal says it draws 24-bit colour: COLORTERM set to "truecolor" or
// "24bit" (null when the variable is not set). --true-colour asks for it regardless.
bool TerminalSaysTrueColour(const char* colorterm);

// Names as the options spell them: "vga", "ega-mono".
std::string AdapterOptionName(AdapterType type);

}  // namespace pc::host
