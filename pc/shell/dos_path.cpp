/*
 * Takes path text apart and puts it together again without a DOS call of its own. Names and
 * templates meet in an 11-character form, 8 for the name and 3 for the extension, so that template
 * filling and the match-everything test become comparisons place by place. FullPath works on
 * directory components instead, and asks its callback for a drive's current directory when the
 * path does not start at the root. The functions keep no state between calls and do not check
 * whether a drive or file exists.
 */
#include "pc/shell/dos_path.h"

#include <cctype>
#include <vector>

namespace pc::shell {

namespace {
constexpr size_t kNameChars = 8;
constexpr size_t kExtensionChars = 3;
constexpr size_t kFixedChars = kNameChars + kExtensionChars;

// The colon must be the second character and a letter must precede it, so "1:" and a lone "C" name
// no drive. The cast matters because isalpha is undefined for negative char values, which code
// page characters above 7Fh can be.
bool HasDrive(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

// One part of a name into `out`, '*' filling the rest with '?'.
void FillPart(std::string_view part, char* out, size_t width) {
  // The width bound cuts long parts, "LONGFILENAME" to "LONGFILE". Places the part does not reach
  // keep what the caller put there, so the buffer must be blank-filled first.
  for (size_t i = 0, k = 0; i < part.size() && k < width; ++i) {
    if (part[i] == '*') {
      while (k < width) out[k++] = '?';
      break;
    }
    out[k++] = static_cast<char>(std::toupper(static_cast<unsigned char>(part[i])));
  }
}
}  // namespace

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool HasWildcards(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

PathParts SplitPath(std::string_view path) {
  PathParts parts;
  if (HasDrive(path)) {
    parts.drive = std::string(path.substr(0, 2));
    path.remove_prefix(2);
  }
  // The last separator of either kind ends the directory. "C:FILE" has none, so its directory
  // stays empty and it remains relative to the drive's current directory.
  const size_t slash = path.find_last_of("\\/");
  if (slash != std::string_view::npos) {
    parts.directory = std::string(path.substr(0, slash + 1));
    path.remove_prefix(slash + 1);
  }
  parts.name = std::string(path);
  return parts;
}

uint8_t DriveOf(std::string_view path, uint8_t current) {
  if (!HasDrive(path)) return current;
  // "b:X" gives 'B' - 'A' = 1; the result is a letter's number from 0 to 25, not proof that the
  // drive exists.
  return static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(path[0])) - 'A');
}

std::string JoinPath(std::string_view directory, std::string_view name) {
  std::string out(directory);
  // No backslash goes after a colon, since "C:X" is relative to the drive's current directory
  // while "C:\X" would name the root.
  if (!out.empty() && out.back() != '\\' && out.back() != '/' && out.back() != ':') out += '\\';
  out += name;
  return out;
}

std::string FixedName(std::string_view name) {
  std::string fixed(kFixedChars, ' ');
  // The first dot divides the name. Without one, substr(0, npos) takes the whole text and the
  // extension stays blank, so "*" becomes eight '?' and three blanks.
  const size_t dot = name.find('.');
  FillPart(name.substr(0, dot), fixed.data(), kNameChars);
  if (dot != std::string_view::npos) {
    FillPart(name.substr(dot + 1), fixed.data() + kNameChars, kExtensionChars);
  }
  return fixed;
}

std::string NameFromFixed(std::string_view fixed) {
  std::string name;
  for (size_t i = 0; i < kNameChars && i < fixed.size(); ++i) {
    if (fixed[i] != ' ') name.push_back(fixed[i]);
  }
  std::string ext;
  for (size_t i = kNameChars; i < kFixedChars && i < fixed.size(); ++i) {
    if (fixed[i] != ' ') ext.push_back(fixed[i]);
  }
  // The dot is added back just for a nonblank extension, so "README" followed by five blanks gives
  // "README", not "README.".
  if (!ext.empty()) name += "." + ext;
  return name;
}

std::string ApplyTemplate(std::string_view source, std::string_view pattern) {
  const std::string from = FixedName(source);
  std::string to = FixedName(pattern);
  for (size_t i = 0; i < kFixedChars; ++i) {
    // Source "ABCD.TXT" with template "X?Z.*" takes B from the second place and TXT from the
    // extension, giving "XBZ.TXT". A '?' over a blank of the source yields a blank, which
    // NameFromFixed drops.
    if (to[i] == '?') to[i] = from[i];
  }
  return NameFromFixed(to);
}

bool MatchesEverything(std::string_view pattern) {
  const std::string fixed = FixedName(pattern);
  // All 11 places must be '?', so "*.*" passes while "*" alone does not, its extension being
  // blank.
  return fixed.find_first_not_of('?') == std::string::npos;
}

std::optional<std::string> FullPath(std::string_view path, uint8_t current_drive,
                                    const CurrentDirectoryFn& current_directory) {
  const uint8_t drive = DriveOf(path, current_drive);
  if (HasDrive(path)) path.remove_prefix(2);
  std::vector<std::string> parts;
  // Appends the components of one path text to parts, so the current directory and then the typed
  // path can go through the same rules. Empty components from doubled, leading or trailing
  // separators are skipped.
  auto add = [&parts](std::string_view text) {
    size_t start = 0;
    // The bound includes text.size() so that empty text and a trailing separator are handled as
    // one empty part; start then passes the size and the loop ends.
    while (start <= text.size()) {
      size_t end = text.find_first_of("\\/", start);
      if (end == std::string_view::npos) end = text.size();
      const std::string_view part = text.substr(start, end - start);
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(Upper(part));
      }
      start = end + 1;
    }
  };
  if (path.empty() || (path[0] != '\\' && path[0] != '/')) {
    // The directory asked for is that of the drive the path names, not of the current one, and it
    // must go in before the path so that ".." can remove its components. With "DIR\SUB" on C:,
    // "C:..\new.txt" becomes "C:\DIR\NEW.TXT".
    const auto cwd = current_directory(drive);
    if (!cwd) return std::nullopt;
    add(*cwd);
  }
  add(path);
  // The root's backslash is written here and separators go between components, so an empty list
  // gives "C:\" and other results have no trailing backslash.
  std::string out = std::string(1, static_cast<char>('A' + drive)) + ":\\";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i != 0) out += '\\';
    out += parts[i];
  }
  return out;
}

}  // namespace pc::shell
