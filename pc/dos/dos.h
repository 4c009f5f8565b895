// The DOS kernel: INT 21h and the interrupts around it (20h, 22h to 2Ah, 2Fh), the InDOS and
// critical-error bytes, and the parts it owns: the console, the process table (PSPs,
// loading, ending), the handle tables over the file table and drives of a FileSystem, the
// memory blocks and the clock. It runs as native routines in its own code area at the
// bottom of memory; its data that programs look at (InDOS, the critical-error byte, the
// PSPs, the memory control blocks, the DTA records) lives in PC memory.
//
// INT 21h goes through one table of {function, first version, name, handler}: a function
// of a later version than the one running is unknown, as it was; one this PC does not
// provide gets the unknown-function answer too and is named once in a note.
//
// Re-entry: DOS allows an INT 21h call while another is in progress only for functions
// 01h-0Ch, 30h and 59h inside the INT 24h handler, functions above 0Ch from an INT 28h
// handler while DOS waits for console input (under 2.x 50h and 51h only while the
// critical-error byte is set), and 33h, 50h, 51h and 62h from 3.00 on, which DOS serves
// without its stacks. Any other re-entry from the PC's own native programs is a bug of
// theirs and a machine fault. A real program's re-entry (a resident program calling DOS
// from a timer tick) would corrupt MS-DOS's stacks; this kernel nests it, names it once in
// a note, and serves it, except what would start or end a program inside the interrupted
// call, or nest calls deeper than the kernel allows: those are answered as an unknown
// function.
//
// Functions a later version brought (59h, 62h, 33h's subfunctions 02h, 05h and 06h) are
// unknown functions under the versions before it, as they were.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "pc/address.h"
#include "pc/cpu/registers.h"
#include "pc/dos/dos_clock.h"
#include "pc/dos/dos_config.h"
#include "pc/dos/dos_console.h"
#include "pc/dos/dos_data_layout.h"
#include "pc/dos/dos_handles.h"
#include "pc/dos/dos_memory.h"
#include "pc/dos/dos_processes.h"
#include "pc/dos/dos_program.h"
#include "pc/dos/file_system.h"
#include "pc/dos/program_file.h"
#include "pc/machine.h"

namespace pc::dos {

class Dos;

// A process ending: thrown by the termination functions and caught by the EXEC that
// started the process, which hands the exit code and type to the parent.
struct ProcessExit {
  uint16_t psp = 0;
  uint8_t code = 0;
  uint8_t type = 0;  // exit_type::k...
};

// What a load and execute from native code gave: a DOS error (0 when the program ran), and
// the program's exit code and type as function 4Dh reports them.
struct ExecResult {
  uint8_t error = 0;
  uint8_t exit_code = 0;
  uint8_t exit_type = 0;
};

// One INT 21h call: the caller's registers as the handler leaves them for the return,
// and the flags it reports.
struct DosCall {
  Registers entry;  // as the caller made the call
  Registers r;
  uint8_t function = 0;
  std::optional<bool> carry;
  std::optional<bool> zero;
};

// One row of the INT 21h table. A null handler: a DOS function this PC does not provide.
struct Int21Function {
  uint8_t function;
  uint8_t first_major;
  uint8_t first_minor;
  std::string_view name;
  void (*handler)(Dos& dos, DosCall& c);
};

// The last error as function 59h reports it.
struct ExtendedError {
  uint8_t code = 0;
  uint8_t error_class = 0;
  uint8_t action = 0;
  uint8_t locus = 0;
};

class Dos : public OperatingSystem {
 public:
  // Paragraphs of the first process by default: its PSP and a small stack. A host that
  // runs code as that process (a test) asks for more.
  static constexpr uint16_t kRootParagraphs = 0x0040;

  Dos(Machine& machine, DosConfig config);
  ~Dos() override;
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

  // The kernel of a machine whose operating system is DOS, else null.
  static Dos* Of(Machine& machine);
  // The INT 21h table, by function number; null for a number DOS never had.
  static const Int21Function* FindFunction(uint8_t function);

  // DOS's data segment, its vectors (1Bh, 20h to 2Ah, 2Fh from 3.0), the memory chain up to the
  // size in the BIOS data area, the current drive.
  void Install();
  // The first process: a PSP whose parent is itself, with handles 0-4 open (CON, CON, CON,
  // AUX, PRN), an environment with COMSPEC and PATH, `paragraphs` of memory (PSP included)
  // with its stack pointer at the top of the block. It becomes the current process.
  uint16_t CreateRootProcess(uint16_t paragraphs = kRootParagraphs);
  // Loads and runs a program as function 4B00h does, from native code that is not itself
  // inside a DOS call (the bootstrap); returns once the program has ended.
  ExecResult Execute(std::string_view path, std::string_view tail);
  // What the kernel does when there is no shell: INT 28h and wait for interrupts, forever.
  [[noreturn]] void IdleForever();

