// How the shell and the programs on Z: talk to DOS: every service is an INT 21h call with
// registers, and everything DOS reads or writes (paths, the line buffer, the disk transfer
// area, file data, the EXEC parameter block) goes through a scratch region in the calling
// program's own memory, copied in and out.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pc/address.h"
#include "pc/cpu/registers.h"
#include "pc/dos/dos_program.h"

namespace pc::shell {

namespace handle {
inline constexpr uint16_t kStdin = 0;
inline constexpr uint16_t kStdout = 1;
inline constexpr uint16_t kStderr = 2;
}  // namespace handle

namespace open_mode {
inline constexpr uint8_t kRead = 0x00;
inline constexpr uint8_t kWrite = 0x01;
inline constexpr uint8_t kReadWrite = 0x02;
}  // namespace open_mode

// A result and the DOS error code that came instead (0: none).
template <typename T>
struct DosResult {
  T value{};
  uint8_t error = 0;
  bool ok() const { return error == 0; }
};

// One directory entry as find first/next report it.
struct FoundFile {
  std::string name;  // "NAME.EXT"
  uint8_t attributes = 0;
  uint16_t time = 0;
  uint16_t date = 0;
  uint32_t size = 0;
};

// Thrown by a program's own INT 23h or INT 24h handler to abandon the DOS call in
// progress and what the program was doing with it, as a handler that resets the stack to
// the program's main loop would. The call's registers are put back on the way out.
struct CallAbandoned {
  enum class Why : uint8_t { kCtrlC, kCriticalAbort };
  Why why;
};

// What running a program gave: a DOS error from the load (0 when it ran), then the exit
// code and the way it ended as function 4Dh reports them.
struct ProgramOutcome {
  uint8_t error = 0;
  uint8_t exit_code = 0;
  uint8_t exit_type = 0;
};

class DosClient {
 public:
  // The scratch region must hold at least kMinScratch bytes; what lies beyond the fixed
  // buffers is the data buffer of reads and writes.
  static constexpr uint16_t kMinScratch = 0x0500;

  DosClient(dos::Process& process, FarPtr scratch, uint16_t size);

  dos::Process& process() const { return process_; }
  Registers& r() const;
  Memory& memory() const;

  // INT 21h with AX as given and the other registers as they are set.
  Registers& Int21(uint16_t ax);
  // Any other interrupt, registers as set.
  Registers& Int(uint8_t vector);

  // Output.
  void Write(uint16_t handle, std::string_view bytes);
  void Print(std::string_view text) { Write(handle::kStdout, text); }
  void PrintLine(std::string_view text);
  // Console input: function 0Ah (a line of at most capacity - 1 characters, without the
  // CR) and function 08h (one character, no echo; an extended key reads as 0 then its
  // scan code).
  std::string ReadLine(uint8_t capacity);
  uint8_t ReadChar();
  // Function 0Bh, for the Ctrl-C check DOS makes on the keyboard (whatever standard input
  // is): a Ctrl-C or Ctrl-Break waiting runs INT 23h.
  void CheckBreak();

  // Handles.
  DosResult<uint16_t> Open(std::string_view path, uint8_t mode);
  DosResult<uint16_t> Create(std::string_view path, uint8_t attributes = 0);
  uint8_t Close(uint16_t handle);
  DosResult<std::vector<uint8_t>> Read(uint16_t handle, uint16_t count);
  DosResult<uint16_t> WriteBytes(uint16_t handle, std::span<const uint8_t> bytes);
  DosResult<uint32_t> Seek(uint16_t handle, int32_t offset, uint8_t origin);
  DosResult<uint16_t> Duplicate(uint16_t handle);
  uint8_t ForceDuplicate(uint16_t handle, uint16_t onto);
  // A whole file (at most `limit` bytes of it).
  DosResult<std::vector<uint8_t>> ReadFile(std::string_view path, uint32_t limit);
  uint16_t buffer_size() const { return buffer_size_; }

  // Names.
  uint8_t Delete(std::string_view path);
  uint8_t Rename(std::string_view from, std::string_view to);
  DosResult<uint8_t> GetAttributes(std::string_view path);
  uint8_t SetAttributes(std::string_view path, uint8_t attributes);
  uint8_t MakeDirectory(std::string_view path);
  uint8_t RemoveDirectory(std::string_view path);
  uint8_t ChangeDirectory(std::string_view path);
  // Every entry that matches (find first, then find next until none is left). No match
  // at all is the error find first gave (file not found or no more files).
  DosResult<std::vector<FoundFile>> FindAll(std::string_view pattern, uint8_t attributes);

  // A volume label through an extended FCB with attribute 08h: `function` 16h (create)
  // or 13h (delete), the name as 11 bytes (blank-padded; '?' matches in a delete), drive
  // 0 = A:. The FCB function's AL: 0 done, FFh not.
  uint8_t VolumeLabelFcb(uint8_t function, uint8_t drive, std::string_view name);

  // A drive's serial number, as DOS keeps it with the medium (INT 21h 440Dh, get media
  // ID, from DOS 4.0); nullopt when DOS does not say.
  std::optional<uint32_t> VolumeSerial(uint8_t drive);

  // Drives: 0 = A:.
  uint8_t CurrentDrive();
  void SelectDrive(uint8_t drive);
  // The current directory of a drive (0 = A:), without drive and leading backslash.
  DosResult<std::string> CurrentDirectory(uint8_t drive);
  // Function 60h: the full name DOS gives a path (on the drive a substituted one stands
  // on, patterns spelled with '?', devices as "C:/CON").
  DosResult<std::string> TrueName(std::string_view path);
  // Free bytes on a drive (0 = A:); nullopt when DOS answers FFFFh (no such drive, or a
  // critical error that was failed).
  std::optional<uint64_t> FreeBytes(uint8_t drive);

  // Vectors.
  FarPtr GetVector(uint8_t vector);
  void SetVector(uint8_t vector, FarPtr handler);

  // Function 30h: major in the high byte, minor in the low byte.
  uint16_t Version();

  // Function 4B00h with a copy of the environment at `environment` (0: the caller's own),
  // then 4Dh.
  ProgramOutcome Exec(std::string_view path, std::string_view tail, uint16_t environment = 0);

 private:
  FarPtr PutString(FarPtr at, std::string_view text, uint16_t room);
  FarPtr Path1(std::string_view path);
  FarPtr Path2(std::string_view path);

  dos::Process& process_;
  FarPtr scratch_;
  FarPtr buffer_;
  uint16_t buffer_size_;
};

// The DOS error a failed call left: AX when the carry is set, else 0.
uint8_t ErrorOf(const Registers& r);

}  // namespace pc::shell
