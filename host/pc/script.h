// The headless script: one command a line, '#' starting a comment outside quotes.
//   type "TEXT"                 types the text (C escapes; \xNN is a code page 437 byte;
//                               a backslash before anything else is itself: "C:\>")
//   key NAME                    presses and releases a key chord: ctrl+tab, f1, alt+x
//   wait DURATION               lets virtual time pass: 500ms, 3s, 36ticks
//   wait-for "TEXT" [DURATION]  runs until the text is on the screen (10 s by default)
//   screen [ansi]               prints the displayed screen, plain or with colours
//   peek SEG:OFF COUNT          prints bytes of PC memory in hex, 16 a line
//   speaker                     prints the sounds since the last `speaker`
//   echo "TEXT"                 prints the text on a line of its own
//   poweroff                    ends the run
// The whole script is parsed before the machine starts, so a bad line costs no run.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pc/address.h"
#include "pc/clock.h"

namespace pc::host {

// A quoted script string in both the forms it is used in.
struct ScriptText {
  std::string cp437;  // the bytes the PC sees (typed, or looked for on the screen)
  std::string utf8;   // the same for printing on the host
};

struct TypeCommand {
  ScriptText text;
};
struct KeyCommand {
  std::string chord;
};
struct WaitCommand {
  PitTicks duration = 0;
};
struct WaitForCommand {
  ScriptText text;
  PitTicks limit = 0;
};
struct ScreenCommand {
  bool ansi = false;
};
struct PeekCommand {
  FarPtr at;
  uint32_t count = 0;
};
struct SpeakerCommand {};
struct EchoCommand {
  ScriptText text;
};
struct PoweroffCommand {};

using ScriptCommand =
    std::variant<TypeCommand, KeyCommand, WaitCommand, WaitForCommand, ScreenCommand, PeekCommand,
                 SpeakerCommand, EchoCommand, PoweroffCommand>;

struct ScriptStep {
  int line = 0;  // 1-based line in the script
  std::string source;
  ScriptCommand command;
};

struct ScriptError {
  int line = 0;
  std::string source;
  std::string message;
};

struct ParsedScript {
  std::vector<ScriptStep> steps;
  std::optional<ScriptError> error;  // the first bad line; no steps then
};

inline constexpr PitTicks kDefaultWaitForLimit = TicksFromSeconds(10);
// More than this many bytes is surely a mistake in the script.
inline constexpr uint32_t kMaxPeekCount = 1u << 20;

ParsedScript ParseScript(std::string_view text);

// "500ms", "3s", "36ticks" (BIOS timer ticks of 65536 timer input ticks); nullopt otherwise.
std::optional<PitTicks> ParseDuration(std::string_view text);
// A quoted string's contents (without the quotes) with its escapes resolved; the error
// message when it is malformed.
std::variant<ScriptText, std::string> UnescapeScriptText(std::string_view body);

}  // namespace pc::host
