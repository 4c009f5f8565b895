// DOS file names in their directory form: 8 name bytes and 3 extension bytes, upper case,
// padded with blanks. Parsing truncates long parts as DOS does; patterns expand '*' into
// '?' so that matching is byte by byte.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "pc/dos/file_system.h"

namespace pc::dos {

inline constexpr size_t kNameChars = 8;
inline constexpr size_t kExtensionChars = 3;
inline constexpr size_t kDirNameChars = kNameChars + kExtensionChars;

// "NAME    EXT": the name as a directory entry holds it.
using DirName = std::array<char, kDirNameChars>;

enum class NameParse : uint8_t { kName, kPattern, kInvalid };

struct ParsedName {
  NameParse kind = NameParse::kInvalid;
  DirName name{};
};

// Whether a character may stand in a DOS file name (letters are taken in either case).
bool IsNameChar(char c);

// One path component as a program writes it: "readme.txt", "LONGFILENAME.TEXT" (truncated
// to LONGFILE.TEX), "*.KVR" (a pattern). "." and ".." are not names here; the path parser
// deals with them.
ParsedName ParseName(std::string_view component);

// A host file name that DOS can use as it is: already a valid 8.3 name (any case) without
// truncation, wildcards, or a device name. Others are seen under an alias.
std::optional<DirName> VisibleHostName(std::string_view host_name);

// The 8.3 alias number `number` of a host name DOS cannot use as it is: "Long file
// name.txt" gives LONGFI~1.TXT, "café.txt" CAF_~1.TXT. The first valid characters of the
// name (upper case, blanks and dots dropped, others as '_') and of the last extension.
inline constexpr unsigned kLastAliasNumber = 999999;
DirName AliasName(std::string_view host_name, unsigned number);

// "NAME.EXT", or "NAME" without an extension.
std::string DisplayName(const DirName& name);

// A pattern's '?' matches any byte, blanks of padding included.
bool MatchesPattern(const DirName& pattern, const DirName& name);

// The device a name stands for, whatever its extension: CON.TXT is CON.
std::optional<DeviceKind> DeviceNamed(const DirName& name);

// The entries every subdirectory lists first.
DirName DotName();
DirName DotDotName();

}  // namespace pc::dos
