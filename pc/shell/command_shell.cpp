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

dos::ProgramSpec CommandShellSpec() {
  dos::ProgramSpec spec;
  spec.name = std::string(kShellName);
  spec.file_size = kListedFileSize;
  spec.data_paragraphs = shell_memory::kDataParagraphs;
  spec.stack_bytes = shell_memory::kStackBytes;
  // Exactly its load image, so that the programs it starts get the rest of memory.
  spec.min_paragraphs = 0;
  spec.max_paragraphs = 0;
  spec.create = [] { return std::make_unique<CommandShell>(); };
  return spec;
}

}  // namespace pc::shell
