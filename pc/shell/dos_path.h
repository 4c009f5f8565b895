// Path and file name handling as the shell does it on the text of a command line, before
// DOS sees a name: splitting a path into drive, directory and last part, wildcards, the
// fixed 8.3 form, rename templates ("*.BAK") and the full form "C:\DIR\FILE" of a path.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pc::shell {

std::string Upper(std::string_view text);
bool HasWildcards(std::string_view text);

// "C:\DIR\*.TXT" -> drive "C:", directory "\DIR\", name "*.TXT". The directory keeps its
// trailing backslash, so drive + directory + name gives the path back.
struct PathParts {
  std::string drive;
  std::string directory;
  std::string name;
};
PathParts SplitPath(std::string_view path);

// The 0-based drive a path names, or `current` when it names none.
uint8_t DriveOf(std::string_view path, uint8_t current);

// "C:" + "X" -> "C:X", "C:\" + "X" -> "C:\X", "DIR" + "X" -> "DIR\X", "" + "X" -> "X".
std::string JoinPath(std::string_view directory, std::string_view name);

// The 11-character form of a name ("NAME    EXT"), '*' expanded into '?' up to the end of
// its part. Longer parts are cut as DOS cuts them.
std::string FixedName(std::string_view name);
// "NAME.EXT" from the fixed form, blanks dropped.
std::string NameFromFixed(std::string_view fixed);
// The name a rename or copy template gives a source name: a '?' (or '*') of the template
// takes the source's character at that place.
std::string ApplyTemplate(std::string_view source, std::string_view pattern);
// Whether a pattern matches every name ("*.*", "????????.???").
bool MatchesEverything(std::string_view pattern);

// The full form of a path, "C:\DIR\FILE", upper case, with "." and ".." resolved (".."
// stops at the root). `current_directory` gives a drive's current directory (0 = A:) as
// DOS reports it ("DIR\SUB", no leading backslash); nullopt when that fails.
using CurrentDirectoryFn = std::function<std::optional<std::string>(uint8_t drive)>;
std::optional<std::string> FullPath(std::string_view path, uint8_t current_drive,
                                    const CurrentDirectoryFn& current_directory);

}  // namespace pc::shell
