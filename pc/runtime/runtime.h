// The language run time of one running program: what every program of the PC relies on
// beneath its own units. It is made at the start of the program's Main from the program's
// process context; two copies of a program have two run times.
//
// - The exit procedure chain. ExitProc holds the far address of the current exit
//   procedure. A unit that needs clean-up saves the link at its start-up and installs its
//   own procedure; at termination the run time clears the link and calls the procedure it
//   held, which first puts its saved link back and then cleans up, until the link is nil.
//   Halt runs the chain and ends the program through INT 21h 4Ch; RunError does the same
//   after recording ErrorAddr and writes "Runtime error NNN at XXXX:YYYY." through INT 21h
//   06h before ending with the error number as the exit code. A Main that returns ends
//   through Halt(0) as well.
// - Interrupt vectors 00h, 02h, 23h, 24h and 75h are saved at start and taken by the run
//   time's handlers: division by zero is run-time error 200, Ctrl-C halts with 255, a
//   critical error is answered Fail (Ignore under DOS 2.x) and recorded in the I/O result;
//   02h and 75h return at once. Every termination puts them back; going resident with Keep
//   runs no exit procedure and puts nothing back.
// - The I/O result word InOutRes, which IoResult reads and clears; with IoChecking on, an
//   I/O error is a run-time error instead.
// - Text files (Input and Output are bound to the DOS standard handles at start), files of
//   fixed-size records, the command-line parameters.
// - The heap, from HeapOrg just above the load image (and a stack in it) up to the
//   free-block list at the very end of the program's block, which grows downward from
//   FreeListPtr. An offset of 0 in FreeListPtr stands for the next 1000h segments, so the
//   list always ends at (FreeListPtr's segment + 1000h):0000h and an empty list is
//   (block end - 1000h):0000h. HeapTop, where the next new block comes from, grows upward.
//
// The Runtime belongs with the program object (a member made at the start of Main), so that
// it and the units whose exit procedures it calls outlive Main: a Main that returns then
// ends through Halt(0) like any other end, and a program that goes resident keeps its hooks
// (00h, 02h, 75h) pointing at live handlers. A Runtime made as a local of Main must be
// ended with Halt before Main returns; if it is not, it puts the vectors back as it goes
// and the program ends through DOS without its exit procedures.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "pc/address.h"
#include "pc/runtime/dos_registers.h"
#include "pc/runtime/pstring.h"
#include "pc/runtime/text_file.h"

namespace pc {
class Machine;
}
namespace pc::dos {
class Process;
}

namespace pc::runtime {

struct RuntimeOptions {
  // The run time's own data area, right above the load image: the buffers of Input,
  // Output and further text files, a path buffer for DOS calls, and what AllocateStatic
  // hands out.
  uint16_t static_bytes = 0x0400;
};

// The vectors as they were when the program started.
struct SavedVectors {
  FarPtr int00, int02, int23, int24, int75;
};

// What HeapError answers when a block cannot be had: a run-time error, nil, or try again.
enum class HeapErrorAnswer : uint8_t { kRunError = 0, kReturnNil = 1, kRetry = 2 };

class Runtime {
  // Declared first: Input and Output take their buffers from the data area as they are made.
  dos::Process& process_;
  uint32_t static_next_;  // linear addresses of the run time's data area
  uint32_t static_end_;

 public:
  explicit Runtime(dos::Process& process, RuntimeOptions options = {});
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  dos::Process& process() const { return process_; }
  Machine& machine() const;

  // The program's PSP segment and the load segment (the paragraph after the PSP).
  const uint16_t PrefixSeg;
  uint16_t LoadSeg() const;
  // DOS's version: major in the high byte, minor in the low byte (3.30 is 031Eh).
  uint16_t DosVersion() const { return dos_version_; }

  // --- termination ---
  FarPtr ExitProc;
  uint8_t ExitCode = 0;
  FarPtr ErrorAddr;  // nil, or where the run-time error arose (relative to LoadSeg)

