/*
 * Converts between name text and the fixed 11-byte names that the rest of the code compares byte
 * by byte. ParseName checks and splits one component; VisibleHostName puts stricter tests around
 * it, so that a host name passes only when nothing of it would be lost. AliasName makes a name for
 * the others, but does not know which aliases are taken: its caller tries number after number.
 * Each function that builds a name fills it with blanks first, because a leftover byte would break
 * equality, map lookup and matching.
 */
#include "pc/dos/fs_names.h"

#include <algorithm>

namespace pc::dos {

namespace {

constexpr char kPad = ' ';
constexpr char kAnyChar = '?';
constexpr char kAnyRest = '*';
constexpr char kExtensionDot = '.';
// Without '.', '*' and '?' here, IsNameChar refuses them; the parser has to handle dots and
// wildcards itself.
constexpr std::string_view kPunctuationAllowed = "!#$%&'()-@^_`{}~";
constexpr char kAliasMark = '~';
constexpr char kAliasFiller = '_';
constexpr unsigned char kFirstUtf8Continuation = 0x80;
constexpr unsigned char kFirstUtf8Lead = 0xC0;

struct DeviceName {
  std::string_view name;
  DeviceKind kind;
};
// Compared with a name's base after its padding is cut, so entries must be in upper case and no
// longer than 8 characters.
constexpr DeviceName kDevices[] = {
    {"CON", DeviceKind::kCon},  {"NUL", DeviceKind::kNul},      {"PRN", DeviceKind::kPrn},
    {"AUX", DeviceKind::kAux},  {"CLOCK$", DeviceKind::kClock}, {"COM1", DeviceKind::kAux},
    {"COM2", DeviceKind::kAux}, {"COM3", DeviceKind::kAux},     {"COM4", DeviceKind::kAux},
    {"LPT1", DeviceKind::kPrn}, {"LPT2", DeviceKind::kPrn},     {"LPT3", DeviceKind::kPrn},
};

char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsWildcard(char c) {
  return c == kAnyChar || c == kAnyRest;
}

// Fills one field (name or extension) from its text; false when a character is not allowed.
bool FillField(std::string_view text, char* field, size_t width, bool& wildcard) {
  size_t out = 0;
  bool rest_matched = false;
  for (char c : text) {
    // Tested before anything is cut or skipped, so a bad character fails the whole name even where
    // it would be dropped: "ABCDEFGHI+" is refused, not cut to ABCDEFGH.
    if (!IsNameChar(c) && !IsWildcard(c)) return false;
    if (rest_matched) continue;  // what follows '*' in a field is ignored
    if (c == kAnyRest) {
      wildcard = true;
      rest_matched = true;
      while (out < width) field[out++] = kAnyChar;
      continue;
    }
    if (c == kAnyChar) wildcard = true;
    if (out < width) field[out++] = Upper(c);  // longer parts are cut, as DOS does
  }
  return true;
}

}  // namespace

bool IsNameChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u <= 0x20 || u >= 0x7F) return false;  // control characters, blank, non-ASCII
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return kPunctuationAllowed.find(c) != std::string_view::npos;
}

ParsedName ParseName(std::string_view component) {
  ParsedName result;
  const size_t dot = component.find(kExtensionDot);
  const std::string_view base = component.substr(0, dot);
  const std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : component.substr(dot + 1);
  // An empty base refuses "", ".", ".." and ".TXT"; a dot in the extension refuses "A.B.C".
  // "NAME." passes, with a blank extension.
  if (base.empty() || ext.find(kExtensionDot) != std::string_view::npos) return result;
  DirName name;
  name.fill(kPad);
  bool wildcard = false;
  if (!FillField(base, name.data(), kNameChars, wildcard) ||
      !FillField(ext, name.data() + kNameChars, kExtensionChars, wildcard)) {
    return result;
  }
  result.kind = wildcard ? NameParse::kPattern : NameParse::kName;
  result.name = name;
  return result;
}

