#include "pc/io_bus.h"

#include <new>

namespace pc {

namespace {
constexpr uint8_t kFloatingBus = 0xFF;
constexpr size_t kPortCount = 0x10000;
}  // namespace

IoBus::IoBus()
    : slot_(static_cast<uint16_t*>(std::calloc(kPortCount, sizeof(uint16_t)))), handlers_(1) {
  if (!slot_) throw std::bad_alloc();
}

void IoBus::Map(uint16_t first, uint16_t last, PortReader reader, PortWriter writer) {
  handlers_.push_back({std::move(reader), std::move(writer)});
  const auto index = static_cast<uint16_t>(handlers_.size() - 1);
  for (uint32_t port = first; port <= last; ++port) slot_[port] = index;
}

uint8_t IoBus::In(uint16_t port) const {
  const Handler& h = handlers_[slot_[port]];
  return h.reader ? h.reader(port) : kFloatingBus;
}

void IoBus::Out(uint16_t port, uint8_t value) const {
  const Handler& h = handlers_[slot_[port]];
  if (h.writer) h.writer(port, value);
}

}  // namespace pc
