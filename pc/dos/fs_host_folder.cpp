#include "pc/dos/fs_host_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <map>
#include <string>
#include <system_error>
#include <vector>

namespace pc::dos {

namespace fs = std::filesystem;

namespace {

constexpr auto kDirectoryOptions = fs::directory_options::skip_permission_denied;

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr int kStatOnly = O_PATH;

// Calls `each` with every name of a directory opened beneath the folder ("." and ".."
// left out); false when it cannot be opened.
template <typename Each>
bool ForEachName(const std::optional<HostFd>& dir, Each each) {
  if (!dir) return false;
  const int fd = ::dup(dir->get());
  if (fd < 0) return false;
  DIR* stream = ::fdopendir(fd);
  if (stream == nullptr) {
    ::close(fd);
    return false;
  }
  while (const dirent* entry = ::readdir(stream)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (!each(name)) break;
  }
  ::closedir(stream);
  return true;
}

}  // namespace

bool PathInside(const fs::path& root, const fs::path& resolved) {
  auto r = root.begin();
  auto p = resolved.begin();
  for (; r != root.end(); ++r, ++p) {
    if (r->empty()) continue;  // the empty last part of a root written with a trailing slash
    if (p == resolved.end() || *r != *p) return false;
  }
  return true;
}

std::optional<fs::path> HostFolder::Root() const {
  // Resolved once: the folder stays the same for the drive's life. Until it exists it is
  // looked for again each time.
  if (root_) return root_;
  std::error_code ec;
  fs::path root = fs::canonical(folder_, ec);
  if (ec || !fs::is_directory(root, ec)) return std::nullopt;
  root_ = root;
  return root;
}

std::optional<fs::path> HostFolder::Directory(const std::vector<DirName>& dirs) const {
  std::optional<fs::path> current = Root();
  if (!current) return std::nullopt;
  for (const DirName& dir : dirs) {
    const HostLookup lookup = Find(*current, dir);
    if (lookup.found != Found::kYes || !lookup.entry.directory) return std::nullopt;
    current = lookup.entry.host;
  }
  return current;
}

std::optional<HostEntry> HostFolder::Describe(const fs::path& resolved, const DirName& name) const {
  const std::optional<HostFd> fd = Open(resolved, kStatOnly);
  struct stat info {};
  if (!fd || ::fstat(fd->get(), &info) != 0) return std::nullopt;
  return EntryOf(info, resolved, name);
}

std::optional<HostEntry> HostFolder::EntryOf(const struct stat& info, const fs::path& resolved,
                                             const DirName& name) {
  HostEntry entry;
  entry.name = name;
  entry.host = resolved;
  entry.place = resolved;
  entry.modified = info.st_mtime;
  if (S_ISDIR(info.st_mode)) {
    entry.directory = true;
    entry.attributes = attr::kDirectory;
    return entry;
  }
  if (!S_ISREG(info.st_mode)) return std::nullopt;
  entry.attributes = attr::kArchive;
  if ((info.st_mode & S_IWUSR) == 0) entry.attributes |= attr::kReadOnly;
  entry.size = static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(info.st_size),
                                                        std::numeric_limits<uint32_t>::max()));
  return entry;
}

std::optional<HostFd> HostFolder::Open(const fs::path& path, int flags, mode_t mode) const {
  const std::optional<fs::path> root = Root();
  if (!root) {
    errno = ENOENT;
    return std::nullopt;
  }
  return OpenBeneath(*root, path, flags, mode);
}

bool HostFolder::Remove(const fs::path& place, bool directory) const {
  const std::optional<fs::path> root = Root();
  if (!root) return false;
  const std::optional<PlaceBeneath> at = OpenParentBeneath(*root, place);
  return at && ::unlinkat(at->dir.get(), at->name.c_str(), directory ? AT_REMOVEDIR : 0) == 0;
}

