#include "pc/devices/pic8259.h"

namespace pc {

namespace {
constexpr uint8_t kOcwSelect = 0x18;  // bits 3 and 4 tell OCW2 (00) from OCW3 (01)
constexpr uint8_t kOcw3 = 0x08;
constexpr uint8_t kEoiMask = 0xE0;
constexpr uint8_t kLevelMask = 0x07;
constexpr uint8_t kVectorBaseMask = 0xF8;
}  // namespace

void Pic8259::Raise(int irq) {
  irr_ = static_cast<uint8_t>(irr_ | (1u << irq));
  Update();
}

int Pic8259::HighestPendingIrq() const {
  const uint8_t pending = static_cast<uint8_t>(irr_ & ~imr_);
  for (int level = 0; level < 8; ++level) {
    const uint8_t bit = static_cast<uint8_t>(1u << level);
    if (isr_ & bit) return -1;  // a level of equal or higher priority is in service
    if (pending & bit) return level;
  }
  return -1;
}

void Pic8259::Update() {
  const bool out = HighestPendingIrq() >= 0;
  if (out != output_) {
    output_ = out;
    if (listener_) listener_(out);
  }
}

uint8_t Pic8259::Acknowledge() {
  const int level = HighestPendingIrq();
  if (level < 0) {
    // The request went away between INTR and INTA: the 8259 answers with IRQ7's vector.
    return static_cast<uint8_t>(vector_base_ + 7);
  }
  const uint8_t bit = static_cast<uint8_t>(1u << level);
  irr_ = static_cast<uint8_t>(irr_ & ~bit);
  isr_ = static_cast<uint8_t>(isr_ | bit);
  Update();
  return static_cast<uint8_t>(vector_base_ + level);
}

void Pic8259::WriteCommand(uint8_t value) {
  if (value & pic::kIcw1) {
    init_step_ = 2;
    expect_icw4_ = (value & pic::kIcw1NeedsIcw4) != 0;
    imr_ = 0;
    isr_ = 0;
    irr_ = 0;
    read_isr_ = false;
    Update();
    return;
  }
  if ((value & kOcwSelect) == kOcw3) {
    if (value == pic::kReadIrr) read_isr_ = false;
    if (value == pic::kReadIsr) read_isr_ = true;
    return;
  }
  // OCW2: end-of-interrupt commands.
  const uint8_t command = value & kEoiMask;
  if (command == pic::kEoi) {
    if (isr_ == 0) ++spurious_eois_;
    for (int level = 0; level < 8; ++level) {
      const uint8_t bit = static_cast<uint8_t>(1u << level);
      if (isr_ & bit) {
        isr_ = static_cast<uint8_t>(isr_ & ~bit);
        break;
      }
    }
  } else if (command == pic::kSpecificEoi) {
    isr_ = static_cast<uint8_t>(isr_ & ~(1u << (value & kLevelMask)));
  }
  Update();
}

void Pic8259::WriteData(uint8_t value) {
  if (init_step_ == 2) {
    vector_base_ = value & kVectorBaseMask;
    init_step_ = 3;  // ICW3 is skipped in single mode; the PC never cascades here
    init_step_ = expect_icw4_ ? 4 : 0;
    return;
  }
  if (init_step_ == 4) {
    init_step_ = 0;
    return;
  }
  imr_ = value;
  Update();
}

uint8_t Pic8259::ReadCommand() const {
  return read_isr_ ? isr_ : irr_;
}

}  // namespace pc