  // A restart: the date and time now, for the DOS booted next (dos_boot.cpp).
  void OnRestart() override;
  std::optional<DosDateTime> time_at_restart() const { return time_at_restart_; }

  const DosConfig& config() const { return config_; }
  DosVersion version() const { return config_.version; }
  bool version_at_least(uint8_t major, uint8_t minor) const;
  FileSystem& files() { return *files_; }
  ProgramRegistry& programs() { return *programs_; }
  MemoryArena& arena() { return arena_; }

  FarPtr in_dos_address() const;
  FarPtr critical_error_address() const;
  FarPtr device_header_address() const;
  FarPtr printer_header_address() const;
  uint8_t in_dos() const;
  uint8_t critical_error_flag() const;
  uint16_t current_psp() const { return processes_.current_psp; }
  uint16_t root_psp() const { return processes_.root_psp; }
  FarPtr dta() const { return processes_.dta; }
  bool break_checking() const { return console_.break_checking(); }
  const ExtendedError& last_error() const { return last_error_; }
  // Whether a program that stayed resident is still kept (its stubs valid), by PSP.
  bool IsResident(uint16_t psp) const { return processes_.IsResident(psp); }
  // The number of DOS calls in progress, as the kernel itself counts them.
  size_t calls_in_progress() const { return frames_.size(); }
  // The notes the kernel made about what programs asked of it that this PC lacks, in the
  // order they were made, each once.
  const std::vector<std::string>& notes() const { return notes_; }

 private:
  friend class DosConsole;
  enum class CallState : uint8_t { kRunning, kIdle, kCriticalError };
  struct CallFrame {
    uint8_t function;
    CallState state;
    bool outside_rules = false;  // a real program's nesting that DOS forbids
  };
  class CallGuard;
  class StateGuard;
  class ExecScope;
  // A process loaded by 4B01h ended: the call unwinds to the INT 21h entry, which returns
  // to the terminate address already placed in the parent's frame.
  struct DetachedExit {};
  enum class Answer : uint8_t { kIgnore = 0, kRetry = 1, kAbort = 2, kFail = 3 };

  // dos.cpp: entry, re-entry, the small functions.
  void Int21Entry(std::optional<uint8_t> forced_function);
  // dos_reentry.cpp: what becomes of a call made while another is in progress.
  enum class Nesting : uint8_t {
    kNone,          // no call in progress
    kAllowed,       // a nesting DOS allows
    kOutsideRules,  // a real program's nesting DOS forbids, served all the same
    kRefused,       // a real program's nesting that is answered as an unknown function
  };
  bool ServesWithoutStacks(uint8_t function) const;
  // Faults for native callers that break DOS's rules; notes a real program's nesting.
  // `forwarded`: DOS's CP/M-style entry passes on a program's call.
  Nesting CheckReentry(const DosCall& c, bool forwarded);
  bool CalledByNativeCode(bool forwarded) const;
  // Whether a call DOS forbids to nest is in progress: nothing may end or start a program,
  // or unwind that call, until it has returned.
  bool InsideCallOutsideRules() const;
  void Finish(DosCall& c);
  void Fail(DosCall& c, uint8_t error);
  void SetLastError(uint8_t error);
  void Unknown(DosCall& c);
  void Note(const std::string& text);
  void AdjustInDos(int delta);
  void SetInDos(uint8_t value);
  void SetCriticalErrorFlag(uint8_t value);
  void ServeBreakFlag(DosCall& c);
  uint32_t ReadClock();
  void ServeDate(DosCall& c);
  void ServeTime(DosCall& c);
  void ServeVersion(DosCall& c);
  void ServeExtendedError(DosCall& c);
  void InstallVectors();
  void SetVector(uint8_t vector, FarPtr at);
  FarPtr GetVector(uint8_t vector);
  void AbsoluteDiskCall();
  void DivideOverflow();
  // Copies an ASCIZ path in: nullopt (error 3) when longer than 128 bytes.
  std::optional<std::string> ReadPath(FarPtr at);

  // dos_dispatch.cpp: the table and the call through it.
  static const std::vector<Int21Function>& Functions();
  void Dispatch(DosCall& c);