bool HostFolder::Rename(const fs::path& from, const fs::path& to) const {
  const std::optional<fs::path> root = Root();
  if (!root) return false;
  const std::optional<PlaceBeneath> old_at = OpenParentBeneath(*root, from);
  const std::optional<PlaceBeneath> new_at = OpenParentBeneath(*root, to);
  if (!old_at || !new_at) return false;
  if (::renameat2(old_at->dir.get(), old_at->name.c_str(), new_at->dir.get(), new_at->name.c_str(),
                  RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without RENAME_NOREPLACE: the lookup found no entry under the new name.
  struct stat info {};
  if (::fstatat(new_at->dir.get(), new_at->name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    return false;
  }
  return ::renameat(old_at->dir.get(), old_at->name.c_str(), new_at->dir.get(),
                    new_at->name.c_str()) == 0;
}

bool HostFolder::MakeDirectory(const fs::path& path) const {
  constexpr mode_t kNewDirectoryMode = 0777;  // narrowed by the host's umask
  const std::optional<fs::path> root = Root();
  if (!root) return false;
  const std::optional<PlaceBeneath> at = OpenParentBeneath(*root, path);
  return at && ::mkdirat(at->dir.get(), at->name.c_str(), kNewDirectoryMode) == 0;
}

bool HostFolder::SetWritable(const fs::path& path, bool writable) const {
  const std::optional<HostFd> fd = Open(path, kStatOnly);
  struct stat info {};
  if (!fd || ::fstat(fd->get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  const mode_t mode = writable ? (info.st_mode | S_IWUSR) : (info.st_mode & ~kWriteBits);
  // A descriptor opened with O_PATH takes no fchmod; its /proc link names the very file.
  const std::string self = "/proc/self/fd/" + std::to_string(fd->get());
  return ::chmod(self.c_str(), mode & ~S_IFMT) == 0;
}

HostLookup HostFolder::Resolve(const fs::path& root, const fs::path& candidate,
                               const DirName& name) const {
  HostLookup lookup;
  std::error_code ec;
  const fs::path resolved = fs::canonical(candidate, ec);
  if (ec || !PathInside(root, resolved)) {
    lookup.found = Found::kRefused;
    return lookup;
  }
  const std::optional<HostEntry> entry = Describe(resolved, name);
  if (!entry) {
    lookup.found = Found::kRefused;
    return lookup;
  }
  lookup.found = Found::kYes;
  lookup.entry = *entry;
  lookup.entry.place = candidate;
  // A host name starting with a dot is hidden there: it is hidden for DOS too.
  const std::string host_name = candidate.filename().string();
  if (!host_name.empty() && host_name[0] == '.') lookup.entry.attributes |= attr::kHidden;
  return lookup;
}

// The DOS name of each host name of a directory. A valid 8.3 name (in any case) is its own
// DOS name; of names that differ only in case the upper-case spelling keeps it, else the
// first in byte order. Every other name (too long, with blanks or characters DOS refuses,
// or the loser of a case clash) gets an alias, NAME~N.EXT, that keeps for the session.
std::map<DirName, std::string> HostFolder::VisibleNames(const fs::path& dir) const {
  const std::optional<fs::path> root = Root();
  std::vector<std::string> host_names;
  if (root) {
    const bool in_root = dir == *root;
    ForEachName(OpenBeneath(*root, dir, O_RDONLY | O_DIRECTORY), [&](const std::string& name) {
      if (!(in_root && name == kVolumeLabelFile)) host_names.push_back(name);
      return true;
    });
  }
  std::sort(host_names.begin(), host_names.end());
  std::map<DirName, std::string> chosen;
  std::vector<std::string> unnamed;
  for (const std::string& host_name : host_names) {
    const std::optional<DirName> name = VisibleHostName(host_name);
    if (!name) {
      unnamed.push_back(host_name);
      continue;
    }
    auto [slot, inserted] = chosen.emplace(*name, host_name);
    if (inserted) continue;
    if (host_name == DisplayName(*name)) {  // the upper-case spelling takes the name over
      unnamed.push_back(slot->second);
      slot->second = host_name;
    } else {
      unnamed.push_back(host_name);
    }
  }
  std::map<std::string, DirName>& remembered = aliases_[dir];
  std::vector<std::string> fresh;
  for (const std::string& host_name : unnamed) {
    const auto it = remembered.find(host_name);
    if (it != remembered.end() && chosen.emplace(it->second, host_name).second) continue;
    fresh.push_back(host_name);
  }
  for (const std::string& host_name : fresh) {
    for (unsigned n = 1; n <= kLastAliasNumber; ++n) {
      const DirName alias = AliasName(host_name, n);
      if (chosen.contains(alias)) continue;
      chosen.emplace(alias, host_name);
      remembered[host_name] = alias;
      break;
    }
  }
  return chosen;
}

HostLookup HostFolder::Find(const fs::path& dir, const DirName& name) const {
  const std::optional<fs::path> root = Root();
  if (!root) return {};
  const std::string exact_name = DisplayName(name);
  const fs::path exact = dir / exact_name;
  const std::optional<HostFd> exact_fd = OpenBeneath(*root, exact, kStatOnly);
  if (!exact_fd) {
    const std::map<DirName, std::string> names = VisibleNames(dir);
    const auto it = names.find(name);
    if (it == names.end()) return {};
    return Resolve(*root, dir / it->second, name);
  }
  // Opened name by name from the resolved directory with no link followed: unless the
  // last name is a link itself (or a dot name), the path is resolved as it stands, and the
  // open descriptor describes it.
  struct stat info {};
  if (exact_name != "." && exact_name != ".." && ::fstat(exact_fd->get(), &info) == 0 &&
      !S_ISLNK(info.st_mode)) {
    HostLookup lookup;
    const std::optional<HostEntry> entry = EntryOf(info, exact, name);
    if (!entry) {
      lookup.found = Found::kRefused;
      return lookup;
    }
    lookup.found = Found::kYes;
    lookup.entry = *entry;
    return lookup;
  }
  return Resolve(*root, exact, name);
}

std::vector<HostEntry> HostFolder::List(const fs::path& dir) const {
  std::vector<HostEntry> entries;
  const std::optional<fs::path> root = Root();
  if (!root) return entries;
  for (const auto& [name, host_name] : VisibleNames(dir)) {
    const HostLookup lookup = Resolve(*root, dir / host_name, name);
    if (lookup.found == Found::kYes) entries.push_back(lookup.entry);
  }
  return entries;
}

bool HostFolder::HostDirectoryEmpty(const fs::path& dir) const {
  bool empty = true;
  const bool read = ForEachName(Open(dir, O_RDONLY | O_DIRECTORY), [&empty](const std::string&) {
    empty = false;
    return false;
  });
  return read && empty;
}

uint64_t HostFolder::UsedBytes() const {
  const std::optional<fs::path> root = Root();
  if (!root) return 0;
  uint64_t total = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(*root, kDirectoryOptions, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code entry_ec;
    if (it->symlink_status(entry_ec).type() == fs::file_type::regular) {
      const uintmax_t size = it->file_size(entry_ec);
      if (!entry_ec) total += size;
    }
  }
  return total;
}

}  // namespace pc::dos
