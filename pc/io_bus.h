// The I/O port space. Devices register handlers for port ranges in the board file; a port
// nobody answers reads FFh and ignores writes.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace pc {

using PortReader = std::function<uint8_t(uint16_t port)>;
using PortWriter = std::function<void(uint16_t port, uint8_t value)>;

class IoBus {
 public:
  IoBus();
  void Map(uint16_t first, uint16_t last, PortReader reader, PortWriter writer);
  uint8_t In(uint16_t port) const;
  void Out(uint16_t port, uint8_t value) const;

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
};

}  // namespace pc
