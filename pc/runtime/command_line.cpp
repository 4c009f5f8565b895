#include "pc/runtime/command_line.h"

#include <string>

#include "pc/dos/dos_data_layout.h"
#include "pc/memory.h"

namespace pc::runtime {

namespace {
constexpr uint8_t kLastSeparator = 0x20;
constexpr uint8_t kLongestTail = 0x7F;  // the bytes from 0081h to the end of the PSP
// An environment block is at most 32 KiB; a scan that finds no end within it stops.
constexpr uint16_t kEnvironmentLimit = 0x8000;
constexpr uint16_t kProgramNameCount = 1;
constexpr uint16_t kLongestPath = 128;

bool IsSeparator(char c) {
  return static_cast<uint8_t>(c) <= kLastSeparator;
}
}  // namespace

std::vector<PString> SplitParameters(std::string_view tail) {
  std::vector<PString> params;
  size_t i = 0;
  while (i < tail.size()) {
    while (i < tail.size() && IsSeparator(tail[i])) ++i;
    const size_t start = i;
    while (i < tail.size() && !IsSeparator(tail[i])) ++i;
    if (i > start) params.emplace_back(tail.substr(start, i - start));
  }
  return params;
}

std::string ReadCommandTail(Memory& memory, uint16_t psp) {
  const FarPtr tail(psp, dos::psp::kCommandTail);
  uint8_t length = memory.ReadByte(tail);
  if (length > kLongestTail) length = kLongestTail;
  const std::vector<uint8_t> bytes = memory.ReadBytes(tail + 1, length);
  return std::string(bytes.begin(), bytes.end());
}

PString ReadProgramPath(Memory& memory, uint16_t environment) {
  if (environment == 0) return PString();
  uint16_t at = 0;
  // Skip "NAME=value\0" strings up to the empty one.
  while (memory.ReadByte(FarPtr(environment, at)) != 0) {
    while (at < kEnvironmentLimit && memory.ReadByte(FarPtr(environment, at)) != 0) ++at;
    ++at;
    if (at >= kEnvironmentLimit) return PString();
  }
  ++at;
  if (memory.ReadWord(FarPtr(environment, at)) < kProgramNameCount) return PString();
  at = static_cast<uint16_t>(at + 2);
  std::string path;
  for (uint16_t i = 0; i < kLongestPath; ++i) {
    const uint8_t c = memory.ReadByte(FarPtr(environment, static_cast<uint16_t>(at + i)));
    if (c == 0) break;
    path += static_cast<char>(c);
  }
  return PString(path);
}

}  // namespace pc::runtime
