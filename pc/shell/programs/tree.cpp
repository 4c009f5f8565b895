// TREE [drive:][path] [/F] [/A]: the directories below a path as a tree, with /F the
// files in each, with /A drawn in ASCII instead of the line characters.
#include <string>
#include <vector>

#include "pc/dos/file_system.h"
#include "pc/shell/dir_format.h"
#include "pc/shell/dos_path.h"
#include "pc/shell/drive_table.h"
#include "pc/shell/programs/program_support.h"
#include "pc/shell/programs/z_programs.h"

namespace pc::shell {

namespace {

constexpr uint8_t kEveryEntry = dos::attr::kDirectory | dos::attr::kHidden | dos::attr::kSystem;
constexpr uint8_t kFailed = 1;

// Each string is four columns wide, the same as the blanks used below a last branch, so every
// level indents equally. The line characters are code page 437 bytes.
struct Branches {
  std::string middle;   // "├───"
  std::string last;     // "└───"
  std::string through;  // "│   "
};
const Branches kLines{"\xC3\xC4\xC4\xC4", "\xC0\xC4\xC4\xC4", "\xB3   "};
const Branches kAscii{"+---", "\\---", "|   "};

// Walks the directories depth first, carrying the indent down as a string that grows by four
// columns a level. It keeps references to the client and the branch strings, so both must outlive
// it.
class Tree {
 public:
  Tree(DosClient& dos, bool files, const Branches& b) : dos_(dos), files_(files), b_(b) {}

  // Prints what lies below `dir`; false when there is no directory there at all.
  bool Below(const std::string& dir, const std::string& indent) {
    const auto found = dos_.FindAll(JoinPath(dir, "*.*"), kEveryEntry);
    if (!found.ok()) return false;
    std::vector<std::string> dirs;
    std::vector<std::string> names;
    for (const FoundFile& e : found.value) {
      // Following these two entries would recurse without end.
      if (e.name == "." || e.name == "..") continue;
      ((e.attributes & dos::attr::kDirectory) ? dirs : names).push_back(e.name);
    }
    if (files_) {
      // Files are printed before the subdirectories, so the vertical line must run past them when
      // a branch still follows.
      const std::string lead = indent + (dirs.empty() ? "    " : b_.through);
      for (const std::string& n : names) dos_.PrintLine(lead + n);
      if (!names.empty()) dos_.PrintLine(lead);
    }
    for (size_t i = 0; i < dirs.size(); ++i) {
      const bool last = i + 1 == dirs.size();
      dos_.PrintLine(indent + (last ? b_.last : b_.middle) + dirs[i]);
      // Set at whatever depth, and read once after the walk to decide on the closing message.
      any_ = true;
      // The result is ignored on purpose of the walk: a subdirectory that cannot be listed shows
      // nothing below it and its siblings still follow. Under a last branch the indent is blank,
      // as no sibling needs the line.
      Below(JoinPath(dir, dirs[i]), indent + (last ? "    " : b_.through));
    }
    return true;
  }
  bool any() const { return any_; }

 private:
  DosClient& dos_;
  bool files_;
  const Branches& b_;
  bool any_ = false;
};

void TreeMain(dos::Process& p) {
  DosClient dos = ClientFor(p);
  bool files = false;
  bool ascii = false;
  std::string path;
  for (const std::string& word : UpperArguments(p)) {
    if (word == "/F") {
      files = true;
    } else if (word == "/A") {
      ascii = true;
    } else if (word[0] == '/') {
      dos.PrintLine("Invalid switch - " + word);
      ExitProgram(dos, kFailed);
    } else if (path.empty()) {
      path = word;
    } else {
      dos.PrintLine("Too many parameters - " + word);
      ExitProgram(dos, kFailed);
    }
  }
  const uint8_t drive = DriveOf(path, dos.CurrentDrive());
  const std::string letter(1, static_cast<char>('A' + drive));
  std::string label;
  const auto volume = dos.FindAll(letter + ":\\*.*", dos::attr::kVolume);
  if (volume.ok() && !volume.value.empty()) {
    label = volume.value.front().name;
    // A label longer than eight characters comes back as a file name with a dot: "MYDISKLA.BEL"
    // becomes "MYDISKLABEL".
    std::erase(label, '.');
  }
  dos.PrintLine("Directory PATH listing" + (label.empty() ? "" : " for Volume " + label));
  if (const auto serial = dos.VolumeSerial(HoldingDrive(p, drive))) {
    // Drops the first character of the formatted serial line, so that line must not be empty.
    dos.PrintLine(SerialLine(*serial).substr(1));
  }
  const PathParts parts = SplitPath(path);
  // With C: current, no path shows "C:.", "\DOS" shows "C:\DOS", and a path with its own drive
  // appears as given, in upper case.
  dos.PrintLine(path.empty() ? letter + ":." : (parts.drive.empty() ? letter + ":" : "") + path);
  Tree tree(dos, files, ascii ? kAscii : kLines);
  // Only a failure at the starting directory gets here. A drive letter alone stands for that
  // drive's current directory.
  if (!tree.Below(path.empty() ? letter + ":" : path, "")) {
    dos.PrintLine("Invalid path - " + path);
    ExitProgram(dos, kFailed);
  }
  if (!tree.any()) dos.PrintLine("No subdirectories exist");
}

}  // namespace

dos::ProgramInfo TreeProgram() {
  return MakeZProgram("TREE.COM", TreeMain);
}

}  // namespace pc::shell
