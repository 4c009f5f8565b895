/*
 * Implements bounded strings that clip on assignment and append, and moves them to and from PC
 * memory as a length byte followed by the characters.
 */
#include "pc/runtime/pstring.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "pc/memory.h"

namespace pc::runtime {

void PString::Assign(std::string_view text) {
  length_ = static_cast<uint8_t>(std::min(text.size(), kMaxLength));
  std::memcpy(chars_.data(), text.data(), length_);
}

PString PString::Copy(size_t position, size_t count) const {
  // Position 0 counts as 1, so Copy(0, 3) of "ABCD" gives "ABC"; substr cuts a count that runs
  // past the end.
  if (position == 0) position = 1;
  if (position > length_) return PString();
  return PString(view().substr(position - 1, count));
}

size_t PString::Pos(std::string_view needle) const {
  if (needle.empty()) return 0;
  const size_t at = view().find(needle);
  return at == std::string_view::npos ? 0 : at + 1;
}

PString& PString::operator+=(std::string_view text) {
  // At length 250 the room is 5, so appending 10 characters keeps the first 5 and length_ cannot
  // wrap.
  const size_t room = kMaxLength - length_;
  const size_t take = std::min(room, text.size());
  std::memcpy(chars_.data() + length_, text.data(), take);
  length_ = static_cast<uint8_t>(length_ + take);
  return *this;
}

void PString::Store(Memory& memory, FarPtr at) const {
  // Only the used part is written; memory beyond the last character keeps its old bytes.
  std::vector<uint8_t> bytes(length_ + 1u);
  bytes[0] = length_;
  std::memcpy(bytes.data() + 1, chars_.data(), length_);
  memory.WriteBlock(at, bytes);
}

PString PString::Load(Memory& memory, FarPtr at) {
  const uint8_t length = memory.ReadByte(at);
  const std::vector<uint8_t> bytes = memory.ReadBytes(at + 1, length);
  return PString(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace pc::runtime
