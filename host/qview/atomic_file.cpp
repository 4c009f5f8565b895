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
  // linkat(AT_EMPTY_PATH) needs a privilege; the descriptor's /proc link does not.
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return errno;
  return linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

void AtomicOutput::Commit() {
  // The bytes reach the disk before any name does, so that after a crash of the system the
  // name holds the earlier file or the whole new one. The folder is not flushed: that
  // would only make the new name itself last sooner, at the cost of a second wait.
  if (fsync(fd_) != 0) throw OutputError(Reason(target_, "write", errno));
  if (unnamed()) {
    // A target not there yet gets the file's first name directly: nothing to clean up.
    const int error = LinkAs(target_);
    if (error == 0) {
      Discard();
      return;
    }
    if (error != EEXIST) throw OutputError(Reason(target_, "create", error));
    // Replacing a file: a short name first, then the rename that swaps it in.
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
  }
  if (close(fd_) != 0) {
    fd_ = -1;
    throw OutputError(Reason(target_, "write", errno));
  }
  fd_ = -1;
  if (std::rename(temp_name_.c_str(), target_.c_str()) != 0) {
    throw OutputError(Reason(target_, "replace", errno));
  }
  temp_name_.clear();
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
