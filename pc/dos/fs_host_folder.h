// The host side of a drive: the folder it stands for, looked at through DOS names. A host
// entry whose name is a valid 8.3 name (in any case) has it as its DOS name; of names that
// differ only in case, the one written in upper case keeps it, else the first in byte
// order. Every other entry (a long name, one with blanks or characters DOS refuses, the
// other spellings of a name) gets an alias, NAME~N.EXT, which keeps for the session.
// Host names starting with a dot are hidden. Every resolved path is checked to lie inside the
// folder, so a symbolic link that leads out is refused rather than followed; and every host call
// after the lookup reaches its path from the folder's descriptor with no link followed
// (fs_beneath.h), so a link swapped in meanwhile cannot lead out either.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pc/dos/fs_beneath.h"
#include "pc/dos/fs_dos_time.h"
#include "pc/dos/fs_names.h"

namespace pc::dos {

// The file in a folder's root that keeps its drive's volume label (fs_volume_label.h): no
// DOS name leads to it, and no listing shows it.
inline constexpr char kVolumeLabelFile[] = ".volume-label";

struct HostEntry {
  DirName name{};
  std::filesystem::path host;   // resolved, inside the folder: what is read and written
  std::filesystem::path place;  // the entry in its directory: what is renamed or deleted
  bool directory = false;
  uint8_t attributes = 0;  // directory, or archive plus read-only from the mode bits
  uint32_t size = 0;
  std::time_t modified = 0;  // host time; converted only when shown (it reads the time zone)
  DosStamp stamp() const { return DosStampOf(modified); }
};

enum class Found : uint8_t {
  kYes,
  kNo,
  kRefused,  // a link leading out of the folder or nowhere, or no plain file or directory
};

struct HostLookup {
  Found found = Found::kNo;
  HostEntry entry;
};

class HostFolder {
 public:
  explicit HostFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}

  const std::filesystem::path& folder() const { return folder_; }
  // The folder itself, resolved; absent when it does not exist.
  std::optional<std::filesystem::path> Root() const;
  // The host directory that DOS directories from the root lead to; absent when one of them
  // is missing, is no directory or leads out.
  std::optional<std::filesystem::path> Directory(const std::vector<DirName>& dirs) const;
  // An entry of a resolved host directory, by its DOS name.
  HostLookup Find(const std::filesystem::path& dir, const DirName& name) const;
  // Every visible entry of a resolved host directory, in no particular order.
  std::vector<HostEntry> List(const std::filesystem::path& dir) const;
  // Whether a host directory holds nothing at all, visible to DOS or not.
  bool HostDirectoryEmpty(const std::filesystem::path& dir) const;
  // The sum of the sizes of all files in the folder, for the drive's quota.
  uint64_t UsedBytes() const;
  // Describes a resolved host path as a directory entry with the given DOS name.
  std::optional<HostEntry> Describe(const std::filesystem::path& resolved,
                                    const DirName& name) const;

  // The host calls, on resolved paths inside the folder (an entry's `host` or `place`, or
  // a resolved directory and a new name). Each fails, errno set, rather than follow a link.
  std::optional<HostFd> Open(const std::filesystem::path& path, int flags, mode_t mode = 0) const;
  bool Remove(const std::filesystem::path& place, bool directory) const;
  // Never replaces an entry that is there.
  bool Rename(const std::filesystem::path& from, const std::filesystem::path& to) const;
  bool MakeDirectory(const std::filesystem::path& path) const;
  // Sets or clears the write bits of a plain file (the DOS read-only attribute).
  bool SetWritable(const std::filesystem::path& path, bool writable) const;

 private:
  HostLookup Resolve(const std::filesystem::path& root, const std::filesystem::path& candidate,
                     const DirName& name) const;
  // The entry for a resolved path from its status; absent for what is neither a plain file
  // nor a directory.
  static std::optional<HostEntry> EntryOf(const struct stat& info,
                                          const std::filesystem::path& resolved,
                                          const DirName& name);
  // Every DOS name of a resolved host directory with the host name it stands for.
  std::map<DirName, std::string> VisibleNames(const std::filesystem::path& dir) const;

  std::filesystem::path folder_;
  // The folder resolved, once found (only the root: the paths below are checked each time).
  mutable std::optional<std::filesystem::path> root_;
  // The aliases given so far, per resolved host directory and host name.
  mutable std::map<std::filesystem::path, std::map<std::string, DirName>> aliases_;
};

// Whether a resolved path is the root or lies below it, compared part by part.
bool PathInside(const std::filesystem::path& root, const std::filesystem::path& resolved);

}  // namespace pc::dos
