#include "pc/dos/dos.h"

#include <array>
#include <cctype>
#include <utility>

#include "pc/bios/bios.h"
#include "pc/bios/bios_data_area.h"
#include "pc/dos/dos_data_layout.h"
#include "pc/dos/dos_internal.h"
#include "pc/fault.h"

namespace pc::dos {

namespace {

constexpr uint16_t kParagraphsPerKb = 64;
constexpr size_t kMaxPath = 128;
constexpr uint8_t kOemId = 0xFF;
constexpr uint8_t kUnsupportedSubfunction = 0xFF;
// What one step of a DOS call costs on the virtual clock (some 80 CPU clocks).
constexpr PitTicks kOperationCost = 20;
// At most this many interrupts are taken at the entry of one call.
constexpr int kInterruptsAtEntry = 4;
constexpr uint8_t kLastCpmFunction = 0x24;  // what the CP/M-style entry at PSP:0005h serves
constexpr std::string_view kDivideOverflowText = "\r\nDivide overflow\r\n";

// Function 33h's subfunctions.
constexpr uint8_t kBreakGet = 0x00;
constexpr uint8_t kBreakSet = 0x01;
constexpr uint8_t kBreakExchange = 0x02;
constexpr uint8_t kBootDrive = 0x05;
constexpr uint8_t kTrueVersion = 0x06;

// INT 25h/26h on drives that have no sectors: "attachment failed to respond" over
// "drive not ready".
constexpr uint16_t kAbsentDriveStatus = 0x8002;

// The BIOS time-of-day call that the date and time functions read.
constexpr uint8_t kTimeOfDayRead = 0x00;

// Function 59h's classes, actions and loci.
namespace cls {
constexpr uint8_t kOutOfResource = 0x01;
constexpr uint8_t kAuthorization = 0x03;
constexpr uint8_t kHardware = 0x05;
constexpr uint8_t kApplication = 0x07;
constexpr uint8_t kNotFound = 0x08;
constexpr uint8_t kBadFormat = 0x09;
constexpr uint8_t kLocked = 0x0A;
constexpr uint8_t kMedia = 0x0B;
constexpr uint8_t kExists = 0x0C;
constexpr uint8_t kUnknown = 0x0D;
}  // namespace cls
namespace action {
constexpr uint8_t kDelayRetry = 0x02;
constexpr uint8_t kUser = 0x03;
constexpr uint8_t kAbort = 0x04;
constexpr uint8_t kImmediateAbort = 0x05;
constexpr uint8_t kRetryAfterUser = 0x07;
}  // namespace action
namespace locus {
constexpr uint8_t kUnknown = 0x01;
constexpr uint8_t kBlock = 0x02;
constexpr uint8_t kMemory = 0x05;
}  // namespace locus

ExtendedError Classify(uint8_t code) {
  using namespace error;
  switch (code) {
    case kFileNotFound:
    case kPathNotFound:
    case kNoMoreFiles:
    case kInvalidDrive:
      return {code, cls::kNotFound, action::kUser, locus::kBlock};
    case kTooManyOpenFiles:
      return {code, cls::kOutOfResource, action::kAbort, locus::kUnknown};
    case kAccessDenied:
    case kRemoveCurrentDir:
      return {code, cls::kAuthorization, action::kUser, locus::kBlock};
    case kMcbDestroyed:
    case kInsufficientMemory:
      return {code, code == kMcbDestroyed ? cls::kApplication : cls::kOutOfResource,
              action::kImmediateAbort, locus::kMemory};
    case kInvalidBlock:
    case kBadEnvironment:
      return {code, cls::kApplication, action::kAbort, locus::kMemory};
    case kBadFormat:
      return {code, cls::kBadFormat, action::kUser, locus::kUnknown};
    case kNotSameDevice:
      return {code, cls::kUnknown, action::kUser, locus::kBlock};
    case kWriteProtect:
      return {code, cls::kMedia, action::kRetryAfterUser, locus::kBlock};
    case kNotReady:
      return {code, cls::kHardware, action::kRetryAfterUser, locus::kBlock};
    case kSharingViolation:
      return {code, cls::kLocked, action::kDelayRetry, locus::kBlock};
    case kFileExists:
      return {code, cls::kExists, action::kUser, locus::kBlock};
    case kFailedInt24:
      return {code, cls::kUnknown, action::kAbort, locus::kUnknown};
    default:
      if (code >= kWriteProtect && code <= kGeneralFailure) {
        return {code, cls::kMedia, action::kRetryAfterUser, locus::kBlock};
      }
      return {code, cls::kApplication, action::kAbort, locus::kUnknown};
  }
}

}  // namespace

Dos::Dos(Machine& machine, DosConfig config)
    : m_(machine),
      config_(std::move(config)),
      programs_(config_.programs ? config_.programs : std::make_shared<ProgramRegistry>()),
      files_(std::make_unique<FileSystem>(config_.drives, config_.files,
                                          [registry = programs_] { return registry->Files(); })),
      arena_(machine.memory()),
      places_(FlagPlacesFor(config_.version)),
      console_(*this, machine),
      handles_(machine.memory(), *files_) {
  code_ = std::make_unique<CodeArea>(machine, FarPtr(layout::kDosSegment, layout::kCodeOffset),
                                     layout::kCodeSize);
}

Dos::~Dos() {
  code_->ReleaseAll();
}

Dos* Dos::Of(Machine& machine) {
  return dynamic_cast<Dos*>(machine.operating_system());
}

bool Dos::version_at_least(uint8_t major, uint8_t minor) const {
  const uint8_t have_major = MajorVersion(config_.version);
  return have_major > major || (have_major == major && MinorVersion(config_.version) >= minor);
}

FarPtr Dos::in_dos_address() const {
  return FarPtr(layout::kDosSegment, places_.in_dos);
}
FarPtr Dos::critical_error_address() const {
  return FarPtr(layout::kDosSegment, places_.critical_error);
}
FarPtr Dos::device_header_address() const {
  return FarPtr(layout::kDosSegment, layout::kBlockDeviceHeader);
}
uint8_t Dos::in_dos() const {
  return m_.memory().Peek(in_dos_address().Linear());
}
uint8_t Dos::critical_error_flag() const {
  return m_.memory().Peek(critical_error_address().Linear());
}

void Dos::AdjustInDos(int delta) {
  const uint8_t now = m_.memory().ReadByte(in_dos_address());
  m_.memory().WriteByte(in_dos_address(), static_cast<uint8_t>(now + delta));
}

void Dos::SetInDos(uint8_t value) {
  m_.memory().WriteByte(in_dos_address(), value);
}

void Dos::SetCriticalErrorFlag(uint8_t value) {
  m_.memory().WriteByte(critical_error_address(), value);
}

void Dos::Install() {
  Memory& mem = m_.memory();
  const std::vector<uint8_t> zeros(layout::kDataSize, 0);
  mem.PokeBlock(FarPtr(layout::kDosSegment, 0).Linear(), zeros);
  const std::vector<uint8_t> dpb_zeros(layout::kDpbTableSize, 0);
  mem.PokeBlock(FarPtr(layout::kDosSegment, layout::kDpbTable).Linear(), dpb_zeros);
  // The device header INT 24h points BP:SI at: a block device serving every drive.
  const FarPtr header = device_header_address();
  mem.WriteFarPtr(header, FarPtr(layout::kDeviceNextNone, layout::kDeviceNextNone));
  mem.WriteWord(header + layout::kDeviceAttributes, layout::kBlockDeviceAttributes);
  mem.WriteByte(header + layout::kDeviceUnits, layout::kDriveUnits);
  InstallPrinterHeader();

  const uint16_t top =
      static_cast<uint16_t>(mem.ReadWord(bda::At(bda::kMemorySizeKb)) * kParagraphsPerKb);
  arena_.Initialize(layout::kFirstMcbSegment, top);
  mem.WriteWord(FarPtr(layout::kDosSegment, layout::kFirstMcbWord), layout::kFirstMcbSegment);
  if (!config_.boot_drive.empty()) {
    const char letter =
        static_cast<char>(std::toupper(static_cast<unsigned char>(config_.boot_drive[0])));
    files_->SetCurrentDrive(static_cast<uint8_t>(letter - 'A'));
  }
  InstallVectors();
  InstallCountryTables();
  InstallDriveParameterBlocks();
  if (config_.start_time) {
    SetClockFrom(*config_.start_time);
  } else {
    SetDateFromRtc();
  }
}

FarPtr Dos::GetVector(uint8_t vector) {
  return m_.memory().ReadFarPtr(VectorAddress(vector));
}

void Dos::SetVector(uint8_t vector, FarPtr at) {
  m_.memory().WriteFarPtr(VectorAddress(vector), at);
}

void Dos::InstallVectors() {
  CodeArea& code = *code_;
  SetVector(dosvec::kTerminate,
            code.Bind("INT 20h terminate", [this](Machine&) { Int21Entry(fn::kTerminate); }));
  SetVector(dosvec::kDos, code.Bind("INT 21h DOS", [this](Machine&) { Int21Entry(std::nullopt); }));
  SetVector(dosvec::kTerminateAddress,
            code.Bind(
                "INT 22h terminate address",
                [](Machine& m) {
                  Fault("control reached DOS's terminate address as code; " + m.regs().ToString());
                },
                NativeReturn::kNone));
  SetVector(dosvec::kCtrlC, code.Bind("INT 23h default Ctrl-C",
                                      [this](Machine&) { Terminate(0, exit_type::kCtrlC); }));
  SetVector(dosvec::kCriticalError, code.Bind("INT 24h default critical error", [this](Machine& m) {
    m.regs().set_al(static_cast<uint8_t>(version_at_least(3, 0) ? Answer::kFail : Answer::kAbort));
  }));
  SetVector(
      dosvec::kAbsoluteRead,
      code.Bind(
          "INT 25h absolute read", [this](Machine&) { AbsoluteDiskCall(); }, NativeReturn::kRetf));
  SetVector(
      dosvec::kAbsoluteWrite,
      code.Bind(
          "INT 26h absolute write", [this](Machine&) { AbsoluteDiskCall(); }, NativeReturn::kRetf));
  // INT 27h keeps the DX bytes from the PSP up resident, with return code 0: function 31h
  // with those bytes in paragraphs.
  SetVector(dosvec::kKeepResident, code.Bind("INT 27h keep resident", [this](Machine& m) {
    Registers& r = m.regs();
    r.dx = static_cast<uint16_t>((uint32_t{r.dx} + 15) / 16);
    r.set_al(0);
    Int21Entry(fn::kKeepProcess);
  }));
  SetVector(vec::kDivideError,
            code.Bind("INT 00h divide overflow", [this](Machine&) { DivideOverflow(); }));
  SetVector(dosvec::kFastConsole,
            code.Bind("INT 29h console output", [this](Machine&) { console_.FastOutput(); }));
  const std::array<uint8_t, 1> iret{opcode::kIret};
  const FarPtr dos_iret = code.Place(iret);
  SetVector(dosvec::kIdle, dos_iret);
  // No network: its critical-section calls and installation check (AH=00h, AH stays 00h)
  // meet an IRET, as in MS-DOS without network software.
  SetVector(dosvec::kNetwork, dos_iret);
  if (version_at_least(3, 0)) {
    SetVector(dosvec::kMultiplex,
              code.Bind("INT 2Fh DOS multiplex", [this](Machine&) { ServeMultiplex(); }));
  }
  SetVector(vec::kCtrlBreak,
            code.Bind("INT 1Bh DOS Ctrl-Break", [this](Machine&) { console_.OnCtrlBreak(); }));
  // The CP/M-style entry: a program's near CALL 0005h reaches the far call there, which
  // comes here. The function is in CL (00h-24h only); the far return to PSP:000Ah is
  // dropped and the near one becomes a far one into the program's segment.
  call5_entry_ = code.Bind(
      "DOS CP/M-style entry",
      [this](Machine& m) {
        Cpu& cpu = m.cpu();
        cpu.Pop();  // 000Ah: after the far call in the PSP
        const uint16_t segment = cpu.Pop();
        const uint16_t back = cpu.Pop();  // after the program's CALL 0005h
        cpu.Push(segment);
        cpu.Push(back);
        Registers& r = m.regs();
        if (r.cl() > kLastCpmFunction) {
          r.set_al(0);
          return;
        }
        r.set_ah(r.cl());
        cpm_forwarding_ = true;  // the INT 21h entry takes it as a program's call
        cpu.Interrupt(dosvec::kDos);
        cpm_forwarding_ = false;  // in case a hook on INT 21h never reached DOS
      },
      NativeReturn::kRetf);
  // Where DOS calls INT 23h from: the instruction, then a routine that sees how the handler
  // came back (IRET, or RETF with the flags left on the stack).
  const std::array<uint8_t, 2> int23{opcode::kInt, dosvec::kCtrlC};
  console_.set_ctrl_c_pad(code.Place(int23));
  code.Bind(
      "DOS after INT 23h", [this](Machine&) { console_.AfterCtrlCHandler(); }, NativeReturn::kRetf);
}

// A division error: the message on the console, then Ctrl-C's way out through INT 23h. The
// handler may let the program go on (IRET, or RETF with the carry clear), after the
// instruction that divided.
void Dos::DivideOverflow() {
  Cpu& cpu = m_.cpu();
  const Registers entry = cpu.r;
  for (const char ch : kDivideOverflowText) {
    cpu.r.set_al(static_cast<uint8_t>(ch));
    cpu.Interrupt(dosvec::kFastConsole);
  }
  cpu.r = entry;
  if (!console_.RunCtrlCHandler(entry)) Terminate(0, exit_type::kCtrlC);
  cpu.r = entry;
}

void Dos::AbsoluteDiskCall() {
  Cpu& cpu = m_.cpu();
  cpu.Sti();
  cpu.WaitUntil(m_.now() + m_.config().disk_call_time);
  cpu.r.ax = kAbsentDriveStatus;
  cpu.r.set_carry(true);
}

void Dos::ChargeOperation() {
  m_.clock().Advance(kOperationCost);
  if (m_.now() >= m_.next_event()) m_.ServiceEvents();
}

// DOS enables interrupts as it enters, as MS-DOS does: interrupts that a caller with IF
// set left waiting (a key, a timer tick) are taken now, so a program that only calls DOS
// still sees its keyboard, Ctrl-C and Ctrl-Break included.
void Dos::TakeWaitingInterrupts() {
  Cpu& cpu = m_.cpu();
  if ((cpu.CallerFlags() & flag::kInterrupt) == 0) return;
  const bool enabled = cpu.r.interrupts_enabled();
  cpu.Sti();
  for (int taken = 0; taken < kInterruptsAtEntry && cpu.interrupt_line(); ++taken) {
    cpu.WaitForInterrupt();  // takes the one waiting at once
  }
  if (!enabled) cpu.Cli();
}

void Dos::Int21Entry(std::optional<uint8_t> forced_function) {
  Cpu& cpu = m_.cpu();
  const bool forwarded = std::exchange(cpm_forwarding_, false);
  ChargeOperation();
  TakeWaitingInterrupts();
  for (;;) try {
      const Registers entry = cpu.r;
      DosCall call;
      call.entry = entry;
      call.r = entry;
      call.function = forced_function ? *forced_function : entry.ah();
      if (!forced_function && ServesWithoutStacks(call.function)) {
        Dispatch(call);
        Finish(call);
        return;
      }
      const Nesting nesting = CheckReentry(call, forwarded);
      if (nesting == Nesting::kRefused) {
        Unknown(call);
        Finish(call);
        return;
      }
      const bool outside_rules = nesting == Nesting::kOutsideRules;
      // Whether this call or one it interrupts broke DOS's rules (asked before the call's
      // own frame is gone).
      const bool inside_outside_rules = outside_rules || InsideCallOutsideRules();
      try {
        CallGuard guard(*this, call.function, call, outside_rules);
        if (processes_.current_psp != 0) {
          m_.memory().WriteFarPtr(FarPtr(processes_.current_psp, psp::kSavedStack),
                                  FarPtr(entry.ss, entry.sp));
        }
        // A nested call leaves a Ctrl-C waiting to the interrupted one.
        if (console_.break_checking() && call.function > fn::kLastConsoleFunction &&
            !outside_rules) {
          console_.CheckCtrlC();
        }
        Dispatch(call);
      } catch (const CtrlCSignal&) {
        // The call is abandoned (InDOS is back); INT 23h runs as if from the caller's INT 21h.
        cpu.r = entry;
        if (inside_outside_rules) {
          // INT 23h could end the program inside the interrupted call: the Ctrl-C is left
          // for that call, and this one fails.
          console_.OnCtrlBreak();
          call.r = entry;
          Unknown(call);
          Finish(call);
          return;
        }
        if (console_.RunCtrlCHandler(entry))
          continue;  // the handler returned: restart the function
        Terminate(0, exit_type::kCtrlC);
      }
      Finish(call);
      return;
    } catch (const DetachedExit&) {
      return;  // SS:SP and the frame there lead to the parent's terminate address
    }
}

void Dos::Finish(DosCall& c) {
  Cpu& cpu = m_.cpu();
  Registers out = c.r;
  out.cs = cpu.r.cs;
  out.ip = cpu.r.ip;
  out.ss = cpu.r.ss;
  out.sp = cpu.r.sp;
  out.flags = cpu.r.flags;
  cpu.r = out;
  if (c.carry) cpu.SetCallerFlag(flag::kCarry, *c.carry);
  if (c.zero) cpu.SetCallerFlag(flag::kZero, *c.zero);
}

void Dos::SetLastError(uint8_t error) {
  last_error_ = Classify(error);
}

void Dos::Fail(DosCall& c, uint8_t error) {
  SetLastError(error);
  c.r.ax = error;
  c.carry = true;
}

void Dos::Note(const std::string& text) {
  if (!noted_.insert(text).second) return;
  notes_.push_back(text);
  m_.Note(text);
}

void Dos::Unknown(DosCall& c) {
  SetLastError(error::kInvalidFunction);
  c.r.set_al(0);
  c.carry = true;
}

std::optional<std::string> Dos::ReadPath(FarPtr at) {
  std::string path;
  for (size_t i = 0; i <= kMaxPath; ++i) {
    const uint8_t ch = m_.memory().ReadByte(at + static_cast<uint16_t>(i));
    if (ch == 0) return path;
    path.push_back(static_cast<char>(ch));
  }
  return std::nullopt;
}

void Dos::ServeVersion(DosCall& c) {
  c.r.set_al(MajorVersion(config_.version));
  c.r.set_ah(MinorVersion(config_.version));
  c.r.set_bh(kOemId);
  c.r.set_bl(0);
  c.r.cx = 0;
}

void Dos::ServeBreakFlag(DosCall& c) {
  Registers& r = c.r;
  switch (r.al()) {
    case kBreakGet:
      r.set_dl(console_.break_checking() ? 1 : 0);
      return;
    case kBreakSet:
      console_.set_break_checking(r.dl() != 0);
      return;
    case kBreakExchange:
      if (!version_at_least(3, 0)) break;
      {
        const bool old = console_.break_checking();
        console_.set_break_checking(r.dl() != 0);
        r.set_dl(old ? 1 : 0);
      }
      return;
    case kBootDrive:
      if (!version_at_least(4, 0)) break;
      r.set_dl(static_cast<uint8_t>(
          config_.boot_drive.empty() ? 3 : std::toupper(config_.boot_drive[0]) - 'A' + 1));
      return;
    case kTrueVersion:
      if (!version_at_least(5, 0)) break;
      r.set_bl(MajorVersion(config_.version));
      r.set_bh(MinorVersion(config_.version));
      r.dx = 0;
      return;
    default:
      break;
  }
  r.set_al(kUnsupportedSubfunction);
}

void Dos::ServeExtendedError(DosCall& c) {
  c.r.ax = last_error_.code;
  c.r.set_bh(last_error_.error_class);
  c.r.set_bl(last_error_.action);
  c.r.set_ch(last_error_.locus);
}

// The BIOS clock through INT 1Ah, so a hook sees DOS read it; the day rolls over when the
// BIOS reports that midnight passed.
uint32_t Dos::ReadClock() {
  Registers& r = m_.regs();
  r.set_ah(kTimeOfDayRead);
  m_.cpu().Interrupt(vec::kTimeOfDay);
  clock_.Advance(r.al() != 0);
  return (uint32_t{r.cx} << 16) | r.dx;
}

void Dos::ServeDate(DosCall& c) {
  ReadClock();
  const DosDate d = clock_.date();
  c.r.cx = d.year;
  c.r.set_dh(d.month);
  c.r.set_dl(d.day);
  c.r.set_al(d.weekday);
}

void Dos::ServeTime(DosCall& c) {
  const DosTime t = DosClock::TimeOfTicks(ReadClock());
  c.r.set_ch(t.hour);
  c.r.set_cl(t.minute);
  c.r.set_dh(t.second);
  c.r.set_dl(t.hundredths);
}

void Dos::IdleForever() {
  Cpu& cpu = m_.cpu();
  for (;;) {
    cpu.Interrupt(dosvec::kIdle);
    cpu.Sti();
    cpu.WaitForInterrupt();
  }
}

}  // namespace pc::dos
