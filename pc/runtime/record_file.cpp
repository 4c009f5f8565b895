/*
 * Carries out record-based file work as DOS handle calls issued through the run time. Reset and
 * Rewrite obtain the handle; transfers and seeks first check that the file is open, then bracket
 * their DOS call with BeginIo and EndIo, which records an error. DOS counts in bytes, so record
 * numbers are multiplied by record_size on the way in and byte counts divided by it on the way
 * out. With IoChecking on, an I/O error goes on to RunError, so state has to be settled before it
 * is reported.
 */
#include "pc/runtime/record_file.h"

#include "pc/dos/dos_data_layout.h"
#include "pc/fault.h"
#include "pc/runtime/runtime.h"
#include "pc/runtime/runtime_errors.h"

namespace pc::runtime {

namespace {
constexpr uint8_t kSeekFromStart = 0;
constexpr uint8_t kSeekFromCurrent = 1;
constexpr uint8_t kSeekFromEnd = 2;
constexpr uint16_t kNormalAttribute = 0;
constexpr uint32_t kLargestTransfer = 0xFFFF;  // CX of one read or write
}  // namespace

RecordFile::RecordFile(Runtime& runtime, uint16_t size) : record_size(size), rt_(runtime) {
  // Positions, sizes and transfer counts are divided by the record size, so zero is refused here.
  if (size == 0) Fault("a file of records needs a record size above 0");
}

void RecordFile::Assign(std::string_view file_name) {
  state = FileState::kClosed;
  handle = 0;
  name = PString(file_name);
}

void RecordFile::Reset() {
  if (state == FileState::kOpen) Close();
  const FarPtr path = rt_.AsciizPath(name.view());
  rt_.BeginIo();
  const DosRegisters out = rt_.Dos({.ax = DosRegisters::Function(dos::fn::kOpen, rt_.FileMode),
                                    .dx = path.offset(),
                                    .ds = path.segment()});
  Opened(out);
}

void RecordFile::Rewrite() {
  if (state == FileState::kOpen) Close();
  const FarPtr path = rt_.AsciizPath(name.view());
  rt_.BeginIo();
  const DosRegisters out = rt_.Dos({.ax = DosRegisters::Function(dos::fn::kCreate),
                                    .cx = kNormalAttribute,
                                    .dx = path.offset(),
                                    .ds = path.segment()});
  Opened(out);
}

// A critical error answered Ignore (DOS 2.x) leaves DOS's call successful; the file is
// then closed again, so that a failed open never leaves a handle behind.
void RecordFile::Opened(const DosRegisters& out) {
  const uint16_t code = rt_.OutcomeOf(out);
  if (code == 0) {
    handle = out.ax;
    state = FileState::kOpen;
    return;
  }
  if (!out.carry) rt_.Dos({.ax = DosRegisters::Function(dos::fn::kClose), .bx = out.ax});
  // Reported last: with IoChecking on this leads to RunError, so the stray handle must already be
  // closed.
  rt_.IoError(code);
}

bool RecordFile::CheckOpen() {
  if (state == FileState::kOpen) return true;
  rt_.IoError(rterr::kFileNotOpen);
  return false;
}

void RecordFile::Close() {
  if (!CheckOpen()) return;
  rt_.BeginIo();
  const DosRegisters out = rt_.Dos({.ax = DosRegisters::Function(dos::fn::kClose), .bx = handle});
  // Set before EndIo, so the file counts as closed even when DOS reports an error or EndIo ends
  // the program.
  state = FileState::kClosed;
  rt_.EndIo(out);
}

void RecordFile::Erase() {
  const FarPtr path = rt_.AsciizPath(name.view());
  rt_.BeginIo();
  rt_.EndIo(rt_.Dos(
      {.ax = DosRegisters::Function(dos::fn::kDelete), .dx = path.offset(), .ds = path.segment()}));
}

uint16_t RecordFile::ByteCount(uint16_t count) const {
  // Multiplied in 32 bits so that an oversized request is seen: with 128-byte records, 511 make
  // 65408 bytes and pass, while 512 make 65536 and fault.
  const uint32_t bytes = uint32_t{count} * record_size;
  if (bytes > kLargestTransfer) {
    Fault("a transfer of " + std::to_string(count) + " records of " + std::to_string(record_size) +
          " bytes is more than one DOS call can move");
  }
  return static_cast<uint16_t>(bytes);
}

// Returns whole records moved. ok tells a call that succeeded with 0 records from one that failed
// and has its error recorded already.
uint16_t RecordFile::Transfer(uint8_t function, FarPtr buffer, uint16_t count, bool& ok) {
  ok = false;
  if (!CheckOpen()) return 0;
  rt_.BeginIo();
  const DosRegisters out = rt_.Dos({.ax = DosRegisters::Function(function),
                                    .bx = handle,
                                    .cx = ByteCount(count),
                                    .dx = buffer.offset(),
                                    .ds = buffer.segment()});
  if (!rt_.EndIo(out)) return 0;
  ok = true;
  // Rounds down: 300 bytes moved with 128-byte records count as 2.
  return static_cast<uint16_t>(out.ax / record_size);
}

uint16_t RecordFile::ReadSome(FarPtr buffer, uint16_t count) {
  bool ok = false;
  return Transfer(dos::fn::kRead, buffer, count, ok);
}

uint16_t RecordFile::WriteSome(FarPtr buffer, uint16_t count) {
  bool ok = false;
  return Transfer(dos::fn::kWrite, buffer, count, ok);
}

void RecordFile::Read(FarPtr buffer, uint16_t count) {
  bool ok = false;
  const uint16_t done = Transfer(dos::fn::kRead, buffer, count, ok);
  // Without the test of ok, a failed call, which also returns 0, would have its own error code
  // replaced by the short-read code.
  if (ok && done < count) rt_.IoError(rterr::kDiskRead);
}

void RecordFile::Write(FarPtr buffer, uint16_t count) {
  bool ok = false;
  const uint16_t done = Transfer(dos::fn::kWrite, buffer, count, ok);
  // DOS reports a full disk as a short count with carry clear, so the count has to be compared
  // here.
  if (ok && done < count) rt_.IoError(rterr::kDiskWrite);
}

// The offset goes to DOS as CX:DX and the new position comes back in DX:AX. On failure position is
// left as it was.
bool RecordFile::SeekBytes(uint8_t origin, uint32_t offset, uint32_t& position) {
  if (!CheckOpen()) return false;
  rt_.BeginIo();
  const DosRegisters out = rt_.Dos({.ax = DosRegisters::Function(dos::fn::kSeek, origin),
                                    .bx = handle,
                                    .cx = static_cast<uint16_t>(offset >> 16),
                                    .dx = static_cast<uint16_t>(offset)});
  if (!rt_.EndIo(out)) return false;
  position = (uint32_t{out.dx} << 16) | out.ax;
  return true;
}

uint32_t RecordFile::FilePos() {
  uint32_t position = 0;
  // Moving by 0 from the current place reads the position without changing it.
  if (!SeekBytes(kSeekFromCurrent, 0, position)) return 0;
  return position / record_size;
}

// Finds the size by seeking to the end, then goes back. The old place is kept in bytes, so a
// position inside a record is restored exactly. A partial last record is not counted.
uint32_t RecordFile::FileSize() {
  uint32_t here = 0;
  uint32_t end = 0;
  if (!SeekBytes(kSeekFromCurrent, 0, here)) return 0;
  if (!SeekBytes(kSeekFromEnd, 0, end)) return 0;
  uint32_t back = 0;
  SeekBytes(kSeekFromStart, here, back);
  return end / record_size;
}

void RecordFile::Seek(uint32_t record) {
  uint32_t position = 0;
  // Records count from 0: record 3 of 128 bytes starts at byte 384.
  SeekBytes(kSeekFromStart, record * record_size, position);
}

// Compares whole records: in a 300-byte file of 128-byte records, byte 256 is already the end (2
// >= 2). A file that is not open gives true, so a loop reading until Eof stops.
bool RecordFile::Eof() {
  if (!CheckOpen()) return true;
  return FilePos() >= FileSize();
}

void RecordFile::Truncate() {
  bool ok = false;
  // A DOS write of zero bytes sets the file's end at the current position; no data is read, so a
  // nil buffer will do.
  Transfer(dos::fn::kWrite, FarPtr(), 0, ok);
}

}  // namespace pc::runtime
