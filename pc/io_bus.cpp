#include "pc/io_bus.h"

#include <new>

#include "pc/address.h"
#include "pc/notes.h"

namespace pc {

namespace {
constexpr uint8_t kFloatingBus = 0xFF;
constexpr size_t kPortCount = 0x10000;
}  // namespace

IoBus::IoBus()
    : slot_(static_cast<uint16_t*>(std::calloc(kPortCount, sizeof(uint16_t)))),
      handlers_(1) {
  if (!slot_) throw std::bad_alloc();
}

void IoBus::Map(uint16_t first, uint16_t last, PortReader reader, PortWriter writer) {
  handlers_.push_back({std::move(reader), std::move(writer)});
  const auto index = static_cast<uint16_t>(handlers_.size() - 1);
  for (uint32_t port = first; port <= last; ++port) slot_[port] = index;
}

uint8_t IoBus::In(uint16_t port) const {
  const Handler& h = handlers_[slot_[port]];
  if (h.reader) return h.reader(port);
  NoteUnmodelled(port);
  return kFloatingBus;
}

void IoBus::Out(uint16_t port, uint8_t value) const {
  const Handler& h = handlers_[slot_[port]];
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
