#include "pc/io_bus.h"

#include "pc/address.h"
#include "pc/notes.h"

namespace pc {

namespace {
constexpr uint8_t kFloatingBus = 0xFF;
constexpr size_t kPortCount = 0x10000;
}  // namespace

IoBus::IoBus() : handlers_(1) {}

void IoBus::Map(uint16_t first, uint16_t last, PortReader reader, PortWriter writer) {
  handlers_.push_back({std::move(reader), std::move(writer)});
  const auto index = static_cast<uint16_t>(handlers_.size() - 1);
  for (uint32_t port = first; port <= last; ++port) {
    std::unique_ptr<Block>& block = slots_[port >> kBlockShift];
    if (!block) block = std::make_unique<Block>();  // zeroed: nothing there yet
    (*block)[port & (kBlockPorts - 1)] = index;
  }
}

uint8_t IoBus::In(uint16_t port) const {
  const Handler& h = handlers_[Slot(port)];
  if (h.reader) return h.reader(port);
  NoteUnmodelled(port);
  return kFloatingBus;
}

void IoBus::Out(uint16_t port, uint8_t value) const {
  const Handler& h = handlers_[Slot(port)];
  if (h.writer) {
    h.writer(port, value);
  } else {
    NoteUnmodelled(port);
  }
}

void IoBus::NoteUnmodelled(uint16_t port) const {
  // A program that polls such a port must not pay for a note on every read.
  if (notes_ == nullptr) return;
  if (noted_.empty()) noted_.resize(kPortCount);  // most machines never note a port
  if (noted_[port]) return;
  noted_[port] = true;
  notes_->Note("port " + HexWord(port) +
               "h is not modelled on this PC: it reads FFh and ignores writes");
}

}  // namespace pc
