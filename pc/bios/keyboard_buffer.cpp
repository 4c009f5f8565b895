/*
 * Works on a ring of 16-bit words that lives wholly in the machine's memory. The object keeps no
 * copy of head, tail or bounds, so a call sees whatever a program last wrote there. Reset has to
 * come first, because the other methods take the ring's place from those words.
 */
#include "pc/bios/keyboard_buffer.h"

#include "pc/bios/bios_data_area.h"
#include "pc/memory.h"

namespace pc {

namespace {
constexpr uint16_t kWordSize = 2;
}

void KeyboardBuffer::Reset() {
  mem_.WriteWord(bda::At(bda::kKeyboardBufferStart), bda::kKeyboardBuffer);
  mem_.WriteWord(bda::At(bda::kKeyboardBufferLimit), bda::kKeyboardBufferEnd);
  // Clear reads the start back from memory, so the bounds must already be written.
  Clear();
}

void KeyboardBuffer::Clear() {
  const uint16_t start = mem_.ReadWord(bda::At(bda::kKeyboardBufferStart));
  mem_.WriteWord(bda::At(bda::kKeyboardHead), start);
  mem_.WriteWord(bda::At(bda::kKeyboardTail), start);
}

uint16_t KeyboardBuffer::Next(uint16_t offset) {
  const auto next = static_cast<uint16_t>(offset + kWordSize);
  // With the default bounds, 003Ch + 2 = 003Eh reaches the limit, so the next slot is 001Eh.
  return next >= mem_.ReadWord(bda::At(bda::kKeyboardBufferLimit))
             ? mem_.ReadWord(bda::At(bda::kKeyboardBufferStart))
             : next;
}

bool KeyboardBuffer::Put(uint16_t key_word) {
  const uint16_t tail = mem_.ReadWord(bda::At(bda::kKeyboardTail));
  const uint16_t next = Next(tail);
  // Storing here would make tail equal head, which Front and DropFront take as empty.
  if (next == mem_.ReadWord(bda::At(bda::kKeyboardHead))) return false;
  mem_.WriteWord(bda::At(tail), key_word);
  mem_.WriteWord(bda::At(bda::kKeyboardTail), next);
  return true;
}

std::optional<uint16_t> KeyboardBuffer::Front() {
  const uint16_t head = mem_.ReadWord(bda::At(bda::kKeyboardHead));
  if (head == mem_.ReadWord(bda::At(bda::kKeyboardTail))) return std::nullopt;
  return mem_.ReadWord(bda::At(head));
}

void KeyboardBuffer::DropFront() {
  const uint16_t head = mem_.ReadWord(bda::At(bda::kKeyboardHead));
  if (head == mem_.ReadWord(bda::At(bda::kKeyboardTail))) return;
  mem_.WriteWord(bda::At(bda::kKeyboardHead), Next(head));
}

}  // namespace pc
