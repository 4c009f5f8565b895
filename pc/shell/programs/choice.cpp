// CHOICE [/C[:]keys] [/N] [/S] [/T[:]c,nn] [text]: shows the text and the keys ("[Y,N]?"),
// waits for one of them and ends with its place in the list as the exit code (ERRORLEVEL).
// /N leaves the keys out of the prompt, /S tells upper from lower case, /T takes c after nn
// seconds without a key. Other keys beep.
#include <cctype>
#include <string>

#include "pc/bios/bios_data_area.h"
#include "pc/cpu/cpu.h"
#include "pc/dos/dos_data_layout.h"
#include "pc/machine.h"
#include "pc/shell/dos_path.h"
#include "pc/shell/programs/program_support.h"
#include "pc/shell/programs/z_programs.h"

namespace pc::shell {

namespace {

constexpr uint8_t kBell = 0x07;
constexpr uint8_t kError = 255;
constexpr uint8_t kReadTicks = 0x00;
constexpr uint32_t kTicksPerSecondTimes10 = 182;  // 18.2 ticks a second
constexpr uint32_t kMaxSeconds = 99;

struct Options {
  std::string keys = "YN";
  bool show_keys = true;
  bool case_sensitive = false;
  std::optional<char> timeout_key;
  uint32_t timeout_seconds = 0;
  std::string text;
};

std::optional<Options> Parse(std::string_view tail, std::string& bad) {
  Options o;
  size_t i = 0;
  while (i < tail.size()) {
    while (i < tail.size() && (tail[i] == ' ' || tail[i] == '\t')) ++i;
    if (i >= tail.size()) break;
    if (tail[i] != '/') {
      o.text = std::string(tail.substr(i));
      break;
    }
    size_t end = i + 1;
    while (end < tail.size() && tail[end] != ' ' && tail[end] != '\t' && tail[end] != '/') ++end;
    std::string word(tail.substr(i + 1, end - i - 1));
    i = end;
    if (word.empty()) {
      bad = "/";
      return std::nullopt;
    }
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    std::string value = word.substr(1);
    if (!value.empty() && value[0] == ':') value.erase(0, 1);
    if (letter == 'C' && !value.empty()) {
      o.keys = value;
    } else if (letter == 'N' && value.empty()) {
      o.show_keys = false;
    } else if (letter == 'S' && value.empty()) {
      o.case_sensitive = true;
    } else if (letter == 'T' && value.size() >= 3 && value[1] == ',') {
      const auto seconds = ParseNumber(value.substr(2), kMaxSeconds);
      if (!seconds) {
        bad = "/" + word;
        return std::nullopt;
      }
      o.timeout_key = value[0];
      o.timeout_seconds = *seconds;
    } else {
      bad = "/" + word;
      return std::nullopt;
    }
  }
  if (!o.case_sensitive) o.keys = Upper(o.keys);
  return o;
}

uint32_t Ticks(DosClient& dos) {
  dos.r().set_ah(kReadTicks);
  const Registers& r = dos.Int(vec::kTimeOfDay);
  return (uint32_t{r.cx} << 16) | r.dx;
}

void Choice(dos::Process& p) {
  DosClient dos = ClientFor(p);
  RequireDosVersion(dos, 6);
  std::string bad;
  const auto o = Parse(p.tail(), bad);
  if (!o) {
    dos.PrintLine("Invalid switch - " + bad);
    ExitProgram(dos, kError);
  }
  auto fold = [&](char c) {
    return o->case_sensitive ? c : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  };
  if (o->timeout_key && o->keys.find(fold(*o->timeout_key)) == std::string::npos) {
    dos.PrintLine("Timeout default not in specified (or default) choices.");
    ExitProgram(dos, kError);
  }
  std::string prompt = o->text;
  if (o->show_keys) {
    prompt += "[";
    for (size_t i = 0; i < o->keys.size(); ++i) prompt += (i ? "," : "") + o->keys.substr(i, 1);
    prompt += "]?";
  }
  dos.Print(prompt);
  const uint32_t deadline = Ticks(dos) + o->timeout_seconds * kTicksPerSecondTimes10 / 10;
  for (;;) {
    if (o->timeout_key) {
      const bool ready = dos.Int21(uint16_t{dos::fn::kInputStatus} << 8).al() != 0;
      if (!ready) {
        if (Ticks(dos) >= deadline) {
          const char key = fold(*o->timeout_key);
          dos.PrintLine(std::string(1, key));
          ExitProgram(dos, static_cast<uint8_t>(o->keys.find(key) + 1));
        }
        // Nothing to do until the next timer or keyboard interrupt, with interrupts on as
        // a waiting program's own code would have them.
        Cpu& cpu = p.machine().cpu();
        const bool interrupts = cpu.r.Flag(flag::kInterrupt);
        cpu.Sti();
        cpu.WaitForInterrupt();
        cpu.r.SetFlag(flag::kInterrupt, interrupts);
        continue;
      }
    }
    const uint8_t key = dos.ReadChar();
    if (key == 0) {
      dos.ReadChar();
      dos.Print(std::string(1, static_cast<char>(kBell)));
      continue;
    }
    const size_t at = o->keys.find(fold(static_cast<char>(key)));
    if (at == std::string::npos) {
      dos.Print(std::string(1, static_cast<char>(kBell)));
      continue;
    }
    dos.PrintLine(std::string(1, o->keys[at]));
    ExitProgram(dos, static_cast<uint8_t>(at + 1));
  }
}

}  // namespace

dos::ProgramInfo ChoiceProgram() {
  return MakeZProgram("CHOICE.COM", Choice);
}

}  // namespace pc::shell
