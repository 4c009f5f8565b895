/*
 * Reduces a path text to a drive, a list of directories and an optional last name, without asking
 * whether any of them exist. ParsePath starts from the root or from a copy of the drive's current
 * directory, then takes the parts from left to right, using the directory list as a stack that
 * names push and ".." pops. The last part has looser rules, as it may be a pattern or a device.
 * The path may be partly filled when an error is set, so the error has to be looked at first.
 */
#include "pc/dos/fs_path.h"

namespace pc::dos {

namespace {

constexpr char kDriveColon = ':';
constexpr char kBackslash = '\\';
constexpr char kSlash = '/';
constexpr std::string_view kHere = ".";
constexpr std::string_view kParent = "..";

bool IsSeparator(char c) {
  return c == kBackslash || c == kSlash;
}

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Expects a letter. Lower case lies above upper case in ASCII, so one comparison tells them apart:
// 'c' and 'C' both give 2.
uint8_t DriveOfLetter(char c) {
  return static_cast<uint8_t>((c >= 'a' ? c - 'a' : c - 'A'));
}

std::vector<std::string_view> SplitAtSeparators(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  // Runs one step past the end to push the final piece, which is empty after a trailing separator.
  // The pieces are views into the text and live no longer than it does.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || IsSeparator(text[i])) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// A device may be named with a trailing colon: "PRN:", "C:\\DIR\\CON:".
std::optional<DirName> DeviceWithColon(std::string_view component) {
  if (component.size() < 2 || component.back() != kDriveColon) return std::nullopt;
  const ParsedName parsed = ParseName(component.substr(0, component.size() - 1));
  if (parsed.kind != NameParse::kName || !DeviceNamed(parsed.name)) return std::nullopt;
  return parsed.name;
}

}  // namespace

std::vector<DirName> DosPath::All() const {
  std::vector<DirName> all = dirs;
  if (leaf) all.push_back(*leaf);
  return all;
}

PathParse ParsePath(std::string_view text, uint8_t current_drive,
                    const CurrentDirectoryOf& current_directory) {
  PathParse result;
  if (text.empty()) {
    result.error = PathError::kEmpty;
    return result;
  }
  if (text.size() > kMaxPathText) {
    result.error = PathError::kTooLong;
    return result;
  }
  DosPath& path = result.path;
  path.drive = current_drive;
  if (text.size() >= 2 && text[1] == kDriveColon) {
    if (!IsLetter(text[0])) {
      result.error = PathError::kBadDirectory;
      return result;
    }
    path.drive = DriveOfLetter(text[0]);
    text.remove_prefix(2);
  }
  // Asked for absolute paths too, since this is also the test that the drive exists.
  const std::vector<DirName>* cwd = current_directory(path.drive);
  if (cwd == nullptr) {
    result.error = PathError::kInvalidDrive;
    return result;
  }
  const bool absolute = !text.empty() && IsSeparator(text.front());
  if (absolute) text.remove_prefix(1);
  if (!absolute) path.dirs = *cwd;
  if (text.empty()) return result;  // "C:" or "\\": the directory itself

  const std::vector<std::string_view> parts = SplitAtSeparators(text);
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string_view part = parts[i];
    const bool last = i + 1 == parts.size();
    if (part == kHere) continue;
    if (part == kParent) {
      // Works on the text alone: with GAMES\SAVE current, "..\\X.DAT" leaves GAMES and the leaf
      // X.DAT.
      if (!path.dirs.empty()) path.dirs.pop_back();
      continue;
    }
    // An empty part elsewhere, as in "A\\\\B", is no valid name and ends as kBadDirectory.
    if (last && part.empty()) break;  // a trailing separator: "GAMES\\"
    if (!last) {
      const ParsedName parsed = ParseName(part);
      if (parsed.kind != NameParse::kName || DeviceNamed(parsed.name)) {
        result.error = PathError::kBadDirectory;
        return result;
      }
      path.dirs.push_back(parsed.name);
      continue;
    }
    // Tried before ParseName, which refuses any colon; "FOO:" therefore falls through and ends as
    // kBadLeaf.
    if (const std::optional<DirName> device = DeviceWithColon(part)) {
      path.leaf = *device;
      path.device = DeviceNamed(*device);
      break;
    }
    const ParsedName parsed = ParseName(part);
    if (parsed.kind == NameParse::kInvalid) {
      result.error = PathError::kBadLeaf;
      return result;
    }
    path.leaf = parsed.name;
    path.leaf_is_pattern = parsed.kind == NameParse::kPattern;
    // "CON.*" has a device's base too, but stays a pattern to search with.
    if (!path.leaf_is_pattern) path.device = DeviceNamed(parsed.name);
  }
  // Measured after "." and ".." are resolved, and without the leaf: seven directories of 8
  // characters take 62 with their separators and fit, an eighth does not.
  if (DirectoryText(path.dirs).size() > kMaxDirectoryText) result.error = PathError::kTooLong;
  return result;
}

std::string DirectoryText(const std::vector<DirName>& dirs) {
  std::string text;
  for (const DirName& dir : dirs) {
    if (!text.empty()) text += kBackslash;
    text += DisplayName(dir);
  }
  return text;
}

std::string FullPathText(uint8_t drive, const std::vector<DirName>& parts) {
  std::string text;
  text += static_cast<char>('A' + drive);
  text += kDriveColon;
  text += kBackslash;
  // The root has an empty directory text, so drive 2 alone gives "C:\\".
  return text + DirectoryText(parts);
}

}  // namespace pc::dos
