#include "pc/dos/fs_host_folder.h"

#include <sys/stat.h>

#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <system_error>

namespace pc::dos {

namespace fs = std::filesystem;

namespace {

constexpr auto kDirectoryOptions = fs::directory_options::skip_permission_denied;

// The host name DOS sees for each visible name of a directory: upper-case spelling first,
// else the first in byte order.
std::map<DirName, std::string> VisibleNames(const fs::path& dir) {
  std::map<DirName, std::string> chosen;
  std::error_code ec;
  for (fs::directory_iterator it(dir, kDirectoryOptions, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string host_name = it->path().filename().string();
    const std::optional<DirName> name = VisibleHostName(host_name);
    if (!name) continue;
    auto [slot, inserted] = chosen.emplace(*name, host_name);
    if (inserted) continue;
    const std::string upper = DisplayName(*name);
    if (slot->second == upper) continue;
    if (host_name == upper || host_name < slot->second) slot->second = host_name;
  }
  return chosen;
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
  std::error_code ec;
  fs::path root = fs::canonical(folder_, ec);
  if (ec || !fs::is_directory(root, ec)) return std::nullopt;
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

std::optional<HostEntry> HostFolder::Describe(const fs::path& resolved, const DirName& name) {
  struct stat info {};
  if (::stat(resolved.c_str(), &info) != 0) return std::nullopt;
  HostEntry entry;
  entry.name = name;
  entry.host = resolved;
  entry.place = resolved;
  entry.stamp = DosStampOf(info.st_mtime);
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
  return lookup;
}

HostLookup HostFolder::Find(const fs::path& dir, const DirName& name) const {
  const std::optional<fs::path> root = Root();
  if (!root) return {};
  std::error_code ec;
  const fs::path exact = dir / DisplayName(name);
  if (fs::symlink_status(exact, ec).type() != fs::file_type::not_found && !ec) {
    return Resolve(*root, exact, name);
  }
  const std::map<DirName, std::string> names = VisibleNames(dir);
  const auto it = names.find(name);
  if (it == names.end()) return {};
  return Resolve(*root, dir / it->second, name);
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
  std::error_code ec;
  return fs::is_empty(dir, ec) && !ec;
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
