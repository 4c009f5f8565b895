/*
 * Turns request edges into one output line and a vector. Raise records a bit in irr_;
 * HighestPendingIrq weighs the requests against imr_, isr_ and the current priority order, and
 * Update tells the listener when the outcome changes. Acknowledge, or the read after a poll
 * command, takes the request out of irr_, and an end-of-interrupt command later clears its
 * in-service bit. What a data write means depends on init_: a step of the initialization, or a new
 * mask once that is finished.
 */
#include "pc/devices/pic8259.h"

#include "pc/notes.h"

namespace pc {

namespace {
constexpr int kLevels = 8;
constexpr uint8_t kOcwSelect = 0x18;  // bits 3 and 4 tell OCW2 (00) from OCW3 (01)
constexpr uint8_t kOcw3 = 0x08;
constexpr uint8_t kOcw2CommandMask = 0xE0;
constexpr uint8_t kLevelMask = 0x07;
constexpr uint8_t kVectorBaseMask = 0xF8;
constexpr uint8_t kOcw3ReadRegister = 0x02;  // RR: bit 0 (RIS) picks the register
constexpr uint8_t kOcw3ReadIsr = 0x01;
constexpr uint8_t kOcw3Poll = 0x04;
constexpr uint8_t kOcw3SpecialMaskChange = 0x40;  // ESMM: bit 5 (SMM) sets or resets
constexpr uint8_t kOcw3SpecialMaskSet = 0x20;

uint8_t Bit(int level) {
  return static_cast<uint8_t>(1u << level);
}
}  // namespace

void Pic8259::Note(const char* text) {
  if (notes_ != nullptr) notes_->Note(std::string("interrupt controller: ") + text);
}

void Pic8259::Raise(int irq) {
  irr_ = static_cast<uint8_t>(irr_ | Bit(irq));
  Update();
}

int Pic8259::HighestPendingIrq() const {
  // A masked request stays in irr_, so clearing its mask bit later still presents it.
  const uint8_t pending = static_cast<uint8_t>(irr_ & ~imr_);
  // Walks from highest to lowest priority. With lowest_priority_ 7 and level 1 in service, a
  // request on level 0 is returned, while one on level 3 is held off because the walk stops at
  // level 1.
  for (int rank = 0; rank < kLevels; ++rank) {
    const int level = Level(rank);
    if (isr_ & Bit(level)) {
      // A level of equal or higher priority is in service; in the special mask mode only
      // that level itself is held off.
      if (!special_mask_) return -1;
      continue;
    }
    if (pending & Bit(level)) return level;
  }
  return -1;
}

int Pic8259::HighestInService() const {
  for (int rank = 0; rank < kLevels; ++rank) {
    if (isr_ & Bit(Level(rank))) return Level(rank);
  }
  return -1;
}

void Pic8259::Update() {
  const bool out = !poll_ && HighestPendingIrq() >= 0;
  if (out != output_) {
    // Stored before the call, so a listener that asks for the output sees the new state.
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
  irr_ = static_cast<uint8_t>(irr_ & ~Bit(level));
  if (auto_eoi_) {
    // The level just served becomes the lowest; after level 3, level 4 comes first.
    if (rotate_on_auto_eoi_) lowest_priority_ = level;
  } else {
    isr_ = static_cast<uint8_t>(isr_ | Bit(level));
  }
  Update();
  return static_cast<uint8_t>(vector_base_ + level);
}

void Pic8259::WriteCommand(uint8_t value) {
  // Tested first, so ICW1 restarts the initialization whatever state it was in.
  if (value & pic::kIcw1) {
    WriteIcw1(value);
  } else if ((value & kOcwSelect) == kOcw3) {
    WriteOcw3(value);
  } else {
    WriteOcw2(value);
  }
  // An end-of-interrupt, a new priority order or a poll can each change which request may be
  // presented.
  Update();
}

void Pic8259::WriteIcw1(uint8_t value) {
  init_ = Init::kAwaitIcw2;
  single_ = (value & pic::kIcw1Single) != 0;
  expect_icw4_ = (value & pic::kIcw1NeedsIcw4) != 0;
  if (value & pic::kIcw1LevelTriggered) Note("level-triggered requests are taken as edges");
  if (!single_) Note("cascaded controllers are not modelled; this one works alone");
  if (!expect_icw4_) Note("8080 mode (no ICW4) is not modelled; vectors are 8086 ones");
  // Initialization clears the mask and the in-service register and restores the fully
  // nested order; without ICW4, every ICW4 bit is zero.
  imr_ = 0;
  isr_ = 0;
  irr_ = 0;
  read_ = ReadSelect::kIrr;
  poll_ = false;
  special_mask_ = false;
  lowest_priority_ = 7;
  auto_eoi_ = false;
  rotate_on_auto_eoi_ = false;
}

void Pic8259::WriteOcw2(uint8_t value) {
  const int level = value & kLevelMask;
  switch (value & kOcw2CommandMask) {
    case pic::kEoi:
    case pic::kRotateOnEoi: {
      const int in_service = HighestInService();
      if (in_service < 0) {
        // With nothing in service the command is only counted, and the rotating form leaves the
        // order alone.
        ++spurious_eois_;
      } else {
        EndOfInterrupt(in_service, (value & kOcw2CommandMask) == pic::kRotateOnEoi);
      }
      break;
    }
    case pic::kSpecificEoi:
      EndOfInterrupt(level, false);
      break;
    case pic::kRotateOnSpecificEoi:
      EndOfInterrupt(level, true);
      break;
    case pic::kSetPriority:
      lowest_priority_ = level;
      break;
    case pic::kSetRotateInAutoEoi:
      rotate_on_auto_eoi_ = true;
      break;
    case pic::kClearRotateInAutoEoi:
      rotate_on_auto_eoi_ = false;
      break;
    default:
      break;  // 010: no operation
  }
}

void Pic8259::EndOfInterrupt(int level, bool rotate) {
  isr_ = static_cast<uint8_t>(isr_ & ~Bit(level));
  if (rotate) lowest_priority_ = level;
}

void Pic8259::WriteOcw3(uint8_t value) {
  // Without the change bit the mode stays as it is, so selecting a register to read does not
  // disturb it.
  if (value & kOcw3SpecialMaskChange) special_mask_ = (value & kOcw3SpecialMaskSet) != 0;
  if (value & kOcw3Poll) {
    poll_ = true;  // INTR is not raised while the poll is pending
    return;
  }
  if (value & kOcw3ReadRegister) {
    read_ = (value & kOcw3ReadIsr) ? ReadSelect::kIsr : ReadSelect::kIrr;
  }
}

void Pic8259::WriteData(uint8_t value) {
  switch (init_) {
    case Init::kAwaitIcw2:
      // The low three bits are dropped because the level is added there: base 08h and IRQ1 give
      // vector 09h.
      vector_base_ = value & kVectorBaseMask;
      init_ = !single_ ? Init::kAwaitIcw3 : expect_icw4_ ? Init::kAwaitIcw4 : Init::kReady;
      return;
    case Init::kAwaitIcw3:
      // The value of ICW3 is ignored; the step exists so that the bytes after it are not mistaken
      // for it.
      init_ = expect_icw4_ ? Init::kAwaitIcw4 : Init::kReady;
      return;
    case Init::kAwaitIcw4:
      auto_eoi_ = (value & pic::kIcw4AutoEoi) != 0;
      if (!(value & pic::kIcw4Mode8086)) Note("8080 mode is not modelled; vectors are 8086 ones");
      if (value & pic::kIcw4SpecialFullyNested) {
        Note("the special fully nested mode is not modelled; priorities stay fully nested");
      }
      init_ = Init::kReady;
      return;
    case Init::kReady:
      imr_ = value;
      Update();
      return;
  }
}

uint8_t Pic8259::ReadCommand() {
  if (poll_) {
    // A poll lasts for one read. It has to be cleared before Update, which keeps the output low
    // while it is set.
    poll_ = false;
    const int level = HighestPendingIrq();
    if (level < 0) {
      Update();
      return 0;
    }
    irr_ = static_cast<uint8_t>(irr_ & ~Bit(level));
    isr_ = static_cast<uint8_t>(isr_ | Bit(level));
    Update();
    // A request on level 1 reads as 81h; no request reads as 0.
    return static_cast<uint8_t>(pic::kPollRequest | level);
  }
  return read_ == ReadSelect::kIsr ? isr_ : irr_;
}

}  // namespace pc
