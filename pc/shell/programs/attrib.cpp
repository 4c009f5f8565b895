// ATTRIB [+R|-R] [+A|-A] [+S|-S] [+H|-H] [files] [/S]: shows or changes file attributes,
// through INT 21h 4300h and 4301h. Each file is listed as "  A  SHR     C:\PATH\NAME".
// A drive on a host folder keeps read-only and archive only: asking for hidden or system
// there says so instead of pretending.
#include <string>

#include "pc/dos/file_system.h"
#include "pc/shell/dos_path.h"
#include "pc/shell/programs/program_support.h"
#include "pc/shell/programs/z_programs.h"

namespace pc::shell {

namespace {

// Search mask: under DOS search rules hidden and system files turn up only when asked for. Without
// the directory bit, directories are not listed or changed.
constexpr uint8_t kEveryFile = dos::attr::kHidden | dos::attr::kSystem;
// Masks both the value written and the value read back, so other bits, such as the directory bit,
// never take part.
constexpr uint8_t kChangeable =
    dos::attr::kReadOnly | dos::attr::kArchive | dos::attr::kHidden | dos::attr::kSystem;
constexpr uint8_t kFailed = 1;

// An empty result makes AttribMain reject a word such as "+X" as an invalid switch.
std::optional<uint8_t> Bit(char letter) {
  switch (letter) {
    case 'R':
      return dos::attr::kReadOnly;
    case 'A':
      return dos::attr::kArchive;
    case 'S':
      return dos::attr::kSystem;
    case 'H':
      return dos::attr::kHidden;
    default:
      return std::nullopt;
  }
}

// Fixed columns, 13 characters in all, so that the paths line up: A at 2, S at 5, H at 6, R at 7.
std::string Flags(uint8_t a) {
  std::string s = "           ";
  if (a & dos::attr::kArchive) s[2] = 'A';
  if (a & dos::attr::kSystem) s[5] = 'S';
  if (a & dos::attr::kHidden) s[6] = 'H';
  if (a & dos::attr::kReadOnly) s[7] = 'R';
  return s + "  ";
}

class Attrib {
 public:
  Attrib(DosClient& dos, uint8_t set, uint8_t clear) : dos_(dos), set_(set), clear_(clear) {}

  // Handles the matches in `dir` first, then goes down. A failed search for `pattern` does not
  // stop the descent, since deeper directories may still hold matches.
  void Files(const std::string& dir, const std::string& pattern, bool below) {
    const auto found = dos_.FindAll(JoinPath(dir, pattern), kEveryFile);
    if (found.ok()) {
      for (const FoundFile& e : found.value) One(JoinPath(dir, e.name), e.attributes);
    }
    if (!below) return;
    // Searches with "*.*" because a pattern such as *.TXT would miss most subdirectory names.
    const auto dirs = dos_.FindAll(JoinPath(dir, "*.*"), kEveryFile | dos::attr::kDirectory);
    if (!dirs.ok()) return;
    for (const FoundFile& e : dirs.value) {
      // The search returns ordinary files too, and following "." or ".." would recurse without
      // end.
      if (!(e.attributes & dos::attr::kDirectory) || e.name == "." || e.name == "..") continue;
      Files(JoinPath(dir, e.name), pattern, true);
    }
  }

  // Set for each file found, even if its change is then denied, so it tells only whether anything
  // matched.
  bool any() const { return any_; }

 private:
  void One(const std::string& path, uint8_t attributes) {
    any_ = true;
    const std::string full = Full(path);
    if (set_ == 0 && clear_ == 0) {
      dos_.PrintLine(Flags(attributes) + full);
      return;
    }
    // Starts from the present attributes, so letters not mentioned stay as they are. An archive
    // file with +R -A ends up read-only alone; with both +R and -R, clearing wins.
    const uint8_t wanted = static_cast<uint8_t>(((attributes | set_) & ~clear_) & kChangeable);
    if (dos_.SetAttributes(path, wanted) != 0) {
      dos_.PrintLine("Access denied - " + full);
      return;
    }
    // A successful call may still have dropped bits, so the result is read back. `wanted &
    // ~now.value` leaves just the missing ones, for example H after +H.
    const auto now = dos_.GetAttributes(path);
    if (now.ok() && (now.value & kChangeable) != wanted) {
      dos_.PrintLine("Not kept on this drive: " + Flags(wanted & ~now.value) + full);
    }
  }

  std::string Full(const std::string& path) {
    // Used for display only; if no full path can be made, the path is shown as it was built.
    return FullPath(path, dos_.CurrentDrive(),
                    [this](uint8_t d) -> std::optional<std::string> {
                      const auto dir = dos_.CurrentDirectory(d);
                      if (!dir.ok()) return std::nullopt;
                      return dir.value;
                    })
        .value_or(path);
  }

  DosClient& dos_;
  uint8_t set_;
  uint8_t clear_;
  bool any_ = false;
};

void AttribMain(dos::Process& p) {
  DosClient dos = ClientFor(p);
  uint8_t set = 0;
  uint8_t clear = 0;
  bool below = false;
  std::string name;
  for (const std::string& word : UpperArguments(p)) {
    // The size test comes before Bit so that word[1] exists. "+RH" therefore fails here and is
    // reported as an invalid switch, while "+R +H" adds up both bits.
    if ((word[0] == '+' || word[0] == '-') && word.size() == 2 && Bit(word[1])) {
      (word[0] == '+' ? set : clear) |= *Bit(word[1]);
    } else if (word == "/S") {
      below = true;
    } else if (word[0] == '/' || word[0] == '+' || word[0] == '-') {
      dos.PrintLine("Invalid switch - " + word);
      ExitProgram(dos, kFailed);
    } else if (name.empty()) {
      name = word;
    } else {
      dos.PrintLine("Too many parameters - " + word);
      ExitProgram(dos, kFailed);
    }
  }
  if (name.empty()) name = "*.*";
  const PathParts parts = SplitPath(name);
  Attrib attrib(dos, set, clear);
  // A path with a directory but no name after it means every file in that directory.
  attrib.Files(parts.drive + parts.directory, parts.name.empty() ? "*.*" : parts.name, below);
  if (!attrib.any()) {
    dos.PrintLine("File not found - " + name);
    ExitProgram(dos, kFailed);
  }
}

}  // namespace

dos::ProgramInfo AttribProgram() {
  return MakeZProgram("ATTRIB.EXE", AttribMain);
}

}  // namespace pc::shell
