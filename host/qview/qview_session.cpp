#include "host/qview/qview_session.h"

#include "pc/bios/bios_data_area.h"
#include "pc/bios/video_services.h"
#include "pc/dos/dos_boot.h"
#include "pc/dos/dos_data_layout.h"
#include "pc/dos/dos_program.h"
#include "pc/driver.h"
#include "pc/fault.h"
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
constexpr uint16_t kTailAt = 0x0020;  // length byte, up to 126 characters, CR
constexpr uint16_t kBlockAt = 0x00A8;
constexpr size_t kMaxTail = 126;
constexpr uint8_t kCarriageReturn = 0x0D;
}  // namespace runner

}  // namespace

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

// What the host asks of the runner and what comes back; shared by the host and the
// runner's code on the machine thread, which touch it only in turn.
struct SessionRequest {
  uint8_t video_mode = 3;
  bool pending = false;
  bool done = false;
  std::string tail;
  uint8_t exec_error = 0;
  uint8_t exit_code = 0;
};

namespace {

uint16_t Function(uint8_t ah, uint8_t al = 0) { return static_cast<uint16_t>(ah << 8 | al); }

void PutBytes(Memory& memory, FarPtr at, std::string_view bytes) {
  memory.WriteBlock(at, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// One request, as a shell would carry it out: mode set, EXEC, exit code.
void Serve(dos::Process& p, SessionRequest& request) {
  Memory& memory = p.memory();
  Registers& r = p.r();
  r.ax = Function(video_function::kSetMode, request.video_mode);
  p.Int(vec::kVideo);

  const uint16_t data = p.data_segment();
  const std::string path = std::string(kBuiltinDrive) + std::string(kProgramName);
  PutBytes(memory, FarPtr(data, runner::kPathAt), path);
  memory.WriteByte(FarPtr(data, static_cast<uint16_t>(runner::kPathAt + path.size())), 0);
  const std::string tail = request.tail.substr(0, runner::kMaxTail);
  memory.WriteByte(FarPtr(data, runner::kTailAt), static_cast<uint8_t>(tail.size()));
  PutBytes(memory, FarPtr(data, runner::kTailAt + 1), tail);
  memory.WriteByte(FarPtr(data, static_cast<uint16_t>(runner::kTailAt + 1 + tail.size())),
                   runner::kCarriageReturn);
  const FarPtr block(data, runner::kBlockAt);
  memory.WriteWord(block + dos::exec_block::kEnvironment, 0);
  memory.WriteFarPtr(block + dos::exec_block::kTail, FarPtr(data, runner::kTailAt));
  memory.WriteFarPtr(block + dos::exec_block::kFcb1, FarPtr());
  memory.WriteFarPtr(block + dos::exec_block::kFcb2, FarPtr());

  r.ax = Function(dos::fn::kExec);
  r.ds = data;
  r.dx = runner::kPathAt;
  r.es = data;
  r.bx = runner::kBlockAt;
  p.Int(dos::dosvec::kDos);
  request.exec_error = r.carry() ? static_cast<uint8_t>(r.ax) : 0;
  request.exit_code = 0;
  if (request.exec_error == 0) {
    r.ax = Function(dos::fn::kExitCode);
    p.Int(dos::dosvec::kDos);
    request.exit_code = r.al();
  }
}

}  // namespace

QviewSession::QviewSession(SessionConfig config) : request_(std::make_shared<SessionRequest>()) {
  request_->video_mode = config.video_mode;
  dos::DosConfig dos_config;
  dos_config.drives = std::move(config.drives);
  dos_config.shell = std::string(kBuiltinDrive) + std::string(kRunnerName);
  dos_config.programs = std::make_shared<dos::ProgramRegistry>();
  RegisterQview(*dos_config.programs);

  dos::ProgramSpec runner_spec;
  runner_spec.data_paragraphs = runner::kDataParagraphs;
  runner_spec.stack_bytes = runner::kStackBytes;
  runner_spec.max_paragraphs = 0;  // the rest of memory is QVIEW's
  const std::shared_ptr<SessionRequest> request = request_;
  dos_config.programs->AddFunction(
      std::string(kRunnerName),
      [request](dos::Process& p) {
        Cpu& cpu = p.cpu();
        for (;;) {
          if (request->pending) {
            request->pending = false;
            Serve(p, *request);
            request->done = true;
          }
          cpu.Sti();
          cpu.WaitForInterrupt();
        }
      },
      runner_spec);

  MachineConfig machine;
  machine.adapter = config.adapter;
  machine.boot = dos::MakeDosBoot(std::move(dos_config));
  driver_ = std::make_unique<Driver>(std::move(machine));
  driver_->PowerOn();
}

QviewSession::~QviewSession() = default;

QviewRun QviewSession::Run(std::string_view tail) {
  request_->tail = std::string(tail);
  request_->done = false;
  request_->pending = true;
  bool finished = false;
  try {
    finished = driver_->RunUntil([this](Machine&) { return request_->done; }, kRunLimit);
  } catch (const MachineFault& fault) {
    throw SessionError(std::string("the PC stopped: ") + fault.what());
  }
  if (!finished) throw SessionError("QVIEW did not finish on the PC");
  if (request_->exec_error != 0) {
    throw SessionError("DOS could not start QVIEW (error " +
                       std::to_string(request_->exec_error) + ")");
  }
  return QviewRun{request_->exit_code, driver_->Screen()};
}

}  // namespace pc::qview
