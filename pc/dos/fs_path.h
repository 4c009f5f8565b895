// DOS path normalisation, before any host folder is looked at: the drive, the directories
// from the drive's root with "." and ".." resolved ("..": at the root it stays there), and
// the last name, which may be a pattern or a device.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/dos/fs_names.h"

namespace pc::dos {

// A path as a program may pass it, ASCIZ terminator excluded; DOS buffers hold 128 bytes.
inline constexpr size_t kMaxPathText = 127;
// The directory part without drive and leading backslash, as function 47h returns it.
inline constexpr size_t kMaxDirectoryText = 63;

struct DosPath {
  uint8_t drive = 0;  // 0 = A:
  std::vector<DirName> dirs;
  // Absent when the path names a directory itself: "C:\\", "..", "GAMES\\".
  std::optional<DirName> leaf;
  bool leaf_is_pattern = false;
  std::optional<DeviceKind> device;  // the leaf is a device name: "C:\\DIR\\CON.TXT"

  // The directories and the leaf, for a path that names a directory with its last part.
  std::vector<DirName> All() const;
};

enum class PathError : uint8_t {
  kNone,
  kEmpty,
  kInvalidDrive,
  kBadDirectory,  // a directory part that is no valid name, a pattern or a device
  kBadLeaf,       // the last part is no valid name or pattern
  kTooLong,
};

struct PathParse {
  PathError error = PathError::kNone;
  DosPath path;
};

// The current directory of a drive, or null when there is no such drive.
using CurrentDirectoryOf = std::function<const std::vector<DirName>*(uint8_t drive)>;

PathParse ParsePath(std::string_view text, uint8_t current_drive,
                    const CurrentDirectoryOf& current_directory);

// "GAMES\\SAVE" (no leading backslash) and "C:\\GAMES\\SAVE".
std::string DirectoryText(const std::vector<DirName>& dirs);
std::string FullPathText(uint8_t drive, const std::vector<DirName>& parts);

}  // namespace pc::dos
