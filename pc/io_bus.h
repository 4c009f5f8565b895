// The I/O port space. Devices register handlers for port ranges in the board file. A port
// nobody answers (or a direction a device leaves without a handler) reads FFh, as the
// floating data bus does, ignores writes, and is named once in a note, so a user sees why
// a program that expects hardware there misbehaves.
#pragma once

#include <cstdint>
#include <cstdlib>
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

  struct FreeSlots {
    void operator()(uint16_t* p) const { std::free(p); }
  };
  // port -> index into handlers_, 0 = nothing there. From calloc: the system's zeroed
  // pages, so a machine pays only for the pages of the ports it maps.
  std::unique_ptr<uint16_t[], FreeSlots> slot_;
  std::vector<Handler> handlers_;
  Notes* notes_ = nullptr;
  mutable std::vector<bool> noted_;  // per port: its note was made; empty before the first
};

}  // namespace pc
