// DOS path and name parsing on arbitrary text: the path a program passes (with a current
// directory on two drives), each of its parts as a name, and host names as DOS sees them.
// A parse that succeeds must give back text that parses to the same path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "pc/dos/fs_names.h"
#include "pc/dos/fs_path.h"

namespace {

using namespace pc::dos;

const std::vector<DirName>& CurrentOfC() {
  static const std::vector<DirName> dirs = {ParseName("GAMES").name, ParseName("SAVE.D").name};
  return dirs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static const std::vector<DirName> root;
  const CurrentDirectoryOf current = [](uint8_t drive) -> const std::vector<DirName>* {
    if (drive == 2) return &CurrentOfC();
    if (drive == 3 || drive == 25) return &root;
    return nullptr;
  };
  const PathParse parse = ParsePath(text, 2, current);
  if (parse.error == PathError::kNone) {
    const std::string full = FullPathText(parse.path.drive, parse.path.All());
    const PathParse again = ParsePath(full, 2, current);
    if (!parse.path.device && !parse.path.leaf_is_pattern &&
        (again.error != PathError::kNone || again.path.All() != parse.path.All())) {
      std::abort();  // the canonical text names another path
    }
    (void)DirectoryText(parse.path.dirs);
  }
  const ParsedName name = ParseName(text);
  (void)DisplayName(name.name);
  (void)DeviceNamed(name.name);
  (void)MatchesPattern(name.name, name.name);
  if (const std::optional<DirName> visible = VisibleHostName(text)) {
    if (VisibleHostName(DisplayName(*visible)) != visible) std::abort();
  }
  return 0;
}
