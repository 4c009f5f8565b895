// The manager's interrupt handlers and popup scheduling. Each handler is a native routine
// whose stub ends in IRET: returning from the C++ function returns from the interrupt,
// and "jumping straight to the previous handler" is Cpu::JumpFar, which skips that IRET
// and leaves the caller's frame on the stack for the previous handler.
#include "pc/bios/bios_data_area.h"
#include "pc/board.h"
#include "pc/cpu/cpu.h"
#include "pc/devices/pic8259.h"
#include "pc/dos/dos_program.h"
#include "pc/machine.h"
#include "pc/runtime/runtime.h"
#include "tsr/tsr_manager.h"

namespace pc::tsr {

namespace {
constexpr uint16_t kCallerFlagsBytes = 2;  // released by the previous handler's IRET
constexpr uint8_t kShiftBits = 0x0F;       // right Shift, left Shift, Ctrl, Alt
constexpr uint8_t kInDosNested = 2;  // InDOS from here on: DOS was entered twice
namespace kbfn {
constexpr uint8_t kRead = 0x00;
constexpr uint8_t kCheck = 0x01;
constexpr uint8_t kReadEnhanced = 0x10;
constexpr uint8_t kCheckEnhanced = 0x11;
}  // namespace kbfn
}  // namespace

uint8_t TsrManager::UsesDosOf(uint8_t n) {
  // Any value above 1 is taken as 1: one DOS context save area can hold only one switch.
  return mem().ReadByte(PopupEntry(n) + popup_entry::kUsesDos) != 0 ? 1 : 0;
}

void TsrManager::SetPopupState(uint8_t n, uint8_t value) {
  if (n < 1 || n > kPopupCount) return;
  mem().WriteByte(PopupEntry(n) + popup_entry::kState, value);
}

uint8_t TsrManager::ComputeSwitchDosContext(uint8_t n) {
  return static_cast<uint8_t>(UsesDosOf(n) - DosContextActive);
}

// Takes the caller's return address off the stack, leaving its flags where the interrupt
// put them, far-calls the previous handler, and puts back a frame with the flags the
// previous handler returned.
uint16_t TsrManager::WrappedCall(uint16_t bit, SaveArea save, Previous previous,
                                 bool leaves_flags) {
  Cpu& c = cpu();
  c.Cli();
  BusyWord = static_cast<uint16_t>(BusyWord | bit);
  const FarPtr area = SaveAreaAt(save);
  const uint16_t ip = c.Pop();
  const uint16_t cs = c.Pop();
  mem().WriteFarPtr(area, FarPtr(cs, ip));
  // An IRET releases the caller's flags word too; INT 25h/26h's RETF leaves it.
  c.CallFar(PreviousHandler(previous), leaves_flags ? 0 : kCallerFlagsBytes);
  const uint16_t result_flags = c.r.flags;
  const FarPtr back = mem().ReadFarPtr(area);
  c.Push(result_flags);
  c.Push(back.segment());
  c.Push(back.offset());
  c.Cli();
  const uint16_t busy = static_cast<uint16_t>(BusyWord & ~bit);
  BusyWord = busy;
  return busy;
}

// The instructions between two polls of a key wait run with the caller's interrupt flag:
// a pending hardware interrupt is taken there (a NOP and a RETF in the code area).
void TsrManager::InterruptWindow() {
  Cpu& c = cpu();
  c.r.SetFlag(flag::kInterrupt, (c.CallerFlags() & flag::kInterrupt) != 0);
  c.CallFar(entries_.interrupt_window);
  c.Cli();
}

void TsrManager::PassThroughHandler(const PassThrough& how) {
  Cpu& c = cpu();
  c.Cli();
  if (BusyWord & how.bit) {
    c.JumpFar(PreviousHandler(how.previous));
    return;
  }
  WrappedCall(how.bit, how.save, how.previous, how.leaves_flags);
}

void TsrManager::KeyboardIrqHandler() {
  Cpu& c = cpu();
  const uint8_t shift = mem().ReadByte(bda::At(bda::kShiftFlags)) & kShiftBits;
  bool hotkey = false;
  if (shift != 0) {
    const uint8_t scan = c.In(port::kKeyboardData);
    if (scan <= kHighestHotkeyScan) {
      const uint8_t n = mem().ReadByte(HotkeyPopupAt(scan));
      hotkey = n != 0 && mem().ReadByte(HotkeyShiftAt(scan)) == shift;
      if (hotkey && PopupsEnabled == 1 &&
          mem().ReadByte(PopupEntry(n) + popup_entry::kState) == 0 && RequestCountdown == 0) {
        SetPopupState(n, 1);
        RequestedPopup = n;
        RequestCountdown = CountdownStart;
      }
    }
  }
  if (hotkey) {
    // Swallow the key: acknowledge it at the keyboard interface and end the interrupt
    // here, so the BIOS never sees it.
    const uint8_t control = c.In(port::kSystemControl);
    c.Out(port::kSystemControl, control | system_control::kKeyboardAck);
    machine().clock().Advance(cost::kInstruction);  // a short I/O delay
    c.Out(port::kSystemControl, control);
    machine().clock().Advance(cost::kInstruction);
    c.Out(port::kPicCommand, pic::kEoi);
    return;
  }
  if (BusyWord & busy::kKeyboardIrq) {
    c.JumpFar(PreviousHandler(Previous::k09));
    return;
  }
  WrappedCall(busy::kKeyboardIrq, SaveArea::k09, Previous::k09);
}

void TsrManager::TimerHandler() {
  Cpu& c = cpu();
  if (RequestCountdown == 0) {
    c.JumpFar(PreviousHandler(Previous::k08));
    return;
  }
  const bool nested = (BusyWord & busy::kTimer) != 0;
  if (!nested) {
    const uint16_t busy_now = WrappedCall(busy::kTimer, SaveArea::k08, Previous::k08);
    if (RequestCountdown == 0) return;
    if (busy_now == 0) {
      Dispatch();
      return;
    }
  }
  RequestCountdown = static_cast<uint16_t>(RequestCountdown - 1);
  if (RequestCountdown == 0) SetPopupState(RequestedPopup, 0);
  // A tick that arrived while the previous handler still runs is counted here and never
  // passed on; it is acknowledged so that further interrupts are delivered.
  if (nested) c.Out(port::kPicCommand, pic::kEoi);
}

void TsrManager::AnswerModuleQuery() {
  Registers& r = cpu().r;
  mem().WriteFarPtr(OwnModule() + module_record::kNewer, FarPtr());
  r.ax = module_query::kAnswer;
  r.es = OwnModule().segment();
  r.di = OwnModule().offset();
}

void TsrManager::KeyboardServiceHandler() {
  Cpu& c = cpu();
  Registers& r = c.r;
  c.Cli();
  if (r.ax == module_query::kRequest) {
    if (ModuleRegistered != 1) {
      c.JumpFar(PreviousHandler(Previous::k16));
      return;
    }
    AnswerModuleQuery();
    return;
  }
  if (BusyWord & busy::kKeyboard) {
    c.JumpFar(PreviousHandler(Previous::k16));
    return;
  }
  const uint8_t function = r.ah();
  const bool wait =
      function == kbfn::kRead || (function == kbfn::kReadEnhanced && EnhancedKeyboard == 1);
  if (wait) {
    const uint8_t poll = function == kbfn::kRead ? kbfn::kCheck : kbfn::kCheckEnhanced;
    for (;;) {
      r.set_ah(poll);
      const uint16_t busy_now = WrappedCall(busy::kKeyboard, SaveArea::k16, Previous::k16);
      const bool none_waiting = r.zero();
      // With no request pending Dispatch would only return with the flags it was given, so
      // the call through its stub is made only when there is something to start.
      if (busy_now == 0 && RequestCountdown != 0) c.CallFarAsInterrupt(entries_.dispatch);
      if (!none_waiting) break;
      InterruptWindow();
    }
    r.set_ah(function);
  }
  if (WrappedCall(busy::kKeyboard, SaveArea::k16, Previous::k16) == 0) Dispatch();
}

void TsrManager::IdleHandler() {
  Cpu& c = cpu();
  c.Cli();
  if (RequestCountdown == 0 || (BusyWord & busy::kIdle) ||
      mem().ReadByte(InDosPtr) >= kInDosNested) {
    c.JumpFar(PreviousHandler(Previous::k28));
    return;
  }
  WrappedCall(busy::kIdle, SaveArea::k28, Previous::k28);
  if (RequestCountdown != 0) {
    SwitchDosContext = ComputeSwitchDosContext(RequestedPopup);
    StartPopup();
  }
}

// Entered with a return frame on the stack, whoever reaches it; returns through it.
void TsrManager::Dispatch() {
  cpu().Cli();
  if (RequestCountdown == 0 || BusyWord != 0) return;
  const uint8_t n = RequestedPopup;
  SwitchDosContext = ComputeSwitchDosContext(n);
  if (UsesDosOf(n) != 0 && (mem().ReadByte(InDosPtr) != 0 || mem().ReadByte(CritErrPtr) != 0)) {
    return;
  }
  StartPopup();
}

FarPtr TsrManager::BindPassThrough(const char* name, PassThrough how) {
  return rt_.process().code().Bind(
      name, [this, how](Machine&) { PassThroughHandler(how); }, NativeReturn::kIret);
}

void TsrManager::BindHandlers() {
  CodeArea& code = rt_.process().code();
  Entries& e = entries_;
  e.print_screen =
      BindPassThrough("TSR INT 05h", {busy::kPrintScreen, SaveArea::k05, Previous::k05, false});
  e.video = BindPassThrough("TSR INT 10h", {busy::kVideo, SaveArea::k10, Previous::k10, false});
  e.disk = BindPassThrough("TSR INT 13h", {busy::kDisk, SaveArea::k13, Previous::k13, false});
  e.serial = BindPassThrough("TSR INT 14h", {busy::kSerial, SaveArea::k14, Previous::k14, false});
  e.printer = BindPassThrough("TSR INT 17h", {busy::kPrinter, SaveArea::k17, Previous::k17, false});
  e.absolute_read =
      BindPassThrough("TSR INT 25h", {busy::kAbsoluteRead, SaveArea::k25, Previous::k25, true});
  e.absolute_write =
      BindPassThrough("TSR INT 26h", {busy::kAbsoluteWrite, SaveArea::k26, Previous::k26, true});
  e.timer = code.Bind("TSR INT 08h", [this](Machine&) { TimerHandler(); });
  e.keyboard_irq = code.Bind("TSR INT 09h", [this](Machine&) { KeyboardIrqHandler(); });
  e.keyboard = code.Bind("TSR INT 16h", [this](Machine&) { KeyboardServiceHandler(); });
  e.idle = code.Bind("TSR INT 28h", [this](Machine&) { IdleHandler(); });
  e.dispatch = code.Bind("TSR dispatch", [this](Machine&) { Dispatch(); });
  e.crit_err_recorder = code.Bind("TSR INT 24h", [this](Machine&) { CritErrRecorder(); });
  const uint8_t iret[] = {opcode::kIret};
  e.null_handler = code.Place(iret);
  e.default_service = code.Place(iret);
  const uint8_t window[] = {opcode::kNop, opcode::kRetf};
  e.interrupt_window = code.Place(window);
}

}  // namespace pc::tsr