  // Binds a far procedure (ending in RETF) in the program's code area, e.g. an exit
  // procedure.
  FarPtr BindProcedure(std::string name, std::function<void()> body);
  [[noreturn]] void Halt(uint8_t code = 0);
  // A run-time error at the code address now running (the current CS:IP).
  [[noreturn]] void RunError(uint8_t code);
  // A run-time error at a given code address (absolute; made relative here).
  [[noreturn]] void RunErrorAt(uint8_t code, FarPtr where);
  // Terminates and stays resident (INT 21h 31h), keeping `paragraphs` from the PSP on.
  // Runs no exit procedure and puts no vector back. Returns only if DOS refuses.
  void Keep(uint8_t code, uint16_t paragraphs);
  // What the CPU does for a division by zero: INT 00h from the code address now running.
  void RaiseDivideError();

  // --- vectors ---
  SavedVectors Saved;
  // Sets 00h, 02h, 23h, 24h and 75h back to Saved (INT 21h 25h), in that order.
  void RestoreVectors();

  // --- I/O ---
  uint16_t InOutRes = 0;
  bool IoChecking = true;
  uint8_t FileMode = 2;
  // The I/O result; reading it clears it.
  uint16_t IoResult();
  TextFile Input;
  TextFile Output;

  // --- heap ---
  FarPtr HeapOrg;
  FarPtr HeapTop;
  FarPtr FreeListPtr;
  // Asked with the size when no block can be had; empty means a run-time error.
  std::function<HeapErrorAnswer(uint16_t size)> HeapError;
  // Blocks are whole multiples of 8 bytes; the pointers are normalised (offset 0 to 15).
  FarPtr GetMem(uint16_t size);
  void FreeMem(FarPtr block, uint16_t size);
  // The largest block GetMem could give now, and all free heap memory, in bytes.
  uint32_t MaxAvail();
  uint32_t MemAvail();

  // --- command line ---
  uint16_t ParamCount();
  // 0 is the program's path (DOS 3.00 and later), 1 to ParamCount the arguments; beyond
  // them, empty.
  PString ParamStr(uint16_t index);

  // --- PC memory and DOS calls of the run time ---
  // Bytes of the run time's data area, paragraph-aligned; a machine fault when it is used up.
  FarPtr AllocateStatic(uint16_t bytes);
  // One INT 21h call with these registers; the program's registers are put back after it.
  DosRegisters Dos(const DosRegisters& in);
  // Copies `text` as an ASCIZ string into the run time's path buffer, for DS:DX.
  FarPtr AsciizPath(std::string_view text);

  // --- for the file layer ---
  // Brackets a DOS file operation: a critical error answered meanwhile is its outcome.
  void BeginIo() { critical_seen_ = false; }
  // The outcome of the bracketed operation: 0, the error a critical error recorded
  // meanwhile (150 and up, which wins over DOS's code), or the DOS error code.
  uint16_t OutcomeOf(const DosRegisters& out);
  // Records a failed operation; with IoChecking on, ends the program with the run-time
  // error. False when it failed.
  bool EndIo(const DosRegisters& out);
  // An I/O error of the run time's own (100, 103, ...), recorded or fatal the same way.
  void IoError(uint16_t code);

 private:
  struct Liveness;

  void PlanHeap();
  void SetupVectors();
  void RedirectReturnAddress();
  [[noreturn]] void Terminate();
  [[noreturn, gnu::noinline, gnu::cold]] void DosDidNotEnd() const;
  void CloseStandardFiles();
  void WriteErrorReport();

  // heap internals (runtime_heap.cpp)
  uint32_t FreeListStart() const;
  uint16_t FreeEntryCount() const;
  FarPtr FreeEntryAt(uint16_t index) const;
  void RemoveFreeEntry(uint16_t index);
  bool AddFreeEntry(uint32_t begin, uint32_t end);
  FarPtr TryGetMem(uint32_t bytes);

  std::shared_ptr<Liveness> live_;
  bool ending_ = false;  // a termination (or going resident) has begun
  FarPtr return_slot_;   // where Main's return address is, and what the run time put there
  FarPtr end_stub_;
  uint16_t dos_version_ = 0;
  FarPtr path_buffer_;
  FarPtr divide_site_;
  bool critical_seen_ = false;
  bool closing_files_ = false;
};

}  // namespace pc::runtime
