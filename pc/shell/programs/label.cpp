// LABEL [drive:][label]: shows a drive's volume label and serial number and gives it a new
// one, or deletes it, as MS-DOS's LABEL does.
//
//   LABEL [X:]          shows the label, then asks "Volume label (11 characters, ENTER for
//                       none)? "; Enter alone on a labelled drive asks "Delete current
//                       volume label (Y/N)? "
//   LABEL [X:]NAME      gives the drive the label NAME at once (blanks allowed, at most 11
//                       characters, none of the punctuation a label may not hold)
//
// The label is a directory entry with attribute 08h made and removed through extended FCBs
// (INT 21h 16h and 13h), so a drive that is read-only, write-protected or not ready answers
// as DOS does: "Cannot make directory entry", or the critical error through INT 24h.
#include <string>

#include "pc/dos/dos_data_layout.h"
#include "pc/dos/file_system.h"
#include "pc/shell/dir_format.h"
#include "pc/shell/dos_path.h"
#include "pc/shell/drive_table.h"
#include "pc/shell/programs/program_support.h"
#include "pc/shell/programs/z_programs.h"
#include "pc/shell/shell_syntax.h"

namespace pc::shell {

namespace {

constexpr uint8_t kFailed = 1;
constexpr uint8_t kFirstMajor = 3;  // LABEL came with DOS 3.10
constexpr uint8_t kFirstMinor = 10;
constexpr uint8_t kSerialMajor = 4;
constexpr size_t kLabelChars = 11;
constexpr uint8_t kLineRoom = 128;
constexpr uint8_t kFcbOk = 0x00;

// What a label may not hold besides control characters.
constexpr std::string_view kRefused = "*?/\\|.,;:+=<>[]()&^\"";

bool ValidLabel(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || kRefused.find(c) != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

std::string TrimmedEnd(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  return text;
}

class Label {
 public:
  explicit Label(dos::Process& p) : p_(p), dos_(ClientFor(p)), tail_(p.tail()) {}

  void Run() {
    RequireDosVersion(dos_, kFirstMajor, kFirstMinor);
    std::string text = Trim(tail_);
    drive_ = dos_.CurrentDrive();
    if (text.size() >= 2 && text[1] == ':') {
      const uint8_t named = DriveOf(text.substr(0, 2), kNoDrive);
      if (named == kNoDrive || !dos_.CurrentDirectory(named).ok())
        Fail("Invalid drive specification");
      drive_ = named;
      text = Trim(text.substr(2));
    }
    if (DriveTable(p_).SubstituteOf(drive_)) Fail("Cannot LABEL a SUBSTed or ASSIGNed drive");
    if (!text.empty()) {
      Set(TrimmedEnd(text));
      return;
    }
    const std::string current = ShowLabel();
    for (;;) {
      dos_.Print("Volume label (11 characters, ENTER for none)? ");
      const std::string typed = TrimmedEnd(dos_.ReadLine(kLineRoom));
      dos_.Print("\r\n");
      if (typed.empty()) break;
      if (Acceptable(typed)) {
        Set(typed);
        return;
      }
    }
    if (current.empty()) return;
    for (;;) {
      dos_.Print("Delete current volume label (Y/N)? ");
      const std::string answer = Trim(dos_.ReadLine(kLineRoom));
      dos_.Print("\r\n");
      if (answer == "y" || answer == "Y") {
        Change("");
        return;
      }
      if (answer == "n" || answer == "N") return;
    }
  }

 private:
  static constexpr uint8_t kNoDrive = 0xFF;

  [[noreturn]] void Fail(const std::string& message) {
    dos_.PrintLine(message);
    ExitProgram(dos_, kFailed);
  }

  bool Acceptable(const std::string& label) {
    if (!ValidLabel(label)) {
      dos_.PrintLine("Invalid characters in volume label");
      return false;
    }
    if (label.size() > kLabelChars) {
      dos_.PrintLine("Too many characters in volume label");
      return false;
    }
    return true;
  }

  // The label lines as VOL prints them; the label, or empty for none.
  std::string ShowLabel() {
    const std::string letter(1, static_cast<char>('A' + drive_));
    const auto found = dos_.FindAll(letter + ":\\*.*", dos::attr::kVolume);
    std::string name;
    if (found.ok() && !found.value.empty()) {
      name = found.value.front().name;
      std::erase(name, '.');
      dos_.PrintLine(" Volume in drive " + letter + " is " + name);
    } else {
      dos_.PrintLine(" Volume in drive " + letter + " has no label");
    }
    if ((dos_.Version() >> 8) >= kSerialMajor) {
      if (const auto serial = dos_.VolumeSerial(drive_)) dos_.PrintLine(SerialLine(*serial));
    }
    return name;
  }

  void Set(const std::string& label) {
    if (!Acceptable(label)) ExitProgram(dos_, kFailed);
    Change(label);
  }

  // The old label goes (13h), then the new one is made (16h).
  void Change(const std::string& label) {
    const std::string any(kLabelChars, '?');
    dos_.VolumeLabelFcb(dos::fn::kFcbDelete, drive_, any);
    if (label.empty()) return;
    if (dos_.VolumeLabelFcb(dos::fn::kFcbCreate, drive_, label) != kFcbOk) {
      Fail("Cannot make directory entry");
    }
  }

  dos::Process& p_;
  DosClient dos_;
  std::string tail_;
  uint8_t drive_ = 0;
};

}  // namespace

dos::ProgramInfo LabelProgram() {
  return MakeZProgram("LABEL.EXE", [](dos::Process& p) { Label(p).Run(); });
}

}  // namespace pc::shell
