// The commands about the system rather than files: DATE, TIME, BREAK, VERIFY, CHCP, CTTY,
// TRUENAME and LH (LOADHIGH). The clock, the flags and the code page are DOS's: they are
// read and set through INT 21h.
#include <array>
#include <cctype>
#include <cstdio>

#include "pc/dos/dos_data_layout.h"
#include "pc/shell/dos_path.h"
#include "pc/shell/shell_args.h"
#include "pc/shell/shell_session.h"

namespace pc::shell {

namespace {

constexpr uint8_t kDos4 = 4;
constexpr uint8_t kRefused = 0xFF;
constexpr uint8_t kGetFlag = 0x00;
constexpr uint8_t kSetFlag = 0x01;
constexpr uint16_t kIoctlInfo = 0x4400;
constexpr uint16_t kIsDevice = 0x0080;
constexpr uint16_t kGetCodePage = 0x6601;
constexpr uint16_t kOnlyCodePage = 437;
constexpr int kNoon = 12;
constexpr int kCentury = 100;
constexpr int kFirstYear = 1980;
constexpr int kLastYear = 2099;
constexpr int kTwoDigitPivot = 80;  // 80-99 are 1980-1999, 00-79 2000-2079
constexpr std::array<std::string_view, 7> kDays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Numbers separated by any of `separators`; nullopt for anything else.
std::optional<std::vector<int>> Numbers(std::string_view text, std::string_view separators) {
  // Empty text gives an empty list, not nullopt, so callers have to check the count themselves.
  std::vector<int> out;
  size_t i = 0;
  while (i < text.size()) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    int value = 0;
    size_t digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
      value = value * 10 + (text[i++] - '0');
      // Stopping at the fifth digit keeps each value at 9999 or below, so the int cannot overflow.
      if (++digits > 4) return std::nullopt;
    }
    out.push_back(value);
    if (i < text.size()) {
      if (separators.find(text[i]) == std::string_view::npos) return std::nullopt;
      // A separator must be followed by a number: "10:" fails here, and "10::5" fails at the digit
      // test of the next round.
      if (++i == text.size()) return std::nullopt;
    }
  }
  return out;
}

// `on` is written only when the word is accepted, and case and surrounding blanks do not matter.
bool OnOrOff(std::string_view word, bool& on) {
  const std::string upper = Upper(Trim(word));
  if (upper != "ON" && upper != "OFF") return false;
  on = upper == "ON";
  return true;
}

}  // namespace

// "mm-dd-yy" (or with '/' or '.', or a four-digit year) through function 2Bh.
bool ShellSession::SetDate(std::string_view text) {
  const auto parts = Numbers(Trim(text), "-/.");
  if (!parts || parts->size() != 3) return false;
  int year = (*parts)[2];
  // 85 becomes 1985 and 5 becomes 2005. A three-digit year is left as typed and then fails the
  // range test below.
  if (year < kCentury) year += year >= kTwoDigitPivot ? 1900 : 2000;
  if (year < kFirstYear || year > kLastYear) return false;
  // The arguments have to be in the registers before Int21 is called, since the call itself is
  // given only AX.
  Registers& r = dos_.r();
  r.cx = static_cast<uint16_t>(year);
  r.set_dh(static_cast<uint8_t>((*parts)[0]));
  r.set_dl(static_cast<uint8_t>((*parts)[1]));
  // DOS answers FFh in AL when it refuses the date, which becomes false here and makes Date ask
  // again.
  return dos_.Int21(uint16_t{dos::fn::kSetDate} << 8).al() != kRefused;
}

