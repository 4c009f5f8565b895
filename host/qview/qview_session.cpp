/*
 * Boots a PC whose DOS shell is a small runner program and uses that one boot for a whole list of
 * command tails. For each tail the runner sets the video mode, has DOS execute QVIEW, and hands
 * the exit code and the screen to the observer. It then throws PowerOff, which unwinds out of the
 * boot call. Failures inside the PC are kept as text and thrown as SessionError once the machine
 * has stopped, so runs already observed stand.
 */
#include "host/qview/qview_session.h"

#include <memory>

#include "pc/bios/bios_data_area.h"
#include "pc/bios/video_services.h"
#include "pc/dos/dos_boot.h"
#include "pc/dos/dos_data_layout.h"
#include "pc/dos/dos_program.h"
#include "pc/fault.h"
#include "pc/machine.h"
#include "qview/qview.h"

namespace pc::qview {

namespace {

constexpr std::string_view kRunnerName = "QVRUN.COM";
constexpr std::string_view kBuiltinDrive = "Z:\\";
// Virtual time one run may take at most: QVIEW needs a few milliseconds.
constexpr PitTicks kRunLimit = TicksFromSeconds(30);

// The runner's data: QVIEW's path, the command tail and EXEC's parameter block.
namespace runner {
constexpr uint16_t kDataParagraphs = 0x10;
constexpr uint16_t kStackBytes = 0x0400;
constexpr uint16_t kPathAt = 0x0000;
// The longest tail fills 0x20 to 0x9F (1 + 126 + 1 bytes), which ends below the block at 0xA8. The
// path has the 32 bytes before the tail, its closing zero included.
constexpr uint16_t kTailAt = 0x0020;  // length byte, up to 126 characters, CR
constexpr uint16_t kBlockAt = 0x00A8;
constexpr size_t kMaxTail = 126;
constexpr uint8_t kCarriageReturn = 0x0D;
}  // namespace runner

// A nonzero exec_error means QVIEW never started, and exit_code then says nothing.
struct Outcome {
  uint8_t exec_error = 0;
  uint8_t exit_code = 0;
};

uint16_t Function(uint8_t ah, uint8_t al = 0) {
  return static_cast<uint16_t>(ah << 8 | al);
}

void PutBytes(Memory& memory, FarPtr at, std::string_view bytes) {
  memory.WriteBlock(at, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// One run, as a shell would carry it out: mode set, EXEC, exit code.
Outcome RunOnce(dos::Process& p, uint8_t video_mode, const std::string& full_tail) {
  Memory& memory = p.memory();
  Registers& r = p.r();
  // Set again for every run, so that no run starts in the mode or on the screen its predecessor
  // left.
  r.ax = Function(video_function::kSetMode, video_mode);
  p.Int(vec::kVideo);

  const uint16_t data = p.data_segment();
  const std::string path = std::string(kBuiltinDrive) + std::string(kProgramName);
  PutBytes(memory, FarPtr(data, runner::kPathAt), path);
  memory.WriteByte(FarPtr(data, static_cast<uint16_t>(runner::kPathAt + path.size())), 0);
  // A longer tail is cut without an error, here and not by the caller.
  const std::string tail = full_tail.substr(0, runner::kMaxTail);
  memory.WriteByte(FarPtr(data, runner::kTailAt), static_cast<uint8_t>(tail.size()));
  PutBytes(memory, FarPtr(data, runner::kTailAt + 1), tail);
  memory.WriteByte(FarPtr(data, static_cast<uint16_t>(runner::kTailAt + 1 + tail.size())),
                   runner::kCarriageReturn);
  const FarPtr block(data, runner::kBlockAt);
  // Environment segment 0 lets the child inherit a copy of the runner's own.
  memory.WriteWord(block + dos::exec_block::kEnvironment, 0);
  memory.WriteFarPtr(block + dos::exec_block::kTail, FarPtr(data, runner::kTailAt));
  memory.WriteFarPtr(block + dos::exec_block::kFcb1, FarPtr());
  memory.WriteFarPtr(block + dos::exec_block::kFcb2, FarPtr());

  // AL = 0 asks DOS to load and execute; it takes the path in DS:DX and the parameter block in
  // ES:BX.
  r.ax = Function(dos::fn::kExec);
  r.ds = data;
  r.dx = runner::kPathAt;
  r.es = data;
  r.bx = runner::kBlockAt;
  p.Int(dos::dosvec::kDos);
  Outcome outcome;
  // Carry set means that EXEC itself failed, with the error code in AX; there is no exit code to
  // ask for.
  if (r.carry()) {
    outcome.exec_error = static_cast<uint8_t>(r.ax);
    return outcome;
  }
  r.ax = Function(dos::fn::kExitCode);
  p.Int(dos::dosvec::kDos);
  outcome.exit_code = r.al();
  return outcome;
}

}  // namespace

// Blank rows are dropped, so an index here is not a screen row. The bytes stay in the screen's own
// character set; a graphics screen gives no lines.
std::vector<std::string> QviewRun::Lines() const {
  std::vector<std::string> lines;
  if (!screen.text_mode) return lines;
  for (int row = 0; row < screen.rows; ++row) {
    std::string text = screen.RowBytes(row);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    if (!text.empty()) lines.push_back(text);
  }
  return lines;
}

size_t RunQviewSession(const SessionConfig& config, std::span<const std::string> tails,
                       const RunObserver& observe) {
  size_t done = 0;
  std::string failure;
  dos::DosConfig dos_config;
  dos_config.drives = config.drives;
  dos_config.shell = std::string(kBuiltinDrive) + std::string(kRunnerName);
  dos_config.programs = std::make_shared<dos::ProgramRegistry>();
  RegisterQview(*dos_config.programs);

  dos::ProgramInfo runner_spec;
  runner_spec.data_paragraphs = runner::kDataParagraphs;
  runner_spec.stack_bytes = runner::kStackBytes;
  runner_spec.max_paragraphs = 0;  // the rest of memory is QVIEW's
  // The lambda holds references to this function's locals, which is sound because the machine is
  // declared after them and is destroyed first.
  dos_config.programs->AddFunction(
      std::string(kRunnerName),
      [&](dos::Process& p) {
        Machine& m = p.machine();
        for (const std::string& tail : tails) {
          // The limit is a point in virtual time, so it is moved on for each run; a long list does
          // not use up one shared allowance.
          m.SetTimeLimit(m.now() + kRunLimit);
          const Outcome outcome = RunOnce(p, config.video_mode, tail);
          if (outcome.exec_error != 0) {
            failure =
                "DOS could not start QVIEW (error " + std::to_string(outcome.exec_error) + ")";
            break;
          }
          // Called before the next mode set wipes the screen, and with the count before its
          // increment: the first tail is index 0.
          observe(done, QviewRun{outcome.exit_code, m.Screen()});
          ++done;
        }
        throw PowerOff();  // the list is done: switch the PC off
      },
      runner_spec);

  MachineConfig machine_config;
  machine_config.adapter = config.adapter;
  machine_config.boot = dos::MakeDosBoot(std::move(dos_config));
  Machine machine(std::move(machine_config));
  try {
    machine.PowerOnReset();
    machine.Boot();
    // Reached only when the boot returns normally, without the runner's PowerOff.
    failure = "the PC stopped before QVIEW ran";
  } catch (const PowerOff&) {
  } catch (const MachineFault& fault) {
    failure = std::string("the PC stopped: ") + fault.what();
  }
  if (!failure.empty()) throw SessionError(failure);
  return done;
}

}  // namespace pc::qview
