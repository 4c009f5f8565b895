// SUBST: a drive letter that stands for a directory of another drive.
//
//   SUBST                    lists the substituted drives: "X: => C:\PATH"
//   SUBST X: [drive:]path    makes X: stand for that directory (a relative path is taken
//                            from the current directory)
//   SUBST X: /D              ends the substitution of X:
//
// The drive table it changes is DOS's own (every path on X: is then a path below the
// directory, and X: has its own current directory there), reached directly as MS-DOS's
// SUBST writes DOS's current directory structures. The drive table has a place for every
// letter, as with LASTDRIVE=Z, which this DOS always has for its built-in drive Z:.
#include <string>

#include "pc/dos/file_system.h"
#include "pc/shell/dos_path.h"
#include "pc/shell/drive_table.h"
#include "pc/shell/programs/program_support.h"
#include "pc/shell/programs/z_programs.h"
#include "pc/shell/shell_syntax.h"

namespace pc::shell {

namespace {

constexpr uint8_t kFailed = 1;
constexpr uint8_t kFirstMajor = 3;  // SUBST came with DOS 3.10
constexpr uint8_t kFirstMinor = 10;
constexpr uint8_t kNoDrive = 0xFF;
constexpr uint8_t kBuiltinDrive = 'Z' - 'A';
constexpr uint8_t kDriveLetters = 26;

class Subst {
 public:
  explicit Subst(dos::Process& p)
      : dos_(ClientFor(p)), words_(SplitArguments(p.tail())), table_(DriveTable(p)) {}

  void Run() {
    RequireDosVersion(dos_, kFirstMajor, kFirstMinor);
    if (words_.empty()) {
      List();
      return;
    }
    if (words_.size() != 2) Fail("Incorrect number of parameters");
    const std::string& letter = words_[0];
    const uint8_t drive = letter.size() == 2 ? DriveOf(letter, kNoDrive) : kNoDrive;
    if (drive == kNoDrive) Fail("Invalid parameter - " + Upper(letter));
    const std::string target = words_[1];
    if (Upper(target) == "/D") {
      End(drive);
      return;
    }
    if (target.starts_with("/")) Fail("Invalid parameter - " + Upper(target));
    Begin(drive, target);
  }

 private:
  [[noreturn]] void Fail(const std::string& message) {
    dos_.PrintLine(message);
    ExitProgram(dos_, kFailed);
  }

  void List() {
    for (uint8_t drive = 0; drive < kDriveLetters; ++drive) {
      if (const auto target = table_.SubstituteOf(drive)) {
        dos_.PrintLine(std::string(1, static_cast<char>('A' + drive)) + ": => " + *target);
      }
    }
  }

  void End(uint8_t drive) {
    // The current drive keeps standing; a drive that is no substitute has nothing to end.
    if (!table_.SubstituteOf(drive) || drive == dos_.CurrentDrive()) {
      Fail("Invalid parameter - " + Upper(words_[0]));
    }
    table_.EndSubstitute(drive);
  }

  void Begin(uint8_t drive, const std::string& target) {
    if (drive == kBuiltinDrive || dos_.CurrentDirectory(drive).ok()) {
      Fail("Invalid parameter - " + Upper(words_[0]));
    }
    const uint8_t on = DriveOf(target, dos_.CurrentDrive());
    if (!dos_.CurrentDirectory(on).ok()) Fail("Invalid drive specification");
    if (on == kBuiltinDrive) Fail("Cannot SUBST a network drive");
    if (table_.SubstituteOf(on)) Fail("Invalid parameter - " + Upper(target));
    // Through DOS first, so that a drive that is not ready asks through INT 24h.
    const auto seen = dos_.FindAll(JoinPath(target, "*.*"), dos::attr::kDirectory);
    if (!seen.ok() && seen.error == dos::error::kPathNotFound) {
      Fail("Path not found - " + Upper(target));
    }
    if (!table_.Substitute(drive, target).ok()) Fail("Path not found - " + Upper(target));
  }

  DosClient dos_;
  std::vector<std::string> words_;
  dos::FileSystem& table_;
};

}  // namespace

dos::ProgramInfo SubstProgram() {
  return MakeZProgram("SUBST.EXE", [](dos::Process& p) { Subst(p).Run(); });
}

}  // namespace pc::shell
