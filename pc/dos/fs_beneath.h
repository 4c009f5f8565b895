// Host files and folders reached beneath a drive's folder in one step. A lookup decides
// which host path a DOS name stands for (links inside the folder are followed there, once,
// and the result checked); what is then opened, created, renamed or removed is reached
// from a descriptor of the folder, one name at a time with O_NOFOLLOW. A link swapped in
// after the lookup therefore stops the walk instead of leading out of the folder.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace pc::dos {

// A host file descriptor, closed when the object goes.
class HostFd {
 public:
  HostFd() = default;
  explicit HostFd(int fd) : fd_(fd) {}
  HostFd(HostFd&& other) noexcept : fd_(other.release()) {}
  HostFd& operator=(HostFd&& other) noexcept;
  HostFd(const HostFd&) = delete;
  HostFd& operator=(const HostFd&) = delete;
  ~HostFd();

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

// Opens `path`, which must lie inside `root` (both resolved, free of links), walking from
// the root with O_NOFOLLOW: a link anywhere on the way, or a path outside the root, fails
// with errno set (ELOOP, ENOTDIR or EXDEV). `flags` and `mode` are as for open(2) and
// apply to the last name; the root itself is opened when the paths are the same.
std::optional<HostFd> OpenBeneath(const std::filesystem::path& root,
                                  const std::filesystem::path& path, int flags, mode_t mode = 0);

// The directory holding `path` (opened beneath `root` for the *at functions) and the
// last name in it.
struct PlaceBeneath {
  HostFd dir;
  std::string name;
};
std::optional<PlaceBeneath> OpenParentBeneath(const std::filesystem::path& root,
                                              const std::filesystem::path& path);

}  // namespace pc::dos
