// The file commands TYPE, DEL (ERASE), REN (RENAME) and VOL; DIR and COPY have files of
// their own.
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
#include "pc/shell/drive_table.h"
#include "pc/shell/shell_args.h"
#include "pc/shell/shell_session.h"

namespace pc::shell {

namespace {

constexpr uint8_t kEndOfFile = 0x1A;
constexpr uint8_t kFilesOnly = 0;
// Lies outside 0 to 25, the numbers of drives A to Z, so it cannot be mistaken for a real drive.
constexpr uint8_t kNoDrive = 0xFF;
constexpr uint8_t kDos4 = 4;
constexpr std::string_view kDuplicateOrNotFound = "Duplicate file name or file not found";

}  // namespace

// The lambda supplies a drive's current directory for completing a relative path. If DOS cannot
// give it, the lambda returns nullopt, so callers need a fallback such as the path as typed.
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
  // A failed lookup counts as "not a directory", so DEL treats a missing name as a file pattern
  // and reports it from its own search.
  const auto attributes = dos_.GetAttributes(path);
  return attributes.ok() && (attributes.value & dos::attr::kDirectory);
}

// False (after saying why) when the drive cannot be read.
bool ShellSession::PrintVolumeLine(uint8_t drive) {
  const std::string letter(1, static_cast<char>('A' + drive));
  const auto label = dos_.FindAll(letter + ":\\" + std::string(kAllFiles), dos::attr::kVolume);
  // Finding no label is a normal result and falls through to "has no label"; only other errors
  // stop here.
  if (!label.ok() && !NothingFound(label.error)) {
    PrintDosError(label.error);
    return false;
  }
  std::string name;
  if (label.ok() && !label.value.empty()) {
    name = label.value.front().name;
    // A label is stored like a file name, eight characters and three, and is found with a dot
    // between them: "BACKUPDI.SK1" becomes "BACKUPDISK1" again.
    std::erase(name, '.');
    Say(" Volume in drive " + letter + " is " + name);
  } else {
    Say(" Volume in drive " + letter + " has no label");
  }
  // The major version is the high byte: 0616h is 6.22, and 0616h >> 8 gives 6, so the serial
  // number is looked up. A volume without one simply gets no line.
  if ((version_ >> 8) >= kDos4) {
    if (const auto serial = dos_.VolumeSerial(HoldingDrive(p_, drive))) Say(SerialLine(*serial));
  }
  return true;
}

void ShellSession::Vol(const std::string& tail) {
  const Arguments a = ReadArguments(tail);
  const uint8_t drive = a.words.empty() ? dos_.CurrentDrive() : DriveOf(a.words[0], kNoDrive);
  if (drive == kNoDrive) {
    Say("Invalid drive specification");
    return;
  }
  dos_.Print("\r\n");
  PrintVolumeLine(drive);
}

// Copies the file to standard output one buffer at a time, until an empty read, a read error or
// the first 1Ah byte. After a successful open, the handle is closed on each way out, the abandoned
// call included.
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
    SayNotFound(file.error, "File not found - " + a.words[0]);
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
          // Cuts the block just before the mark: with 1Ah at index 100, bytes 0 to 99 are written
          // and the rest of the file is not read.
          length = i;
          at_end = true;
          break;
        }
      }
      dos_.WriteBytes(handle::kStdout, std::span(got.value.data(), length));
      if (at_end) break;
    }
  } catch (const CallAbandoned&) {
    // The shell outlives the command, so an abandoned TYPE would leave this handle open.
    // Rethrowing lets ExecuteStage undo the redirections and deal with the batch file.
    dos_.Close(file.value);
    throw;
  }
  dos_.Close(file.value);
}

