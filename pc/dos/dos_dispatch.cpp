// The INT 21h table: every function DOS documents up to 3.30 (file sharing and networking
// as MS-DOS answers them without SHARE and without a network) and the later ones programs
// probe for, each with the version that brought it.
// A function the running version predates is unknown, as it was then; a function this PC
// does not provide (no handler) answers as an unknown one and is named once in a note.
#include <array>
#include <string>

#include "pc/dos/dos.h"
#include "pc/dos/dos_data_layout.h"
#include "pc/dos/dos_internal.h"

namespace pc::dos {

// Maps an INT 21h function number to the code that serves it and decides whether the running
// version knows that number. Functions() owns the rows, FindFunction() turns them into an index by
// number, and Dispatch() looks a call up there, checks its version and runs the handler. Related
// functions share one handler, which gets the DosCall and can tell them apart by the number in it.
// Both tables are built on first use and only read after that, as the index points into the rows.
const std::vector<Int21Function>& Dos::Functions() {
  // Handlers that hand the call on to the part or the group of functions serving it.
  using H = void (*)(Dos&, DosCall&);
  // These lambdas capture nothing, so each converts to the plain function pointer H. That is why
  // the Dos object comes in as an argument; a lambda that captured it would no longer fit.
  const H console = [](Dos& d, DosCall& c) { d.console_.Serve(c); };
  const H buffered_input = [](Dos& d, DosCall& c) { d.console_.ServeBufferedInput(c); };
  const H drives = [](Dos& d, DosCall& c) { d.ServeDrives(c); };
  const H files = [](Dos& d, DosCall& c) { d.ServeFiles(c); };
  const H find = [](Dos& d, DosCall& c) { d.ServeFind(c); };
  const H memory = [](Dos& d, DosCall& c) { d.ServeMemory(c); };
  const H fcb = [](Dos& d, DosCall& c) { d.ServeFcb(c); };
  const H aux = [](Dos& d, DosCall& c) { d.ServeAuxPrinter(c); };
  const H drive_info = [](Dos& d, DosCall& c) { d.ServeDriveInfo(c); };
  const H unique = [](Dos& d, DosCall& c) { d.ServeCreateUnique(c); };
  // Two rows use this, the older call and the later one, so both answer the same PSP. It is the
  // value that the set PSP row stores, and the carry flag is left alone.
  const H get_psp = [](Dos& d, DosCall& c) { c.r.bx = d.processes_.current_psp; };
  // Both block functions land here. ServeDriveParameterBlock reads c.function to learn whether it
  // should look at DL or take the current drive.
  const H dpb = [](Dos& d, DosCall& c) { d.ServeDriveParameterBlock(c); };

  // The two numbers after the function are the first major and minor version, so 2, 11 means from
  // 2.11 on and 3, 30 from 3.30 on. The table is static because callers get a reference to it and
  // FindFunction keeps pointers to its rows, which must stay in place for the whole run. The order
  // of the rows does not matter to the lookup, but a number listed twice would be served by the
  // later row.
  static const std::vector<Int21Function> table{
      {fn::kTerminate, 1, 0, "terminate program",
       [](Dos& d, DosCall&) { d.Terminate(0, exit_type::kNormal); }},
      {fn::kReadCharEcho, 1, 0, "read character with echo", console},
      {fn::kWriteChar, 1, 0, "write character", console},
      {fn::kAuxInput, 1, 0, "auxiliary input", aux},
      {fn::kAuxOutput, 1, 0, "auxiliary output", aux},
      {fn::kPrinterOutput, 1, 0, "printer output", aux},
      {fn::kDirectConsole, 1, 0, "direct console input and output", console},
      {fn::kDirectInput, 1, 0, "direct input without echo", console},
      {fn::kReadChar, 1, 0, "input without echo", console},
      {fn::kWriteString, 1, 0, "write string", console},
      {fn::kBufferedInput, 1, 0, "buffered input", buffered_input},
      {fn::kInputStatus, 1, 0, "input status", console},
      {fn::kFlushAndRead, 1, 0, "flush buffer and read", console},
      {fn::kDiskReset, 1, 0, "disk reset", [](Dos&, DosCall&) {}},
      {fn::kSelectDrive, 1, 0, "select drive", drives},
      {fn::kFcbOpen, 1, 0, "open file with FCB", fcb},
      {fn::kFcbClose, 1, 0, "close file with FCB", fcb},
      {fn::kFcbFindFirst, 1, 0, "find first file with FCB", fcb},
      {fn::kFcbFindNext, 1, 0, "find next file with FCB", fcb},
      {fn::kFcbDelete, 1, 0, "delete file with FCB", fcb},
      {fn::kFcbRead, 1, 0, "sequential read with FCB", fcb},
      {fn::kFcbWrite, 1, 0, "sequential write with FCB", fcb},
      {fn::kFcbCreate, 1, 0, "create file with FCB", fcb},
      {fn::kFcbRename, 1, 0, "rename file with FCB", fcb},
      {fn::kCurrentDrive, 1, 0, "get current drive", drives},
      {fn::kSetDta, 1, 0, "set disk transfer address",
       [](Dos& d, DosCall& c) { d.processes_.dta = FarPtr(c.r.ds, c.r.dx); }},
      {fn::kDefaultDriveInfo, 1, 0, "get allocation information of the current drive", drive_info},
      {fn::kDriveInfo, 2, 0, "get allocation information of a drive", drive_info},
      {fn::kDefaultDpb, 2, 0, "get drive parameter block of the current drive", dpb},
      {fn::kFcbRandomRead, 1, 0, "random read with FCB", fcb},
      {fn::kFcbRandomWrite, 1, 0, "random write with FCB", fcb},
      {fn::kFcbFileSize, 1, 0, "get file size with FCB", fcb},
      {fn::kFcbSetRandom, 1, 0, "set random record number", fcb},
      {fn::kSetVector, 1, 0, "set interrupt vector",
       [](Dos& d, DosCall& c) { d.ServeSetVector(c.r.al(), FarPtr(c.r.ds, c.r.dx)); }},
      {fn::kCreatePsp, 1, 0, "create PSP", [](Dos& d, DosCall& c) { d.ServeCreatePsp(c); }},
      {fn::kFcbBlockRead, 1, 0, "random block read with FCB", fcb},
      {fn::kFcbBlockWrite, 1, 0, "random block write with FCB", fcb},
      {fn::kParseName, 1, 0, "parse file name into FCB",
       [](Dos& d, DosCall& c) { d.ServeParseName(c); }},
      {fn::kGetDate, 1, 0, "get date", [](Dos& d, DosCall& c) { d.ServeDate(c); }},
      {fn::kSetDate, 1, 0, "set date", [](Dos& d, DosCall& c) { d.ServeSetDate(c); }},
      {fn::kGetTime, 1, 0, "get time", [](Dos& d, DosCall& c) { d.ServeTime(c); }},
      {fn::kSetTime, 1, 0, "set time", [](Dos& d, DosCall& c) { d.ServeSetTime(c); }},
      {fn::kSetVerify, 1, 0, "set verify flag",
       [](Dos& d, DosCall& c) { d.verify_ = c.r.al() != 0; }},
      {fn::kGetDta, 2, 0, "get disk transfer address",
       [](Dos& d, DosCall& c) {
         // The address is set through DS:DX but comes back in ES:BX, so the caller's DS stays as
         // it was.
         c.r.es = d.processes_.dta.segment();
         c.r.bx = d.processes_.dta.offset();
       }},
      {fn::kVersion, 2, 0, "get DOS version", [](Dos& d, DosCall& c) { d.ServeVersion(c); }},
      {fn::kKeepProcess, 2, 0, "keep process resident",
       [](Dos& d, DosCall& c) { d.Terminate(c.r.al(), exit_type::kResident, c.r.dx); }},
      {fn::kDpb, 2, 0, "get drive parameter block", dpb},
      {fn::kBreakFlag, 2, 0, "get or set Ctrl-Break checking",
       [](Dos& d, DosCall& c) { d.ServeBreakFlag(c); }},
      {fn::kInDosAddress, 2, 0, "get InDOS flag address",
       [](Dos& d, DosCall& c) {
         // The program gets the place of the flag, not its value, so it can look at the flag later
         // without making a DOS call.
         c.r.es = layout::kDosSegment;
         c.r.bx = d.places_.in_dos;
       }},
      {fn::kGetVector, 2, 0, "get interrupt vector",
       [](Dos& d, DosCall& c) {
         // AL holds the vector number, and both halves of the answer come from this one lookup.
         const FarPtr v = d.GetVector(c.r.al());
         c.r.es = v.segment();
         c.r.bx = v.offset();
       }},
      {fn::kDiskFree, 2, 0, "get free disk space", drives},
      {fn::kSwitchChar, 2, 0, "get or set switch character",
       [](Dos& d, DosCall& c) { d.ServeSwitchChar(c); }},
      {fn::kCountry, 2, 0, "get or set country information",
       [](Dos& d, DosCall& c) { d.ServeCountry(c); }},
      {fn::kMakeDir, 2, 0, "create directory", drives},
      {fn::kRemoveDir, 2, 0, "remove directory", drives},
      {fn::kChangeDir, 2, 0, "set current directory", drives},
      {fn::kCreate, 2, 0, "create file", files},
      {fn::kOpen, 2, 0, "open file", files},
      {fn::kClose, 2, 0, "close file", files},
      {fn::kRead, 2, 0, "read file or device", files},
      {fn::kWrite, 2, 0, "write file or device", files},
      {fn::kDelete, 2, 0, "delete file", files},
      {fn::kSeek, 2, 0, "move file pointer", files},
      {fn::kAttributes, 2, 0, "get or set file attributes", files},
      {fn::kIoctl, 2, 0, "IOCTL", [](Dos& d, DosCall& c) { d.ServeIoctl(c); }},
      {fn::kDuplicate, 2, 0, "duplicate handle", files},
      {fn::kForceDuplicate, 2, 0, "force duplicate handle", files},
      {fn::kCurrentDir, 2, 0, "get current directory", drives},
      {fn::kAllocate, 2, 0, "allocate memory", memory},
      {fn::kFree, 2, 0, "free memory", memory},
      {fn::kResize, 2, 0, "resize memory block", memory},
      {fn::kExec, 2, 0, "load and execute program", [](Dos& d, DosCall& c) { d.ServeExec(c); }},
      {fn::kExit, 2, 0, "terminate with return code",
       [](Dos& d, DosCall& c) { d.Terminate(c.r.al(), exit_type::kNormal); }},
      {fn::kExitCode, 2, 0, "get return code",
       [](Dos& d, DosCall& c) {
         // AL gets the code the program gave and AH the way it ended, so a caller that wants only
         // the code must not test the whole of AX.
         c.r.set_al(d.processes_.exit_code);
         c.r.set_ah(d.processes_.exit_type);
         c.carry = false;
       }},
      {fn::kFindFirst, 2, 0, "find first file", find},
      {fn::kFindNext, 2, 0, "find next file", find},
      {fn::kSetPsp, 2, 0, "set PSP", [](Dos& d, DosCall& c) { d.processes_.current_psp = c.r.bx; }},
      {fn::kGetPsp, 2, 0, "get PSP", get_psp},
      {fn::kListOfLists, 2, 0, "get list of lists",
       [](Dos&, DosCall& c) {
         // The answer is the same on every call: the base at which InstallDriveParameterBlocks
         // stores the pointer to the first drive block.
         c.r.es = layout::kDosSegment;
         c.r.bx = layout::kListOfLists;
       }},
      {fn::kGetVerify, 2, 0, "get verify flag",
       [](Dos& d, DosCall& c) { c.r.set_al(d.verify_ ? 1 : 0); }},
      {fn::kCreateChildPsp, 2, 0, "create child PSP",
       [](Dos& d, DosCall& c) { d.ServeCreateChildPsp(c); }},
      {fn::kRename, 2, 0, "rename file", files},
      {fn::kFileTimes, 2, 0, "get or set file date and time",
       [](Dos& d, DosCall& c) { d.ServeFileTimes(c); }},
      {fn::kAllocStrategy, 2, 11, "get or set allocation strategy",
       [](Dos& d, DosCall& c) { d.ServeAllocStrategy(c); }},
      {fn::kExtendedError, 3, 0, "get extended error",
       [](Dos& d, DosCall& c) { d.ServeExtendedError(c); }},
      {fn::kCreateTemp, 3, 0, "create temporary file", unique},
      {fn::kCreateNew, 3, 0, "create new file", unique},
      {fn::kLock, 3, 0, "lock or unlock file region", [](Dos& d, DosCall& c) { d.ServeLock(c); }},
      {fn::kNetworkMachine, 3, 10, "machine name and printer setup",
       [](Dos& d, DosCall& c) { d.ServeMachineName(c); }},
      {fn::kRedirection, 3, 10, "redirection list",
       [](Dos& d, DosCall& c) { d.ServeRedirection(c); }},
      {fn::kTrueName, 3, 0, "get full name of a path", drives},
      {fn::kGetPspNew, 3, 0, "get PSP address", get_psp},
      {fn::kDbcs, 4, 0, "get DBCS lead-byte table", [](Dos& d, DosCall& c) { d.ServeDbcs(c); }},
      {fn::kExtendedCountry, 3, 30, "get extended country information",
       [](Dos& d, DosCall& c) { d.ServeExtendedCountry(c); }},
      {fn::kCodePage, 3, 30, "get or set code page",
       [](Dos& d, DosCall& c) { d.ServeCodePage(c); }},
      {fn::kHandleCount, 3, 30, "set handle count",
       [](Dos& d, DosCall& c) { d.ServeHandleCount(c); }},
      {fn::kCommit, 3, 30, "commit file", [](Dos& d, DosCall& c) { d.ServeCommit(c); }},
      {fn::kExtendedOpen, 4, 0, "extended open or create",
       [](Dos& d, DosCall& c) { d.ServeExtendedOpen(c); }},
  };
  return table;
}

// Answers null for a number without a row. The version is not looked at here, so a caller has to
// check first_major and first_minor itself, as Dispatch does.
const Int21Function* Dos::FindFunction(uint8_t function) {
  // The lambda runs once, on the first call. With 256 slots there is one for each value a uint8_t
  // can have, so the lookup below needs no range check.
  static const std::array<const Int21Function*, 256> by_number = [] {
    // The empty braces set every slot to null, and the numbers that have no row stay that way.
    std::array<const Int21Function*, 256> index{};
    // The loop variable must be a reference: the address of a copy would be dead once the loop
    // moves on.
    for (const Int21Function& f : Functions()) index[f.function] = &f;
    return index;
  }();
  return by_number[function];
}

// Three cases end in Unknown: no row, a row newer than the running version, and a row without a
// handler. The first two leave f null, the third leaves it set.
void Dos::Dispatch(DosCall& c) {
  const Int21Function* f = FindFunction(c.function);
  if (f == nullptr) {
    Note("INT 21h function " + HexByte(c.function) + "h is not a DOS function");
  } else if (!version_at_least(f->first_major, f->first_minor)) {
    // At version 3.20, for example, the set handle count row (3, 30) is dropped here, while 3.30
    // goes on to its handler. Unlike the cases before and after it, this one leaves no note.
    f = nullptr;  // absent in this version: unknown, as it was
  } else if (f->handler == nullptr) {
    // f stays set so that its name can go into the note; the handler test below still turns the
    // call away.
    Note("INT 21h function " + HexByte(c.function) + "h (" + std::string(f->name) +
         ") is not provided");
  }
  // The null test has to come first, since the second half reads through f.
  if (f == nullptr || f->handler == nullptr) return Unknown(c);
  // Nothing follows the handler, so registers and carry go back as it leaves them. A handler that
  // reports success through carry must clear it itself.
  f->handler(*this, c);
}

}  // namespace pc::dos
