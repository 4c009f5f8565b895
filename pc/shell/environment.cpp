/*
 * Keeps a list of names and values in step with a block of PC memory. Parse reads a block into a
 * list, Attach adopts a list together with the block it belongs to, and Set changes the list and
 * rewrites the block through Store. Until Attach has run the capacity is 0, so Set refuses every
 * change.
 */
#include "pc/shell/environment.h"

#include <algorithm>

#include "pc/address.h"
#include "pc/memory.h"
#include "pc/shell/dos_path.h"

namespace pc::shell {

std::vector<Environment::Entry> Environment::Parse(Memory& memory, uint16_t segment,
                                                   uint16_t limit) {
  std::vector<Entry> entries;
  std::string text;
  for (uint16_t i = 0; i < limit; ++i) {
    const char ch = static_cast<char>(memory.ReadByte(FarPtr(segment, i)));
    if (ch != '\0') {
      text.push_back(ch);
      continue;
    }
    // An empty string marks the end of the block. If the limit comes first, a string still without
    // its zero byte is left out.
    if (text.empty()) break;
    // The first '=' divides name from value, so a value may contain further ones: "A=B=C" gives
    // "A" and "B=C".
    const size_t eq = text.find('=');
    if (eq == std::string::npos) {
      entries.emplace_back(text, "");
    } else {
      entries.emplace_back(text.substr(0, eq), text.substr(eq + 1));
    }
    text.clear();
  }
  return entries;
}

// Entries that do not fit are dropped from the end of the list until the rest does, and the block
// is then rewritten at once. The memory object is kept by pointer and must outlive this one.
void Environment::Attach(Memory& memory, uint16_t segment, uint16_t capacity,
                         std::vector<Entry> entries) {
  memory_ = &memory;
  segment_ = segment;
  capacity_ = capacity;
  entries_ = std::move(entries);
  while (!entries_.empty() && BytesNeeded(entries_) > capacity_) entries_.pop_back();
  Store();
}

std::optional<std::string> Environment::Get(std::string_view name) const {
  const std::string key = Upper(name);
  for (const auto& [n, v] : entries_) {
    if (n == key) return v;
  }
  return std::nullopt;
}

bool Environment::Set(std::string_view name, std::string_view value) {
  const std::string key = Upper(name);
  // The change is made on a copy, so that a refusal for lack of room leaves both the list and the
  // block as they were.
  std::vector<Entry> next = entries_;
  const auto it =
      std::find_if(next.begin(), next.end(), [&](const Entry& e) { return e.first == key; });
  if (value.empty()) {
    if (it != next.end()) next.erase(it);
  } else if (it != next.end()) {
    it->second = std::string(value);
  } else {
    next.emplace_back(key, std::string(value));
  }
  if (BytesNeeded(next) > capacity_) return false;
  entries_ = std::move(next);
  Store();
  return true;
}

size_t Environment::BytesNeeded(const std::vector<Entry>& entries) const {
  size_t bytes = 1;  // the empty string at the end
  // The two extra bytes are the '=' and the closing zero: "PATH" with "C:\" takes 4 + 1 + 3 + 1 =
  // 9, and 10 with the block's end. This must agree with what Store writes, or the block could
  // overrun its capacity.
  for (const auto& [n, v] : entries) bytes += n.size() + 1 + v.size() + 1;
  return bytes;
}

void Environment::Store() {
  if (memory_ == nullptr) return;
  std::vector<uint8_t> block;
  for (const auto& [n, v] : entries_) {
    const std::string text = n + "=" + v;
    block.insert(block.end(), text.begin(), text.end());
    block.push_back(0);
  }
  block.push_back(0);
  // Bytes beyond the new end keep their old contents after the block shrinks; Parse stops at the
  // empty string before reaching them.
  memory_->WriteBlock(FarPtr(segment_, 0), block);
}

}  // namespace pc::shell
