/*
 * Gives running programs access to the machine and holds the registry of built-in programs. Add
 * and AddFunction fill a map keyed by upper-case name, Find looks a program up there, and Files
 * turns the map into a directory listing.
 */
#include "pc/dos/dos_program.h"

#include <cctype>

#include "pc/dos/dos_data_layout.h"
#include "pc/dos/file_system.h"
#include "pc/machine.h"

namespace pc::dos {

namespace {

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

class FunctionProgram : public DosProgram {
 public:
  explicit FunctionProgram(std::function<void(Process&)> main) : main_(std::move(main)) {}
  void Main(Process& process) override { main_(process); }

 private:
  std::function<void(Process&)> main_;
};

}  // namespace

Cpu& Process::cpu() const {
  return machine_.cpu();
}
Memory& Process::memory() const {
  return machine_.memory();
}
Registers& Process::r() const {
  return machine_.regs();
}

// The reference is to the live registers, so a later interrupt changes what it shows.
Registers& Process::Int(uint8_t vector) const {
  machine_.cpu().Interrupt(vector);
  return machine_.regs();
}

uint16_t ProgramInfo::image_paragraphs() const {
  return static_cast<uint16_t>(psp::kParagraphs + code_paragraphs() + data_paragraphs +
                               stack_paragraphs());
}

void ProgramRegistry::Add(ProgramInfo info) {
  info.name = Upper(info.name);
  // The key is a separate copy because the assignment moves from info.name.
  std::string key = info.name;
  programs_[key] = std::move(info);
}

void ProgramRegistry::AddFunction(std::string name, std::function<void(Process&)> main,
                                  ProgramInfo info) {
  info.name = std::move(name);
  // Each load gets a new object with its own copy of the function.
  info.create = [main = std::move(main)] { return std::make_unique<FunctionProgram>(main); };
  Add(std::move(info));
}

const ProgramInfo* ProgramRegistry::Find(std::string_view name) const {
  const auto it = programs_.find(Upper(name));
  return it == programs_.end() ? nullptr : &it->second;
}

std::vector<BuiltinFile> ProgramRegistry::Files() const {
  std::vector<BuiltinFile> files;
  files.reserve(programs_.size());
  for (const auto& [name, info] : programs_) {
    // The PSP is not part of a file: the default 0200h code bytes alone give 32 paragraphs, listed
    // as 512 bytes.
    const uint32_t size = info.file_size != 0
                              ? info.file_size
                              : (uint32_t{info.image_paragraphs()} - psp::kParagraphs) * 16u;
    files.push_back({name, size});
  }
  return files;
}

}  // namespace pc::dos
