// XCOPY source [destination] [/S [/E]] [/P] [/V] [/Y | /-Y]: copies files and, with /S,
// the directories below the source (only those with files in them unless /E is given),
// making the directories the copies need. A destination that does not exist is asked
// about: a file or a directory. From DOS 6.2 an existing file is replaced only after
// "Overwrite NAME (Yes/No/All)?", unless /Y (or COPYCMD=/Y) says not to ask.
#include <cctype>
#include <cstdio>
#include <string>

#include "pc/dos/file_system.h"
#include "pc/shell/dos_path.h"
#include "pc/shell/programs/program_support.h"
#include "pc/shell/programs/z_programs.h"

namespace pc::shell {

namespace {

// A DOS search with this attribute returns ordinary files as well as directories, so Tree still
// has to test each entry.
constexpr uint8_t kEveryEntry = dos::attr::kDirectory;
constexpr uint8_t kFailed = 1;
constexpr uint8_t kNothingCopied = 1;
// The major version is 6 in the high byte, the minor 20 (0x14) in the low byte.
constexpr uint16_t kFirstAskingVersion = 0x0614;  // 6.20

struct Options {
  bool subdirectories = false;
  bool empty_too = false;
  bool confirm_each = false;
  bool ask_overwrite = true;
};

// Copies single files or whole trees. The "All" answer and the count of copied files live in the
// object, so they hold across the recursion. A false result from One or Tree passes up through
// every level and stops the run. The client and the options are held by reference and must outlive
// it.
class XCopy {
 public:
  XCopy(DosClient& dos, const Options& o) : dos_(dos), o_(o) {}

  // The files of `from_dir` matching `pattern` into `to_dir`, then (with /S) below.
  bool Tree(const std::string& from_dir, const std::string& pattern, const std::string& to_dir) {
    const auto found = dos_.FindAll(JoinPath(from_dir, pattern), 0);
    bool made = DirectoryExists(to_dir);
    if (found.ok()) {
      for (const FoundFile& e : found.value) {
        // The target directory is made only when a first matching file turns up, which keeps
        // directories without such files from appearing unless /E is given.
        if (!made) {
          if (!MakeDirectories(to_dir)) return false;
          made = true;
        }
        if (!One(JoinPath(from_dir, e.name), JoinPath(to_dir, e.name))) return false;
      }
    }
    if (!o_.subdirectories) return true;
    if (o_.empty_too && !made) {
      if (!MakeDirectories(to_dir)) return false;
    }
    const auto dirs = dos_.FindAll(JoinPath(from_dir, "*.*"), kEveryEntry);
    // A directory list that cannot be read ends this branch without stopping the run.
    if (!dirs.ok()) return true;
    for (const FoundFile& e : dirs.value) {
      if (!(e.attributes & dos::attr::kDirectory) || e.name == "." || e.name == "..") continue;
      // The target's parent may not exist yet, when it had no matching files itself;
      // MakeDirectories then creates the whole chain.
      if (!Tree(JoinPath(from_dir, e.name), pattern, JoinPath(to_dir, e.name))) return false;
    }
    return true;
  }

  // One file; false when copying has to stop.
  bool One(const std::string& from, const std::string& to) {
    // N skips this file but returns true, so the copying goes on with the next one.
    if (o_.confirm_each && Ask(from + " (Y/N)?", "YN") == 'N') return true;
    // A target whose attributes can be read exists already. After one A answer the question is not
    // asked again in this run.
    if (o_.ask_overwrite && !all_ && dos_.GetAttributes(to).ok()) {
      const char answer = Ask("Overwrite " + to + " (Yes/No/All)?", "YNA");
      if (answer == 'N') return true;
      if (answer == 'A') all_ = true;
    }
    dos_.PrintLine(from);
    const uint8_t error = CopyWholeFile(dos_, from, to);
    if (error == kCopyDiskFull) {
      dos_.PrintLine("Insufficient disk space");
      return false;
    }
    if (error != 0) {
      dos_.PrintLine(error == dos::error::kAccessDenied ? "Access denied" : "File creation error");
      return false;
    }
    ++copied_;
    return true;
  }

  uint32_t copied() const { return copied_; }

  bool DirectoryExists(const std::string& path) {
    // A path with no name part, such as a root directory, counts as existing without asking DOS.
    // This also ends the recursion in MakeDirectories.
    if (SplitPath(path).name.empty()) return true;
    const auto a = dos_.GetAttributes(path);
    return a.ok() && (a.value & dos::attr::kDirectory);
  }

  char Ask(const std::string& question, std::string_view choices) {
    dos_.Print(question);
    for (;;) {
      const uint8_t key = dos_.ReadChar();
      // A key without a character code arrives as 0 followed by its scan code; the second read
      // discards that code so it cannot pass for an answer.
      if (key == 0) {
        dos_.ReadChar();
        continue;
      }
      // Either case is accepted: the key is echoed as typed but returned in upper case, so choices
      // must be in upper case. Other keys are ignored without an echo.
      const char c = static_cast<char>(std::toupper(key));
      if (choices.find(c) == std::string_view::npos) continue;
      dos_.PrintLine(std::string(1, static_cast<char>(key)));
      return c;
    }
  }

