/*
 * Carries out a parsed script on the emulated PC and reports the result as an exit status.
 * RunScript parses the text, builds the driver and gives the steps to ScriptRunner::Run, which
 * powers the PC on, types the boot command if there is one, and passes the steps in order to Step.
 * What the script asks to see goes to out; failures and the machine's notes go to err. The first
 * step that does not hold ends the run, and a MachineFault thrown during it gets a status of its
 * own.
 */
#include "host/pc/script_runner.h"

#include <cstdio>

#include "host/pc/boot_command.h"
#include "host/pc/exit_status.h"
#include "host/render/ansi_renderer.h"
#include "host/render/picture_renderer.h"
#include "host/render/text_renderer.h"
#include "pc/fault.h"

namespace pc::host {

namespace {

constexpr uint32_t kPeekBytesPerLine = 16;
// `screen ansi` prints a graphics picture 80 columns wide, as on an 80x31 terminal.
constexpr render::CellArea kPrintedPictureArea{80, 30};

// Adding half the divisor rounds to the nearest millisecond instead of down; kPitHz ticks give
// exactly 1000.
uint64_t RoundedMilliseconds(PitTicks t) {
  return (t * 1000 + kPitHz / 2) / kPitHz;
}

// 10000 ms reads "10 s", while 1500 ms stays "1500 ms", so no fraction is dropped.
std::string DurationText(PitTicks t) {
  const uint64_t ms = RoundedMilliseconds(t);
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
  return std::to_string(ms) + " ms";
}

// Joins several lambdas into one object, from whose call operators std::visit picks by the
// command's type. A type added to ScriptCommand needs its own lambda in Step, or the visit does
// not compile.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
// Spelled out for compilers without deduction for aggregates (clang 14).
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace

std::string FormatPeek(const Memory& memory, FarPtr at, uint32_t count) {
  std::string out;
  // A count of 20 gives a line of 16 bytes and one of 4.
  for (uint32_t i = 0; i < count; i += kPeekBytesPerLine) {
    // The distance added is cut to 16 bits, so i = 65536 lands on `at` again.
    const FarPtr line = at + static_cast<uint16_t>(i);
    out += line.ToString();
    for (uint32_t k = i; k < count && k < i + kPeekBytesPerLine; ++k) {
      out += ' ';
      out += HexByte(memory.Peek((at + static_cast<uint16_t>(k)).Linear()));
    }
    out += '\n';
  }
  return out;
}

std::string FormatSpeakerEvents(const std::vector<SpeakerEvent>& events) {
  std::string out;
  for (const SpeakerEvent& e : events) {
    // An event without a stop is printed with a length of 0 ms.
    const PitTicks stop = e.stop.value_or(e.start);
    char line[128];
    std::snprintf(line, sizeof line, "%s %.0f Hz at %llu ms for %llu ms\n",
                  e.kind == SoundKind::kBeep ? "beep" : "tone", e.hz,
                  static_cast<unsigned long long>(RoundedMilliseconds(e.start)),
                  static_cast<unsigned long long>(RoundedMilliseconds(stop - e.start)));
    out += line;
  }
  return out;
}

void ScriptRunner::Fail(const ScriptStep& step, const std::string& why) {
  err_ << "script line " << step.line << ": " << step.source << ": " << why << '\n';
}

// True means the run may go on. False comes after Fail has written the reason to err_, so Run adds
// no message.
bool ScriptRunner::Step(const ScriptStep& step) {
  return std::visit(
      Overloaded{
          [&](const TypeCommand& c) {
            driver_.Type(c.text.cp437);
            if (driver_.RunUntilKeysDelivered()) return true;
            Fail(step, "the PC did not take the keys within 10 s");
            return false;
          },
          [&](const KeyCommand& c) {
            driver_.Tap(c.chord);
            if (driver_.RunUntilKeysDelivered()) return true;
            Fail(step, "the PC did not take the key within 10 s");
            return false;
          },
          [&](const WaitCommand& c) {
            driver_.RunFor(c.duration);
            return true;
          },
          [&](const WaitForCommand& c) {
            // The search uses code page 437 bytes; ParseWaitFor has already refused a text with
            // characters that have none.
            const std::string& bytes = c.text.cp437;
            if (driver_.RunUntil([&](Machine& m) { return m.Screen().Contains(bytes); }, c.limit)) {
              return true;
            }
            Fail(step, "not on the screen within " + DurationText(c.limit) + "; the screen:");
            err_ << render::RenderText(driver_.Screen());
            return false;
          },
          [&](const ScreenCommand& c) {
            const DisplayedScreen screen = driver_.Screen();
            // If the driver has no picture to give, control falls through to the text renderers
            // below.
            if (c.ansi && !screen.text_mode) {
              if (const auto picture = driver_.Picture()) {
                out_ << render::PictureRenderer::Standalone(*picture, kPrintedPictureArea);
                return true;
              }
            }
            out_ << (c.ansi ? render::RenderStandalone(screen) : render::RenderText(screen));
            return true;
          },
          [&](const PeekCommand& c) {
            out_ << FormatPeek(driver_.machine().memory(), c.at, c.count);
            return true;
          },
          [&](const SpeakerCommand&) {
            out_ << FormatSpeakerEvents(driver_.TakeSpeakerEvents());
            return true;
          },
          [&](const EchoCommand& c) {
            out_ << c.text.utf8 << '\n';
            return true;
          },
          [&](const PoweroffCommand&) {
            // Just a flag: Run sees it after this step, skips the steps left and switches the PC
            // off.
            powered_off_ = true;
            return true;
          },
      },
      step.command);
}

int ScriptRunner::Run(const std::vector<ScriptStep>& steps, std::string_view boot_command) {
  try {
    driver_.PowerOn();
    // An empty command skips the wait for a prompt, so the first step then starts straight after
    // power-on.
    if (!boot_command.empty() && !TypeBootCommand(driver_, boot_command)) {
      err_ << "--run: no prompt within " << DurationText(kBootPromptLimit)
           << " to type the command at; the screen:\n"
           << render::RenderText(driver_.Screen());
      return exit_status::kWaitFailed;
    }
    for (const ScriptStep& step : steps) {
      const bool held = Step(step);
      // Flushed whether the step held or not, so output can be followed while a later step runs.
      out_.flush();
      if (!held) return exit_status::kWaitFailed;
      if (powered_off_) break;
    }
  } catch (const MachineFault& fault) {
    // Flushed first, so what the script printed before the fault comes out ahead of the message.
    out_.flush();
    err_ << fault.what() << '\n';
    return exit_status::kMachineFault;
  }
  // Reached by poweroff and by running out of steps alike, so a script need not end in poweroff.
  driver_.PowerOffNow();
  return exit_status::kOk;
}

int RunScript(std::string_view text, MachineConfig config, std::string_view boot_command,
              std::ostream& out, std::ostream& err) {
  const ParsedScript script = ParseScript(text);
  if (script.error) {
    err << "script line " << script.error->line << ": " << script.error->source << "\n  "
        << script.error->message << '\n';
    return exit_status::kUsage;
  }
  Driver driver(std::move(config));
  // What the PC does not model is said once, on standard error, as the run meets it.
  driver.machine().notes().SetSink(
      [&err](const std::string& text) { err << "pc: note: " << text << '\n'; });
  // The sink is in place before Run powers the PC on, so notes made during the boot are shown too.
  ScriptRunner runner(driver, out, err);
  return runner.Run(script.steps, boot_command);
}

}  // namespace pc::host
