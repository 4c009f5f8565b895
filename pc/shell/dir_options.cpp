/*
 * Parses DIR switches into a DirOptions, then filters and sorts entries by it. ApplyDirSwitch
 * handles one switch per call on the same object, so a later switch overrides an earlier one.
 * DirListed and SortDirEntries read the finished result. A switch that is refused may already have
 * changed the options.
 */
#include "pc/shell/dir_options.h"

#include <algorithm>
#include <tuple>

#include "pc/dos/file_system.h"

namespace pc::shell {

namespace {

constexpr uint8_t kHiddenOrSystem = dos::attr::kHidden | dos::attr::kSystem;
constexpr std::string_view kDefaultOrder = "GN";
constexpr std::string_view kOrderKeys = "NESDG";

std::optional<uint8_t> AttributeBit(char letter) {
  switch (letter) {
    case 'D':
      return dos::attr::kDirectory;
    case 'H':
      return dos::attr::kHidden;
    case 'S':
      return dos::attr::kSystem;
    case 'A':
      return dos::attr::kArchive;
    case 'R':
      return dos::attr::kReadOnly;
    default:
      return std::nullopt;
  }
}

// "NAME" and "EXT" of "NAME.EXT".
std::pair<std::string_view, std::string_view> NameAndExtension(const std::string& name) {
  const size_t dot = name.find('.');
  if (dot == std::string::npos || name == "." || name == "..") return {name, {}};
  return {std::string_view(name).substr(0, dot), std::string_view(name).substr(dot + 1)};
}

// Negative, zero or positive as a comes before, with or after b for one key.
int Compare(const FoundFile& a, const FoundFile& b, char key) {
  auto three_way = [](const auto& x, const auto& y) { return x < y ? -1 : (y < x ? 1 : 0); };
  switch (key) {
    case 'N': {
      // Comparing name and extension apart puts A.TXT before A-B.TXT; as whole strings the order
      // would flip, because '-' sorts below '.'.
      const auto [an, ae] = NameAndExtension(a.name);
      const auto [bn, be] = NameAndExtension(b.name);
      return three_way(std::tie(an, ae), std::tie(bn, be));
    }
    case 'E':
      return three_way(NameAndExtension(a.name).second, NameAndExtension(b.name).second);
    case 'S':
      return three_way(a.size, b.size);
    case 'D':
      return three_way(std::tie(a.date, a.time), std::tie(b.date, b.time));
    case 'G': {
      const bool ad = (a.attributes & dos::attr::kDirectory) != 0;
      const bool bd = (b.attributes & dos::attr::kDirectory) != 0;
      // false sorts before true, so the negation puts directories first.
      return three_way(!ad, !bd);
    }
    default:
      return 0;
  }
}

}  // namespace

DirOptions::DirOptions() : excluded(kHiddenOrSystem) {}

bool ApplyDirSwitch(DirOptions& o, std::string_view name, bool extended) {
  bool negated = false;
  if (!name.empty() && name[0] == '-') {
    negated = true;
    name.remove_prefix(1);
  }
  if (name.empty()) return false;
  const char letter = name[0];
  std::string_view rest = name.substr(1);
  // W and P are accepted at any version; B, S and L need `extended`. None takes a value, so WX is
  // refused.
  if (letter == 'W' || letter == 'P' ||
      ((letter == 'B' || letter == 'S' || letter == 'L') && extended)) {
    if (!rest.empty()) return false;
    bool& flag = letter == 'W'   ? o.wide
                 : letter == 'P' ? o.pause
                 : letter == 'B' ? o.bare
                 : letter == 'S' ? o.subdirectories
                                 : o.lower_case;
    flag = !negated;
    return true;
  }
  if (!extended || (letter != 'A' && letter != 'O')) return false;
  if (!rest.empty() && rest[0] == ':') rest.remove_prefix(1);
  if (letter == 'A') {
    // /A starts afresh: alone it lists hidden and system entries too, and /-A brings back the
    // default exclusions.
    o.required = 0;
    o.excluded = negated ? kHiddenOrSystem : 0;
    if (negated) return rest.empty();
    for (size_t i = 0; i < rest.size(); ++i) {
      // A minus covers only the letter after it: D-H requires directories and excludes hidden
      // entries. A minus with no letter after it is refused.
      const bool exclude = rest[i] == '-';
      if (exclude && ++i >= rest.size()) return false;
      const auto bit = AttributeBit(rest[i]);
      if (!bit) return false;
      (exclude ? o.excluded : o.required) |= *bit;
    }
    return true;
  }
  o.order.clear();
  if (negated) return rest.empty();
  // /O alone sorts directories first, then by name; /-O has returned above with no keys, which
  // leaves the directory's own order.
  if (rest.empty()) rest = kDefaultOrder;
  for (size_t i = 0; i < rest.size(); ++i) {
    const bool reverse = rest[i] == '-';
    if (reverse && ++i >= rest.size()) return false;
    if (kOrderKeys.find(rest[i]) == std::string_view::npos) return false;
    o.order.push_back({rest[i], reverse});
  }
  return true;
}

bool DirListed(const FoundFile& entry, const DirOptions& o) {
  // A letter given both ways, as in H-H, is required and excluded at once, so nothing is listed.
  return (entry.attributes & o.required) == o.required && (entry.attributes & o.excluded) == 0;
}

void SortDirEntries(std::vector<FoundFile>& entries, const std::vector<DirSortKey>& order) {
  if (order.empty()) return;
  // The first key that tells two entries apart decides. Entries equal on every key keep their
  // directory order, which is why the sort must be stable.
  std::stable_sort(entries.begin(), entries.end(), [&](const FoundFile& a, const FoundFile& b) {
    for (const DirSortKey& k : order) {
      const int c = Compare(a, b, k.key);
      if (c != 0) return k.reverse ? c > 0 : c < 0;
    }
    return false;
  });
}

}  // namespace pc::shell
