/*
 * Makes DOS and BIOS calls for one process by loading its registers, placing data in a scratch
 * region of its memory and raising the interrupt. A typical method fills a scratch buffer, points
 * registers at it, goes through Int21 and turns carry and AX into a result. Registers and scratch
 * region are shared by the methods, so a call may overwrite what the one before left there;
 * strings and file data are therefore copied out before returning.
 */
#include "pc/shell/dos_client.h"

#include <algorithm>
#include <array>

#include "pc/cpu/cpu.h"
#include "pc/dos/dos_data_layout.h"
#include "pc/dos/file_system.h"
#include "pc/dos/fs_find.h"
#include "pc/fault.h"
#include "pc/machine.h"
#include "pc/memory.h"

namespace pc::shell {

namespace {

// Where the fixed buffers lie in the scratch region.
namespace scratch {
// Each buffer ends where the next begins: 90h bytes per path, 30h for the find record, 90h for the
// input line, 10h for the EXEC block, 90h for the tail, 80h for the current directory, and the
// rest for file data. Moving one offset changes its neighbour's room.
constexpr uint16_t kPath1 = 0x0000;
constexpr uint16_t kPath2 = 0x0090;
constexpr uint16_t kPathRoom = 0x0090;
constexpr uint16_t kDta = 0x0120;
constexpr uint16_t kLine = 0x0150;
constexpr uint16_t kExecBlock = 0x01E0;
constexpr uint16_t kTail = 0x01F0;
constexpr uint16_t kCurrentDir = 0x0280;
constexpr uint16_t kBuffer = 0x0300;
}  // namespace scratch

constexpr uint8_t kLineCount = 1;  // 0Ah: the count byte after the capacity byte
constexpr uint8_t kLineText = 2;
constexpr uint8_t kTailEnd = 0x0D;
constexpr uint16_t kNoDrive = 0xFFFF;
constexpr uint8_t kWordBits = 16;
constexpr uint8_t kSetAttributesCall = 0x01;  // AL of function 43h

}  // namespace

uint8_t ErrorOf(const Registers& r) {
  return r.carry() ? Registers::Lo(r.ax) : 0;
}

DosClient::DosClient(dos::Process& process, FarPtr scratch, uint16_t size)
    : process_(process),
      scratch_(scratch),
      buffer_(scratch + scratch::kBuffer),
      buffer_size_(static_cast<uint16_t>(size - scratch::kBuffer)) {
  if (size < kMinScratch) Fault("DosClient scratch region of " + std::to_string(size) + " bytes");
  // Function 0Ah takes the count byte as the length of an old line to offer for editing, so a
  // stale value would offer garbage at the first prompt.
  memory().WriteByte(scratch_ + scratch::kLine + kLineCount, 0);  // no template yet
}

Registers& DosClient::r() const {
  return process_.r();
}
Memory& DosClient::memory() const {
  return process_.memory();
}

// Only AX is set here, so the other registers must be loaded before the call.
Registers& DosClient::Int21(uint16_t ax) {
  r().ax = ax;
  return Int(dos::dosvec::kDos);
}

// Returns the live registers, not a copy, so callers must take what they need before the next
// call. When a call is abandoned, the registers go back to their state before it and the exception
// goes on to the caller.
Registers& DosClient::Int(uint8_t vector) {
  const Registers before = r();
  try {
    process_.Int(vector);
  } catch (const CallAbandoned&) {
    r() = before;
    throw;
  }
  return r();
}

FarPtr DosClient::PutString(FarPtr at, std::string_view text, uint16_t room) {
  // Text longer than room - 1 is cut to leave space for the final zero byte; room must be at least
  // 1, or the subtraction would wrap.
  const size_t length = std::min<size_t>(text.size(), room - 1u);
  memory().WriteBlock(at, std::span(reinterpret_cast<const uint8_t*>(text.data()), length));
  memory().WriteByte(at + static_cast<uint16_t>(length), 0);
  return at;
}

FarPtr DosClient::Path1(std::string_view path) {
  const FarPtr at = PutString(scratch_ + scratch::kPath1, path, scratch::kPathRoom);
  r().ds = at.segment();
  r().dx = at.offset();
  return at;
}

FarPtr DosClient::Path2(std::string_view path) {
  // ES:DI is where rename looks for the new name. The volume calls and TrueName use the same
  // buffer, so a path placed here does not outlast them.
  const FarPtr at = PutString(scratch_ + scratch::kPath2, path, scratch::kPathRoom);
  r().es = at.segment();
  r().di = at.offset();
  return at;
}

void DosClient::Write(uint16_t handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto chunk = bytes.substr(0, buffer_size_);
    const auto written =
        WriteBytes(handle, std::span(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size()));
    // A short write is carried on from where it stopped. An error or a write of 0 bytes, as on a
    // full disk, ends the loop without telling the caller.
    if (!written.ok() || written.value == 0) return;
    bytes.remove_prefix(written.value);
  }
}

