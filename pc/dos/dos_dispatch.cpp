// The INT 21h table: every function DOS documents up to 3.30 (networking and file sharing
// aside) and the later ones programs probe for, each with the version that brought it.
// A function the running version predates is unknown, as it was then; a function this PC
// does not provide (no handler) answers as an unknown one and is named once in a note.
#include <array>
#include <string>

#include "pc/dos/dos.h"
#include "pc/dos/dos_data_layout.h"
#include "pc/dos/dos_internal.h"

namespace pc::dos {

const std::vector<Int21Function>& Dos::Functions() {
  // Handlers that hand the call on to the part or the group of functions serving it.
  using H = void (*)(Dos&, DosCall&);
  const H console = [](Dos& d, DosCall& c) { d.console_.Serve(c); };
  const H buffered_input = [](Dos& d, DosCall& c) { d.console_.ServeBufferedInput(c); };
  const H drives = [](Dos& d, DosCall& c) { d.ServeDrives(c); };
  const H files = [](Dos& d, DosCall& c) { d.ServeFiles(c); };
  const H find = [](Dos& d, DosCall& c) { d.ServeFind(c); };
  const H memory = [](Dos& d, DosCall& c) { d.ServeMemory(c); };
  const H get_psp = [](Dos& d, DosCall& c) { c.r.bx = d.processes_.current_psp; };

  static const std::vector<Int21Function> table{
      {fn::kTerminate, 1, 0, "terminate program",
       [](Dos& d, DosCall&) { d.Terminate(0, exit_type::kNormal); }},
      {fn::kReadCharEcho, 1, 0, "read character with echo", console},
      {fn::kWriteChar, 1, 0, "write character", console},
      {0x03, 1, 0, "auxiliary input", nullptr},
      {0x04, 1, 0, "auxiliary output", nullptr},
      {0x05, 1, 0, "printer output", nullptr},
      {fn::kDirectConsole, 1, 0, "direct console input and output", console},
      {fn::kDirectInput, 1, 0, "direct input without echo", console},
      {fn::kReadChar, 1, 0, "input without echo", console},
      {fn::kWriteString, 1, 0, "write string", console},
      {fn::kBufferedInput, 1, 0, "buffered input", buffered_input},
      {fn::kInputStatus, 1, 0, "input status", console},
      {fn::kFlushAndRead, 1, 0, "flush buffer and read", console},
      {0x0D, 1, 0, "disk reset", nullptr},
      {fn::kSelectDrive, 1, 0, "select drive", drives},
      {0x0F, 1, 0, "open file with FCB", nullptr},
      {0x10, 1, 0, "close file with FCB", nullptr},
      {0x11, 1, 0, "find first file with FCB", nullptr},
      {0x12, 1, 0, "find next file with FCB", nullptr},
      {0x13, 1, 0, "delete file with FCB", nullptr},
      {0x14, 1, 0, "sequential read with FCB", nullptr},
      {0x15, 1, 0, "sequential write with FCB", nullptr},
      {0x16, 1, 0, "create file with FCB", nullptr},
      {0x17, 1, 0, "rename file with FCB", nullptr},
      {fn::kCurrentDrive, 1, 0, "get current drive", drives},
      {fn::kSetDta, 1, 0, "set disk transfer address",
       [](Dos& d, DosCall& c) { d.processes_.dta = FarPtr(c.r.ds, c.r.dx); }},
      {0x1B, 1, 0, "get allocation information of the current drive", nullptr},
      {0x1C, 2, 0, "get allocation information of a drive", nullptr},
      {0x1F, 2, 0, "get drive parameter block of the current drive", nullptr},
      {0x21, 1, 0, "random read with FCB", nullptr},
      {0x22, 1, 0, "random write with FCB", nullptr},
      {0x23, 1, 0, "get file size with FCB", nullptr},
      {0x24, 1, 0, "set random record number", nullptr},
      {fn::kSetVector, 1, 0, "set interrupt vector",
       [](Dos& d, DosCall& c) { d.SetVector(c.r.al(), FarPtr(c.r.ds, c.r.dx)); }},
      {0x26, 1, 0, "create PSP", nullptr},
      {0x27, 1, 0, "random block read with FCB", nullptr},
      {0x28, 1, 0, "random block write with FCB", nullptr},
      {0x29, 1, 0, "parse file name into FCB", nullptr},
      {fn::kGetDate, 1, 0, "get date", [](Dos& d, DosCall& c) { d.ServeDate(c); }},
      {0x2B, 1, 0, "set date", nullptr},
      {fn::kGetTime, 1, 0, "get time", [](Dos& d, DosCall& c) { d.ServeTime(c); }},
      {0x2D, 1, 0, "set time", nullptr},
      {0x2E, 1, 0, "set verify flag", nullptr},
      {fn::kGetDta, 2, 0, "get disk transfer address",
       [](Dos& d, DosCall& c) {
         c.r.es = d.processes_.dta.segment();
         c.r.bx = d.processes_.dta.offset();
       }},
      {fn::kVersion, 2, 0, "get DOS version", [](Dos& d, DosCall& c) { d.ServeVersion(c); }},
      {fn::kKeepProcess, 2, 0, "keep process resident",
       [](Dos& d, DosCall& c) { d.Terminate(c.r.al(), exit_type::kResident, c.r.dx); }},
      {0x32, 2, 0, "get drive parameter block", nullptr},
      {fn::kBreakFlag, 2, 0, "get or set Ctrl-Break checking",
       [](Dos& d, DosCall& c) { d.ServeBreakFlag(c); }},
      {fn::kInDosAddress, 2, 0, "get InDOS flag address",
       [](Dos& d, DosCall& c) {
         c.r.es = layout::kDosSegment;
         c.r.bx = d.places_.in_dos;
       }},
      {fn::kGetVector, 2, 0, "get interrupt vector",
       [](Dos& d, DosCall& c) {
         const FarPtr v = d.GetVector(c.r.al());
         c.r.es = v.segment();
         c.r.bx = v.offset();
       }},
      {fn::kDiskFree, 2, 0, "get free disk space", drives},
      {0x37, 2, 0, "get or set switch character", nullptr},
      {0x38, 2, 0, "get or set country information", nullptr},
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
         c.r.set_al(d.processes_.exit_code);
         c.r.set_ah(d.processes_.exit_type);
         c.carry = false;
       }},
      {fn::kFindFirst, 2, 0, "find first file", find},
      {fn::kFindNext, 2, 0, "find next file", find},
      {fn::kSetPsp, 2, 0, "set PSP", [](Dos& d, DosCall& c) { d.processes_.current_psp = c.r.bx; }},
      {fn::kGetPsp, 2, 0, "get PSP", get_psp},
      {0x52, 2, 0, "get list of lists", nullptr},
      {0x54, 2, 0, "get verify flag", nullptr},
      {0x55, 2, 0, "create child PSP", nullptr},
      {fn::kRename, 2, 0, "rename file", files},
      {0x57, 2, 0, "get or set file date and time", nullptr},
      {0x58, 2, 11, "get or set allocation strategy", nullptr},
      {fn::kExtendedError, 3, 0, "get extended error",
       [](Dos& d, DosCall& c) { d.ServeExtendedError(c); }},
      {0x5A, 3, 0, "create temporary file", nullptr},
      {0x5B, 3, 0, "create new file", nullptr},
      {fn::kGetPspNew, 3, 0, "get PSP address", get_psp},
      {0x65, 3, 30, "get extended country information", nullptr},
      {0x66, 3, 30, "get or set code page", nullptr},
      {0x67, 3, 30, "set handle count", nullptr},
      {0x68, 3, 30, "commit file", nullptr},
      {0x6C, 4, 0, "extended open or create", nullptr},
  };
  return table;
}

const Int21Function* Dos::FindFunction(uint8_t function) {
  static const std::array<const Int21Function*, 256> by_number = [] {
    std::array<const Int21Function*, 256> index{};
    for (const Int21Function& f : Functions()) index[f.function] = &f;
    return index;
  }();
  return by_number[function];
}

void Dos::Dispatch(DosCall& c) {
  const Int21Function* f = FindFunction(c.function);
  if (f == nullptr) {
    Note("INT 21h function " + HexByte(c.function) + "h is not a DOS function");
  } else if (!version_at_least(f->first_major, f->first_minor)) {
    f = nullptr;  // absent in this version: unknown, as it was
  } else if (f->handler == nullptr) {
    Note("INT 21h function " + HexByte(c.function) + "h (" + std::string(f->name) +
         ") is not provided");
  }
  if (f == nullptr || f->handler == nullptr) return Unknown(c);
  f->handler(*this, c);
}

}  // namespace pc::dos
