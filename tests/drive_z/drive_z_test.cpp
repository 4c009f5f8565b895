// The built-in drive as one place assembles it: QUILL, QVIEW and the shell are on it, and
// HELP has a line for every program there.
#include "drive_z/drive_z.h"

#include <gtest/gtest.h>

#include <string>

#include "pc/dos/dos_program.h"
#include "pc/dos/file_system.h"
#include "pc/shell/help_text.h"

namespace pc::drive_z {
namespace {

TEST(DriveZ, HoldsTheProgramsAndHelpKnowsEachOfThem) {
  dos::ProgramRegistry registry;
  RegisterPrograms(registry);
  for (const char* name : {"COMMAND.COM", "QUILL.COM", "QVIEW.EXE", "POPDEMO.COM", "MODLIST.COM"}) {
    EXPECT_NE(registry.Find(name), nullptr) << name;
  }
  for (const dos::BuiltinFile& file : registry.Files()) {
    const std::string command = file.name.substr(0, file.name.find('.'));
    EXPECT_NE(shell::FindCommandHelp(command), nullptr) << "HELP has no line for " << file.name;
  }
}

}  // namespace
}  // namespace pc::drive_z