  // dos_fcb.cpp: the FCB functions.
  struct FcbRef {
    FarPtr fcb;  // the normal FCB (after an extended FCB's header)
    uint8_t attribute;
    bool extended;
  };
  FcbRef FcbAt(FarPtr at);
  std::array<uint8_t, fcb::kNameBytes> FcbName(FarPtr f, uint16_t offset);
  uint8_t FcbDrive(FarPtr f);
  std::string FcbPath(FarPtr f);
  std::optional<uint16_t> FcbFile(FarPtr f);
  uint16_t FcbRecordSize(FarPtr f);
  uint32_t FcbRandomRecord(FarPtr f);
  void SetFcbRandomRecord(FarPtr f, uint32_t record);
  uint32_t FcbSequentialRecord(FarPtr f);
  void SetFcbSequentialRecord(FarPtr f, uint32_t record);
  uint32_t FileSizeOf(uint16_t sft);
  void FcbOpened(FarPtr f, uint16_t sft);
  void CloseFcbFilesOf(uint16_t psp);
  uint8_t FcbTransfer(FarPtr f, uint16_t sft, uint32_t record, bool write, uint16_t count,
                      uint16_t& done);
  void ServeFcb(DosCall& c);
  void ServeFcbDirectory(DosCall& c, const FcbRef& ref);
  void ServeVolumeLabelFcb(DosCall& c, const FcbRef& ref);
  void ServeParseName(DosCall& c);

  // dos_misc.cpp
  void InstallCountryTables();
  void SetClockFrom(const DosDateTime& t);
  void SetDateFromRtc();
  void ServeAuxPrinter(DosCall& c);
  void ServeDriveInfo(DosCall& c);
  void ServeSetDate(DosCall& c);
  void ServeSetTime(DosCall& c);
  void ServeSwitchChar(DosCall& c);
  void ServeCountry(DosCall& c);
  void ServeExtendedCountry(DosCall& c);
  void ServeCodePage(DosCall& c);
  void ServeCreatePsp(DosCall& c);
  void ServeCreateChildPsp(DosCall& c);
  void ServeFileTimes(DosCall& c);
  void ServeAllocStrategy(DosCall& c);
  void ServeCreateUnique(DosCall& c);
  void ServeHandleCount(DosCall& c);
  void ServeCommit(DosCall& c);

  // dos_disk_parameters.cpp: drive parameter blocks, 440Dh and 4411h.
  struct MediaId {
    uint32_t serial = 0;
    std::array<uint8_t, 11> label{};
    std::array<uint8_t, 8> file_system{};
  };
  void InstallDriveParameterBlocks();
  // What function 36h reports of a drive, critical errors raised; nullopt (the error kept
  // for function 59h) for a drive that is not there or not ready.
  std::optional<FileSystem::DiskFree> DriveLayout(uint8_t drive);
  void ServeDriveParameterBlock(DosCall& c);
  bool ServesBlockIoctl(uint8_t category, uint8_t minor) const;
  void ServeGenericBlockIoctl(DosCall& c);
  void ServeBlockIoctlQuery(DosCall& c);
  MediaId MediaIdOf(uint8_t drive, bool fat16);

  // dos_multiplex.cpp: INT 2Fh, from 3.0 on.
  void ServeMultiplex();

  // dos_extended_open.cpp: function 6Ch.
  void ServeExtendedOpen(DosCall& c);

  // dos_no_network.cpp: file sharing and the network functions, as MS-DOS answers them
  // without SHARE and without a network; the DBCS table.
  void ServeLock(DosCall& c);
  void ServeMachineName(DosCall& c);
  void ServeRedirection(DosCall& c);
  void ServeDbcs(DosCall& c);

  // dos_printer.cpp: PRN through the BIOS's printer service.
  void InstallPrinterHeader();
  // One byte to the printer; a printer that reports an error raises INT 24h on PRN.
  // Returns whether the byte went out (or the user chose Ignore); false after Fail.
  bool PrintByte(uint8_t ch);

  // dos_critical_error.cpp
  FsStatus WithCriticalErrors(const std::function<FsStatus()>& op, bool& ignored);
  Answer RaiseCriticalError(const CriticalError& e);

  // dos_process.cpp: PSPs, EXEC, termination, memory functions.
  void ServeExec(DosCall& c);
  void LoadOnly(DosCall& c, std::unique_ptr<LoadedProgram> loaded);
  [[noreturn]] void EndDetached(uint16_t psp, uint8_t code, uint8_t type, uint16_t keep_paragraphs);
  void ServeMemory(DosCall& c);
  uint8_t LoadProgram(const std::string& path, uint16_t env_source, std::string_view tail,
                      FarPtr fcb1, FarPtr fcb2, FarPtr return_address,
                      std::unique_ptr<LoadedProgram>& loaded);
  ExecResult RunChild(std::unique_ptr<LoadedProgram> loaded, bool inside_call);
  void StartNative(LoadedProgram& loaded);
  void StartFile(LoadedProgram& loaded);

