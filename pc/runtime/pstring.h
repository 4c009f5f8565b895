// Length-prefixed strings: a length byte and up to 255 one-byte characters, the form the
// programs' strings have in PC memory. Anything longer is cut to its first 255 characters.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/address.h"

namespace pc {
class Memory;
}

namespace pc::runtime {

class PString {
 public:
  static constexpr size_t kMaxLength = 255;
  // Bytes the string takes in PC memory: the length byte and the characters.
  static constexpr size_t kStorageSize = kMaxLength + 1;

  PString() = default;
  PString(std::string_view text) { Assign(text); }  // NOLINT: converts like a string literal
  PString(const char* text) : PString(std::string_view(text)) {}

  size_t length() const { return length_; }
  bool empty() const { return length_ == 0; }
  std::string_view view() const { return std::string_view(chars_.data(), length_); }
  std::string str() const { return std::string(view()); }

  // Characters are counted from 1, as the programs count them.
  char At(size_t position) const { return chars_.at(position - 1); }
  // Up to `count` characters from `position` (1-based); empty when it lies past the end.
  PString Copy(size_t position, size_t count) const;
  // The position (1-based) of the first occurrence of `needle`, 0 when there is none.
  size_t Pos(std::string_view needle) const;

  PString& operator+=(std::string_view text);
  PString& operator+=(const char* text) { return *this += std::string_view(text); }
  PString& operator+=(char c) { return *this += std::string_view(&c, 1); }
  PString& operator+=(const PString& other) { return *this += other.view(); }
  friend PString operator+(PString a, std::string_view b) { return a += b; }
  friend PString operator+(PString a, const PString& b) { return a += b.view(); }

  bool operator==(const PString& other) const { return view() == other.view(); }
  bool operator==(std::string_view other) const { return view() == other; }
  bool operator==(const char* other) const { return view() == std::string_view(other); }

  // Copy out to and in from PC memory: the length byte at `at`, the characters after it.
  void Store(Memory& memory, FarPtr at) const;
  static PString Load(Memory& memory, FarPtr at);

 private:
  void Assign(std::string_view text);

  uint8_t length_ = 0;
  std::array<char, kMaxLength> chars_{};
};

}  // namespace pc::runtime
