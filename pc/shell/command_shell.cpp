#include "pc/shell/command_shell.h"

#include <memory>

#include "pc/shell/shell_session.h"

namespace pc::shell {

namespace {

class CommandShell : public dos::DosProgram {
 public:
  void Main(dos::Process& process) override {
    ShellSession session(process);
    session.Run();
  }
};

// The size a shell of this kind has on disk.
constexpr uint32_t kListedFileSize = 54619;

}  // namespace

dos::ProgramInfo CommandShellProgram() {
  dos::ProgramInfo program;
  program.name = std::string(kShellName);
  program.file_size = kListedFileSize;
  program.data_paragraphs = shell_memory::kDataParagraphs;
  program.stack_bytes = shell_memory::kStackBytes;
  // Exactly its load image, so that the programs it starts get the rest of memory.
  program.min_paragraphs = 0;
  program.max_paragraphs = 0;
  program.create = [] { return std::make_unique<CommandShell>(); };
  return program;
}

}  // namespace pc::shell