  // dos_loader.cpp: program files.
  uint8_t ReadProgramFile(const std::string& path, std::vector<uint8_t>& bytes);
  uint8_t LoadProgramFile(const std::string& path, uint16_t env_source, std::string_view tail,
                          FarPtr fcb1, FarPtr fcb2, FarPtr return_address,
                          std::unique_ptr<LoadedProgram>& loaded);
  void PlaceImage(const ProgramFile& file, uint16_t segment, uint16_t relocation);
  uint16_t FcbDrivesValidity(uint16_t psp);
  void ServeOverlay(DosCall& c, const std::string& path);
  uint8_t BuildEnvironment(uint16_t source, const std::string& path, uint16_t& segment);
  void BuildPsp(uint16_t psp, uint16_t memory_top, uint16_t environment, std::string_view tail,
                FarPtr fcb1, FarPtr fcb2, FarPtr return_address);
  // A program's block: as much of `wanted` paragraphs as the largest free block gives, at
  // least `needed`; owned by the program (its environment too), named, with its PSP and the
  // parent's handles. On an error the environment is freed again.
  uint8_t AllocateProgramBlock(uint32_t needed, uint32_t wanted, uint16_t environment,
                               const std::string& full_path, std::string_view tail, FarPtr fcb1,
                               FarPtr fcb2, FarPtr return_address, uint16_t& seg, uint16_t& top);
  [[noreturn]] void Terminate(uint8_t code, uint8_t type, uint16_t keep_paragraphs = 0);
  [[noreturn, gnu::noinline, gnu::cold]] void EndedWithNoParent(uint16_t psp, uint8_t code,
                                                                uint8_t type) const;
  void EndProcess(uint16_t psp, uint8_t type, uint16_t keep_paragraphs);
  // Function 25h, noting what a process hooks; and, as a process ends without staying
  // resident, each vector it hooked that still leads into its memory put back as it was
  // before (a Ctrl-C, Ctrl-Break or critical-error Abort can end a program between its
  // hook and its unhook, and a vector into freed memory would crash the next interrupt).
  void ServeSetVector(uint8_t vector, FarPtr at);
  void UnhookVectorsOf(uint16_t psp);

  // dos_files.cpp: handles and the file system.
  std::optional<uint16_t> SftOf(uint16_t handle);
  std::optional<uint16_t> FreeHandle();
  void ServeFiles(DosCall& c);
  void ServeIoctl(DosCall& c);
  void ServeFind(DosCall& c);
  void ServeDrives(DosCall& c);
  uint8_t DriveOfPath(std::string_view path);
  bool Check(DosCall& c, const FsStatus& s);
  bool AtEndOfFile(uint16_t sft);
  // Virtual time for one step of a call's work (the call itself, a character in or out)
  // and the machine's events that fall due meanwhile (timer, keys, the host's pause
  // point): a call that loops for ever still lets time pass and can be stopped.
  void ChargeOperation();
  void TakeWaitingInterrupts();
  uint16_t OpenDevice(std::string_view name, uint8_t mode);

  Machine& m_;
  DosConfig config_;
  std::shared_ptr<ProgramRegistry> programs_;
  std::unique_ptr<FileSystem> files_;
  MemoryArena arena_;
  std::unique_ptr<CodeArea> code_;
  FlagPlaces places_{};

  DosConsole console_;
  ProcessTable processes_;
  HandleTable handles_;
  DosClock clock_;

  std::vector<CallFrame> frames_;
  DosCall* call_ = nullptr;  // the innermost call, for INT 24h's register frame
  ExtendedError last_error_;
  std::map<uint16_t, uint16_t> fcb_files_;  // entries FCBs opened -> the PSP that opened them
  // PSP -> vector -> what the vector held before that process first set it.
  std::map<uint16_t, std::map<uint8_t, FarPtr>> hooked_;
  std::map<uint8_t, MediaId> media_ids_;  // set by 4446h, for the session
  uint16_t machine_name_number_ = 0;      // function 5Eh's CX: CH 00h while no name is set
  std::vector<std::string> notes_;
  std::set<std::string> noted_;

  std::optional<DosDateTime> time_at_restart_;
  FarPtr call5_entry_;
  bool cpm_forwarding_ = false;  // set by the CP/M-style entry for the INT 21h it makes
  FarPtr case_map_;
  bool verify_ = false;
  uint8_t switch_char_ = '/';
  uint16_t alloc_strategy_ = 0;
};

}  // namespace pc::dos
