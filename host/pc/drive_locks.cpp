/*
 * Opens each folder that its drive may change and holds an exclusive flock on it through the open
 * descriptor. Take collects the descriptors in a DriveLocks, whose destructor closes them, so an
 * early return also releases the locks taken before it.
 */
#include "host/pc/drive_locks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

namespace pc::host {

DriveLocks::~DriveLocks() {
  for (const int fd : fds_) ::close(fd);  // closing the last descriptor releases the lock
}

bool ChangesItsFolder(const dos::DriveConfig& drive) {
  return !drive.read_only && !drive.write_protected && !drive.not_ready;
}

std::optional<DriveLocks> DriveLocks::Take(const std::vector<dos::DriveConfig>& drives,
                                           std::string& message) {
  DriveLocks locks;
  std::set<std::pair<dev_t, ino_t>> held;
  for (const dos::DriveConfig& drive : drives) {
    if (!ChangesItsFolder(drive)) continue;
    const std::string folder = drive.folder.string();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
      message = std::string("drive ") + drive.letter + ": cannot open the folder " + folder + ": " +
                std::strerror(errno);
      if (fd >= 0) ::close(fd);
      return std::nullopt;
    }
    // Device and inode identify the folder whatever path led to it. This must come before flock,
    // because a second open of the same folder would conflict with this process's own lock.
    if (!held.insert({info.st_dev, info.st_ino}).second) {
      ::close(fd);  // the same folder on two drives of this PC: locked once
      continue;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      // Saved at once, since close may change errno.
      const int error = errno;
      ::close(fd);
      const std::string which = std::string("drive ") + drive.letter + ": ";
      message = error == EWOULDBLOCK
                    ? which + "the folder " + folder +
                          " is in use by another pc that can write to it (add :ro to share it)"
                    : which + "cannot lock the folder " + folder + ": " + std::strerror(error);
      return std::nullopt;
    }
    locks.fds_.push_back(fd);
  }
  return locks;
}

}  // namespace pc::host
