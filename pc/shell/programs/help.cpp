// HELP: every command of the prompt with one line about it, after a line saying what
// this PC is; HELP name shows what "name /?" shows.
#include <string>

#include "pc/shell/help_text.h"
#include "pc/shell/programs/program_support.h"
#include "pc/shell/programs/z_programs.h"
#include "pc/shell/this_pc.h"

namespace pc::shell {

namespace {

constexpr size_t kNameColumn = 10;
constexpr uint8_t kFailed = 1;

void Help(dos::Process& p) {
  DosClient dos = ClientFor(p);
  RequireDosVersion(dos, 5);
  const auto args = UpperArguments(p);
  if (!args.empty()) {
    const CommandHelp* help = FindCommandHelp(args[0]);
    if (help == nullptr) {
      dos.PrintLine("Help not available for this command - " + args[0]);
      ExitProgram(dos, kFailed);
    }
    dos.Print(HelpText(*help));
    return;
  }
  const uint16_t version = dos.Version();
  dos.PrintLine(ThisPcLine(dos) + ", DOS " + std::to_string(version >> 8) + "." +
                (static_cast<uint8_t>(version) < 10 ? "0" : "") +
                std::to_string(static_cast<uint8_t>(version)));
  dos.PrintLine("");
  for (const CommandHelp& h : AllCommandHelp()) {
    std::string line(h.name);
    line.resize(kNameColumn, ' ');
    dos.PrintLine(line + std::string(h.summary));
  }
  dos.PrintLine("");
  dos.PrintLine("Type a command followed by /? for how to use it.");
}

}  // namespace

dos::ProgramInfo HelpProgram() {
  return MakeZProgram("HELP.COM", Help);
}

}  // namespace pc::shell
