// QUILL's start-up: its units start in their fixed order, then the main sequence shows the
// banner, refuses to load beside an unpatched SideKick or a second copy of itself, binds
// Ctrl-Tab to the popup and stays resident. Every failure is one line on standard output
// with a bell before it and exit code 1, through the normal end so that every unit's exit
// procedure undoes what its start-up did.
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "dosutil/critical_error_trap.h"
#include "dosutil/file_test.h"
#include "pc/bios/bios_data_area.h"
#include "pc/dos/dos_program.h"
#include "pc/runtime/runtime.h"
#include "prompts/prompt_unit.h"
#include "quill/quill.h"
#include "quill/snapshot_popup.h"
#include "screen/screen_unit.h"
#include "tsr/tsr_manager.h"
#include "tsr/vector_slots.h"
#include "windows/window_unit.h"

namespace pc::quill {

namespace {

// The run time's buffers, the units' state and the manager's state block.
constexpr uint16_t kStaticBytes = 0x0C00;
constexpr uint16_t kCodeBytes = 0x0800;
constexpr uint8_t kFailureExitCode = 1;
constexpr uint8_t kResidentExitCode = 0;

class Quill : public dos::DosProgram {
 public:
  void Main(dos::Process& p) override {
    process_ = &p;
    // The units, in the order their start-ups must run.
    rt_.emplace(p, runtime::RuntimeOptions{.static_bytes = kStaticBytes});
    runtime::Runtime& rt = *rt_;
    trap_.emplace(rt);
    screen_.emplace(rt);
    screen_->InitScreenUnit();
    prompts_.emplace(rt, *screen_);
    prompts_->InitPromptUnit();
    windows_.emplace(rt, *screen_);
    windows_->InitWindowUnit();
    file_test_.emplace(rt);
    file_test_->IoResultHook = nullptr;
    slots_.emplace(rt);
    manager_.emplace(rt, *slots_);
    manager_->InitManager();
    popup_.emplace(rt, *screen_, *windows_, *prompts_, *file_test_, *manager_);
    MainSequence();
  }

 private:
  void MainSequence() {
    runtime::Runtime& rt = *rt_;
    windows::WindowUnit& windows = *windows_;
    tsr::TsrManager& tsr = *manager_;

    windows.ClearAndHome();
    windows.HighlightOn();
    rt.Output.WriteLn(kBannerLine1);
    rt.Output.WriteLn(kBannerLine2);
    rt.Output.WriteLn();
    windows.HighlightOff();

    if (tsr.SideKickFound != 0) FatalError(kAfterSideKick);
    const FarPtr module_id = StoreModuleId();
    if (tsr.IsModuleInstalled(module_id)) FatalError(kAlreadyInstalled);
    tsr.RegisterModule(module_id, FarPtr());
    const FarPtr procedure = tsr.BindPopupProcedure(
        "QUILL TakeSnapshot", [this](FarPtr block) { popup_->TakeSnapshot(block); });
    const Registers& r = process_->r();
    if (!tsr.AddPopup(kHotkey, procedure, FarPtr(r.ss, r.sp), 1)) FatalError(kUnableToInstall);
    rt.Output.WriteLn(kLoaded);
    tsr.EnablePopups();
    // The resident copy leaves Ctrl-Break to whatever handled it before.
    tsr::SetVectorThroughDos(rt, vec::kCtrlBreak, screen_->SavedBreakVector);
    tsr.GoResident(tsr.ResidentSize(), kResidentExitCode);
    FatalError(kUnableToInstall);
  }

  // ModuleId as a length-prefixed string in resident memory: the module chain keeps a
  // pointer to it.
  FarPtr StoreModuleId() {
    constexpr std::string_view id = kModuleId;
    const FarPtr at = rt_->AllocateStatic(static_cast<uint16_t>(id.size() + 1));
    std::vector<uint8_t> bytes{static_cast<uint8_t>(id.size())};
    bytes.insert(bytes.end(), id.begin(), id.end());
    process_->memory().WriteBlock(at, bytes);
    return at;
  }

  [[noreturn]] void FatalError(std::string_view message) {
    rt_->Output.Write(static_cast<char>(kBell));
    rt_->Output.WriteLn(message);
    rt_->Halt(kFailureExitCode);
  }

  dos::Process* process_ = nullptr;
  std::optional<runtime::Runtime> rt_;
  std::optional<dosutil::CriticalErrorTrap> trap_;
  std::optional<screen::ScreenUnit> screen_;
  std::optional<prompts::PromptUnit> prompts_;
  std::optional<windows::WindowUnit> windows_;
  std::optional<dosutil::FileTest> file_test_;
  std::optional<tsr::VectorSlots> slots_;
  std::optional<tsr::TsrManager> manager_;
  std::optional<SnapshotPopup> popup_;
};

}  // namespace

dos::ProgramInfo QuillProgram() {
  dos::ProgramInfo info;
  info.name = "QUILL.COM";
  info.code_bytes = kCodeBytes;
  info.stack_bytes = kStackBytes;
  info.create = [] { return std::make_unique<Quill>(); };
  return info;
}

}  // namespace pc::quill
