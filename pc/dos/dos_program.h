// The PC's programs are C++: a DosProgram is loaded by EXEC like a .COM or .EXE file and
// runs as a native routine bound in its own memory block. The registry lists them as the
// files of the built-in drive Z:, with the memory each one asks for.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pc/address.h"
#include "pc/cpu/native.h"
#include "pc/cpu/registers.h"

namespace pc {
class Machine;
class Cpu;
class Memory;
}  // namespace pc

namespace pc::dos {

struct BuiltinFile;

// What a running program is handed: its machine, its PSP and its memory, and a code area
// at PSP:0100h (so CS is the PSP segment, as for a .COM file) where it binds its stubs:
// its entry point comes first, then any interrupt handlers it installs.
class Process {
 public:
  Process(Machine& machine, uint16_t psp, FarPtr code_base, uint16_t code_size)
      : machine_(machine), psp_(psp), code_(machine, code_base, code_size) {}
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  Machine& machine() const { return machine_; }
  Cpu& cpu() const;
  Memory& memory() const;
  Registers& r() const;
  // INT n with the registers as set; returns them as the handler left them.
  Registers& Int(uint8_t vector) const;

  uint16_t psp() const { return psp_; }
  CodeArea& code() { return code_; }
  // The command tail as typed after the name (without the length byte and the 0Dh).
  const std::string& tail() const { return tail_; }
  // The full DOS path the program was loaded from ("Z:\\MODE.COM").
  const std::string& path() const { return path_; }
  uint16_t environment() const { return environment_; }
  // The data area of the load image, right after the code area (its size is what the
  // program declared), the first paragraph after the load image, and the top of the
  // block (the PSP word at 0002h when the program started).
  uint16_t data_segment() const { return data_segment_; }
  uint16_t image_end() const { return image_end_; }
  uint16_t memory_top() const { return memory_top_; }
  FarPtr initial_stack() const { return initial_stack_; }

 private:
  friend class Dos;
  Machine& machine_;
  uint16_t psp_;
  CodeArea code_;
  std::string tail_;
  std::string path_;
  uint16_t environment_ = 0;
  uint16_t data_segment_ = 0;
  uint16_t image_end_ = 0;
  uint16_t memory_top_ = 0;
  FarPtr initial_stack_;
};

class DosProgram {
 public:
  virtual ~DosProgram() = default;
  // Entered by a far call from EXEC with DS = ES = PSP and SS:SP on the program's stack.
  // Returning ends the program normally (exit code 0) through the INT 20h at PSP:0000h.
  virtual void Main(Process& process) = 0;
};

// How a program is listed and loaded. The memory fields work as in an .EXE header: the
// load image is the PSP, the code area and the data paragraphs (and the declared stack);
// EXEC gives it at least `min_paragraphs` and at most `max_paragraphs` more. The defaults
// are those of a .COM file: all of the largest free block, stack at its top (at most 64 KiB
// up from the PSP).
struct ProgramInfo {
  std::string name;        // "MODE.COM": 8.3, upper case
  uint32_t file_size = 0;  // as Z: lists it; 0: the size of the load image
  uint16_t code_bytes = 0x0200;
  uint16_t data_paragraphs = 0;
  uint16_t stack_bytes = 0;  // 0: at the top of the block; else a stack after the data
  uint16_t min_paragraphs = 0;
  uint16_t max_paragraphs = 0xFFFF;
  std::function<std::unique_ptr<DosProgram>()> create;

  uint16_t code_paragraphs() const { return static_cast<uint16_t>((code_bytes + 15u) / 16u); }
  uint16_t stack_paragraphs() const { return static_cast<uint16_t>((stack_bytes + 15u) / 16u); }
  // PSP, code, data and stack.
  uint16_t image_paragraphs() const;
};

class ProgramRegistry {
 public:
  // Adds or replaces the program of that name (names are matched without regard to case).
  void Add(ProgramInfo info);
  // A program whose Main is a function; `info` supplies the rest (its name is replaced).
  void AddFunction(std::string name, std::function<void(Process&)> main, ProgramInfo info = {});
  const ProgramInfo* Find(std::string_view name) const;
  // The Z: directory.
  std::vector<BuiltinFile> Files() const;

 private:
  std::map<std::string, ProgramInfo> programs_;
};

}  // namespace pc::dos
