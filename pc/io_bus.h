// The I/O port space. Devices register handlers for port ranges in the board file; a port
// nobody answers reads FFh and ignores writes.
#pragma once

#include <cstdint>
#include <functional>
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
  std::vector<uint16_t> slot_;  // port -> index into handlers_, 0 = nothing there
  std::vector<Handler> handlers_;
};

}  // namespace pc