 private:
  // Each missing directory of the path, from the top down.
  bool MakeDirectories(const std::string& path) {
    if (DirectoryExists(path)) return true;
    const PathParts parts = SplitPath(path);
    std::string parent = parts.drive + parts.directory;
    // Removes the trailing backslash except from a root: for C:\A\B the parent "C:\A\" becomes
    // "C:\A", while for C:\A the parent "C:\" stays.
    if (parent.size() > parts.drive.size() + 1 && parent.back() == '\\') parent.pop_back();
    // An empty parent or a bare drive means the current directory, which needs no making.
    if (!parent.empty() && parent != parts.drive && !MakeDirectories(parent)) return false;
    if (dos_.MakeDirectory(path) != 0) {
      dos_.PrintLine("Unable to create directory");
      return false;
    }
    return true;
  }

  DosClient& dos_;
  const Options& o_;
  bool all_ = false;
  uint32_t copied_ = 0;
};

void XCopyMain(dos::Process& p) {
  DosClient dos = ClientFor(p);
  Options o;
  RequireDosVersion(dos, 3, 20);
  // Before 6.20 the default is not to ask, whatever COPYCMD says. The switches are read afterwards
  // and override this, the last of /Y and /-Y winning.
  o.ask_overwrite = dos.Version() >= kFirstAskingVersion && CopyCmdAsks(p).value_or(true);
  std::vector<std::string> words;
  for (const std::string& word : UpperArguments(p)) {
    if (word == "/S") {
      o.subdirectories = true;
    } else if (word == "/E") {
      o.empty_too = true;
    } else if (word == "/P") {
      o.confirm_each = true;
    } else if (word == "/Y" || word == "/-Y") {
      o.ask_overwrite = word == "/-Y";
    } else if (word == "/V" || word == "/A" || word == "/M") {
    } else if (word[0] == '/') {
      dos.PrintLine("Invalid switch - " + word);
      ExitProgram(dos, kFailed);
    } else {
      words.push_back(word);
    }
  }
  if (words.empty()) {
    dos.PrintLine("Required parameter missing");
    ExitProgram(dos, kFailed);
  }
  if (words.size() > 2) {
    dos.PrintLine("Too many parameters - " + words[2]);
    ExitProgram(dos, kFailed);
  }
  if (o.empty_too && !o.subdirectories) o.empty_too = false;
  XCopy x(dos, o);
  std::string source_dir;
  std::string pattern = "*.*";
  // A directory as source means all its files; otherwise the last part of the path is the pattern,
  // so C:\DOS\*.TXT searches C:\DOS for *.TXT.
  if (x.DirectoryExists(words[0])) {
    source_dir = words[0];
  } else {
    const PathParts parts = SplitPath(words[0]);
    source_dir = parts.drive + parts.directory;
    pattern = parts.name;
  }
  std::string target = words.size() > 1 ? words[1] : "";
  // With a single file as source, a target that does not exist is taken as the new file's name
  // without a question. Only when several files may come does the user have to choose.
  const bool many = HasWildcards(pattern) || pattern == "*.*" || o.subdirectories;
  bool target_is_file = false;
  if (!target.empty() && !x.DirectoryExists(target)) {
    if (!many) {
      target_is_file = true;
    } else {
      target_is_file = x.Ask("Does " + target +
                                 " specify a file name\r\nor directory name on the target\r\n"
                                 "(F = file, D = directory)?",
                             "FD") == 'F';
    }
  }
  dos.PrintLine("Reading source file(s)...");
  bool ok = true;
  if (target_is_file) {
    // The target is used as the complete file name here, and subdirectories are not walked.
    const auto found = dos.FindAll(words[0], 0);
    if (found.ok()) {
      for (const FoundFile& e : found.value) {
        ok = x.One(JoinPath(source_dir, e.name), target);
        if (!ok) break;
      }
    }
  } else {
    ok = x.Tree(source_dir, pattern, target);
  }
  // Searching again separates "nothing matched" from files that were found but declined with N;
  // the latter give no message, though the exit code is still 1.
  if (ok && x.copied() == 0 && !dos.FindAll(JoinPath(source_dir, pattern), 0).ok()) {
    dos.PrintLine("File not found - " + words[0]);
  }
  char line[40];
  // The count is right-aligned in nine columns. Even ten digits with the text need only 26 bytes
  // including the final zero, so 40 are enough.
  std::snprintf(line, sizeof line, "%9u File(s) copied", x.copied());
  dos.PrintLine(line);
  if (!ok) ExitProgram(dos, kFailed);
  if (x.copied() == 0) ExitProgram(dos, kNothingCopied);
}

}  // namespace

dos::ProgramInfo XCopyProgram() {
  return MakeZProgram("XCOPY.EXE", XCopyMain);
}

}  // namespace pc::shell
