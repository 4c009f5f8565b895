// The file commands: DIR, TYPE, COPY, DEL (ERASE), REN (RENAME), VOL.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "pc/bios/bios_data_area.h"
#include "pc/dos/dos_data_layout.h"
#include "pc/dos/file_system.h"
#include "pc/memory.h"
#include "pc/shell/dir_format.h"
#include "pc/shell/dos_path.h"
#include "pc/shell/shell_session.h"

namespace pc::shell {

namespace {

constexpr std::string_view kAllFiles = "*.*";
constexpr uint8_t kEndOfFile = 0x1A;
constexpr uint8_t kFilesAndDirectories = dos::attr::kDirectory;
constexpr uint8_t kFilesOnly = 0;
constexpr uint8_t kDiskFull = 0x27;  // what COPY reports for a short write
constexpr int kLinesKeptOnPause = 2;
constexpr int kDefaultRows = 25;
constexpr uint8_t kNoDrive = 0xFF;

struct Arguments {
  std::vector<std::string> words;
  std::vector<std::string> switches;  // upper case, without the '/'
};

Arguments ReadArguments(std::string_view tail) {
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

bool HasSwitch(const Arguments& a, std::string_view name) {
  for (const std::string& s : a.switches) {
    if (s == name) return true;
  }
  return false;
}

bool NothingFound(uint8_t error) {
  return error == dos::error::kFileNotFound || error == dos::error::kNoMoreFiles ||
         error == dos::error::kPathNotFound;
}

std::string CopiedLine(uint32_t copied) {
  char text[32];
  std::snprintf(text, sizeof text, "%9u file(s) copied", copied);
  return text;
}

// The directory part of a search ("C:\DIR\"), to put before each name it finds.
std::string DirectoryOf(std::string_view pattern) {
  const PathParts parts = SplitPath(pattern);
  return parts.drive + parts.directory;
}

}  // namespace

std::optional<std::string> ShellSession::FullPathOf(std::string_view path) {
  return FullPath(path, dos_.CurrentDrive(), [this](uint8_t drive) -> std::optional<std::string> {
    const auto dir = dos_.CurrentDirectory(drive);
    if (!dir.ok()) return std::nullopt;
    return dir.value;
  });
}

// "C:", "C:\", "DIR\" and names of existing directories.
bool ShellSession::IsDirectory(std::string_view path) {
  const PathParts parts = SplitPath(path);
  if (parts.name.empty() || parts.name == "." || parts.name == "..") return true;
  if (HasWildcards(parts.name)) return false;
  const auto attributes = dos_.GetAttributes(path);
  return attributes.ok() && (attributes.value & dos::attr::kDirectory);
}

// False (after saying why) when the drive cannot be read.
bool ShellSession::PrintVolumeLine(uint8_t drive) {
  const std::string letter(1, static_cast<char>('A' + drive));
  const auto label = dos_.FindAll(letter + ":\\" + std::string(kAllFiles), dos::attr::kVolume);
  if (!label.ok() && !NothingFound(label.error)) {
    PrintDosError(label.error);
    return false;
  }
  if (label.ok() && !label.value.empty()) {
    std::string name = label.value.front().name;
    std::erase(name, '.');
    Say(" Volume in drive " + letter + " is " + name);
  } else {
    Say(" Volume in drive " + letter + " has no label");
  }
  return true;
}

void ShellSession::Vol(const std::string& tail) {
  const Arguments a = ReadArguments(tail);
  const uint8_t drive = a.words.empty() ? dos_.CurrentDrive() : DriveOf(a.words[0], kNoDrive);
  if (drive == kNoDrive) {
    Say("Invalid drive");
    return;
  }
  dos_.Print("\r\n");
  PrintVolumeLine(drive);
}

void ShellSession::Dir(const std::string& tail) {
  const Arguments a = ReadArguments(tail);
  if (a.words.size() > 1) {
    Say("Too many parameters - " + a.words[1]);
    return;
  }
  const std::string named = a.words.empty() ? "" : a.words[0];
  const uint8_t drive = DriveOf(named, dos_.CurrentDrive());
  dos_.Print("\r\n");
  if (!PrintVolumeLine(drive)) return;

  std::string search;
  std::string shown;
  if (named.empty() || IsDirectory(named)) {
    search = JoinPath(named, kAllFiles);
    shown = named;
  } else {
    const PathParts parts = SplitPath(named);
    std::string name = parts.name;
    if (name.find('.') == std::string::npos) name += ".*";
    search = parts.drive + parts.directory + name;
    shown = parts.drive + parts.directory;
  }
  const auto directory = FullPathOf(shown.empty() ? std::string() : shown);
  Say(" Directory of " + directory.value_or(shown));
  dos_.Print("\r\n");

  const auto found = dos_.FindAll(search, kFilesAndDirectories);
  if (!found.ok()) {
    if (NothingFound(found.error)) {
      Say("File not found");
    } else {
      PrintDosError(found.error);
    }
    return;
  }
  const bool wide = HasSwitch(a, "W");
  const bool pause = HasSwitch(a, "P");
  const uint8_t rows_field = p_.memory().ReadByte(bda::At(bda::kRowsMinusOne));
  const int screen_cols = p_.memory().ReadByte(bda::At(bda::kColumns));
  const int wide_columns = std::max(1, (screen_cols - 1) / kWideCellWidth);
  const int page_lines = (rows_field == 0 ? kDefaultRows : rows_field + 1) - kLinesKeptOnPause;
  int lines = 4;  // the blank line, the volume and directory lines and the blank after them
  auto line_done = [&] {
    if (pause && ++lines >= page_lines) {
      Pause("");
      lines = 0;
    }
  };
  uint64_t bytes = 0;
  int column = 0;
  for (const FoundFile& entry : found.value) {
    if (!(entry.attributes & dos::attr::kDirectory)) bytes += entry.size;
    if (wide) {
      dos_.Print(WideCell(entry));
      if (++column == wide_columns) {
        dos_.Print("\r\n");
        column = 0;
        line_done();
      }
    } else {
      Say(DirLine(entry));
      line_done();
    }
  }
  if (column != 0) dos_.Print("\r\n");
  Say(FileCountLine(static_cast<uint32_t>(found.value.size()), bytes));
  if (const auto free = dos_.FreeBytes(drive)) Say(BytesFreeLine(*free));
}

void ShellSession::Type(const std::string& tail) {
  const Arguments a = ReadArguments(tail);
  if (a.words.empty()) {
    Say("Required parameter missing");
    return;
  }
  if (HasWildcards(a.words[0])) {
    Say("Invalid filename or file not found");
    return;
  }
  const auto file = dos_.Open(a.words[0], open_mode::kRead);
  if (!file.ok()) {
    if (NothingFound(file.error)) {
      Say("File not found - " + a.words[0]);
    } else {
      PrintDosError(file.error);
    }
    return;
  }
  try {
    for (;;) {
      dos_.CheckBreak();  // Ctrl-C stops TYPE wherever its output goes
      const auto got = dos_.Read(file.value, dos_.buffer_size());
      if (!got.ok()) {
        PrintDosError(got.error);
        break;
      }
      if (got.value.empty()) break;
      size_t length = got.value.size();
      bool at_end = false;
      for (size_t i = 0; i < length; ++i) {
        if (got.value[i] == kEndOfFile) {
          length = i;
          at_end = true;
          break;
        }
      }
      dos_.WriteBytes(handle::kStdout, std::span(got.value.data(), length));
      if (at_end) break;
    }
  } catch (const CallAbandoned&) {
    dos_.Close(file.value);
    throw;
  }
  dos_.Close(file.value);
}

// Copying over a file truncates it first, and a copy that then runs out of room is deleted:
// the old file would be lost for nothing. Refuse up front when the source cannot fit in the
// free space plus what the old file gives back (the free space DOS reports is whole
// clusters, as a disk would need them). 0 to go on, else the error to report; a critical
// error failed here is reported at once rather than asked again by the create.
uint8_t ShellSession::RoomToReplace(uint16_t source, const std::string& to) {
  const auto old_file = dos_.Open(to, open_mode::kRead);
  if (!old_file.ok()) {
    return old_file.error == dos::error::kFailedInt24 ? old_file.error : 0;
  }
  const auto old_size = dos_.Seek(old_file.value, 0, dos::seek::kFromEnd);
  dos_.Close(old_file.value);
  const auto source_size = dos_.Seek(source, 0, dos::seek::kFromEnd);
  dos_.Seek(source, 0, dos::seek::kFromStart);
  const auto free = dos_.FreeBytes(DriveOf(to, dos_.CurrentDrive()));
  if (!old_size.ok() || !source_size.ok() || !free) return 0;
  return uint64_t{source_size.value} <= *free + old_size.value ? 0 : kDiskFull;
}

uint8_t ShellSession::CopyFile(const std::string& from, const std::string& to, bool append) {
  const auto source = dos_.Open(from, open_mode::kRead);
  if (!source.ok()) return source.error;
  if (!append) {
    if (const uint8_t refused = RoomToReplace(source.value, to)) {
      dos_.Close(source.value);
      return refused;
    }
  }
  DosResult<uint16_t> target{0, dos::error::kFileNotFound};
  if (append) {
    target = dos_.Open(to, open_mode::kWrite);
    if (target.ok()) dos_.Seek(target.value, 0, dos::seek::kFromEnd);
  }
  if (!target.ok()) target = dos_.Create(to);
  if (!target.ok()) {
    dos_.Close(source.value);
    return target.error;
  }
  uint8_t error = 0;
  try {
    for (;;) {
      dos_.CheckBreak();  // Ctrl-C stops COPY at any block
      const auto got = dos_.Read(source.value, dos_.buffer_size());
      if (!got.ok()) {
        error = got.error;
        break;
      }
      if (got.value.empty()) break;
      const auto written = dos_.WriteBytes(target.value, got.value);
      if (!written.ok()) {
        error = written.error;
        break;
      }
      if (written.value < got.value.size()) {
        error = kDiskFull;
        break;
      }
    }
  } catch (const CallAbandoned&) {
    // What was copied so far stays, as DOS leaves it; neither file stays open.
    dos_.Close(target.value);
    dos_.Close(source.value);
    throw;
  }
  dos_.Close(target.value);
  dos_.Close(source.value);
  if (error == kDiskFull) dos_.Delete(to);
  return error;
}

void ShellSession::Copy(const std::string& tail) {
  const Arguments a = ReadArguments(tail);
  if (a.words.empty()) {
    Say("Required parameter missing");
    return;
  }
  if (a.words.size() > 2) {
    Say("Too many parameters - " + a.words[2]);
    return;
  }
  const std::string& source = a.words[0];
  const std::string target = a.words.size() > 1 ? a.words[1] : "";
  const bool source_is_dir = IsDirectory(source);
  const std::string search = source_is_dir ? JoinPath(source, kAllFiles) : source;
  const std::string source_dir = source_is_dir ? JoinPath(source, "") : DirectoryOf(source);
  const bool many = source_is_dir || HasWildcards(source);

  const auto found = dos_.FindAll(search, kFilesOnly);
  if (!found.ok()) {
    if (NothingFound(found.error)) {
      Say("File not found - " + source);
    } else {
      PrintDosError(found.error);
    }
    Say(CopiedLine(0));
    return;
  }
  // Where the copies go: a directory (with a name template) or one file.
  std::string target_dir;
  std::string target_template(kAllFiles);
  bool one_target = false;
  if (target.empty()) {
    target_dir = "";
  } else if (IsDirectory(target)) {
    target_dir = JoinPath(target, "");
  } else if (HasWildcards(SplitPath(target).name)) {
    target_dir = DirectoryOf(target);
    target_template = SplitPath(target).name;
  } else {
    one_target = true;
  }
  uint32_t copied = 0;
  for (const FoundFile& entry : found.value) {
    const std::string from = source_dir + entry.name;
    const std::string to =
        one_target ? target : target_dir + ApplyTemplate(entry.name, target_template);
    if (FullPathOf(from) == FullPathOf(to)) {
      Say("File cannot be copied onto itself");
      continue;
    }
    if (many) Say(from);
    const uint8_t error = CopyFile(from, to, one_target && copied > 0);
    if (error == kDiskFull) {
      Say("Insufficient disk space");
      break;
    }
    if (error != 0) {
      PrintDosError(error);
      break;
    }
    ++copied;
  }
  Say(CopiedLine(copied));
}

void ShellSession::Del(const std::string& tail) {
  const Arguments a = ReadArguments(tail);
  if (a.words.empty()) {
    Say("Required parameter missing");
    return;
  }
  const std::string& named = a.words[0];
  const std::string pattern = IsDirectory(named) ? JoinPath(named, kAllFiles) : named;
  if (MatchesEverything(SplitPath(pattern).name)) {
    dos_.Print("All files in directory will be deleted!\r\nAre you sure (Y/N)?");
    const std::string answer = dos_.ReadLine(shell_memory::kLineCapacity);
    dos_.Print("\r\n");
    const std::string trimmed = Trim(answer);
    if (trimmed.empty() || std::toupper(static_cast<unsigned char>(trimmed[0])) != 'Y') return;
  }
  const auto found = dos_.FindAll(pattern, kFilesOnly);
  if (!found.ok()) {
    if (NothingFound(found.error)) {
      Say("File not found");
    } else {
      PrintDosError(found.error);
    }
    return;
  }
  const std::string dir = DirectoryOf(pattern);
  for (const FoundFile& entry : found.value) {
    if (const uint8_t error = dos_.Delete(dir + entry.name)) {
      PrintDosError(error);
      if (error != dos::error::kAccessDenied) return;
    }
  }
}

void ShellSession::Ren(const std::string& tail) {
  const Arguments a = ReadArguments(tail);
  if (a.words.size() < 2) {
    Say("Required parameter missing");
    return;
  }
  const std::string& source = a.words[0];
  const std::string& target = a.words[1];
  const PathParts target_parts = SplitPath(target);
  if (!target_parts.drive.empty() || !target_parts.directory.empty()) {
    Say("Invalid parameter - " + target);
    return;
  }
  const auto found = dos_.FindAll(source, kFilesOnly);
  if (!found.ok()) {
    if (NothingFound(found.error)) {
      Say("Duplicate file name or file not found");
    } else {
      PrintDosError(found.error);
    }
    return;
  }
  const std::string dir = DirectoryOf(source);
  for (const FoundFile& entry : found.value) {
    const std::string new_name = ApplyTemplate(entry.name, target);
    const uint8_t error = dos_.Rename(dir + entry.name, dir + new_name);
    if (error == dos::error::kFailedInt24) {
      PrintDosError(error);
      return;
    }
    if (error != 0) {
      Say("Duplicate file name or file not found");
      return;
    }
  }
}

}  // namespace pc::shell
