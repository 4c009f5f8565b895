// Small helpers the internal commands share: their arguments split into words and
// switches, and what counts as "nothing found".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pc/dos/file_system.h"
#include "pc/shell/dos_path.h"
#include "pc/shell/shell_syntax.h"

namespace pc::shell {

inline constexpr std::string_view kAllFiles = "*.*";

struct Arguments {
  std::vector<std::string> words;
  std::vector<std::string> switches;  // upper case, without the '/'
};

inline Arguments ReadArguments(std::string_view tail) {
  Arguments a;
  for (std::string& word : SplitArguments(tail)) {
    if (IsSwitch(word)) {
      a.switches.push_back(Upper(word.substr(1)));
    } else {
      a.words.push_back(std::move(word));
    }
  }
  return a;
}

inline bool HasSwitch(const Arguments& a, std::string_view name) {
  for (const std::string& s : a.switches) {
    if (s == name) return true;
  }
  return false;
}

inline bool NothingFound(uint8_t error) {
  return error == dos::error::kFileNotFound || error == dos::error::kNoMoreFiles ||
         error == dos::error::kPathNotFound;
}

// The directory part of a search ("C:\DIR\"), to put before each name it finds.
inline std::string DirectoryOf(std::string_view pattern) {
  const PathParts parts = SplitPath(pattern);
  return parts.drive + parts.directory;
}

}  // namespace pc::shell