void DosClient::PrintLine(std::string_view text) {
  Print(text);
  Print("\r\n");
}

std::string DosClient::ReadLine(uint8_t capacity) {
  // capacity counts the closing carriage return, so 80 allows 79 characters. The buffer has room
  // for 142 after its two leading bytes; a larger capacity would reach into the EXEC block.
  const FarPtr buffer = scratch_ + scratch::kLine;
  // The line read last stays in the buffer: DOS offers it as the template (F1, F3, ...).
  memory().WriteByte(buffer, capacity);
  r().ds = buffer.segment();
  r().dx = buffer.offset();
  Int21(uint16_t{dos::fn::kBufferedInput} << 8);
  const uint8_t count = memory().ReadByte(buffer + kLineCount);
  std::string line(count, '\0');
  memory().ReadBlock(buffer + kLineText,
                     std::span(reinterpret_cast<uint8_t*>(line.data()), line.size()));
  return line;
}

uint8_t DosClient::ReadChar() {
  return Int21(uint16_t{dos::fn::kReadChar} << 8).al();
}

void DosClient::CheckBreak() {
  // The status is dropped; the call gives DOS a chance to check for Ctrl-C.
  Int21(uint16_t{dos::fn::kInputStatus} << 8);
}

DosResult<uint16_t> DosClient::Open(std::string_view path, uint8_t mode) {
  Path1(path);
  const Registers& out = Int21(static_cast<uint16_t>((dos::fn::kOpen << 8) | mode));
  // The value is AX either way, a handle on success and the error code on failure, so test the
  // error first.
  return {out.ax, ErrorOf(out)};
}

DosResult<uint16_t> DosClient::Create(std::string_view path, uint8_t attributes) {
  Path1(path);
  r().cx = attributes;
  const Registers& out = Int21(uint16_t{dos::fn::kCreate} << 8);
  return {out.ax, ErrorOf(out)};
}

uint8_t DosClient::Close(uint16_t handle) {
  r().bx = handle;
  return ErrorOf(Int21(uint16_t{dos::fn::kClose} << 8));
}

DosResult<std::vector<uint8_t>> DosClient::Read(uint16_t handle, uint16_t count) {
  // A call returns at most one buffer, so getting fewer bytes than asked for need not mean the end
  // of the file.
  count = std::min(count, buffer_size_);
  r().bx = handle;
  r().cx = count;
  r().ds = buffer_.segment();
  r().dx = buffer_.offset();
  const Registers& out = Int21(uint16_t{dos::fn::kRead} << 8);
  if (const uint8_t error = ErrorOf(out)) return {{}, error};
  std::vector<uint8_t> data(std::min(out.ax, count));
  memory().ReadBlock(buffer_, data);
  return {std::move(data), 0};
}

DosResult<uint16_t> DosClient::WriteBytes(uint16_t handle, std::span<const uint8_t> bytes) {
  // At most one buffer is sent; Write loops for the rest. An empty span still reaches DOS, where a
  // write of 0 bytes sets the file's length to the current position.
  const uint16_t count = static_cast<uint16_t>(std::min<size_t>(bytes.size(), buffer_size_));
  memory().WriteBlock(buffer_, bytes.first(count));
  r().bx = handle;
  r().cx = count;
  r().ds = buffer_.segment();
  r().dx = buffer_.offset();
  const Registers& out = Int21(uint16_t{dos::fn::kWrite} << 8);
  return {out.ax, ErrorOf(out)};
}

