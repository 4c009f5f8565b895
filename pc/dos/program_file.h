// A program file as DOS loads it: a .COM image taken whole, or an MZ .EXE whose header
// gives the load module, its relocations, the memory wanted beyond it and the start
// registers. DOS tells the two apart by the signature, not by the name.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pc::dos {

namespace mz {
inline constexpr uint16_t kSignature = 0x5A4D;         // "MZ"
inline constexpr uint16_t kSignatureSwapped = 0x4D5A;  // "ZM", which DOS also takes
inline constexpr uint16_t kLastPageBytes = 0x02;
inline constexpr uint16_t kPages = 0x04;
inline constexpr uint16_t kRelocationCount = 0x06;
inline constexpr uint16_t kHeaderParagraphs = 0x08;
inline constexpr uint16_t kMinAlloc = 0x0A;
inline constexpr uint16_t kMaxAlloc = 0x0C;
inline constexpr uint16_t kSs = 0x0E;
inline constexpr uint16_t kSp = 0x10;
inline constexpr uint16_t kIp = 0x14;
inline constexpr uint16_t kCs = 0x16;
inline constexpr uint16_t kRelocationTable = 0x18;
inline constexpr uint16_t kFormattedSize = 0x1C;  // the header fields up to the overlay number
inline constexpr uint32_t kPageSize = 512;
inline constexpr uint16_t kRelocationSize = 4;  // offset, segment
}  // namespace mz

// The largest .COM image: a 64 KiB segment less the PSP and the zero word on the stack.
inline constexpr uint32_t kMaxComBytes = 0xFF00;

struct Relocation {
  uint16_t offset;
  uint16_t segment;  // from the start of the load module
};

struct ProgramFile {
  bool exe = false;
  std::vector<uint8_t> image;  // the load module
  std::vector<Relocation> relocations;
  // Paragraphs beyond the load module: at least, at most.
  uint16_t min_alloc = 0;
  uint16_t max_alloc = 0xFFFF;
  // From the start of the load module (segments) as the header has them.
  uint16_t ss = 0, sp = 0, cs = 0, ip = 0;

  uint32_t image_paragraphs() const { return static_cast<uint32_t>((image.size() + 15) / 16); }
};

struct ParsedProgram {
  uint8_t error = 0;  // 0, or the DOS error: 0Bh (bad format), 08h (a .COM too large)
  ProgramFile file;
};

// Reads the bytes of a program file. An MZ header that is too short, or that places the
// load module or the relocation table beyond the end of the file, is a bad format.
ParsedProgram ParseProgramFile(std::span<const uint8_t> bytes);

// "C:\\TOOLS\\MODE.COM" -> "MODE", for the memory block's name.
std::string ProgramBaseName(const std::string& path);

}  // namespace pc::dos
