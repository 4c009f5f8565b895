/*
 * Fills a program registry with the built-in programs and makes a DOS configuration start its
 * shell from among them. AddTo ensures that a registry exists, then hands it to RegisterPrograms,
 * which can also be called alone on a registry the caller owns.
 */
#include "drive_z/drive_z.h"

#include <memory>
#include <string>

#include "pc/shell/command_shell.h"
#include "pc/shell/programs/z_programs.h"
#include "quill/quill.h"
#include "qview/qview.h"
#include "tsr/programs/tsr_programs.h"

namespace pc::drive_z {

// A new program of Z: is one line here.
void RegisterPrograms(dos::ProgramRegistry& registry) {
  // Adding replaces a program of the same name, so if two lines here share a name, the later one
  // wins.
  registry.Add(shell::CommandShellProgram());
  registry.Add(shell::ModeProgram());
  registry.Add(shell::PageProgram());
  registry.Add(shell::ViewProgram());
  registry.Add(shell::GraphProgram());
  registry.Add(shell::DiskBusyProgram());
  registry.Add(shell::DosBusyProgram());
  registry.Add(shell::SideKickLookalikeProgram());
  registry.Add(shell::MoreProgram());
  registry.Add(shell::FindProgram());
  registry.Add(shell::SortProgram());
  registry.Add(shell::HelpProgram());
  registry.Add(shell::TreeProgram());
  registry.Add(shell::DelTreeProgram());
  registry.Add(shell::ChoiceProgram());
  registry.Add(shell::MoveProgram());
  registry.Add(shell::XCopyProgram());
  registry.Add(shell::FcProgram());
  registry.Add(shell::MemProgram());
  registry.Add(shell::AttribProgram());
  registry.Add(shell::LabelProgram());
  registry.Add(shell::SubstProgram());
  // This call is handed the whole registry and adds its programs itself, so one line can bring in
  // several.
  tsr::RegisterTsrPrograms(registry);
  registry.Add(quill::QuillProgram());
  qview::RegisterQview(registry);
}

void AddTo(dos::DosConfig& config) {
  // A registry already set is kept and filled in place, so other holders of the shared pointer see
  // the additions; a null one must be made before the dereference below.
  if (!config.programs) config.programs = std::make_shared<dos::ProgramRegistry>();
  RegisterPrograms(*config.programs);
  config.shell = "Z:\\" + std::string(shell::kShellName);
}

}  // namespace pc::drive_z
