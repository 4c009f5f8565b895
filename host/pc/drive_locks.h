// Two PCs writing to one folder lose data (appended lines vanish, a copied file ends as a
// mix of two sources), so a folder mapped writable is locked for as long as its PC runs:
// flock(2) on the folder itself, nothing added to it. A second PC that maps it writable is
// refused at start. Drives that never change their folder (read-only, write-protected, not
// ready) take no lock and share it with anyone.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pc/dos/dos_config.h"

namespace pc::host {

class DriveLocks {
 public:
  DriveLocks() = default;
  ~DriveLocks();
  DriveLocks(DriveLocks&& other) noexcept : fds_(std::move(other.fds_)) { other.fds_.clear(); }
  DriveLocks& operator=(DriveLocks&&) = delete;
  DriveLocks(const DriveLocks&) = delete;
  DriveLocks& operator=(const DriveLocks&) = delete;

  // Locks every writable drive's folder (one folder mapped by two drives once). On
  // failure the message names the folder, and nothing stays locked.
  static std::optional<DriveLocks> Take(const std::vector<dos::DriveConfig>& drives,
                                        std::string& message);

 private:
  std::vector<int> fds_;
};

bool ChangesItsFolder(const dos::DriveConfig& drive);

}  // namespace pc::host
