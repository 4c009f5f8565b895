#include "host/qview/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/qview/safe_text.h"

namespace pc::qview {

namespace fs = std::filesystem;

namespace {

constexpr mode_t kFileMode = 0666;  // narrowed by the umask, as for any new file
constexpr int kNameAttempts = 100;

std::string Reason(const fs::path& path, const char* what, int error) {
  return "cannot " + std::string(what) + " " + SafeName(path) + ": " + std::strerror(error);
}

// A short name beside the target, whatever the target's length: ".qv-PID-N".
fs::path ShortTemporaryName(const fs::path& folder) {
  static std::atomic<unsigned> counter{0};
  return folder / (".qv-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
}

// Errors of link() that mean the file system has no hard links.
bool NoHardLinks(int error) {
  return error == EPERM || error == EOPNOTSUPP || error == ENOSYS;
}

// Errors that mean the file system (or the kernel) has no unnamed files.
bool NoUnnamedFiles(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

}  // namespace

AtomicOutput::AtomicOutput(fs::path target, Temporary temporary)
    : target_(std::move(target)), folder_(target_.parent_path()) {
  if (folder_.empty()) folder_ = ".";
  if (temporary == Temporary::kUnnamedWherePossible) {
    fd_ = open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kFileMode);
    if (fd_ >= 0) return;
    if (!NoUnnamedFiles(errno)) throw OutputError(Reason(target_, "create", errno));
  }
  for (int attempt = 0; attempt < kNameAttempts && fd_ < 0; ++attempt) {
    temp_name_ = ShortTemporaryName(folder_);
    fd_ = open(temp_name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode);
    if (fd_ < 0 && errno != EEXIST) throw OutputError(Reason(target_, "create", errno));
  }
  if (fd_ < 0) throw OutputError(Reason(target_, "create", EEXIST));
}

AtomicOutput::~AtomicOutput() {
  Discard();
}

void AtomicOutput::Discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temp_name_.empty()) unlink(temp_name_.c_str());
  temp_name_.clear();
}

void AtomicOutput::Write(std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t done = write(fd_, bytes.data(), bytes.size());
    if (done < 0) {
      if (errno == EINTR) continue;
      throw OutputError(Reason(target_, "write", errno));
    }
    bytes = bytes.subspan(static_cast<size_t>(done));
  }
}

int AtomicOutput::LinkAs(const fs::path& name) const {
  if (!unnamed()) return link(temp_name_.c_str(), name.c_str()) == 0 ? 0 : errno;
  // linkat(AT_EMPTY_PATH) needs a privilege; the descriptor's /proc link does not.
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return errno;
  return linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

void AtomicOutput::Close() {
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) throw OutputError(Reason(target_, "write", errno));
}

void AtomicOutput::Commit() {
  // A named temporary is closed first, where a network file system reports late errors.
  if (!unnamed()) Close();
  // A target not there yet gets the file as it is: the link fails rather than replace a
  // file that appeared meanwhile. Nothing was there to lose, so the bytes are not flushed
  // first: after a crash of the system the new name may be missing or hold less, as for
  // any file written without a flush, but no earlier file is harmed.
  const int error = LinkAs(target_);
  if (error == 0) {
    if (unnamed()) Close();
    Discard();
    return;
  }
  // A file system without hard links takes the rename below, as a replacement does.
  if (error != EEXIST && (unnamed() || !NoHardLinks(error))) {
    throw OutputError(Reason(target_, "create", error));
  }
  // Replacing a file: its bytes reach the disk before the new one takes its name, so that
  // after a crash of the system the name holds the earlier file or the whole new one. The
  // folder is not flushed: that would only make the new name itself last sooner, at the
  // cost of a second wait.
  if (unnamed()) {
    if (fsync(fd_) != 0) throw OutputError(Reason(target_, "write", errno));
    // A short name first, then the rename that swaps it in.
    for (int attempt = 0; attempt < kNameAttempts && temp_name_.empty(); ++attempt) {
      const fs::path name = ShortTemporaryName(folder_);
      const int link_error = LinkAs(name);
      if (link_error == 0) {
        temp_name_ = name;
      } else if (link_error != EEXIST) {
        throw OutputError(Reason(target_, "create", link_error));
      }
    }
    if (temp_name_.empty()) throw OutputError(Reason(target_, "create", EEXIST));
    Close();
  } else if (!FlushNamed()) {
    throw OutputError(Reason(target_, "write", errno));
  }
  if (std::rename(temp_name_.c_str(), target_.c_str()) != 0) {
    throw OutputError(Reason(target_, "replace", errno));
  }
  temp_name_.clear();
}

bool AtomicOutput::FlushNamed() const {
  const int fd = open(temp_name_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool flushed = fsync(fd) == 0;
  const int error = errno;
  close(fd);
  errno = error;
  return flushed;
}

void WriteFileAtomically(const fs::path& target, std::span<const uint8_t> bytes) {
  AtomicOutput out(target);
  out.Write(bytes);
  out.Commit();
}

void WriteFileAtomically(const fs::path& target, std::string_view text) {
  WriteFileAtomically(
      target, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace pc::qview
