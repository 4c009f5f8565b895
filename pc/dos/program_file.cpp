/*
 * Turns the bytes of a program file into a load module with start values. A file without either MZ
 * signature is copied whole within a size limit; otherwise the header is checked before it decides
 * what is copied. Failures come back in the error field, not as exceptions, so callers look there
 * before using the file part.
 */
#include "pc/dos/program_file.h"

#include "pc/dos/file_system.h"

namespace pc::dos {

namespace {

uint16_t Word(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

}  // namespace

ParsedProgram ParseProgramFile(std::span<const uint8_t> bytes) {
  ParsedProgram out;
  ProgramFile& f = out.file;
  const bool mz = bytes.size() >= 2 &&
                  (Word(bytes, 0) == mz::kSignature || Word(bytes, 0) == mz::kSignatureSwapped);
  if (!mz) {
    if (bytes.size() > kMaxComBytes) {
      out.error = error::kInsufficientMemory;
      return out;
    }
    f.image.assign(bytes.begin(), bytes.end());
    return out;
  }
  f.exe = true;
  if (bytes.size() < mz::kFormattedSize) {
    out.error = error::kBadFormat;
    return out;
  }
  const uint32_t pages = Word(bytes, mz::kPages);
  const uint32_t last = Word(bytes, mz::kLastPageBytes) % mz::kPageSize;
  // The last page counts only for its used bytes: 3 pages with 100 in the last give 1536 - 412 =
  // 1124. A remainder of 0 means a full page.
  const uint32_t file_bytes =
      pages * mz::kPageSize - (last != 0 && pages != 0 ? mz::kPageSize - last : 0);
  const uint32_t header_bytes = uint32_t{Word(bytes, mz::kHeaderParagraphs)} * 16;
  const uint32_t relocations = Word(bytes, mz::kRelocationCount);
  const uint32_t table = Word(bytes, mz::kRelocationTable);
  // These tests keep the copy and the relocation reads below inside the buffer. The table's end is
  // at most 65535 + 65535 * 4, which fits 32 bits.
  if (header_bytes < mz::kFormattedSize || file_bytes < header_bytes || file_bytes > bytes.size() ||
      table + relocations * mz::kRelocationSize > bytes.size()) {
    out.error = error::kBadFormat;
    return out;
  }
  f.image.assign(bytes.begin() + header_bytes, bytes.begin() + file_bytes);
  f.relocations.reserve(relocations);
  for (uint32_t i = 0; i < relocations; ++i) {
    const size_t at = table + i * mz::kRelocationSize;
    f.relocations.push_back({Word(bytes, at), Word(bytes, at + 2)});
  }
  f.min_alloc = Word(bytes, mz::kMinAlloc);
  f.max_alloc = Word(bytes, mz::kMaxAlloc);
  f.ss = Word(bytes, mz::kSs);
  f.sp = Word(bytes, mz::kSp);
  f.ip = Word(bytes, mz::kIp);
  f.cs = Word(bytes, mz::kCs);
  return out;
}

std::string ProgramBaseName(const std::string& path) {
  const size_t slash = path.find_last_of("\\/:");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

}  // namespace pc::dos