// "hh[:mm[:ss[.cc]]]" with an optional a or p through function 2Dh.
bool ShellSession::SetTime(std::string_view text) {
  std::string t = Upper(Trim(text));
  int add = 0;
  bool twelve = false;
  // The suffix is a single letter that must touch the digits: "3P" is accepted, but "3PM" and "3
  // P" are refused because Numbers meets a character it does not know.
  if (!t.empty() && (t.back() == 'A' || t.back() == 'P')) {
    twelve = true;
    add = t.back() == 'P' ? kNoon : 0;
    t.pop_back();
    if (!t.empty() && t.back() == 'M') return false;
  }
  const auto parts = Numbers(t, ":.");
  // The list is empty when nothing was typed, or only the suffix letter, and the hour must exist
  // before it is read below.
  if (!parts || parts->empty() || parts->size() > 4) return false;
  int hour = (*parts)[0];
  if (twelve) {
    if (hour < 1 || hour > kNoon) return false;
    // The remainder turns 12 into 0 before the half day is added: "12:30a" is 0:30, "12:30p" is
    // 12:30 and "3p" is 15:00.
    hour = hour % kNoon + add;
  }
  Registers& r = dos_.r();
  // An hour such as 256 would wrap to 0 in eight bits and look valid; capped at 255 it stays out
  // of range.
  r.set_ch(static_cast<uint8_t>(std::min(hour, 0xFF)));
  r.set_cl(static_cast<uint8_t>(parts->size() > 1 ? (*parts)[1] : 0));
  r.set_dh(static_cast<uint8_t>(parts->size() > 2 ? (*parts)[2] : 0));
  r.set_dl(static_cast<uint8_t>(parts->size() > 3 ? (*parts)[3] : 0));
  // The remainder keeps the index valid when only an hour was given: 1 % 1 is 0, while with more
  // parts it picks the minutes.
  if ((*parts)[1 % parts->size()] > 0xFF) return false;
  return dos_.Int21(uint16_t{dos::fn::kSetTime} << 8).al() != kRefused;
}

void ShellSession::Date(const std::string& tail) {
  if (!Trim(tail).empty()) {
    // A bad date on the command line does not end the command: it falls through to the prompt
    // loop, without showing the current date.
    if (SetDate(tail)) return;
    Say("Invalid date");
  } else {
    const Registers& d = dos_.Int21(uint16_t{dos::fn::kGetDate} << 8);
    char text[32];
    std::snprintf(text, sizeof text, "%02u-%02u-%04u", d.dh(), d.dl(), d.cx);
    // DOS returns the weekday in AL with Sunday as 0, and the remainder keeps the index inside the
    // table.
    Say("Current date is " + std::string(kDays[d.al() % kDays.size()]) + " " + text);
  }
  for (;;) {
    dos_.Print("Enter new date (mm-dd-yy): ");
    const std::string line = dos_.ReadLine(shell_memory::kLineCapacity);
    dos_.Print("\r\n");
    // The empty line has to be tested first, as SetDate refuses it and the loop would never let
    // the user keep the current date.
    if (Trim(line).empty() || SetDate(line)) return;
    Say("Invalid date");
  }
}

void ShellSession::Time(const std::string& tail) {
  if (!Trim(tail).empty()) {
    if (SetTime(tail)) return;
    Say("Invalid time");
  } else {
    const Registers& t = dos_.Int21(uint16_t{dos::fn::kGetTime} << 8);
    char text[32];
    // The high byte of `version_` picks the format: 12-hour with a or p from 4 on, 24-hour below
    // that.
    if ((version_ >> 8) >= kDos4) {
      // Hours 0 and 12 both show as 12, so 0:05 reads 12:05 with an "a" and 15:05 reads 3:05 with
      // a "p".
      const int hour = t.ch() % kNoon == 0 ? kNoon : t.ch() % kNoon;
      std::snprintf(text, sizeof text, "%2d:%02u:%02u.%02u%c", hour, t.cl(), t.dh(), t.dl(),
                    t.ch() < kNoon ? 'a' : 'p');
    } else {
      std::snprintf(text, sizeof text, "%2u:%02u:%02u.%02u", t.ch(), t.cl(), t.dh(), t.dl());
    }
    Say(std::string("Current time is ") + text);
  }
  for (;;) {
    dos_.Print("Enter new time: ");
    const std::string line = dos_.ReadLine(shell_memory::kLineCapacity);
    dos_.Print("\r\n");
    if (Trim(line).empty() || SetTime(line)) return;
    Say("Invalid time");
  }
}

void ShellSession::Break(const std::string& tail) {
  Registers& r = dos_.r();
  bool on = false;
  if (Trim(tail).empty()) {
    const bool now = dos_.Int21(uint16_t{dos::fn::kBreakFlag} << 8 | kGetFlag).dl() != 0;
    Say(now ? "BREAK is on" : "BREAK is off");
    return;
  }
  if (!OnOrOff(tail, on)) {
    Say("Must specify ON or OFF");
    return;
  }
  // The new state travels in DL, while AL only tells DOS to set the flag rather than report it.
  r.set_dl(on ? 1 : 0);
  dos_.Int21(uint16_t{dos::fn::kBreakFlag} << 8 | kSetFlag);
}

