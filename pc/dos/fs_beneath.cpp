/*
 * Turns an already resolved host path into a descriptor by walking down from the drive's folder
 * one name at a time. The path is first split into names by its text alone, then each directory is
 * opened relative to the one before it. Failures come back as an empty optional with the reason in
 * errno.
 */
#include "pc/dos/fs_beneath.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace pc::dos {

namespace fs = std::filesystem;

namespace {

// With O_PATH, O_NOFOLLOW alone would hand back a descriptor of the link itself; O_DIRECTORY is
// what makes a link fail here.
constexpr int kDirectoryStep = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The names from `root` to `path`; absent (errno EXDEV) when `path` is not inside it.
std::optional<std::vector<std::string>> NamesBelow(const fs::path& root, const fs::path& path) {
  const fs::path relative = path.lexically_relative(root);
  std::vector<std::string> names;
  for (const fs::path& part : relative) {
    const std::string name = part.string();
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      errno = EXDEV;
      return std::nullopt;
    }
    names.push_back(name);
  }
  // Equal paths give ".", so an empty result means the two could not be related, such as one
  // absolute and one relative.
  if (relative.empty() && path.lexically_normal() != root.lexically_normal()) {
    errno = EXDEV;
    return std::nullopt;
  }
  return names;
}

}  // namespace

HostFd& HostFd::operator=(HostFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

HostFd::~HostFd() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<HostFd> OpenBeneath(const fs::path& root, const fs::path& path, int flags,
                                  mode_t mode) {
  const std::optional<std::vector<std::string>> names = NamesBelow(root, path);
  if (!names) return std::nullopt;
  HostFd at(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!at.valid()) return std::nullopt;
  if (names->empty()) {
    // An O_PATH descriptor cannot be read from, so the folder is opened again through "." with the
    // caller's flags.
    HostFd self(::openat(at.get(), ".", flags | O_CLOEXEC, mode));
    if (!self.valid()) return std::nullopt;
    return self;
  }
  for (size_t i = 0; i + 1 < names->size(); ++i) {
    HostFd next(::openat(at.get(), (*names)[i].c_str(), kDirectoryStep));
    if (!next.valid()) return std::nullopt;
    at = std::move(next);
  }
  HostFd last(::openat(at.get(), names->back().c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!last.valid()) return std::nullopt;
  return last;
}

std::optional<PlaceBeneath> OpenParentBeneath(const fs::path& root, const fs::path& path) {
  if (!path.has_filename() || path.lexically_normal() == root.lexically_normal()) {
    errno = EINVAL;
    return std::nullopt;
  }
  // For a file directly in the root the parent is the root itself, which OpenBeneath handles in
  // its branch for no names.
  std::optional<HostFd> dir = OpenBeneath(root, path.parent_path(), kDirectoryStep);
  if (!dir) return std::nullopt;
  return PlaceBeneath{std::move(*dir), path.filename().string()};
}

}  // namespace pc::dos
