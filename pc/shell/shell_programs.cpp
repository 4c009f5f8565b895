/*
 * Fills a program registry with the shell and the programs that go with it, and sets up a DOS
 * configuration to start that shell. AddShellPrograms makes sure there is a registry, has
 * RegisterShellPrograms fill it, and then sets the shell's path.
 */
#include "pc/shell/shell_programs.h"

#include <memory>

#include "pc/shell/command_shell.h"
#include "pc/shell/programs/z_programs.h"
#include "tsr/tsr_programs.h"

namespace pc::shell {

void RegisterShellPrograms(dos::ProgramRegistry& registry) {
  registry.Add(CommandShellProgram());
  registry.Add(ModeProgram());
  registry.Add(PageProgram());
  registry.Add(ViewProgram());
  registry.Add(GraphProgram());
  registry.Add(DiskBusyProgram());
  registry.Add(DosBusyProgram());
  registry.Add(SideKickLookalikeProgram());
  registry.Add(MoreProgram());
  registry.Add(FindProgram());
  registry.Add(SortProgram());
  registry.Add(HelpProgram());
  registry.Add(TreeProgram());
  registry.Add(DelTreeProgram());
  registry.Add(ChoiceProgram());
  registry.Add(MoveProgram());
  registry.Add(XCopyProgram());
  registry.Add(FcProgram());
  registry.Add(MemProgram());
  registry.Add(AttribProgram());
  tsr::RegisterTsrPrograms(registry);
}

void AddShellPrograms(dos::DosConfig& config) {
  // A registry that is already there is kept and added to, so its other programs stay available.
  if (!config.programs) config.programs = std::make_shared<dos::ProgramRegistry>();
  RegisterShellPrograms(*config.programs);
  config.shell = "Z:\\" + std::string(kShellName);
}

}  // namespace pc::shell
