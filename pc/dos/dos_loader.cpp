// Program files: a .COM image goes right after the PSP in the largest free block, with
// SS = CS = DS = ES = PSP, IP = 0100h and a zero word at the top of the stack (so a RET
// reaches the INT 20h at PSP:0000h); an .EXE's load module goes after the PSP, its
// relocations get the load segment added, and it gets the memory its header asks for.
#include <algorithm>

#include "pc/dos/dos.h"
#include "pc/dos/dos_data_layout.h"
#include "pc/dos/dos_internal.h"

namespace pc::dos {

namespace {

constexpr uint8_t kOpenForReading = 0x00;
// More than a load module could ever take in the first megabyte.
constexpr uint32_t kLargestProgramFile = 0x100000;
constexpr size_t kReadChunk = 0x8000;
constexpr uint16_t kParagraphsPerChunk = kReadChunk / 16;
constexpr uint32_t kLargestBlock = 0xFFFF;
constexpr uint16_t kComStackTop = 0xFFFE;
constexpr uint8_t kBadFcbDrive = 0xFF;

}  // namespace

uint8_t Dos::ReadProgramFile(const std::string& path, std::vector<uint8_t>& bytes) {
  bool ignored = false;
  uint16_t sft = 0;
  FsStatus s = WithCriticalErrors(
      [&] {
        const auto got = files_->Open(path, kOpenForReading);
        sft = got.value;
        return got.status;
      },
      ignored);
  if (!s.ok()) return s.error;
  if (ignored) return error::kFileNotFound;
  if (files_->KindOf(sft) != DeviceKind::kFile) {
    // A device (CON, NUL, ...) is no program file.
    files_->Close(sft);
    return error::kFileNotFound;
  }
  std::vector<uint8_t> chunk(kReadChunk);
  for (;;) {
    uint16_t got_bytes = 0;
    s = WithCriticalErrors(
        [&] {
          const auto got = files_->Read(sft, chunk);
          got_bytes = got.value;
          return got.status;
        },
        ignored);
    if (!s.ok() || ignored || got_bytes == 0) break;
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got_bytes);
    if (bytes.size() > kLargestProgramFile) break;
  }
  files_->Close(sft);
  if (!s.ok()) return s.error;
  if (bytes.size() > kLargestProgramFile) return error::kInsufficientMemory;
  return error::kNone;
}

void Dos::PlaceImage(const ProgramFile& file, uint16_t segment, uint16_t relocation) {
  Memory& mem = m_.memory();
  for (size_t done = 0, chunk = 0; done < file.image.size(); done += kReadChunk, ++chunk) {
    const size_t n = std::min(kReadChunk, file.image.size() - done);
    mem.WriteBlock(FarPtr(static_cast<uint16_t>(segment + chunk * kParagraphsPerChunk), 0),
                   std::span(file.image.data() + done, n));
  }
  for (const Relocation& fix : file.relocations) {
    const FarPtr at(static_cast<uint16_t>(segment + fix.segment), fix.offset);
    mem.WriteWord(at, static_cast<uint16_t>(mem.ReadWord(at) + relocation));
  }
}

// AL and AH at a program's start: FFh for an FCB at 5Ch (6Ch) whose drive does not exist.
uint16_t Dos::FcbDrivesValidity(uint16_t psp) {
  auto check = [&](uint16_t fcb) -> uint8_t {
    const uint8_t drive = m_.memory().ReadByte(FarPtr(psp, fcb));
    return drive == 0 || files_->DriveExists(static_cast<uint8_t>(drive - 1)) ? 0 : kBadFcbDrive;
  };
  return static_cast<uint16_t>(check(psp::kFcb1) | (check(psp::kFcb2) << 8));
}

uint8_t Dos::LoadProgramFile(const std::string& path, uint16_t env_source, std::string_view tail,
                             FarPtr fcb1, FarPtr fcb2, FarPtr return_address,
                             std::unique_ptr<LoadedProgram>& loaded) {
  std::vector<uint8_t> bytes;
  if (const uint8_t err = ReadProgramFile(path, bytes)) return err;
  const ParsedProgram parsed = ParseProgramFile(bytes);
  if (parsed.error) return parsed.error;
  const ProgramFile& file = parsed.file;

  const auto canonical = files_->Canonical(path);
  const std::string full_path = canonical.ok() ? canonical.value : path;
  uint16_t environment = 0;
  if (const uint8_t err = BuildEnvironment(env_source, full_path, environment)) return err;

  const uint32_t image = psp::kParagraphs + file.image_paragraphs();
  const uint32_t needed = image + (file.exe ? file.min_alloc : 0);
  const uint32_t wanted = file.exe ? image + file.max_alloc : kLargestBlock;
  uint16_t seg = 0, top = 0;
  if (const uint8_t err = AllocateProgramBlock(needed, wanted, environment, full_path, tail, fcb1,
                                               fcb2, return_address, seg, top)) {
    return err;
  }

  const uint16_t load = static_cast<uint16_t>(seg + psp::kParagraphs);
  PlaceImage(file, load, load);

  loaded = std::make_unique<LoadedProgram>();
  loaded->process = std::make_unique<Process>(m_, seg, FarPtr(seg, psp::kCodeStart), 0);
  Process& p = *loaded->process;
  p.tail_ = std::string(tail);
  p.path_ = full_path;
  p.environment_ = environment;
  p.data_segment_ = load;
  p.image_end_ = static_cast<uint16_t>(seg + image);
  p.memory_top_ = top;
  Registers& start = loaded->start;
  start.ax = FcbDrivesValidity(seg);
  start.ds = seg;
  start.es = seg;
  if (file.exe) {
    start.cs = static_cast<uint16_t>(load + file.cs);
    start.ip = file.ip;
    start.ss = static_cast<uint16_t>(load + file.ss);
    start.sp = file.sp;
  } else {
    start.cs = seg;
    start.ip = psp::kCodeStart;
    start.ss = seg;
    start.sp = static_cast<uint16_t>(
        std::min<uint32_t>(static_cast<uint32_t>(top - seg) * 16u, 0x10000u) - 2u);
    start.sp = std::min(start.sp, kComStackTop);
    m_.memory().WriteWord(FarPtr(seg, start.sp), 0);
  }
  p.initial_stack_ = FarPtr(start.ss, start.sp);
  return error::kNone;
}

// 4B03h: the load module at the segment the parameter block names, relocated by the factor
// it gives; no PSP and no memory of its own.
void Dos::ServeOverlay(DosCall& c, const std::string& path) {
  Memory& mem = m_.memory();
  const FarPtr block(c.r.es, c.r.bx);
  const uint16_t segment = mem.ReadWord(block + overlay_block::kSegment);
  const uint16_t relocation = mem.ReadWord(block + overlay_block::kRelocation);
  std::vector<uint8_t> bytes;
  if (const uint8_t err = ReadProgramFile(path, bytes)) return Fail(c, err);
  const ParsedProgram parsed = ParseProgramFile(bytes);
  if (parsed.error == error::kBadFormat) return Fail(c, parsed.error);
  if (parsed.error == error::kInsufficientMemory) {
    // An overlay is a plain image however large; only memory's end bounds it.
    ProgramFile whole;
    whole.image = std::move(bytes);
    PlaceImage(whole, segment, relocation);
  } else {
    PlaceImage(parsed.file, segment, relocation);
  }
  c.carry = false;
}

}  // namespace pc::dos