void ShellSession::Verify(const std::string& tail) {
  bool on = false;
  if (Trim(tail).empty()) {
    const bool now = dos_.Int21(uint16_t{dos::fn::kGetVerify} << 8).al() != 0;
    Say(now ? "VERIFY is on" : "VERIFY is off");
    return;
  }
  if (!OnOrOff(tail, on)) {
    Say("Must specify ON or OFF");
    return;
  }
  // Unlike BREAK, the new state is passed in AL itself, and reading the flag is a separate
  // function.
  dos_.Int21(static_cast<uint16_t>(dos::fn::kSetVerify << 8 | (on ? 1 : 0)));
}

// Only the code page the display's font has is there to choose.
void ShellSession::Chcp(const std::string& tail) {
  const Arguments a = ReadArguments(tail);
  if (a.words.empty()) {
    const Registers& r = dos_.Int21(kGetCodePage);
    // If DOS reports an error through carry, BX holds no code page, so the built-in one is shown.
    const uint16_t page = r.carry() ? kOnlyCodePage : r.bx;
    Say("Active code page: " + std::to_string(page));
    return;
  }
  // The comparison is made on text, so "0437" is refused. Asking for 437 prints nothing and makes
  // no DOS call.
  if (a.words[0] != std::to_string(kOnlyCodePage)) Say("Invalid code page");
}

// The console becomes another character device: handles 0, 1 and 2 are made copies of it.
void ShellSession::Ctty(const std::string& tail) {
  const Arguments a = ReadArguments(tail);
  if (a.words.empty()) {
    Say("Required parameter missing");
    return;
  }
  const auto device = dos_.Open(a.words[0], open_mode::kReadWrite);
  bool is_device = false;
  if (device.ok()) {
    dos_.r().bx = device.value;
    const Registers& info = dos_.Int21(kIoctlInfo);
    // Opening also succeeds for a disk file, so the device bit in DX decides whether the name can
    // serve as a console.
    is_device = !info.carry() && (info.dx & kIsDevice) != 0;
  }
  if (!is_device) {
    // A disk file that opened has to be closed again, or each refused CTTY would use up a handle.
    if (device.ok()) dos_.Close(device.value);
    Say("Invalid device");
    return;
  }
  // The standard handles are untouched until the device has passed the test, so the messages above
  // still reach the old console.
  for (uint16_t h : {handle::kStdin, handle::kStdout, handle::kStderr}) {
    dos_.ForceDuplicate(device.value, h);
  }
  // The three copies keep the device open, so the extra handle can go.
  dos_.Close(device.value);
}

void ShellSession::Truename(const std::string& tail) {
  const Arguments a = ReadArguments(tail);
  // Without an argument, the current directory is named.
  const std::string path = a.words.empty() ? "." : a.words[0];
  const uint8_t drive = DriveOf(path, dos_.CurrentDrive());
  // The drive is tried first so that a bad one gets its own message instead of "Path not found".
  if (!dos_.CurrentDirectory(drive).ok()) {
    Say("Invalid drive specification");
    return;
  }
  // DOS's own full name: on a substituted drive the name on the drive that holds the file.
  const auto full = dos_.TrueName(path);
  if (!full.ok()) {
    Say("Path not found");
    return;
  }
  Say(full.value);
}

// There is no upper memory: the program is loaded as usual. /L:... and /S are passed over.
void ShellSession::LoadHigh(const std::string& tail) {
  size_t at = 0;
  for (;;) {
    while (at < tail.size() && (tail[at] == ' ' || tail[at] == '\t')) ++at;
    // Only switches before the first other word are skipped, so the program keeps its own: "/L:1
    // EDIT /B" runs "EDIT /B".
    if (at >= tail.size() || tail[at] != '/') break;
    while (at < tail.size() && tail[at] != ' ' && tail[at] != '\t') ++at;
  }
  // `at` never passes the end of the tail, so substr is valid even when there were only switches.
  if (Trim(tail.substr(at)).empty()) {
    Say("Required parameter missing");
    return;
  }
  ExecuteCommand(tail.substr(at));
}

}  // namespace pc::shell
