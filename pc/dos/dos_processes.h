// The process table: the current and first PSPs, the DTA, the EXEC nesting, the last exit
// code and type (function 4Dh), and the programs that stayed resident, kept with their
// C++ objects so that their stubs stay valid until their memory is freed.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "pc/address.h"
#include "pc/dos/dos_memory.h"
#include "pc/dos/dos_program.h"
#include "pc/cpu/registers.h"

namespace pc::dos {

// A program in memory: its C++ object and the context its Main was handed. A normally
// ended program's record dies with its EXEC frame; a resident one is kept in the table.
// A program file (.COM or .EXE) has no C++ object: its code is in memory and it starts at
// the registers the loader set.
struct LoadedProgram {
  std::unique_ptr<Process> process;
  std::unique_ptr<DosProgram> program;
  Registers start;  // of a program file: CS:IP, SS:SP, AX (the FCB drives' validity)
};

class ProcessTable {
 public:
  ProcessTable() = default;
  ~ProcessTable();
  ProcessTable(const ProcessTable&) = delete;
  ProcessTable& operator=(const ProcessTable&) = delete;

  uint16_t current_psp = 0;
  uint16_t root_psp = 0;
  FarPtr dta;
  int exec_depth = 0;
  uint8_t exit_code = 0;
  uint8_t exit_type = 0;

  bool IsResident(uint16_t psp) const { return residents_.count(psp) != 0; }
  // Programs loaded by 4B01h, which their loader starts itself: no EXEC frame waits for
  // them, so their end goes to the terminate address in their PSP.
  bool IsDetached(uint16_t psp) const { return detached_.count(psp) != 0; }
  void KeepDetached(uint16_t psp, std::unique_ptr<LoadedProgram> loaded);
  std::unique_ptr<LoadedProgram> TakeDetached(uint16_t psp);
  void KeepResident(uint16_t psp, std::unique_ptr<LoadedProgram> loaded);
  // Lets go of resident programs whose PSP block no longer belongs to them (removed by
  // a TSR manager that freed their memory).
  void SweepRemoved(MemoryArena& arena);

 private:
  std::map<uint16_t, std::unique_ptr<LoadedProgram>> residents_;
  std::map<uint16_t, std::unique_ptr<LoadedProgram>> detached_;
};

}  // namespace pc::dos
