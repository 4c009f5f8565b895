/*
 * Moves characters between a program and a device through a small buffer in PC memory, calling
 * replaceable handlers when the buffer is full, used up or due for flushing. Assign installs just
 * the DOS open handler; opening then picks the transfer, flush and close handlers to suit the
 * direction and the device. Writing fills the buffer from buffer_pos, while reading consumes from
 * buffer_pos up to buffer_end. Handler errors go to the run time's IoError, which ends the program
 * or records them, so the code after a failure matters when I/O checking is off.
 */
#include "pc/runtime/text_file.h"

#include "pc/dos/dos_data_layout.h"
#include "pc/fault.h"
#include "pc/machine.h"
#include "pc/runtime/runtime.h"
#include "pc/runtime/runtime_errors.h"

namespace pc::runtime {

namespace {
constexpr uint8_t kCtrlZ = 0x1A;
constexpr uint8_t kReturn = 0x0D;
constexpr uint8_t kLineFeed = 0x0A;
}  // namespace

// No handler is set yet, so opening the file before Assign gives error 102.
TextFile::TextFile(Runtime& runtime)
    : rt_(runtime), own_buffer_(runtime.AllocateStatic(kBufferSize)) {
  buffer = own_buffer_;
}

void TextFile::Assign(std::string_view file_name) {
  // Nothing is written out or closed here; a file that is still open has to be closed first, as
  // its buffer position and handle are reset.
  mode = TextMode::kClosed;
  buffer = own_buffer_;
  buffer_size = kBufferSize;
  buffer_pos = 0;
  buffer_end = 0;
  name = PString(file_name);
  handle = 0;
  open_handler = DosTextOpen;
  transfer_handler = nullptr;
  flush_handler = nullptr;
  close_handler = nullptr;
}

bool TextFile::Handle(const TextHandler& handler) {
  // A missing handler counts as success, which lets a device leave out flush or close.
  if (!handler) return true;
  const uint16_t result = handler(*this);
  if (result == 0) return true;
  rt_.IoError(result);
  return false;
}

void TextFile::Open(TextMode how) {
  if (mode != TextMode::kClosed) Close();
  if (!open_handler) {
    rt_.IoError(rterr::kFileNotAssigned);
    return;
  }
  // The mode is set before the call because the open handler chooses the DOS function by it; a
  // failure puts it back to closed.
  mode = how;
  buffer_pos = 0;
  buffer_end = 0;
  const uint16_t result = open_handler(*this);
  if (result != 0) {
    mode = TextMode::kClosed;
    rt_.IoError(result);
    return;
  }
  if (mode == TextMode::kAppend) mode = TextMode::kOutput;
}

void TextFile::Reset() {
  Open(TextMode::kInput);
}
void TextFile::Rewrite() {
  Open(TextMode::kOutput);
}
void TextFile::Append() {
  Open(TextMode::kAppend);
}

void TextFile::Close() {
  if (mode == TextMode::kClosed) {
    rt_.IoError(rterr::kFileNotOpen);
    return;
  }
  bool ok = true;
  if (mode == TextMode::kOutput && buffer_pos > 0) ok = Handle(transfer_handler);
  // The close handler runs even when the last transfer failed, so the handle is still released.
  // The transfer's error was reported first and is not replaced by a later one.
  const uint16_t result = close_handler ? close_handler(*this) : 0;
  mode = TextMode::kClosed;
  if (ok && result != 0) rt_.IoError(result);
}

void TextFile::Flush() {
  if (mode == TextMode::kClosed) {
    rt_.IoError(rterr::kFileNotOpen);
    return;
  }
  if (mode == TextMode::kOutput) Handle(transfer_handler);
}

// --- output ---

bool TextFile::BeginWrite() {
  if (mode != TextMode::kOutput) {
    rt_.IoError(mode == TextMode::kClosed ? rterr::kFileNotOpen : rterr::kNotOpenForOutput);
    return false;
  }
  write_failed_ = false;
  return true;
}

void TextFile::EndWrite() {
  if (!write_failed_) Handle(flush_handler);
}

void TextFile::PutByte(uint8_t c) {
  if (write_failed_) return;
  rt_.machine().memory().WriteByte(buffer + buffer_pos, c);
  ++buffer_pos;
  if (buffer_pos < buffer_size) return;
  if (!Handle(transfer_handler)) {
    // The remaining items of this write operation are dropped and EndWrite skips the flush; the
    // next BeginWrite clears the flag.
    write_failed_ = true;
    buffer_pos = 0;
    return;
  }
  // A handler that reports success must have lowered buffer_pos, or the next byte would land
  // beyond the buffer. A missing transfer handler ends here too.
  if (buffer_pos >= buffer_size) {
    Fault("the transfer handler of text file '" + name.str() + "' left its buffer full");
  }
}

void TextFile::Put(char c) {
  PutByte(static_cast<uint8_t>(c));
}

void TextFile::Put(std::string_view text) {
  for (const char c : text) PutByte(static_cast<uint8_t>(c));
}

// --- input ---

bool TextFile::CheckInput() {
  if (mode == TextMode::kInput) return true;
  rt_.IoError(mode == TextMode::kClosed ? rterr::kFileNotOpen : rterr::kNotOpenForInput);
  return false;
}

bool TextFile::FillBuffer() {
  if (buffer_pos < buffer_end) return true;
  // The transfer handler sets position and end anew. Success with no bytes means the end of the
  // input, and a later call asks the device again.
  if (!Handle(transfer_handler)) return false;
  return buffer_pos < buffer_end;
}

uint8_t TextFile::PeekByte() {
  return rt_.machine().memory().ReadByte(buffer + buffer_pos);
}

char TextFile::ReadChar() {
  if (!CheckInput()) return static_cast<char>(kCtrlZ);
  uint8_t c = kCtrlZ;
  if (FillBuffer()) {
    c = PeekByte();
    ++buffer_pos;
  }
  Handle(flush_handler);
  return static_cast<char>(c);
}

PString TextFile::ReadLn() {
  PString line;
  if (!CheckInput()) return line;
  while (FillBuffer()) {
    const uint8_t c = PeekByte();
    // Ctrl-Z is left unread, so Eof stays true and further ReadLn calls return empty lines.
    // ReadChar, in contrast, steps past it.
    if (c == kCtrlZ) break;
    ++buffer_pos;
    if (c == kLineFeed) break;
    if (c == kReturn) {
      // The CR may be the last byte in the buffer, at index 127, so a refill can be needed before
      // the LF can be seen.
      if (FillBuffer() && PeekByte() == kLineFeed) ++buffer_pos;
      break;
    }
    line += static_cast<char>(c);
  }
  Handle(flush_handler);
  return line;
}

bool TextFile::Eof() {
  if (!CheckInput()) return true;
  // PeekByte is valid only after FillBuffer has succeeded, so the order matters. Testing for the
  // end may therefore read from the device.
  return !FillBuffer() || PeekByte() == kCtrlZ;
}

bool TextFile::Eoln() {
  return Eof() || PeekByte() == kReturn;
}

// --- the DOS device ---

namespace {
constexpr uint8_t kReadOnly = 0;
constexpr uint8_t kWriteOnly = 1;
constexpr uint8_t kSeekFromEnd = 2;
constexpr uint8_t kIoctlGetInfo = 0;
constexpr uint16_t kIsDevice = 0x0080;
constexpr uint16_t kStandardInput = 0;
constexpr uint16_t kStandardOutput = 1;
constexpr uint16_t kLastStandardHandle = 4;

uint16_t DosTextWrite(TextFile& f) {
  // DOS takes a write of zero bytes as an order to cut the file off at its current position, so an
  // empty buffer must not reach it.
  if (f.buffer_pos == 0) return 0;
  Runtime& rt = f.runtime();
  const uint16_t count = f.buffer_pos;
  // Emptied before the call, so a failed write loses these bytes instead of leaving the buffer
  // full.
  f.buffer_pos = 0;
  rt.BeginIo();
  const DosRegisters out = rt.Dos({.ax = DosRegisters::Function(dos::fn::kWrite),
                                   .bx = f.handle,
                                   .cx = count,
                                   .dx = f.buffer.offset(),
                                   .ds = f.buffer.segment()});
  if (const uint16_t code = rt.OutcomeOf(out)) return code;
  // DOS reports a full disk without an error, just with a smaller count: 100 written of 128 gives
  // error 101.
  return out.ax < count ? rterr::kDiskWrite : 0;
}

uint16_t DosTextRead(TextFile& f) {
  Runtime& rt = f.runtime();
  f.buffer_pos = 0;
  f.buffer_end = 0;
  rt.BeginIo();
  const DosRegisters out = rt.Dos({.ax = DosRegisters::Function(dos::fn::kRead),
                                   .bx = f.handle,
                                   .cx = f.buffer_size,
                                   .dx = f.buffer.offset(),
                                   .ds = f.buffer.segment()});
  if (const uint16_t code = rt.OutcomeOf(out)) return code;
  f.buffer_end = out.ax;
  return 0;
}

uint16_t DosTextClose(TextFile& f) {
  // Handles 0 to 4 are the standard ones and stay open for the rest of the program.
  if (f.handle <= kLastStandardHandle) return 0;
  Runtime& rt = f.runtime();
  rt.BeginIo();
  return rt.OutcomeOf(rt.Dos({.ax = DosRegisters::Function(dos::fn::kClose), .bx = f.handle}));
}

bool IsCharacterDevice(Runtime& rt, uint16_t handle) {
  const DosRegisters out =
      rt.Dos({.ax = DosRegisters::Function(dos::fn::kIoctl, kIoctlGetInfo), .bx = handle});
  // A failed query counts as a disk file, which leaves output buffered.
  return !out.carry && (out.dx & kIsDevice) != 0;
}
}  // namespace

uint16_t DosTextOpen(TextFile& f) {
  Runtime& rt = f.runtime();
  if (f.name.empty()) {
    f.handle = f.mode == TextMode::kInput ? kStandardInput : kStandardOutput;
  } else {
    const FarPtr path = rt.AsciizPath(f.name.view());
    DosRegisters call{.dx = path.offset(), .ds = path.segment()};
    switch (f.mode) {
      case TextMode::kInput:
        call.ax = DosRegisters::Function(dos::fn::kOpen, kReadOnly);
        break;
      case TextMode::kAppend:
        call.ax = DosRegisters::Function(dos::fn::kOpen, kWriteOnly);
        break;
      default:
        // Create empties a file that already exists, as Rewrite requires.
        call.ax = DosRegisters::Function(dos::fn::kCreate);
        break;
    }
    rt.BeginIo();
    const DosRegisters out = rt.Dos(call);
    if (const uint16_t code = rt.OutcomeOf(out)) {
      // Answered Ignore under DOS 2.x: DOS opened it, but the open failed for the program.
      if (!out.carry) rt.Dos({.ax = DosRegisters::Function(dos::fn::kClose), .bx = out.ax});
      return code;
    }
    f.handle = out.ax;
    if (f.mode == TextMode::kAppend) {
      // CX:DX is left at 0, so the position becomes the end of the file itself.
      rt.Dos({.ax = DosRegisters::Function(dos::fn::kSeek, kSeekFromEnd), .bx = f.handle});
      f.mode = TextMode::kOutput;
    }
  }
  f.close_handler = DosTextClose;
  if (f.mode == TextMode::kInput) {
    f.transfer_handler = DosTextRead;
    f.flush_handler = nullptr;
  } else {
    f.transfer_handler = DosTextWrite;
    // A device shows each write at once; a disk file is written when the buffer fills.
    f.flush_handler = IsCharacterDevice(rt, f.handle) ? TextHandler(DosTextWrite) : nullptr;
  }
  return 0;
}

}  // namespace pc::runtime
