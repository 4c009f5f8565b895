// Runs a parsed script on a machine: output of `screen`, `peek`, `speaker` and `echo` on
// one stream, failures (and the screen after a missed wait-for) on the other. Returns an
// exit status from exit_status.h.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "host/pc/script.h"
#include "pc/devices/speaker.h"
#include "pc/driver.h"

namespace pc::host {

class ScriptRunner {
 public:
  ScriptRunner(Driver& driver, std::ostream& out, std::ostream& err)
      : driver_(driver), out_(out), err_(err) {}

  // `boot_command`, when not empty, is typed at the first prompt before the first step.
  int Run(const std::vector<ScriptStep>& steps, std::string_view boot_command = {});

 private:
  // False when the step failed; the message is written already.
  bool Step(const ScriptStep& step);
  void Fail(const ScriptStep& step, const std::string& why);

  Driver& driver_;
  std::ostream& out_;
  std::ostream& err_;
  bool powered_off_ = false;
};

// Parses the script, reporting a bad line on `err` (exit status 2), then powers on a
// machine with the configuration, types the boot command (if any) at the first prompt
// and runs the script.
int RunScript(std::string_view text, MachineConfig config, std::string_view boot_command,
              std::ostream& out, std::ostream& err);

// `peek`: "SSSS:OOOO XX XX ..." lines of 16 bytes; the offset wraps inside the segment.
std::string FormatPeek(const Memory& memory, FarPtr at, uint32_t count);
// `speaker`: "beep 896 Hz at 1250 ms for 250 ms", one line per sound.
std::string FormatSpeakerEvents(const std::vector<SpeakerEvent>& events);

}  // namespace pc::host