DosResult<uint32_t> DosClient::Seek(uint16_t handle, int32_t offset, uint8_t origin) {
  // CX:DX carries the offset as 32 bits: -2 becomes FFFFFFFEh, so CX = FFFFh and DX = FFFEh. The
  // new position comes back in DX:AX.
  const uint32_t raw = static_cast<uint32_t>(offset);
  r().bx = handle;
  r().cx = static_cast<uint16_t>(raw >> kWordBits);
  r().dx = static_cast<uint16_t>(raw);
  const Registers& out = Int21(static_cast<uint16_t>((dos::fn::kSeek << 8) | origin));
  if (const uint8_t error = ErrorOf(out)) return {0, error};
  return {(uint32_t{out.dx} << kWordBits) | out.ax, 0};
}

DosResult<uint16_t> DosClient::Duplicate(uint16_t handle) {
  r().bx = handle;
  const Registers& out = Int21(uint16_t{dos::fn::kDuplicate} << 8);
  return {out.ax, ErrorOf(out)};
}

uint8_t DosClient::ForceDuplicate(uint16_t handle, uint16_t onto) {
  r().bx = handle;
  r().cx = onto;
  return ErrorOf(Int21(uint16_t{dos::fn::kForceDuplicate} << 8));
}

DosResult<std::vector<uint8_t>> DosClient::ReadFile(std::string_view path, uint32_t limit) {
  const auto opened = Open(path, open_mode::kRead);
  if (!opened.ok()) return {{}, opened.error};
  std::vector<uint8_t> bytes;
  uint8_t error = 0;
  while (bytes.size() < limit) {
    // Reads go by whole buffers, so the last may pass the limit and is trimmed after the loop.
    // After a read error, the bytes read so far are returned along with the error.
    const auto got = Read(opened.value, buffer_size_);
    if (!got.ok()) {
      error = got.error;
      break;
    }
    if (got.value.empty()) break;
    bytes.insert(bytes.end(), got.value.begin(), got.value.end());
  }
  Close(opened.value);
  if (bytes.size() > limit) bytes.resize(limit);
  return {std::move(bytes), error};
}

uint8_t DosClient::Delete(std::string_view path) {
  Path1(path);
  return ErrorOf(Int21(uint16_t{dos::fn::kDelete} << 8));
}

uint8_t DosClient::Rename(std::string_view from, std::string_view to) {
  Path1(from);
  Path2(to);
  return ErrorOf(Int21(uint16_t{dos::fn::kRename} << 8));
}

DosResult<uint8_t> DosClient::GetAttributes(std::string_view path) {
  Path1(path);
  const Registers& out = Int21(uint16_t{dos::fn::kAttributes} << 8);
  return {Registers::Lo(out.cx), ErrorOf(out)};
}

uint8_t DosClient::SetAttributes(std::string_view path, uint8_t attributes) {
  Path1(path);
  r().cx = attributes;
  return ErrorOf(Int21(static_cast<uint16_t>((dos::fn::kAttributes << 8) | kSetAttributesCall)));
}

uint8_t DosClient::MakeDirectory(std::string_view path) {
  Path1(path);
  return ErrorOf(Int21(uint16_t{dos::fn::kMakeDir} << 8));
}

uint8_t DosClient::RemoveDirectory(std::string_view path) {
  Path1(path);
  return ErrorOf(Int21(uint16_t{dos::fn::kRemoveDir} << 8));
}

uint8_t DosClient::ChangeDirectory(std::string_view path) {
  Path1(path);
  return ErrorOf(Int21(uint16_t{dos::fn::kChangeDir} << 8));
}

