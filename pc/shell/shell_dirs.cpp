// Directories and drives: CD (CHDIR), MD (MKDIR), RD (RMDIR) and "X:".
#include <cctype>

#include "pc/dos/file_system.h"
#include "pc/shell/dos_path.h"
#include "pc/shell/shell_session.h"

namespace pc::shell {

namespace {

// Switches are skipped and words after the first are ignored, so "/X ONE TWO" yields just ONE; a
// tail with no other word gives nullopt.
std::optional<std::string> FirstWord(std::string_view tail) {
  for (std::string& word : SplitArguments(tail)) {
    if (!IsSwitch(word)) return word;
  }
  return std::nullopt;
}

// The cast is needed because isalpha is undefined for a negative char. "C:" passes, while "C:\"
// and "C:DIR" do not, so CD hands those to ChangeDirectory.
bool IsDriveOnly(std::string_view word) {
  return word.size() == 2 && word[1] == ':' && std::isalpha(static_cast<unsigned char>(word[0]));
}

}  // namespace

void ShellSession::ChangeDir(const std::string& tail) {
  const auto word = FirstWord(tail);
  if (!word || IsDriveOnly(*word)) {
    const uint8_t drive = word ? DriveOf(*word, 0) : dos_.CurrentDrive();
    const auto dir = dos_.CurrentDirectory(drive);
    if (!dir.ok()) {
      PrintDosError(dir.error);
      return;
    }
    // The directory value has no leading backslash, so it is put in here: drive 2 with "DOS" shows
    // "C:\DOS", and an empty value shows the root, "C:\".
    Say(std::string(1, static_cast<char>('A' + drive)) + ":\\" + dir.value);
    return;
  }
  if (const uint8_t error = dos_.ChangeDirectory(*word)) SayRefused(error, "Invalid directory");
}

void ShellSession::MakeDir(const std::string& tail) {
  const auto word = FirstWord(tail);
  if (!word) {
    Say("Required parameter missing");
    return;
  }
  if (const uint8_t error = dos_.MakeDirectory(*word)) {
    SayRefused(error, "Unable to create directory");
  }
}

void ShellSession::RemoveDir(const std::string& tail) {
  const auto word = FirstWord(tail);
  if (!word) {
    Say("Required parameter missing");
    return;
  }
  const uint8_t error = dos_.RemoveDirectory(*word);
  // Tested ahead of the other errors because SayRefused would print the general text for this one
  // too.
  if (error == dos::error::kRemoveCurrentDir) {
    Say("Attempt to remove current directory - " + *word);
  } else if (error != 0) {
    SayRefused(error, "Invalid path, not directory,\r\nor directory not empty");
  }
}

// Function 0Eh does not say whether the drive exists; 19h tells whether it was taken.
void ShellSession::ChangeDrive(const std::string& name) {
  const uint8_t drive = DriveOf(name, 0);
  dos_.SelectDrive(drive);
  if (dos_.CurrentDrive() != drive) Say("Invalid drive specification");
}

}  // namespace pc::shell
