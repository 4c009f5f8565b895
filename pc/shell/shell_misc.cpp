// CLS, VER, ECHO, SET, PATH, PROMPT and EXIT.
#include <cctype>

#include "pc/bios/bios_data_area.h"
#include "pc/memory.h"
#include "pc/shell/dos_path.h"
#include "pc/shell/shell_session.h"
#include "pc/shell/this_pc.h"

namespace pc::shell {

namespace {

namespace video {
constexpr uint8_t kSetCursor = 0x02;
constexpr uint8_t kScrollUp = 0x06;
constexpr uint8_t kGetMode = 0x0F;
constexpr uint8_t kBlankAttribute = 0x07;
}  // namespace video
constexpr int kDefaultRows = 25;
constexpr uint8_t kTwoDigits = 10;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// The argument of PATH and PROMPT: what follows the blanks or '=' after the name.
std::string Setting(std::string_view tail) {
  size_t i = 0;
  while (i < tail.size() && (IsBlank(tail[i]) || tail[i] == '=')) ++i;
  return Trim(tail.substr(i));
}

}  // namespace

// The whole screen scrolled blank through the BIOS, the cursor home.
void ShellSession::Cls(const std::string&) {
  Registers& r = dos_.r();
  r.set_ah(video::kGetMode);
  const Registers& mode = dos_.Int(vec::kVideo);
  const uint8_t cols = mode.ah();
  const uint8_t page = mode.bh();
  const uint8_t rows_field = p_.memory().ReadByte(bda::At(bda::kRowsMinusOne));
  const int rows = rows_field == 0 ? kDefaultRows : rows_field + 1;
  r.ax = static_cast<uint16_t>(video::kScrollUp << 8);
  r.set_bh(video::kBlankAttribute);
  r.cx = 0;
  r.set_dh(static_cast<uint8_t>(rows - 1));
  r.set_dl(static_cast<uint8_t>(cols - 1));
  dos_.Int(vec::kVideo);
  r.set_ah(video::kSetCursor);
  r.set_bh(page);
  r.dx = 0;
  dos_.Int(vec::kVideo);
  blank_before_prompt_ = false;
}

// "DOS Version 6.22".
std::string ShellSession::VersionText() const {
  const uint8_t minor = static_cast<uint8_t>(version_);
  const std::string minor_text = (minor < kTwoDigits ? "0" : "") + std::to_string(minor);
  return "DOS Version " + std::to_string(version_ >> 8) + "." + minor_text;
}

void ShellSession::Ver(const std::string&) {
  dos_.Print("\r\n");
  Say(VersionText());
  Say(ThisPcLine(dos_));
}

// "ECHO" shows the state, "ECHO ON|OFF" sets it, "ECHO." an empty line, "ECHO text" the
// text after the one delimiter.
void ShellSession::Echo(const std::string& tail) {
  if (Trim(tail).empty() && (tail.empty() || IsBlank(tail[0]))) {
    Say(echo_ ? "ECHO is on" : "ECHO is off");
    return;
  }
  const std::string text = tail.substr(1);
  if (IsBlank(tail[0])) {
    const std::string word = Upper(Trim(text));
    if (word == "ON" || word == "OFF") {
      echo_ = word == "ON";
      return;
    }
  }
  Say(text);
}

void ShellSession::Set(const std::string& tail) {
  const std::string text = Trim(tail);
  if (text.empty()) {
    for (const auto& [name, value] : env_.entries()) Say(name + "=" + value);
    return;
  }
  const size_t equals = text.find('=');
  const std::string name = equals == std::string::npos ? "" : Trim(text.substr(0, equals));
  if (name.empty()) {
    Say("Syntax error");
    return;
  }
  if (!env_.Set(name, text.substr(equals + 1))) Say("Out of environment space");
}

void ShellSession::Path(const std::string& tail) {
  const std::string setting = Setting(tail);
  if (setting.empty()) {
    const auto path = env_.Get("PATH");
    Say(path && !path->empty() ? "PATH=" + *path : "No Path");
    return;
  }
  if (!env_.Set("PATH", setting == ";" ? "" : Upper(setting))) Say("Out of environment space");
}

void ShellSession::Prompt(const std::string& tail) {
  if (!env_.Set("PROMPT", Setting(tail))) Say("Out of environment space");
}

// A permanent shell stays; another one ends after this line.
void ShellSession::Exit(const std::string&) {
  if (permanent_) return;
  exit_ = true;
  batch_.clear();
}

}  // namespace pc::shell
