// The BIOS keyboard buffer: a ring of key words in the data area. Head (0040h:001Ah) and
// tail (001Ch) are offsets from segment 0040h, as are the ring's bounds at 0080h and 0082h,
// so a program that moves the buffer elsewhere in the segment is followed. One slot always
// stays free: the default 16-word ring holds 15 keys.
#pragma once

#include <cstdint>
#include <optional>

namespace pc {

class Memory;

class KeyboardBuffer {
 public:
  explicit KeyboardBuffer(Memory& memory) : mem_(memory) {}

  // The power-on ring at 001Eh..003Eh, empty.
  void Reset();
  // Drops every waiting key.
  void Clear();
  // Adds a word at the tail; false, storing nothing, when the ring is full.
  bool Put(uint16_t key_word);
  // The oldest waiting word, left in place.
  std::optional<uint16_t> Front();
  void DropFront();

 private:
  uint16_t Next(uint16_t offset);

  Memory& mem_;
};

}  // namespace pc