// DEL /P (from DOS 4) names each file and asks before deleting it.
void ShellSession::Del(const std::string& tail) {
  const Arguments a = ReadArguments(tail);
  bool ask_each = false;
  for (const std::string& s : a.switches) {
    // Switches are checked before anything else, so a bad one ends the command with no file
    // deleted.
    if (s != "P" || (version_ >> 8) < kDos4) {
      Say("Invalid switch - /" + s);
      return;
    }
    ask_each = true;
  }
  if (a.words.empty()) {
    Say("Required parameter missing");
    return;
  }
  const std::string& named = a.words[0];
  const std::string pattern = IsDirectory(named) ? JoinPath(named, kAllFiles) : named;
  // /P asks about each file anyway, so it takes the place of this single question.
  if (!ask_each && MatchesEverything(SplitPath(pattern).name)) {
    dos_.Print("All files in directory will be deleted!\r\nAre you sure (Y/N)?");
    const std::string answer = dos_.ReadLine(shell_memory::kLineCapacity);
    dos_.Print("\r\n");
    const std::string trimmed = Trim(answer);
    // Only the first letter counts: "yes" goes ahead, while an empty line or anything else deletes
    // nothing.
    if (trimmed.empty() || std::toupper(static_cast<unsigned char>(trimmed[0])) != 'Y') return;
  }
  // The whole list is gathered before the first deletion, so deleting does not disturb the search.
  const auto found = dos_.FindAll(pattern, kFilesOnly);
  if (!found.ok()) {
    SayNotFound(found.error, "File not found");
    return;
  }
  const std::string dir = DirectoryOf(pattern);
  for (const FoundFile& entry : found.value) {
    const std::string path = dir + entry.name;
    // The full path is for the question only; the deletion uses the path built from the pattern.
    // Answering N skips just this file.
    if (ask_each && !AskYesNo(FullPathOf(path).value_or(path) + ",    Delete (Y/N)?")) continue;
    if (const uint8_t error = dos_.Delete(path)) {
      PrintDosError(error);
      // Access denied concerns one file, so the loop goes on to the next; any other error ends the
      // command.
      if (error != dos::error::kAccessDenied) return;
    }
  }
}

// The question, then one key until it is one of the choices (either case), echoed with a
// new line; the choice in upper case.
char ShellSession::AskChoice(std::string_view question, std::string_view choices) {
  // The key is raised to upper case before the lookup, so the choices must be given in upper case:
  // with "yn" no letter would ever match and the loop would not end.
  dos_.Print(question);
  for (;;) {
    const uint8_t key = dos_.ReadChar();
    // The second byte must be taken off too, or it could pass for a letter: Delete sends 0 and
    // then 53h, which is 'S'.
    if (key == 0) {
      dos_.ReadChar();  // an extended key's scan code
      continue;
    }
    const char upper = static_cast<char>(std::toupper(key));
    if (choices.find(upper) == std::string_view::npos) continue;
    dos_.Print(std::string(1, static_cast<char>(key)) + "\r\n");
    return upper;
  }
}

bool ShellSession::AskYesNo(std::string_view question) {
  return AskChoice(question, "YN") == 'Y';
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
  // REN keeps a file in its directory, so the new name may carry neither drive nor path.
  if (!target_parts.drive.empty() || !target_parts.directory.empty()) {
    Say("Invalid parameter - " + target);
    return;
  }
  // The names are collected before the first rename, so a file is not met again under its new
  // name.
  const auto found = dos_.FindAll(source, kFilesOnly);
  if (!found.ok()) {
    SayNotFound(found.error, kDuplicateOrNotFound);
    return;
  }
  const std::string dir = DirectoryOf(source);
  for (const FoundFile& entry : found.value) {
    const std::string new_name = ApplyTemplate(entry.name, target);
    // Both names get the source's directory. The first failure stops the loop, and files renamed
    // before it keep their new names.
    if (const uint8_t error = dos_.Rename(dir + entry.name, dir + new_name)) {
      SayRefused(error, kDuplicateOrNotFound);
      return;
    }
  }
}

}  // namespace pc::shell
