// DELTREE [/Y] path...: deletes directories with everything in them, and files. Each
// name (wildcards allowed) is asked about unless /Y is given.
#include <cctype>
#include <string>

#include "pc/dos/file_system.h"
#include "pc/shell/dos_path.h"
#include "pc/shell/programs/program_support.h"
#include "pc/shell/programs/z_programs.h"

namespace pc::shell {

namespace {

// Hidden and system entries must be found as well, or a directory holding them could not be
// emptied and removed.
constexpr uint8_t kEveryEntry = dos::attr::kDirectory | dos::attr::kHidden | dos::attr::kSystem;
constexpr uint8_t kFailed = 1;

bool IsDot(const std::string& name) {
  return name == "." || name == "..";
}

// Everything inside `dir`, then `dir` itself. False when something could not go.
bool RemoveTree(DosClient& dos, const std::string& dir) {
  // The search result is a list that the loop works through while the entries themselves are being
  // deleted.
  const auto found = dos.FindAll(JoinPath(dir, "*.*"), kEveryEntry);
  bool ok = true;
  if (found.ok()) {
    for (const FoundFile& e : found.value) {
      // Following ".." would climb out and delete the parent's contents.
      if (IsDot(e.name)) continue;
      const std::string path = JoinPath(dir, e.name);
      if (e.attributes & dos::attr::kDirectory) {
        // The call stands left of `&&` so that it runs even after an earlier failure; the rest of
        // the tree is still deleted.
        ok = RemoveTree(dos, path) && ok;
        continue;
      }
      // DOS refuses to delete a read-only file. The result is not checked because a failure shows
      // up in Delete just below.
      if (e.attributes & dos::attr::kReadOnly) dos.SetAttributes(path, 0);
      ok = dos.Delete(path) == 0 && ok;
    }
  }
  // Comes last, since DOS removes only empty directories; anything left inside makes this fail
  // too.
  return dos.RemoveDirectory(dir) == 0 && ok;
}

bool Ask(DosClient& dos, const std::string& question) {
  dos.Print(question + " [yn] ");
  for (;;) {
    const uint8_t key = dos.ReadChar();
    // An extended key arrives as 0 and then a second byte, which must be swallowed: Shift+F6 sends
    // 59h, the code of 'Y', and would otherwise count as consent.
    if (key == 0) {
      dos.ReadChar();
      continue;
    }
    const char c = static_cast<char>(std::toupper(key));
    if (c != 'Y' && c != 'N') continue;
    dos.PrintLine(std::string(1, static_cast<char>(key)));
    return c == 'Y';
  }
}

void DelTree(dos::Process& p) {
  DosClient dos = ClientFor(p);
  RequireDosVersion(dos, 6);
  bool ask = true;
  std::vector<std::string> names;
  for (const std::string& word : UpperArguments(p)) {
    if (word == "/Y") {
      ask = false;
    } else if (word[0] == '/') {
      dos.PrintLine("Invalid switch - " + word);
      ExitProgram(dos, kFailed);
    } else {
      names.push_back(word);
    }
  }
  if (names.empty()) {
    dos.PrintLine("Required parameter missing");
    ExitProgram(dos, kFailed);
  }
  for (const std::string& name : names) {
    const auto found = dos.FindAll(name, kEveryEntry);
    if (!found.ok()) continue;  // nothing there: nothing to delete
    const PathParts parts = SplitPath(name);
    for (const FoundFile& e : found.value) {
      if (IsDot(e.name)) continue;
      const std::string path = parts.drive + parts.directory + e.name;
      const bool dir = (e.attributes & dos::attr::kDirectory) != 0;
      // Asked once per match of the argument; what lies inside a directory is deleted without
      // further questions.
      if (ask && !Ask(dos, dir ? "Delete directory \"" + path + "\" and all its subdirectories?"
                               : "Delete file \"" + path + "\"?")) {
        continue;
      }
      dos.PrintLine("Deleting " + path + "...");
      const bool gone = dir ? RemoveTree(dos, path) : dos.Delete(path) == 0;
      if (!gone) dos.PrintLine("Unable to delete " + path);
    }
  }
}

}  // namespace

dos::ProgramInfo DelTreeProgram() {
  return MakeZProgram("DELTREE.COM", DelTree);
}

}  // namespace pc::shell
