/*
 * Keeps the open files of the DOS side in a fixed set of slots and does their host input and
 * output. Each slot owns its file and counts the handles on it; dropping the last reference
 * destroys the file, which closes the host descriptor. Reads and writes take an explicit position,
 * so the descriptor's own offset plays no part.
 */
#include "pc/dos/fs_file_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <limits>

#include "pc/fault.h"

namespace pc::dos {

namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the host's umask

}  // namespace

std::optional<HostFile> HostFile::Open(const HostFolder& folder, const std::filesystem::path& path,
                                       int flags) {
  std::optional<HostFd> fd = folder.Open(path, flags, kNewFileMode);
  if (!fd) return std::nullopt;
  // release() gives up the descriptor without closing it, so the HostFile is its single owner.
  return HostFile(fd->release());
}

HostFile& HostFile::operator=(HostFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

HostFile::~HostFile() {
  if (fd_ >= 0) ::close(fd_);
}

size_t HostFile::ReadAt(uint64_t position, std::span<uint8_t> out) const {
  size_t done = 0;
  // pread may return fewer bytes than asked for, so the loop goes on until the buffer is full. A
  // host error ends it just as the end of the file does: the caller sees only the count reached.
  while (done < out.size()) {
    const ssize_t n =
        ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(position + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

size_t HostFile::WriteAt(uint64_t position, std::span<const uint8_t> in) {
  size_t done = 0;
  while (done < in.size()) {
    const ssize_t n =
        ::pwrite(fd_, in.data() + done, in.size() - done, static_cast<off_t>(position + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

uint64_t HostFile::Size() const {
  struct stat info {};
  // A failed fstat looks the same to the caller as an empty file.
  if (::fstat(fd_, &info) != 0) return 0;
  return static_cast<uint64_t>(info.st_size);
}

std::optional<std::time_t> HostFile::ModifiedTime() const {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return std::nullopt;
  return info.st_mtime;
}

bool HostFile::SetModifiedTime(std::time_t when) {
  const std::array<timespec, 2> times{timespec{when, 0}, timespec{when, 0}};
  return ::futimens(fd_, times.data()) == 0;
}

bool HostFile::ClearWriteBits() {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return false;
  // st_mode also carries the file type, which is masked off to leave permissions alone: 0100644
  // becomes 0444. A descriptor already open for writing keeps working.
  return ::fchmod(fd_, info.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH) & ~S_IFMT) == 0;
}

bool HostFile::Resize(uint64_t size) {
  return ::ftruncate(fd_, static_cast<off_t>(size)) == 0;
}

// Takes the lowest free slot. When the table is full, the file passed in is destroyed on return
// and its host descriptor closed with it.
std::optional<uint16_t> FileTable::Add(OpenFile file) {
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].file) continue;
    slots_[i].file = std::move(file);
    slots_[i].references = 1;
    return static_cast<uint16_t>(i);
  }
  return std::nullopt;
}

// The pointer stays good until the entry's last Release, as the slots are sized once at
// construction and do not move.
OpenFile* FileTable::Get(uint16_t index) {
  if (index >= slots_.size() || !slots_[index].file) return nullptr;
  return &*slots_[index].file;
}

const OpenFile* FileTable::Get(uint16_t index) const {
  if (index >= slots_.size() || !slots_[index].file) return nullptr;
  return &*slots_[index].file;
}

void FileTable::AddReference(uint16_t index) {
  if (Get(index) == nullptr) {
    Fault("a reference added to system file table entry " + std::to_string(index) +
          ", which is not open");
  }
  // One more than 65535 would wrap the count to 0 while handles still refer to the entry.
  if (slots_[index].references == std::numeric_limits<uint16_t>::max()) {
    Fault("system file table entry " + std::to_string(index) + " has too many references");
  }
  ++slots_[index].references;
}

bool FileTable::Release(uint16_t index) {
  if (Get(index) == nullptr) return false;
  // After one Add and one AddReference the count is 2, so the first Release leaves the file open
  // and the second empties the slot for Add to use again.
  if (--slots_[index].references == 0) slots_[index].file.reset();
  return true;
}

uint16_t FileTable::in_use() const {
  uint16_t count = 0;
  for (const Slot& slot : slots_) count += slot.file ? 1 : 0;
  return count;
}

}  // namespace pc::dos
