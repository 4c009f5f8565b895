// The system file table: FILES entries shared by all processes' handles, each with its
// reference count, position and what it is open on (a host file, a built-in program or a
// device).
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "pc/dos/file_system.h"
#include "pc/dos/fs_host_folder.h"

namespace pc::dos {

// A host file descriptor, closed when the object goes.
class HostFile {
 public:
  // A resolved path inside the folder, opened beneath it (flags as for open(2)); absent
  // with errno set when the host refuses.
  static std::optional<HostFile> Open(const HostFolder& folder, const std::filesystem::path& path,
                                      int flags);
  HostFile(HostFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  HostFile& operator=(HostFile&& other) noexcept;
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;
  ~HostFile();

  // Short counts at the end of the file or when the host runs out of room.
  size_t ReadAt(uint64_t position, std::span<uint8_t> out) const;
  size_t WriteAt(uint64_t position, std::span<const uint8_t> in);
  uint64_t Size() const;
  bool Resize(uint64_t size);
  // The host's modification time, and setting it (DOS's file date and time).
  std::optional<std::time_t> ModifiedTime() const;
  bool SetModifiedTime(std::time_t when);
  // The file becomes read-only on the host (its write bits cleared).
  bool ClearWriteBits();

 private:
  explicit HostFile(int fd) : fd_(fd) {}
  int fd_ = -1;
};

namespace access {
inline constexpr uint8_t kRead = 0;
inline constexpr uint8_t kWrite = 1;
inline constexpr uint8_t kReadWrite = 2;
inline constexpr uint8_t kModeMask = 0x07;  // the other bits are sharing and inheritance
}  // namespace access

struct OpenFile {
  DeviceKind kind = DeviceKind::kFile;
  uint8_t drive = 0;
  uint8_t access = access::kRead;
  uint32_t position = 0;
  std::optional<HostFile> host;  // a file on a host folder
  uint32_t builtin_size = 0;     // a program on the built-in drive (no host file)

  bool CanRead() const { return access != access::kWrite; }
  bool CanWrite() const { return access != access::kRead; }
};

class FileTable {
 public:
  explicit FileTable(uint16_t entries) : slots_(entries) {}

  // The index of a free entry now holding the file, with one reference; absent when full.
  std::optional<uint16_t> Add(OpenFile file);
  // The open entry at an index, or null.
  OpenFile* Get(uint16_t index);
  const OpenFile* Get(uint16_t index) const;
  void AddReference(uint16_t index);
  // Drops one reference and closes the entry with the last; false when it was not open.
  bool Release(uint16_t index);

  uint16_t size() const { return static_cast<uint16_t>(slots_.size()); }
  uint16_t in_use() const;

 private:
  struct Slot {
    uint16_t references = 0;
    std::optional<OpenFile> file;
  };
  std::vector<Slot> slots_;
};

}  // namespace pc::dos
