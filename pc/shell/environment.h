// The shell's environment: NAME=value strings in a block of PC memory that the PSP's word
// at 002Ch names and that DOS copies for every program the shell starts. The shell keeps
// a copy of the strings and writes the whole block again after each change.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pc {
class Memory;
}

namespace pc::shell {

class Environment {
 public:
  using Entry = std::pair<std::string, std::string>;

  // The strings of a block, up to the empty string that ends them (at most `limit` bytes).
  static std::vector<Entry> Parse(Memory& memory, uint16_t segment, uint16_t limit);

  // Takes over a block of `capacity` bytes at `segment` holding `entries`.
  void Attach(Memory& memory, uint16_t segment, uint16_t capacity, std::vector<Entry> entries);

  uint16_t segment() const { return segment_; }
  const std::vector<Entry>& entries() const { return entries_; }
  // Names are kept in upper case and looked up without regard to case.
  std::optional<std::string> Get(std::string_view name) const;
  // Sets (or, with an empty value, removes) a string; false when the block has no room,
  // and then nothing changes.
  bool Set(std::string_view name, std::string_view value);

 private:
  size_t BytesNeeded(const std::vector<Entry>& entries) const;
  void Store();

  Memory* memory_ = nullptr;
  uint16_t segment_ = 0;
  uint16_t capacity_ = 0;
  std::vector<Entry> entries_;
};

}  // namespace pc::shell
