// DOS drives on host folders and the system file table. Everything here works in DOS
// terms (8.3 names as bytes, DOS error codes, attribute bytes); the INT 21h functions of
// the kernel call it and turn its results into registers, critical errors and flags.
// Host paths never leave a drive's folder: a DOS path is normalised first ('.' and '..'
// stop at the root), then the host path is resolved (symlinks included) and refused
// unless it lies inside the folder; the host call itself then walks to that path from the
// folder's descriptor with no link followed, so nothing swapped in meanwhile leads out. CON, NUL,
// PRN, AUX (and CLOCK$, COM1, LPT1) are devices wherever they appear in a path.
//
// Host entries whose names are not valid 8.3 names (in any case), and the other spellings
// of names that differ only in case, are seen under aliases (LONGFI~1.TXT) that keep for
// the session; host names starting with a dot are hidden. New files and directories get
// upper-case host names.
// The read-only attribute is the host file's owner write bit; hidden and system are not
// kept; files report the archive bit. A device name as a directory part is refused.
// Lookups that cannot name a file ("", "C:\\", a trailing backslash) fail with path not
// found; names with characters DOS refuses (or patterns where one name is needed) with file
// not found when they are the last part of a lookup (no more files for find first), path
// not found when they are a directory or a name to be created; an unknown drive letter with
// invalid drive (0Fh). Drive Z: lists the built-in programs in its root; they read as
// zeros of their size, and every write there is a write-protect critical error.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pc/dos/dos_config.h"
#include "pc/dos/fs_dos_time.h"

namespace pc::dos {

namespace error {
inline constexpr uint8_t kNone = 0x00;
inline constexpr uint8_t kInvalidFunction = 0x01;
inline constexpr uint8_t kFileNotFound = 0x02;
inline constexpr uint8_t kPathNotFound = 0x03;
inline constexpr uint8_t kTooManyOpenFiles = 0x04;
inline constexpr uint8_t kAccessDenied = 0x05;
inline constexpr uint8_t kInvalidHandle = 0x06;
inline constexpr uint8_t kMcbDestroyed = 0x07;
inline constexpr uint8_t kInsufficientMemory = 0x08;
inline constexpr uint8_t kInvalidBlock = 0x09;
inline constexpr uint8_t kBadEnvironment = 0x0A;
inline constexpr uint8_t kBadFormat = 0x0B;
inline constexpr uint8_t kInvalidAccess = 0x0C;
inline constexpr uint8_t kInvalidDrive = 0x0F;
inline constexpr uint8_t kRemoveCurrentDir = 0x10;
inline constexpr uint8_t kNotSameDevice = 0x11;
inline constexpr uint8_t kNoMoreFiles = 0x12;
inline constexpr uint8_t kWriteProtect = 0x13;  // critical-error codes 0..12 are these - 13h
inline constexpr uint8_t kNotReady = 0x15;
inline constexpr uint8_t kWriteFault = 0x1D;
inline constexpr uint8_t kReadFault = 0x1E;
inline constexpr uint8_t kGeneralFailure = 0x1F;
inline constexpr uint8_t kSharingViolation = 0x20;
inline constexpr uint8_t kFileExists = 0x50;
inline constexpr uint8_t kFailedInt24 = 0x53;  // the INT 24h handler answered Fail
}  // namespace error

namespace attr {
inline constexpr uint8_t kReadOnly = 0x01;
inline constexpr uint8_t kHidden = 0x02;
inline constexpr uint8_t kSystem = 0x04;
inline constexpr uint8_t kVolume = 0x08;
inline constexpr uint8_t kDirectory = 0x10;
inline constexpr uint8_t kArchive = 0x20;
}  // namespace attr

// INT 24h error codes (DI) of the conditions the drives produce.
namespace critical_code {
inline constexpr uint8_t kWriteProtect = 0x00;
inline constexpr uint8_t kNotReady = 0x02;
inline constexpr uint8_t kOutOfPaper = 0x09;
inline constexpr uint8_t kWriteFault = 0x0A;
}  // namespace critical_code

// A critical-error condition: the kernel raises INT 24h for it and may retry the call.
struct CriticalError {
  uint8_t drive = 0;     // 0 = A:
  uint8_t code = 0;      // INT 24h DI code: 0 write-protect, 2 not ready, ...
  bool writing = false;  // AH bit 0
  bool printer = false;  // PRN's, a character device: AH bit 7, BP:SI at PRN's header
};

// Every operation's outcome: a DOS error code, or a critical error to be raised.
struct FsStatus {
  uint8_t error = error::kNone;
  std::optional<CriticalError> critical;
  bool ok() const { return error == error::kNone && !critical; }
};

template <typename T>
struct FsResult {
  FsStatus status;
  T value{};
  bool ok() const { return status.ok(); }
};

// What an open entry of the system file table is.
enum class DeviceKind : uint8_t { kFile, kCon, kNul, kPrn, kAux, kClock };

// The 43-byte find-first/find-next record kept in the caller's DTA (its first 21 bytes are
// the search state, which the kernel copies in and out of PC memory).
inline constexpr size_t kFindRecordSize = 43;
using FindRecord = std::array<uint8_t, kFindRecordSize>;

// A program on the built-in drive Z:, as the file system lists it.
struct BuiltinFile {
  std::string name;  // "MODE.COM"
  uint32_t size = 0;
};

class FileSystem {
 public:
  FileSystem(const std::vector<DriveConfig>& drives, uint16_t files,
             std::function<std::vector<BuiltinFile>()> builtin_files);
  ~FileSystem();