DosResult<std::vector<FoundFile>> DosClient::FindAll(std::string_view pattern, uint8_t attributes) {
  namespace rec = dos::find_record;
  const FarPtr dta = scratch_ + scratch::kDta;
  // Find first and find next keep their search state in the DTA, so it is set first and must stay
  // untouched until the loop ends. Path1 then reuses DS:DX for the pattern.
  r().ds = dta.segment();
  r().dx = dta.offset();
  Int21(uint16_t{dos::fn::kSetDta} << 8);
  Path1(pattern);
  r().cx = attributes;
  std::vector<FoundFile> found;
  uint8_t error = ErrorOf(Int21(uint16_t{dos::fn::kFindFirst} << 8));
  // No match comes back as an error, not as an empty list. Once an entry is found, an error from
  // find next just ends the list and is not reported.
  if (error) return {{}, error};
  while (error == 0) {
    dos::FindRecord record{};
    memory().ReadBlock(dta, record);
    FoundFile f;
    for (size_t i = 0; i < rec::kNameBytes && record[rec::kName + i] != 0; ++i) {
      f.name.push_back(static_cast<char>(record[rec::kName + i]));
    }
    f.attributes = record[rec::kAttributes];
    f.time = static_cast<uint16_t>(record[rec::kTime] | (record[rec::kTime + 1] << 8));
    f.date = static_cast<uint16_t>(record[rec::kDate] | (record[rec::kDate + 1] << 8));
    f.size = uint32_t{record[rec::kSize]} | (uint32_t{record[rec::kSize + 1]} << 8) |
             (uint32_t{record[rec::kSize + 2]} << 16) | (uint32_t{record[rec::kSize + 3]} << 24);
    found.push_back(std::move(f));
    error = ErrorOf(Int21(uint16_t{dos::fn::kFindNext} << 8));
  }
  return {std::move(found), 0};
}

uint8_t DosClient::VolumeLabelFcb(uint8_t function, uint8_t drive, std::string_view name) {
  // In the second path buffer, which is room enough for the 44 bytes.
  const FarPtr at = scratch_ + scratch::kPath2;
  // The extended header with its attribute byte is what makes the FCB calls act on the volume
  // label and not on ordinary files.
  std::array<uint8_t, dos::fcb::kExtendedHeader + dos::fcb::kSize> block{};
  block[0] = dos::fcb::kExtendedFlag;
  block[dos::fcb::kExtendedAttribute] = dos::attr::kVolume;
  uint8_t* fcb = block.data() + dos::fcb::kExtendedHeader;
  fcb[dos::fcb::kDrive] = static_cast<uint8_t>(drive + 1);
  for (size_t i = 0; i < dos::fcb::kNameBytes; ++i) {
    fcb[dos::fcb::kName + i] = i < name.size() ? static_cast<uint8_t>(name[i]) : ' ';
  }
  memory().WriteBlock(at, block);
  r().ds = at.segment();
  r().dx = at.offset();
  const uint8_t al = Int21(uint16_t{function} << 8).al();
  // A created label is closed to finish its entry. DS:DX still points at the FCB, and al was saved
  // first because the close overwrites AL.
  if (function == dos::fn::kFcbCreate && al == dos::fcb::kOk) {
    Int21(uint16_t{dos::fn::kFcbClose} << 8);
  }
  return al;
}

std::optional<uint32_t> DosClient::VolumeSerial(uint8_t drive) {
  constexpr uint16_t kGenericBlockIoctl = 0x440D;
  constexpr uint16_t kGetMediaId = 0x0866;  // disk category, minor code 66h
  constexpr uint16_t kSerialAt = 0x02;      // in the media ID block
  const FarPtr block = scratch_ + scratch::kPath2;
  memory().WriteWord(block, 0);  // info level 0
  r().set_bl(static_cast<uint8_t>(drive + 1));
  r().cx = kGetMediaId;
  r().ds = block.segment();
  r().dx = block.offset();
  if (Int21(kGenericBlockIoctl).carry()) return std::nullopt;
  return memory().ReadFarPtr(block + kSerialAt).ToDword();
}

uint8_t DosClient::CurrentDrive() {
  return Int21(uint16_t{dos::fn::kCurrentDrive} << 8).al();
}

void DosClient::SelectDrive(uint8_t drive) {
  // Drives count from 0 for A in this class and in this call; the FCB, media ID, current directory
  // and free space calls count from 1, hence their drive + 1.
  r().dx = drive;
  Int21(uint16_t{dos::fn::kSelectDrive} << 8);
}

DosResult<std::string> DosClient::TrueName(std::string_view path) {
  const FarPtr in = Path1(path);
  const FarPtr out = scratch_ + scratch::kPath2;
  // Path1 has already set DS, so only SI is needed for the input.
  r().si = in.offset();
  r().es = out.segment();
  r().di = out.offset();
  const Registers& result = Int21(uint16_t{dos::fn::kTrueName} << 8);
  if (const uint8_t error = ErrorOf(result)) return {{}, error};
  std::string name;
  for (uint16_t i = 0; i < scratch::kPathRoom; ++i) {
    const uint8_t ch = memory().ReadByte(out + i);
    if (ch == 0) break;
    name.push_back(static_cast<char>(ch));
  }
  return {std::move(name), 0};
}

