// The console: functions 01h-0Ch, reads and writes of CON through handles, Ctrl-C and
// Ctrl-Break. Keys come from the keyboard BIOS (INT 16h 01h to poll, 00h to read) and
// characters go out through INT 10h 0Eh, so resident programs that hook either see DOS use
// them. A console wait issues INT 28h between polls and halts until the next interrupt.
#include "pc/dos/dos_console.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "pc/bios/bios_data_area.h"
#include "pc/bios/keyboard_flags.h"
#include "pc/bios/keyboard_translation.h"
#include "pc/dos/dos.h"
#include "pc/dos/dos_data_layout.h"
#include "pc/dos/dos_internal.h"
#include "pc/fault.h"

namespace pc::dos {

namespace {
constexpr uint8_t kKeyRead = 0x00;
constexpr uint8_t kKeyPoll = 0x01;
constexpr uint8_t kTeletype = 0x0E;
constexpr uint8_t kTeletypeColour = 0x07;

constexpr uint8_t kCtrlC = 0x03;
constexpr uint8_t kCtrlP = 0x10;
constexpr uint8_t kCtrlS = 0x13;
constexpr uint8_t kBell = 0x07;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kTab = 0x09;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kReturn = 0x0D;
constexpr uint8_t kEndOfFile = 0x1A;
constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kDelete = 0x7F;
constexpr uint8_t kFirstPrintable = 0x20;
constexpr uint8_t kControlToLetter = 0x40;
constexpr uint8_t kEnhancedPrefix = 0xE0;
constexpr uint8_t kTabStop = 8;
constexpr uint8_t kDirectInputRequest = 0xFF;
constexpr uint8_t kStringEnd = '$';
constexpr uint8_t kReady = 0xFF;
constexpr uint8_t kNotReady = 0x00;
constexpr uint16_t kConLineCapacity = 128;
constexpr uint8_t kStdin = 0;
constexpr uint8_t kStdout = 1;

// The scan codes of the keys the line editor knows.
namespace scan {
constexpr uint8_t kF1 = 0x3B;
constexpr uint8_t kF2 = 0x3C;
constexpr uint8_t kF3 = 0x3D;
constexpr uint8_t kF4 = 0x3E;
constexpr uint8_t kF5 = 0x3F;
constexpr uint8_t kF6 = 0x40;
constexpr uint8_t kLeft = 0x4B;
constexpr uint8_t kRight = 0x4D;
constexpr uint8_t kInsert = 0x52;
constexpr uint8_t kDelete = 0x53;
}  // namespace scan

bool IsBreakKey(uint16_t key) {
  return key == kCtrlBreakKeyWord || Registers::Lo(key) == kCtrlC;
}

// Sets a flag for a scope, exceptions included.
class FlagScope {
 public:
  FlagScope(bool& flag, bool now) : flag_(flag), before_(flag) { flag_ = now; }
  ~FlagScope() { flag_ = before_; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
  bool before_;
};
}  // namespace

std::optional<uint16_t> DosConsole::PollKey() {
  Registers& r = m_.regs();
  r.set_ah(kKeyPoll);
  r.set_zero(true);  // a keyboard service that answers nothing has no key
  m_.cpu().Interrupt(vec::kKeyboard);
  if (r.zero()) return std::nullopt;
  return r.ax;
}

uint16_t DosConsole::ReadKey() {
  Registers& r = m_.regs();
  r.set_ah(kKeyRead);
  m_.cpu().Interrupt(vec::kKeyboard);
  return r.ax;
}

void DosConsole::IdleOnce() {
  Cpu& cpu = m_.cpu();
  {
    Dos::StateGuard idle(dos_, Dos::CallState::kIdle);
    cpu.Interrupt(dosvec::kIdle);
  }
  cpu.Sti();
  cpu.WaitForInterrupt();
}

uint8_t DosConsole::WaitChar(bool check_ctrl_c) {
  if (pending_scan_) {
    const uint8_t scan = *pending_scan_;
    pending_scan_.reset();
    return scan;
  }
  for (;;) {
    if (check_ctrl_c && break_pending_) CheckCtrlC();
    if (PollKey()) {
      const uint16_t key = ReadKey();
      const uint8_t ch = Registers::Lo(key);
      const uint8_t scan = Registers::Hi(key);
      if (key == 0) {  // the key word Ctrl-Break leaves in the buffer
        break_pending_ = false;
        if (check_ctrl_c) SignalCtrlC();
        return kCtrlC;
      }
      if (check_ctrl_c && TakeControlKey(key)) continue;
      if (ch == 0 || (ch == kEnhancedPrefix && scan != 0)) {
        pending_scan_ = scan;
        return 0;
      }
      if (check_ctrl_c && ch == kCtrlC) SignalCtrlC();
      return ch;
    }
    IdleOnce();
  }
}

void DosConsole::CheckCtrlC() {
  if (break_pending_) {
    break_pending_ = false;
    if (const auto key = PollKey(); key && *key == 0) ReadKey();
    SignalCtrlC();
  }
  const auto key = PollKey();
  if (!key) return;
  if (IsBreakKey(*key)) {
    ReadKey();
    SignalCtrlC();
  }
  const uint8_t ch = Registers::Lo(*key);
  if (ch == kCtrlS || ch == kCtrlP || *key == key_word::kCtrlPrintScreen) {
    ReadKey();
    TakeControlKey(*key);
  }
}

bool DosConsole::TakeControlKey(uint16_t key) {
  const uint8_t ch = Registers::Lo(key);
  if (ch == kCtrlS) {
    PauseOutput();
    return true;
  }
  if (ch == kCtrlP || key == key_word::kCtrlPrintScreen) {
    printer_echo_ = !printer_echo_;
    return true;
  }
  return false;
}

// After Ctrl-S: the next key goes on, and is swallowed unless it is a Ctrl-C or
// Ctrl-Break. While the call is a console function, the wait is an idle one (INT 28h) as
// any console input wait is; inside other functions (a write to CON) it only halts, so
// no resident program is invited into DOS in the middle of them.
void DosConsole::PauseOutput() {
  const bool console_call =
      dos_.frames_.empty() || dos_.frames_.back().function <= fn::kLastConsoleFunction;
  for (;;) {
    if (break_pending_) CheckCtrlC();
    if (PollKey()) {
      if (IsBreakKey(ReadKey())) {
        break_pending_ = false;
        SignalCtrlC();
      }
      return;
    }
    if (console_call) {
      IdleOnce();
    } else {
      m_.cpu().Sti();
      m_.cpu().WaitForInterrupt();
    }
  }
}

// What the console shows goes to PRN as well while the echo is on. A printer that fails
// ends the echo unless the user answers Retry or Ignore: after Abort or Fail the next
// character would only ask again (and at the prompt, for ever). What a critical-error
// handler writes stays on the screen: a printer error there would be a second critical
// error inside the first.
void DosConsole::EchoToPrinter(uint8_t ch) {
  if (!printer_echo_ || direct_output_ || echoing_ || dos_.critical_error_flag() != 0) return;
  FlagScope busy(echoing_, true);
  printer_echo_ = false;
  if (dos_.PrintByte(ch)) printer_echo_ = true;
}

void DosConsole::SignalCtrlC() {
  for (uint8_t ch : {uint8_t{'^'}, uint8_t{'C'}, kReturn, kLineFeed}) ConsoleOut(ch, false);
  pending_scan_.reset();
  con_input_.clear();
  throw CtrlCSignal{};
}

// INT 23h is called through a two-byte INT 23h in DOS's code area followed by a routine
// that sees how the handler came back: IRET (or RETF 2) means "go on"; RETF leaves the
// flags word on the stack, and then a carry set by the handler means "abort the program".
bool DosConsole::RunCtrlCHandler(const Registers& entry) {
  const uint16_t outer_expected = ctrl_c_expected_sp_;
  const bool outer_abort = ctrl_c_abort_;
  ctrl_c_expected_sp_ = static_cast<uint16_t>(entry.sp - 4);
  ctrl_c_abort_ = false;
  m_.cpu().CallFar(ctrl_c_pad_);
  const bool go_on = !ctrl_c_abort_;
  ctrl_c_expected_sp_ = outer_expected;
  ctrl_c_abort_ = outer_abort;
  return go_on;
}

void DosConsole::AfterCtrlCHandler() {
  Cpu& cpu = m_.cpu();
  if (cpu.r.sp == ctrl_c_expected_sp_) return;
  if (cpu.r.sp == static_cast<uint16_t>(ctrl_c_expected_sp_ - 2)) {
    // RETF: the carry the handler returned with decides; the word it left is dropped.
    ctrl_c_abort_ = cpu.r.carry();
    cpu.Pop();
    return;
  }
  Fault("INT 23h handler returned with SP=" + HexWord(cpu.r.sp) + "h, expected " +
        HexWord(ctrl_c_expected_sp_) + "h; " + cpu.r.ToString());
}

void DosConsole::FastOutput() {
  Registers& r = m_.regs();
  const Registers kept = r;
  r.set_ah(kTeletype);
  r.set_bh(m_.memory().ReadByte(bda::At(bda::kActivePage)));
  r.set_bl(kTeletypeColour);
  m_.cpu().Interrupt(vec::kVideo);
  r.ax = kept.ax;
  r.bx = kept.bx;
  r.cx = kept.cx;
  r.dx = kept.dx;
  r.si = kept.si;
  r.di = kept.di;
  r.bp = kept.bp;
  r.ds = kept.ds;
  r.es = kept.es;
}

void DosConsole::Teletype(uint8_t ch) {
  m_.regs().set_al(ch);
  m_.cpu().Interrupt(dosvec::kFastConsole);
  EchoToPrinter(ch);
}

void DosConsole::ConsoleOut(uint8_t ch, bool cooked) {
  if (cooked && ch == kTab) {
    do {
      Teletype(' ');
      ++console_column_;
    } while (console_column_ % kTabStop != 0);
    return;
  }
  Teletype(ch);
  if (ch == kReturn) {
    console_column_ = 0;
  } else if (ch == kBackspace) {
    if (console_column_ > 0) --console_column_;
  } else if (ch >= kFirstPrintable) {
    ++console_column_;
  }
}

std::optional<uint16_t> DosConsole::StdSft(uint8_t handle) {
  const auto sft = dos_.handles_.SftOf(dos_.processes_.current_psp, handle);
  if (!sft || dos_.files().KindOf(*sft) == DeviceKind::kCon) return std::nullopt;
  return sft;
}

void DosConsole::WriteStdout(uint8_t ch, bool cooked) {
  dos_.ChargeOperation();
  if (const auto sft = StdSft(kStdout)) {
    const std::array<uint8_t, 1> byte{ch};
    dos_.files().Write(*sft, byte);
    dos_.handles_.Info(*sft).written = true;
    return;
  }
  ConsoleOut(ch, cooked);
}

uint8_t DosConsole::ReadStdin(bool check_ctrl_c, bool echo) {
  dos_.ChargeOperation();
  if (const auto sft = StdSft(kStdin)) {
    std::array<uint8_t, 1> byte{};
    const auto got = dos_.files().Read(*sft, byte);
    const uint8_t ch = got.ok() && got.value == 1 ? byte[0] : kEndOfFile;
    if (echo) WriteStdout(ch, true);
    return ch;
  }
  const bool scan_follows = pending_scan_.has_value();
  const uint8_t ch = WaitChar(check_ctrl_c);
  if (echo && !scan_follows && !pending_scan_) WriteStdout(ch, true);
  return ch;
}

bool DosConsole::CharReady() {
  if (pending_scan_) return true;
  if (const auto sft = StdSft(kStdin)) return !dos_.AtEndOfFile(*sft);
  return PollKey().has_value();
}

void DosConsole::EchoControl(uint8_t ch) {
  LineOut('^', false);
  LineOut(static_cast<uint8_t>(ch + kControlToLetter), false);
}

// The line editor's input and echo: standard input and output for function 0Ah, the
// keyboard and the screen themselves for a read of the CON device, whatever handles 0
// and 1 were redirected to.
uint8_t DosConsole::LineIn() {
  if (!line_on_device_) return ReadStdin(true, false);
  return WaitChar(true);
}

void DosConsole::LineOut(uint8_t ch, bool cooked) {
  if (line_on_device_) {
    ConsoleOut(ch, cooked);
  } else {
    WriteStdout(ch, cooked);
  }
}

bool DosConsole::LineInputEnded() {
  if (line_on_device_) return false;
  const auto sft = StdSft(kStdin);
  return sft && dos_.AtEndOfFile(*sft);
}

// The line editor of function 0Ah and of cooked CON reads. `capacity` counts the final
// CR, so capacity - 1 characters fit; more ring the bell, and Enter still ends the line.
// Backspace (and Left) rubs out what the last character showed (a tab's spaces, a control
// character's two cells). The template, the line before, is edited as DOS does: F1 (and
// Right) copies its next character, F2 x copies up to the next x, F3 copies the rest, F4
// x skips up to the next x, Del skips one, Ins toggles inserting (typing then leaves the
// template where it is), F5 makes the line typed so far the template ("@" and a new line),
// F6 puts in a Ctrl-Z, Esc abandons the line ("\" and a new line). Other extended keys
// are ignored. Standard input redirected from a file ends the line at the end of the
// file (a line of its own is then one Ctrl-Z, the end-of-file mark), rather than read
// Ctrl-Zs for ever. The keys come from standard input and the echo goes to standard output
// (for function 0Ah), or from the keyboard to the screen (for a read of the CON device).
std::string DosConsole::ReadLine(uint8_t capacity, std::string_view previous, bool on_device) {
  struct Source {
    bool& flag;
    const bool before;
    Source(bool& f, bool now) : flag(f), before(f) { flag = now; }
    ~Source() { flag = before; }
  } source(line_on_device_, on_device);
  std::string templ(previous);
  size_t at = 0;  // the template's next character
  bool inserting = false;
  std::string line;
  std::vector<uint8_t> widths;
  pending_scan_.reset();
  auto put = [&](uint8_t ch) {
    if (line.size() + 1 >= capacity) {
      LineOut(kBell, false);
      return false;
    }
    const uint8_t before = console_column_;
    if (ch < kFirstPrintable && ch != kTab) {
      EchoControl(ch);
    } else {
      LineOut(ch, true);
    }
    const uint8_t shown = static_cast<uint8_t>(console_column_ - before);
    line.push_back(static_cast<char>(ch));
    widths.push_back(shown == 0 ? 1 : shown);
    return true;
  };
  auto rub_out = [&] {
    if (line.empty()) return;
    for (uint8_t i = 0; i < widths.back(); ++i) {
      for (uint8_t out : {kBackspace, uint8_t{' '}, kBackspace}) LineOut(out, false);
    }
    line.pop_back();
    widths.pop_back();
    if (at > 0) --at;
  };
  auto copy_template = [&](size_t end) {
    while (at < std::min(end, templ.size()) && put(static_cast<uint8_t>(templ[at]))) ++at;
  };
  // The place of the next `ch` in the template after the current character.
  auto next_in_template = [&](uint8_t ch) -> std::optional<size_t> {
    if (at >= templ.size()) return std::nullopt;
    const size_t found = templ.find(static_cast<char>(ch), at + 1);
    if (found == std::string::npos) return std::nullopt;
    return found;
  };
  auto new_line = [&](uint8_t mark) {
    for (uint8_t out : {mark, kReturn, kLineFeed}) LineOut(out, false);
    line.clear();
    widths.clear();
    at = 0;
    inserting = false;
  };
  for (;;) {
    dos_.ChargeOperation();
    if (LineInputEnded()) {
      if (line.empty()) line.push_back(static_cast<char>(kEndOfFile));
      return line;
    }
    const uint8_t ch = LineIn();
    if (pending_scan_) {
      const uint8_t scan = *pending_scan_;
      pending_scan_.reset();
      switch (scan) {
        case scan::kF1:
        case scan::kRight:
          copy_template(at + 1);
          break;
        case scan::kF2:
        case scan::kF4: {
          const uint8_t target = LineIn();
          if (pending_scan_) {
            pending_scan_.reset();
            break;
          }
          const auto end = next_in_template(target);
          if (!end) break;
          if (scan == scan::kF2) {
            copy_template(*end);
          } else {
            at = *end;
          }
          break;
        }
        case scan::kF3:
          copy_template(templ.size());
          break;
        case scan::kF5:
          templ = line;
          new_line('@');
          break;
        case scan::kF6:
          put(kEndOfFile);
          break;
        case scan::kInsert:
          inserting = !inserting;
          break;
        case scan::kDelete:
          if (at < templ.size()) ++at;
          break;
        case scan::kLeft:
          rub_out();
          break;
        default:
          break;
      }
      continue;
    }
    if (ch == kReturn) {
      LineOut(kReturn, false);
      return line;
    }
    if (ch == kBackspace || ch == kDelete) {
      rub_out();
      continue;
    }
    if (ch == kEscape) {
      new_line('\\');
      continue;
    }
    if (ch == kLineFeed) {
      for (uint8_t out : {kReturn, kLineFeed}) LineOut(out, false);
      continue;
    }
    if (put(ch) && !inserting && at < templ.size()) ++at;
  }
}

void DosConsole::ServeBufferedInput(DosCall& c) {
  Memory& mem = m_.memory();
  const FarPtr buffer(c.r.ds, c.r.dx);
  const uint8_t capacity = mem.ReadByte(buffer);
  if (capacity == 0) return;
  // What the buffer holds on entry (if it fits) is the template, as the caller left it.
  std::string previous;
  const uint8_t held = mem.ReadByte(buffer + 1);
  if (held < capacity) {
    for (uint8_t i = 0; i < held; ++i) {
      previous.push_back(static_cast<char>(mem.ReadByte(buffer + static_cast<uint16_t>(2 + i))));
    }
  }
  const std::string line = ReadLine(capacity, previous, false);
  mem.WriteByte(buffer + 1, static_cast<uint8_t>(line.size()));
  for (size_t i = 0; i < line.size(); ++i) {
    mem.WriteByte(buffer + static_cast<uint16_t>(2 + i), static_cast<uint8_t>(line[i]));
  }
  mem.WriteByte(buffer + static_cast<uint16_t>(2 + line.size()), kReturn);
}

void DosConsole::Serve(DosCall& c) {
  Registers& r = c.r;
  switch (c.function) {
    case fn::kReadCharEcho:
      r.set_al(ReadStdin(true, true));
      return;
    case fn::kWriteChar:
      CheckCtrlC();
      WriteStdout(r.dl(), true);
      r.set_al(r.dl() == kTab ? uint8_t{' '} : r.dl());
      return;
    case fn::kDirectConsole:
      if (r.dl() != kDirectInputRequest) {
        FlagScope direct(direct_output_, true);
        WriteStdout(r.dl(), false);
        r.set_al(r.dl());
        return;
      }
      if (CharReady()) {
        r.set_al(ReadStdin(false, false));
        c.zero = false;
      } else {
        r.set_al(0);
        c.zero = true;
      }
      return;
    case fn::kDirectInput:
      r.set_al(ReadStdin(false, false));
      return;
    case fn::kReadChar:
      r.set_al(ReadStdin(true, false));
      return;
    case fn::kWriteString: {
      CheckCtrlC();
      const FarPtr text(r.ds, r.dx);
      for (uint32_t i = 0; i <= 0xFFFF; ++i) {
        const uint8_t ch = m_.memory().ReadByte(text + static_cast<uint16_t>(i));
        if (ch == kStringEnd) break;
        if (i > 0) CheckCtrlC();
        WriteStdout(ch, true);
      }
      r.set_al(kStringEnd);
      return;
    }
    case fn::kInputStatus:
      CheckCtrlC();
      r.set_al(CharReady() ? kReady : kNotReady);
      return;
    case fn::kFlushAndRead: {
      pending_scan_.reset();
      con_input_.clear();
      if (!StdSft(kStdin)) {
        while (PollKey()) ReadKey();
      }
      const uint8_t then = r.al();
      if (then == fn::kReadCharEcho || then == fn::kDirectConsole || then == fn::kDirectInput ||
          then == fn::kReadChar) {
        c.function = then;
        Serve(c);
      } else if (then == fn::kBufferedInput) {
        c.function = then;
        ServeBufferedInput(c);
      } else {
        r.set_al(0);
      }
      return;
    }
    default:
      dos_.Unknown(c);
  }
}

uint16_t DosConsole::ReadCon(FarPtr buffer, uint16_t count, bool raw) {
  Memory& mem = m_.memory();
  if (raw) {
    for (uint16_t i = 0; i < count; ++i) mem.WriteByte(buffer + i, WaitChar(false));
    return count;
  }
  if (con_input_.empty()) {
    std::string line = ReadLine(kConLineCapacity, {}, true);
    ConsoleOut(kLineFeed, false);
    if (!line.empty() && static_cast<uint8_t>(line[0]) == kEndOfFile) return 0;
    con_input_ = line + "\r\n";
  }
  const uint16_t n = static_cast<uint16_t>(std::min<size_t>(count, con_input_.size()));
  for (uint16_t i = 0; i < n; ++i) mem.WriteByte(buffer + i, static_cast<uint8_t>(con_input_[i]));
  con_input_.erase(0, n);
  return n;
}

uint16_t DosConsole::WriteCon(FarPtr buffer, uint16_t count, bool raw) {
  FlagScope direct(direct_output_, raw || direct_output_);
  for (uint16_t i = 0; i < count; ++i) {
    if (!raw) CheckCtrlC();
    ConsoleOut(m_.memory().ReadByte(buffer + i), !raw);
  }
  return count;
}

bool DosConsole::InputReady() {
  return pending_scan_.has_value() || !con_input_.empty() || PollKey().has_value();
}

}  // namespace pc::dos
