// The I/O port space. Devices register handlers for port ranges in the board file. A port
// nobody answers (or a direction a device leaves without a handler) reads FFh, as the
// floating data bus does, ignores writes, and is named once in a note, so a user sees why
// a program that expects hardware there misbehaves.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pc {

class Notes;

using PortReader = std::function<uint8_t(uint16_t port)>;
using PortWriter = std::function<void(uint16_t port, uint8_t value)>;

class IoBus {
 public:
  IoBus();
  void Map(uint16_t first, uint16_t last, PortReader reader, PortWriter writer);
  // Where the notes about unmodelled ports go; none are kept without it.
  void SetNotes(Notes* notes) { notes_ = notes; }
  uint8_t In(uint16_t port) const;
  void Out(uint16_t port, uint8_t value) const;
  // Names a port once in a note: a device's own port that its model lacks comes here too.
  void NoteUnmodelled(uint16_t port) const;

 private:
  struct Handler {
    PortReader reader;
    PortWriter writer;
  };

  // port -> index into handlers_, 0 = nothing there, in blocks of 256 ports made when a
  // port in them is first mapped: a PC maps a few dozen ports in three or four blocks, so
  // the table costs a few small allocations rather than 128 kB mapped and unmapped.
  static constexpr int kBlockShift = 8;
  static constexpr size_t kBlockPorts = size_t{1} << kBlockShift;
  static constexpr size_t kBlocks = 0x10000 / kBlockPorts;
  using Block = std::array<uint16_t, kBlockPorts>;
  uint16_t Slot(uint16_t port) const {
    const Block* block = slots_[port >> kBlockShift].get();
    return block != nullptr ? (*block)[port & (kBlockPorts - 1)] : 0;
  }
  std::array<std::unique_ptr<Block>, kBlocks> slots_;
  std::vector<Handler> handlers_;
  Notes* notes_ = nullptr;
  mutable std::vector<bool> noted_;  // per port: its note was made; empty before the first
};

}  // namespace pc
