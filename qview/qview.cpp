#include "qview/qview.h"

#include <memory>
#include <vector>

#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/runtime/record_file.h"
#include "pc/runtime/runtime.h"
#include "qview/console.h"
#include "qview/video_calls.h"
#include "snapshot/snapshot_image.h"
#include "snapshot/snapshot_names.h"

namespace pc::qview {

namespace {

constexpr uint16_t kMonochromeSegment = 0xB000;
constexpr uint16_t kColourSegment = 0xB800;
constexpr uint8_t kMonochromeMode = 7;
constexpr uint16_t kModeNumberMask = 0x00FF;
constexpr uint8_t kReadOnly = 0;  // file mode of Reset
constexpr uint16_t kImageBytes = static_cast<uint16_t>(snapshot::kImageBytes);
// What a small program of this kind takes on disk.
constexpr uint32_t kListedFileSize = 2848;
// A stack of its own after the image, and at least room for the run time's data area
// above it; the heap gets whatever more DOS gives.
constexpr uint16_t kStackBytes = 0x1000;
constexpr uint16_t kParagraphBytes = 16;
constexpr uint16_t kMinimumParagraphs = runtime::RuntimeOptions{}.static_bytes / kParagraphBytes;

// A monochrome text screen gets B000h whatever its number of rows: a monochrome adapter
// shows nothing else.
uint16_t TargetSegment(uint16_t video_mode) {
  return (video_mode & kModeNumberMask) == kMonochromeMode ? kMonochromeSegment : kColourSegment;
}

class Qview : public dos::DosProgram {
 public:
  void Main(dos::Process& process) override {
    runtime::Runtime rt(process);
    VideoCalls video(process);
    Console console(rt, video);

    if (rt.ParamCount() == 0) {
      rt.Output.WriteLn(kNoFileMessage);
      rt.Halt(kMessageExitCode);
    }
    const std::string name = snapshot::SnapshotFileName(rt.ParamStr(1).view());
    runtime::RecordFile file(rt, kImageBytes);
    file.Assign(name);
    rt.FileMode = kReadOnly;
    rt.IoChecking = false;
    file.Reset();
    rt.IoChecking = true;
    if (rt.IoResult() != 0) {
      rt.Output.WriteLn(kBadFileMessage);
      rt.Halt(kMessageExitCode);
    }
    const uint16_t segment = TargetSegment(console.video_mode());
    const FarPtr buffer = rt.GetMem(kImageBytes);
    file.Read(buffer);
    Memory& memory = rt.machine().memory();
    const std::vector<uint8_t> image = memory.ReadBytes(buffer, kImageBytes);
    memory.WriteBlock(FarPtr(segment, 0), image);
    file.Close();
    rt.FreeMem(buffer, kImageBytes);
    // Ended here rather than by returning: the console's exit procedure needs it alive.
    rt.Halt(0);
  }
};

}  // namespace

void RegisterQview(dos::ProgramRegistry& registry) {
  dos::ProgramInfo info;
  info.name = std::string(kProgramName);
  info.file_size = kListedFileSize;
  info.stack_bytes = kStackBytes;
  info.min_paragraphs = kMinimumParagraphs;
  info.create = [] { return std::make_unique<Qview>(); };
  registry.Add(std::move(info));
}

}  // namespace pc::qview
