// DIR: the entries of a directory (and, with /S, of those below it), as switches on the
// command line and in DIRCMD ask.
#include <algorithm>
#include <cctype>

#include "pc/bios/bios_data_area.h"
#include "pc/memory.h"
#include "pc/shell/dir_format.h"
#include "pc/shell/dir_options.h"
#include "pc/shell/shell_args.h"
#include "pc/shell/shell_session.h"

namespace pc::shell {

namespace {

// Lists directories for DIR. Dir gathers switches and at most one path, splits the path into a
// directory and a search pattern, and measures the screen; ListDirectory then prints one directory
// and calls itself for those below it. Both share one DirRun, which carries the options, the line
// count for the pause and the running totals from directory to directory. Lines that count towards
// a page go through DirLineOut.
constexpr uint8_t kEveryEntry = dos::attr::kDirectory | dos::attr::kHidden | dos::attr::kSystem;
constexpr int kLinesKeptOnPause = 2;
constexpr int kDefaultRows = 25;
constexpr uint8_t kDos5 = 5;

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Used to keep these entries out of bare listings and, above all, out of the /S descent, which
// would otherwise re-enter the same directory or its parent endlessly.
bool IsDotEntry(const FoundFile& entry) {
  return entry.name == "." || entry.name == "..";
}

// "C:\" + "SUB" -> "C:\SUB"; "C:\SUB" + "X" -> "C:\SUB\X".
std::string Below(const std::string& dir, const std::string& name) {
  return dir.ends_with('\\') ? dir + name : dir + "\\" + name;
}

}  // namespace

// The state of one DIR: what it was asked, where the screen stands for /P, the totals.
struct ShellSession::DirRun {
  DirOptions options;
  DirLayout layout = DirLayout::kClassic;
  std::string pattern;  // the name part searched in each directory
  // Lines out since the last pause; DirLineOut counts only while /P is on.
  int lines = 0;
  int page_lines = 0;
  int wide_columns = 1;
  uint32_t files = 0;
  uint64_t bytes = 0;
  // Counts only directories that had an entry to show, so zero after a /S run means nothing
  // matched.
  uint32_t directories_listed = 0;
};

void ShellSession::Dir(const std::string& tail) {
  DirRun run;
  const bool extended = (version_ >> 8) >= kDos5;
  run.layout = DirLayoutFor(version_);
  // Shared by DIRCMD and the command line, so a path in each makes two words and is refused.
  std::vector<std::string> words;
  auto apply = [&](std::string_view text) {
    for (const std::string& word : SplitArguments(text)) {
      if (!IsSwitch(word)) {
        words.push_back(word);
        continue;
      }
      if (!ApplyDirSwitch(run.options, Upper(word.substr(1)), extended)) {
        Say("Invalid switch - " + Upper(word));
        return false;
      }
    }
    return true;
  };
  if (extended) {
    // Applied before the command line, so that switches typed there act on top of the preset.
    if (const auto preset = env_.Get("DIRCMD"); preset && !apply(*preset)) return;
  }
  if (!apply(tail)) return;
  if (words.size() > 1) {
    Say("Too many parameters - " + words[1]);
    return;
  }
  const std::string named = words.empty() ? "" : words[0];
  const uint8_t drive = DriveOf(named, dos_.CurrentDrive());
  std::string shown;
  if (named.empty() || IsDirectory(named)) {
    shown = named;
    run.pattern = std::string(kAllFiles);
  } else {
    const PathParts parts = SplitPath(named);
    shown = parts.drive + parts.directory;
    run.pattern = parts.name;
    if (run.pattern.find('.') == std::string::npos) run.pattern += ".*";
  }
  const std::string top = FullPathOf(shown).value_or(shown);

  const uint8_t rows_field = p_.memory().ReadByte(bda::At(bda::kRowsMinusOne));
  const int screen_cols = p_.memory().ReadByte(bda::At(bda::kColumns));
  // At least one column, because with zero the row would never count as full and all cells would
  // run together.
  run.wide_columns = std::max(1, (screen_cols - 1) / kWideCellWidth);
  // The field holds rows minus one: 24 means 25 rows and a page of 23 lines.
  run.page_lines = (rows_field == 0 ? kDefaultRows : rows_field + 1) - kLinesKeptOnPause;

  if (!run.options.bare) {
    dos_.Print("\r\n");
    if (!PrintVolumeLine(drive)) return;
    // Lines already used by the header. Starting at 4 with a page of 23, the first pause comes
    // after 19 more lines.
    run.lines = 3 + ((version_ >> 8) >= 4 ? 1 : 0);
  }
  const bool listed = ListDirectory(run, top);
  if (!listed) return;
  if (run.options.bare) {
    if (run.directories_listed == 0) Say("File not found");
    return;
  }
  if (run.options.subdirectories) {
    if (run.directories_listed == 0) {
      Say("File not found");
      return;
    }
    Say("");
    Say("Total files listed:");
    Say(FileCountLine(run.files, run.bytes, run.layout));
  }
  if (const auto free = dos_.FreeBytes(drive)) Say(BytesFreeLine(*free, run.layout));
}

// One line of output, with the /P pause once a screenful is out.
void ShellSession::DirLineOut(DirRun& run, std::string_view text, const std::string& dir) {
  Say(text);
  if (!run.options.pause || ++run.lines < run.page_lines) return;
  Pause("");
  if ((version_ >> 8) >= kDos5) Say("(continuing " + dir + ")");
  run.lines = run.options.bare ? 0 : 1;
}

// Lists one directory, then (with /S) those below it. False when listing has to stop (a
// DOS error, reported).
bool ShellSession::ListDirectory(DirRun& run, const std::string& dir) {
  const DirOptions& o = run.options;
  const auto found = dos_.FindAll(Below(dir, run.pattern), kEveryEntry);
  // Finding no match is not an error here, since with /S the directories below may still hold
  // some.
  if (!found.ok() && !NothingFound(found.error)) {
    PrintDosError(found.error);
    return false;
  }
  std::vector<FoundFile> entries;
  if (found.ok()) {
    for (const FoundFile& e : found.value) {
      if (DirListed(e, o) && !(o.bare && IsDotEntry(e))) entries.push_back(e);
    }
  }
  SortDirEntries(entries, o.order);
  // With /S, a directory without matches is passed over silently.
  const bool heading = !o.bare && (!entries.empty() || !o.subdirectories);
  if (heading) {
    if (run.directories_listed > 0) DirLineOut(run, "", dir);
    DirLineOut(run, " Directory of " + dir, dir);
    DirLineOut(run, "", dir);
  }
  // Also returns false, so that Dir prints no free space line after the message.
  if (entries.empty() && !o.subdirectories) {
    if (!o.bare) Say("File not found");
    return false;
  }
  uint64_t bytes = 0;
  std::string row;
  int column = 0;
  for (FoundFile e : entries) {
    if (o.lower_case) e.name = Lower(e.name);
    // Directories add nothing to the byte total but do count in the number of files below.
    if (!(e.attributes & dos::attr::kDirectory)) bytes += e.size;
    if (o.bare) {
      DirLineOut(run, o.subdirectories ? Below(o.lower_case ? Lower(dir) : dir, e.name) : e.name,
                 dir);
    } else if (o.wide) {
      row += WideCell(e);
      if (++column == run.wide_columns) {
        DirLineOut(run, row, dir);
        row.clear();
        column = 0;
      }
    } else {
      DirLineOut(run, DirLine(e, run.layout), dir);
    }
  }
  // Prints the last, partly filled row: 7 entries in 5 columns leave 2 for it.
  if (column != 0) DirLineOut(run, row, dir);
  if (!entries.empty()) {
    ++run.directories_listed;
    run.files += static_cast<uint32_t>(entries.size());
    run.bytes += bytes;
    if (!o.bare)
      DirLineOut(run, FileCountLine(static_cast<uint32_t>(entries.size()), bytes, run.layout), dir);
  }
  if (!o.subdirectories) return true;
  // A second search, for all names, because a pattern such as "*.TXT" would miss the
  // subdirectories. The display filter is not applied, so directories left out of the listing are
  // still entered.
  const auto below = dos_.FindAll(Below(dir, std::string(kAllFiles)), kEveryEntry);
  // A failure here ends only this branch; the rest of the tree is still listed.
  if (!below.ok()) return true;
  for (const FoundFile& e : below.value) {
    if (!(e.attributes & dos::attr::kDirectory) || IsDotEntry(e)) continue;
    // A reported error deeper down stops the whole walk.
    if (!ListDirectory(run, Below(dir, e.name))) return false;
  }
  return true;
}

}  // namespace pc::shell
