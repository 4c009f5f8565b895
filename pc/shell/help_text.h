// What each command of the DOS prompt is for and how it is typed: the text "/?" shows
// after a command's name, and the one line per command that HELP lists.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace pc::shell {

struct CommandHelp {
  std::string_view name;     // "DIR"
  std::string_view summary;  // one line: what it does
  std::string_view usage;    // the lines after it, CR LF between them
};

// Every command, internal ones and those on Z:, in alphabetical order.
std::span<const CommandHelp> AllCommandHelp();
const CommandHelp* FindCommandHelp(std::string_view upper_name);
// The summary, a blank line and the usage, lines ended by CR LF.
std::string HelpText(const CommandHelp& help);

}  // namespace pc::shell
