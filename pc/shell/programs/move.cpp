// MOVE [/Y | /-Y] source[,source...] destination: moves files (renaming them on the same
// drive, copying and deleting across drives) or renames a directory. Each file is reported
// as "C:\A.TXT => C:\SUB\A.TXT [ok]". An existing file is replaced only after
// "Overwrite NAME (Yes/No/All)?", unless /Y (or COPYCMD=/Y) says not to ask.
#include <cctype>
#include <string>

#include "pc/dos/file_system.h"
#include "pc/shell/dos_path.h"
#include "pc/shell/programs/program_support.h"
#include "pc/shell/programs/z_programs.h"

namespace pc::shell {

namespace {

constexpr uint8_t kFilesOnly = 0;
constexpr uint8_t kFailed = 1;

// Carries the overwrite policy through one run: an answer of All is remembered and silences the
// question for later files. It keeps a reference to the client, which must outlive it.
class Mover {
 public:
  Mover(DosClient& dos, bool ask) : dos_(dos), ask_(ask) {}

  // When no full path can be formed, for example because the drive's current directory cannot be
  // read, the path is used in upper case as given.
  std::string Full(const std::string& path) {
    return FullPath(path, dos_.CurrentDrive(),
                    [this](uint8_t d) -> std::optional<std::string> {
                      const auto dir = dos_.CurrentDirectory(d);
                      if (!dir.ok()) return std::nullopt;
                      return dir.value;
                    })
        .value_or(Upper(path));
  }

  // A path with no name part, such as C:\, counts as a directory without asking DOS, since a root
  // has no directory entry to read attributes from.
  bool IsDirectory(const std::string& path) {
    const PathParts parts = SplitPath(path);
    if (parts.name.empty()) return true;
    const auto a = dos_.GetAttributes(path);
    return a.ok() && (a.value & dos::attr::kDirectory);
  }

  // One file to its new full path; false after an error was shown.
  bool MoveFile(const std::string& from, const std::string& to) {
    const std::string shown = from + " => " + to;
    if (dos_.GetAttributes(to).ok()) {
      if (ask_ && !all_) {
        const char answer = Ask("Overwrite " + to + " (Yes/No/All)?");
        // Declining is not a failure, so it leaves the exit code alone.
        if (answer == 'N') return true;
        if (answer == 'A') all_ = true;
      }
      // The old file has to go first: DOS does not rename onto an existing name.
      if (dos_.Delete(to) != 0) {
        dos_.PrintLine(shown + " [Unable to write destination]");
        return false;
      }
    }
    // A DOS rename works only within one drive, where it moves the directory entry without copying
    // data.
    if (DriveOf(from, 0) == DriveOf(to, 0)) {
      if (dos_.Rename(from, to) == 0) {
        dos_.PrintLine(shown + " [ok]");
        return true;
      }
      dos_.PrintLine(shown + " [Unable to move]");
      return false;
    }
    // Across drives the copy must succeed before the source is deleted.
    const uint8_t error = CopyWholeFile(dos_, from, to);
    if (error != 0) {
      dos_.PrintLine(shown + (error == kCopyDiskFull ? " [Insufficient disk space]"
                                                     : " [Unable to write destination]"));
      return false;  // the source stays as it was
    }
    dos_.Delete(from);
    dos_.PrintLine(shown + " [ok]");
    return true;
  }

 private:
  char Ask(const std::string& question) {
    dos_.Print(question);
    for (;;) {
      const uint8_t key = dos_.ReadChar();
      // Extended keys arrive as a zero followed by a scan code. The second byte is discarded, or
      // F7, whose code is 41h, would be taken for the answer A.
      if (key == 0) {
        dos_.ReadChar();
        continue;
      }
      const char c = static_cast<char>(std::toupper(key));
      if (c != 'Y' && c != 'N' && c != 'A') continue;
      dos_.PrintLine(std::string(1, static_cast<char>(key)));
      return c;
    }
  }

  DosClient& dos_;
  bool ask_;
  bool all_ = false;
};

void Move(dos::Process& p) {
  DosClient dos = ClientFor(p);
  RequireDosVersion(dos, 6);
  // COPYCMD sets the default and the switches below override it, the last one winning; with
  // neither, the question is asked.
  bool ask = CopyCmdAsks(p).value_or(true);
  std::vector<std::string> words;
  for (const std::string& word : UpperArguments(p)) {
    if (word == "/Y" || word == "/-Y") {
      ask = word == "/-Y";
    } else if (word[0] == '/') {
      dos.PrintLine("Invalid switch - " + word);
      ExitProgram(dos, kFailed);
    } else {
      words.push_back(word);
    }
  }
  if (words.size() < 2) {
    dos.PrintLine("Required parameter missing");
    ExitProgram(dos, kFailed);
  }
  Mover mover(dos, ask);
  const std::string target = words.back();
  words.pop_back();
  const bool into_directory = mover.IsDirectory(target);
  // One directory to a name that does not exist yet: a rename.
  if (words.size() == 1 && !HasWildcards(words[0]) && mover.IsDirectory(words[0]) &&
      !dos.GetAttributes(target).ok()) {
    // The full paths serve the message only; the rename gets the names as given.
    const std::string shown = mover.Full(words[0]) + " => " + mover.Full(target);
    const bool ok = dos.Rename(words[0], target) == 0;
    dos.PrintLine(shown + (ok ? " [ok]" : " [Unable to rename]"));
    if (!ok) ExitProgram(dos, kFailed);
    return;
  }
  // The whole list is built before the first move, so a missing source or a bad destination stops
  // the run with nothing changed, and a wildcard cannot pick up files just moved.
  std::vector<std::string> sources;
  for (const std::string& word : words) {
    const auto found = dos.FindAll(word, kFilesOnly);
    if (!found.ok()) {
      dos.PrintLine("File not found - " + word);
      ExitProgram(dos, kFailed);
    }
    const PathParts parts = SplitPath(word);
    // The search yields bare names, so the drive and directory of the pattern are put back in
    // front: C:\DOC\*.TXT finding A.TXT gives C:\DOC\A.TXT.
    for (const FoundFile& e : found.value)
      sources.push_back(mover.Full(parts.drive + parts.directory + e.name));
  }
  if (sources.size() > 1 && !into_directory) {
    dos.PrintLine("Cannot move multiple files to a single file");
    ExitProgram(dos, kFailed);
  }
  bool ok = true;
  for (const std::string& from : sources) {
    const std::string to =
        into_directory ? JoinPath(mover.Full(target), SplitPath(from).name) : mover.Full(target);
    // Without this, a file moved onto itself would be found as an existing destination and
    // deleted.
    if (from == to) continue;
    // The call stands left of the && so that the remaining files are still tried after one fails,
    // while the failure is kept for the exit code.
    ok = mover.MoveFile(from, to) && ok;
  }
  if (!ok) ExitProgram(dos, kFailed);
}

}  // namespace

dos::ProgramInfo MoveProgram() {
  return MakeZProgram("MOVE.COM", Move);
}

}  // namespace pc::shell
