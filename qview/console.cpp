/*
 * Sends the run time's Output to the screen byte by byte through INT 10h. The constructor first
 * settles mode, page, size and attribute, because every later write relies on them, then takes
 * over the Ctrl-Break vector and opens Output. From there text runs from WriteOut to Put and
 * LineFeed, which work on cursor_, a copy that WriteOut loads before and stores after each buffer.
 * The installed handlers capture `this`, so the object must outlive the last write and the exit
 * procedure.
 */
#include "qview/console.h"

#include <string_view>

#include "pc/bios/bios_data_area.h"
#include "pc/dos/dos_data_layout.h"
#include "pc/dos/dos_program.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/runtime/runtime.h"
#include "pc/runtime/runtime_errors.h"
#include "pc/runtime/text_file.h"

namespace pc::qview {

namespace {

namespace mode {
constexpr uint8_t kLastColourText = 3;  // 0 to 3: 40 and 80 column colour text
constexpr uint8_t kMonochromeText = 7;
constexpr uint8_t kColourText80 = 3;
}  // namespace mode

constexpr uint8_t kStandardLastRow = 24;
constexpr uint8_t kBlinkBit = 0x80;

namespace ch {
constexpr uint8_t kBell = 0x07;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kCarriageReturn = 0x0D;
}  // namespace ch

constexpr std::string_view kBreakEcho = "^C\r\n";
constexpr uint16_t kDeviceNotOpenForInput = runtime::rterr::kNotOpenForInput;

bool IsTextMode(uint8_t m) {
  return m <= mode::kLastColourText || m == mode::kMonochromeText;
}

}  // namespace

Console::Console(runtime::Runtime& rt, VideoCalls& video) : rt_(rt), video_(video) {
  if (!IsTextMode(video_.GetMode().mode)) video_.SetMode(mode::kColourText80);
  // Asked again because SetMode may have changed the mode, the page and the column count.
  const VideoModeInfo info = video_.GetMode();
  uint8_t last_row = video_.LastRow();
  if (last_row == 0) last_row = kStandardLastRow;  // no EGA or VGA BIOS
  video_mode_ = info.mode;
  // The flag lies above the mode byte: mode 3 with last row 49 gives 0103h, and the low byte still
  // reads 3.
  if (last_row > kStandardLastRow) video_mode_ |= kTallScreenFlag;
  page_ = info.page;
  last_row_ = last_row;
  last_col_ = static_cast<uint8_t>(info.columns - 1);
  // Bit 7 makes text blink, so 87h under the cursor becomes 07h for the messages.
  attr_ = static_cast<uint8_t>(video_.AttributeAtCursor(page_) & ~kBlinkBit);

  // Ctrl-Break is the console's while the program runs.
  const runtime::DosRegisters old =
      rt_.Dos({.ax = runtime::DosRegisters::Function(dos::fn::kGetVector, vec::kCtrlBreak)});
  saved_ctrl_break_ = FarPtr(old.es, old.bx);
  const FarPtr handler =
      rt_.process().code().Bind("QVIEW: Ctrl-Break", [this](Machine&) { OnCtrlBreak(); });
  rt_.Dos({.ax = runtime::DosRegisters::Function(dos::fn::kSetVector, vec::kCtrlBreak),
           .dx = handler.offset(),
           .ds = handler.segment()});
  exit_.Install(rt_, "QVIEW: console exit", [this] { RestoreCtrlBreak(); });

  // AssignCrt(Output); Rewrite(Output).
  runtime::TextFile& out = rt_.Output;
  out.Assign("");
  out.open_handler = [this](runtime::TextFile& f) { return OpenDevice(f); };
  out.Rewrite();
}

// Runs as an interrupt handler, possibly in the middle of a video call, so it only sets a flag.
// WriteOut acts on it after its next buffer; until something is written, the break waits.
void Console::OnCtrlBreak() {
  break_pending_ = true;
}

void Console::RestoreCtrlBreak() {
  rt_.Dos({.ax = runtime::DosRegisters::Function(dos::fn::kSetVector, vec::kCtrlBreak),
           .dx = saved_ctrl_break_.offset(),
           .ds = saved_ctrl_break_.segment()});
}

uint16_t Console::OpenDevice(runtime::TextFile& f) {
  if (f.mode == runtime::TextMode::kInput) return kDeviceNotOpenForInput;
  f.mode = runtime::TextMode::kOutput;
  f.transfer_handler = [this](runtime::TextFile& file) { return WriteOut(file); };
  f.flush_handler = f.transfer_handler;
  f.close_handler = [](runtime::TextFile&) -> uint16_t { return 0; };
  return 0;
}

uint16_t Console::WriteOut(runtime::TextFile& f) {
  const std::vector<uint8_t> text = rt_.machine().memory().ReadBytes(f.buffer, f.buffer_pos);
  // Emptied before the Halt below, so a flush on the way out finds nothing to write twice.
  f.buffer_pos = 0;
  cursor_ = video_.GetCursor(page_);
  for (const uint8_t c : text) Put(c);
  if (break_pending_) {
    // Cleared first, so text written while the program ends does not set off a second echo and
    // Halt.
    break_pending_ = false;
    for (const char c : kBreakEcho) Put(static_cast<uint8_t>(c));
    video_.SetCursor(page_, cursor_);
    rt_.Halt(runtime::rterr::kCtrlCExitCode);
  }
  video_.SetCursor(page_, cursor_);
  return 0;
}

void Console::Put(uint8_t c) {
  switch (c) {
    case ch::kCarriageReturn:
      cursor_.col = 0;
      return;
    case ch::kLineFeed:
      LineFeed();
      return;
    case ch::kBackspace:
      if (cursor_.col > 0) --cursor_.col;
      return;
    case ch::kBell:
      video_.Teletype(page_, c);
      return;
    default:
      break;
  }
  // The BIOS writes at its own cursor and leaves it there, so it is set from cursor_ before each
  // character.
  video_.SetCursor(page_, cursor_);
  video_.WriteCharAttr(page_, c, attr_);
  if (cursor_.col < last_col_) {
    ++cursor_.col;
  } else {
    cursor_.col = 0;
    LineFeed();
  }
}

void Console::LineFeed() {
  if (cursor_.row < last_row_) {
    ++cursor_.row;
  } else {
    // The row stays on the bottom line while the text moves up; the column is left alone in both
    // branches.
    video_.ScrollUp(attr_, last_row_, last_col_);
  }
}

}  // namespace pc::qview