DosResult<std::string> DosClient::CurrentDirectory(uint8_t drive) {
  const FarPtr out = scratch_ + scratch::kCurrentDir;
  r().dx = static_cast<uint16_t>(drive + 1);
  r().ds = out.segment();
  r().si = out.offset();
  const Registers& result = Int21(uint16_t{dos::fn::kCurrentDir} << 8);
  if (const uint8_t error = ErrorOf(result)) return {{}, error};
  // DOS gives the path without drive or leading backslash, so the root yields an empty string.
  std::string dir;
  for (uint16_t i = 0; i < scratch::kBuffer - scratch::kCurrentDir; ++i) {
    const uint8_t ch = memory().ReadByte(out + i);
    if (ch == 0) break;
    dir.push_back(static_cast<char>(ch));
  }
  return {std::move(dir), 0};
}

std::optional<uint64_t> DosClient::FreeBytes(uint8_t drive) {
  r().dx = static_cast<uint16_t>(drive + 1);
  const Registers& out = Int21(uint16_t{dos::fn::kDiskFree} << 8);
  if (out.ax == kNoDrive) return std::nullopt;
  // Sectors per cluster times free clusters times bytes per sector: 4 x 1000 x 512 = 2048000.
  // Widening the first factor makes the whole product 64-bit.
  return uint64_t{out.ax} * out.bx * out.cx;
}

FarPtr DosClient::GetVector(uint8_t vector) {
  const Registers& out = Int21(static_cast<uint16_t>((dos::fn::kGetVector << 8) | vector));
  return FarPtr(out.es, out.bx);
}

void DosClient::SetVector(uint8_t vector, FarPtr handler) {
  r().ds = handler.segment();
  r().dx = handler.offset();
  Int21(static_cast<uint16_t>((dos::fn::kSetVector << 8) | vector));
}

uint16_t DosClient::Version() {
  const Registers& out = Int21(uint16_t{dos::fn::kVersion} << 8);
  // DOS returns the major version in AL. Swapping the bytes lets versions compare as numbers: 6.22
  // comes as AL = 6, AH = 16h and becomes 0616h.
  return static_cast<uint16_t>((out.al() << 8) | out.ah());
}

ProgramOutcome DosClient::Exec(std::string_view path, std::string_view tail, uint16_t environment) {
  Memory& mem = memory();
  const FarPtr tail_at = scratch_ + scratch::kTail;
  // The tail is a count byte, the text and a carriage return that the count leaves out: a
  // 3-character tail is stored as 3, the text, 0Dh. Text beyond kMaxTail is cut.
  const size_t length = std::min<size_t>(tail.size(), dos::psp::kMaxTail);
  mem.WriteByte(tail_at, static_cast<uint8_t>(length));
  mem.WriteBlock(tail_at + 1, std::span(reinterpret_cast<const uint8_t*>(tail.data()), length));
  mem.WriteByte(tail_at + static_cast<uint16_t>(1 + length), kTailEnd);
  const FarPtr block = scratch_ + scratch::kExecBlock;
  mem.WriteWord(block + dos::exec_block::kEnvironment, environment);
  mem.WriteFarPtr(block + dos::exec_block::kTail, tail_at);
  mem.WriteFarPtr(block + dos::exec_block::kFcb1, FarPtr());
  mem.WriteFarPtr(block + dos::exec_block::kFcb2, FarPtr());
  Path1(path);
  r().es = block.segment();
  r().bx = block.offset();
  const Registers& out = Int21(uint16_t{dos::fn::kExec} << 8);
  // After a failed EXEC no child has run, so there is no exit code to ask for.
  if (const uint8_t error = ErrorOf(out)) return {error, 0, 0};
  const Registers& code = Int21(uint16_t{dos::fn::kExitCode} << 8);
  // AL holds the code the program returned and AH the way it ended.
  return {0, code.al(), code.ah()};
}

}  // namespace pc::shell