std::optional<DirName> VisibleHostName(std::string_view host_name) {
  const size_t dot = host_name.find(kExtensionDot);
  // Without a dot, find gives npos, the largest size_t, so the minimum is the whole length.
  const size_t base_length = std::min(dot, host_name.size());
  const size_t ext_length = dot == std::string_view::npos ? 0 : host_name.size() - dot - 1;
  // Must come before ParseName, which would cut "LONGFILE1" and "LONGFILE2" to the same name
  // without a sign.
  if (base_length > kNameChars || ext_length > kExtensionChars) return std::nullopt;
  if (dot != std::string_view::npos && ext_length == 0) return std::nullopt;  // "NAME."
  const ParsedName parsed = ParseName(host_name);
  // A host file "con.txt" is turned away here and becomes CON~1.TXT, whose base is no longer a
  // device name.
  if (parsed.kind != NameParse::kName || DeviceNamed(parsed.name)) return std::nullopt;
  return parsed.name;
}

DirName AliasName(std::string_view host_name, unsigned number) {
  while (!host_name.empty() && host_name.front() == kExtensionDot) host_name.remove_prefix(1);
  // The last dot, unlike ParseName's first: "a.b.txt" gives AB~1.TXT. Leading dots are gone by
  // now, so ".profile" counts as a base and gives PROFIL~1.
  const size_t dot = host_name.rfind(kExtensionDot);
  const std::string_view base = host_name.substr(0, dot);
  const std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : host_name.substr(dot + 1);
  // Valid characters in upper case, blanks and dots dropped, anything else (a UTF-8
  // character of several bytes counts once) as an underscore.
  auto clean = [](std::string_view part) {
    std::string out;
    for (char c : part) {
      const auto u = static_cast<unsigned char>(c);
      if (u >= kFirstUtf8Continuation && u < kFirstUtf8Lead) continue;
      if (c == ' ' || c == kExtensionDot) continue;
      out.push_back(IsNameChar(c) ? Upper(c) : kAliasFiller);
    }
    return out;
  };
  const std::string tail = std::string(1, kAliasMark) + std::to_string(number);
  std::string stem = clean(base);
  // Names such as "..." leave nothing to build on and become "_~1".
  if (stem.empty()) stem = std::string(1, kAliasFiller);
  // The stem gives way to the number: LONGFI~1, then LONGF~10. The inner minimum keeps at least
  // one stem character and stops the unsigned subtraction from wrapping.
  stem.resize(std::min(stem.size(), kNameChars - std::min(tail.size(), kNameChars - 1)));
  stem += tail;
  std::string extension = clean(ext);
  extension.resize(std::min(extension.size(), kExtensionChars));
  DirName name;
  name.fill(kPad);
  std::copy(stem.begin(),
            stem.begin() + static_cast<std::ptrdiff_t>(std::min(stem.size(), kNameChars)),
            name.begin());
  std::copy(extension.begin(), extension.end(), name.begin() + kNameChars);
  return name;
}

// Each part ends at its first blank, so this suits file names but not labels with blanks inside:
// "MY DISK" would come out as "MY".
std::string DisplayName(const DirName& name) {
  std::string text;
  for (size_t i = 0; i < kNameChars && name[i] != kPad; ++i) text += name[i];
  if (name[kNameChars] != kPad) {
    text += kExtensionDot;
    for (size_t i = kNameChars; i < kDirNameChars && name[i] != kPad; ++i) text += name[i];
  }
  return text;
}

// A lone "*" parses to eight '?' and a blank extension, so it matches just names without an
// extension; "*.*" matches every name.
bool MatchesPattern(const DirName& pattern, const DirName& name) {
  for (size_t i = 0; i < kDirNameChars; ++i) {
    if (pattern[i] != kAnyChar && pattern[i] != name[i]) return false;
  }
  return true;
}

std::optional<DeviceKind> DeviceNamed(const DirName& name) {
  std::string_view base(name.data(), kNameChars);
  base = base.substr(0, base.find(kPad));
  for (const DeviceName& device : kDevices) {
    if (device.name == base) return device.kind;
  }
  return std::nullopt;
}

// Built by hand because ParseName refuses names made of dots; for the same reason no host entry
// can clash with these two.
DirName DotName() {
  DirName name;
  name.fill(kPad);
  name[0] = kExtensionDot;
  return name;
}

DirName DotDotName() {
  DirName name = DotName();
  name[1] = kExtensionDot;
  return name;
}

}  // namespace pc::dos
