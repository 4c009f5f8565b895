/*
 * Builds snapshot file names: the extension is swapped or appended depending on whether the last
 * dot belongs to the file name or to a directory.
 */
#include "snapshot/snapshot_names.h"

#include <algorithm>

#include "snapshot/snapshot_image.h"

namespace pc::snapshot {

namespace {
constexpr char kDot = '.';
constexpr char kDirSeparator = '\\';
}  // namespace

bool FindExtensionDot(std::string_view name, uint16_t& dot_pos) {
  dot_pos = 0;
  const size_t last = name.rfind(kDot);
  if (last == std::string_view::npos) return false;
  dot_pos = static_cast<uint16_t>(last + 1);
  const std::string_view after = name.substr(last + 1, kExtensionLookahead);
  return after.find(kDirSeparator) == std::string_view::npos;
}

std::string ReplaceExtension(std::string_view name, std::string_view ext) {
  uint16_t dot_pos = 0;
  std::string result;
  if (FindExtensionDot(name, dot_pos)) {
    // The 1-based position doubles as a length that includes the dot: SHOT.TXT gives 5, keeping
    // "SHOT.".
    result.assign(name.substr(0, dot_pos));
  } else {
    // A.B\SHOT comes here, its dot being in a directory.
    result.assign(name);
    result.push_back(kDot);
  }
  result.append(ext);
  result.resize(std::min(result.size(), kMaxNameLength));
  return result;
}

std::string SnapshotFileName(std::string_view name) {
  return ReplaceExtension(name, kExtension);
}

}  // namespace pc::snapshot