  // Drives: 0 = A:. Current drive and directory (per drive, without the drive letter and
  // leading backslash, upper case: "GAMES\\SAVE").
  uint8_t current_drive() const;
  bool SetCurrentDrive(uint8_t drive);  // false: no such drive
  // The highest drive that exists, 0-based (Z: = 25, the built-in drive is always there);
  // function 0Eh reports this plus one.
  uint8_t last_drive() const;
  bool DriveExists(uint8_t drive) const;
  FsResult<std::string> CurrentDirectory(uint8_t drive) const;
  FsStatus ChangeDirectory(std::string_view dos_path);
  FsStatus MakeDirectory(std::string_view dos_path);
  FsStatus RemoveDirectory(std::string_view dos_path);

  // Files through the system file table; results are SFT indices.
  FsResult<uint16_t> Open(std::string_view dos_path, uint8_t access_mode);
  FsResult<uint16_t> Create(std::string_view dos_path, uint8_t attributes);
  FsStatus Close(uint16_t sft);     // drops one reference
  void AddReference(uint16_t sft);  // a duplicated or inherited handle
  FsResult<uint16_t> Read(uint16_t sft, std::span<uint8_t> out);
  FsResult<uint16_t> Write(uint16_t sft, std::span<const uint8_t> in);  // short on a full drive
  FsResult<uint32_t> Seek(uint16_t sft, int32_t offset, uint8_t origin);
  DeviceKind KindOf(uint16_t sft) const;  // of an open entry; any other is a machine fault
  // An open file's date and time (function 57h); devices have none (error 1).
  FsResult<DosStamp> GetStamp(uint16_t sft) const;
  FsStatus SetStamp(uint16_t sft, DosStamp stamp);
  bool IsOpen(uint16_t sft) const;
  uint16_t table_size() const;      // FILES
  uint16_t entries_in_use() const;  // open entries of the system file table
  FsStatus Delete(std::string_view dos_path);
  FsStatus Rename(std::string_view from, std::string_view to);
  FsResult<uint8_t> GetAttributes(std::string_view dos_path);
  FsStatus SetAttributes(std::string_view dos_path, uint8_t attributes);
  // Sectors per cluster, free clusters, bytes per sector, total clusters (function 36h).
  struct DiskFree {
    uint16_t sectors_per_cluster, free_clusters, bytes_per_sector, total_clusters;
  };
  FsResult<DiskFree> FreeSpace(uint8_t drive);

  // Find first/next with wildcards ('?' and '*' in 8.3 form) and attribute filtering.
  FsResult<FindRecord> FindFirst(std::string_view dos_pattern, uint8_t attributes);
  FsStatus FindNext(FindRecord& record);

  // A drive's volume label, blanks at the end cut ("MY DISK"); empty when it has none.
  // Setting one (empty: deleting it) needs a writable host drive; a label DOS refuses
  // (fs_volume_label.h) is access denied.
  FsResult<std::string> VolumeLabel(uint8_t drive);
  FsStatus SetVolumeLabel(uint8_t drive, std::string_view label);

  // The full normalised DOS path ("C:\\DIR\\FILE.TXT") of a path relative to the current
  // drive and directory, or an error; what the kernel uses for EXEC and the environment.
  FsResult<std::string> Canonical(std::string_view dos_path) const;
  // Function 60h's full name of a path, without looking at the disk: on a substituted
  // drive the path on the drive that holds it; a pattern's '*' spelled out as '?'s
  // ("C:\\????????.TXT"); a device as DOS names it, "C:/CON". Errors: file not found for
  // an empty path or a last name DOS refuses, path not found for a bad directory part or
  // a drive that is none.
  FsResult<std::string> TrueName(std::string_view dos_path) const;
  // Whether a DOS path names a file on the built-in drive, and which.
  std::optional<std::string> BuiltinName(std::string_view dos_path) const;

  // SUBST: `drive` (a letter not in use, A: to Y:) stands from now on for a directory of a
  // host drive (a relative path is taken from the current directory); every path on it is
  // a path below that directory, and it keeps its own current directory there. Errors:
  // invalid drive when the letter is taken or the directory's drive is the built-in drive
  // or substituted itself; path not found when there is no such directory. The directory
  // is then neither removed nor renamed while the drive stands for it.
  FsStatus Substitute(uint8_t drive, std::string_view dos_path);
  // Ends a substitution (invalid drive for a drive that is none, or the current drive).
  FsStatus EndSubstitute(uint8_t drive);
  // What a substituted drive stands for ("C:\GAMES"); nullopt for any other.
  std::optional<std::string> SubstituteOf(uint8_t drive) const;

  // Changes the faults, quota or folder of an existing drive (a disk swapped or made ready);
  // false when there is no host drive with that letter.
  bool Reconfigure(const DriveConfig& config);
  // Everything written to PRN (and LPT1), in order.
  const std::vector<uint8_t>& printer_log() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pc::dos
