// The 8259A programmable interrupt controller, in the single-controller set-up of the PC:
// eight request lines, an interrupt mask register, and an in-service register that holds
// off requests of equal or lower priority until an end-of-interrupt command arrives. It
// models the programming real programs use: fully nested or rotating priority, specific
// and non-specific end-of-interrupt, automatic end-of-interrupt, the poll command and the
// special mask mode. What it does not model (cascaded controllers, level-triggered
// requests, 8080 mode, the special fully nested mode) is named once in a note. It knows
// nothing of ports: the board maps them.
#pragma once

#include <cstdint>
#include <functional>

namespace pc {

class Notes;

class Pic8259 {
 public:
  // Where the initialization sequence stands: ICW1 starts it, ICW2 (the vector base)
  // always follows, ICW3 only for cascaded controllers, ICW4 when ICW1 asked for it.
  enum class Init : uint8_t { kReady, kAwaitIcw2, kAwaitIcw3, kAwaitIcw4 };
  // What a read of the command port returns.
  enum class ReadSelect : uint8_t { kIrr, kIsr };

  // Called whenever the output line (INTR to the CPU) may have changed.
  void SetOutputListener(std::function<void(bool)> listener) { listener_ = std::move(listener); }
  // Where programming this controller does not model goes.
  void SetNotes(Notes* notes) { notes_ = notes; }

  // A device's request line rises (edge-triggered, as the PC programs it).
  void Raise(int irq);

  // The CPU acknowledges: the highest pending request goes in service (or, with automatic
  // end-of-interrupt, is ended at once); returns its vector.
  uint8_t Acknowledge();

  // Command port (A0 = 0) and data port (A0 = 1).
  void WriteCommand(uint8_t value);
  void WriteData(uint8_t value);
  // IRR or ISR as selected by OCW3; after a poll command, the poll word (bit 7: a request
  // was there; bits 0-2: its level), which acknowledges that request as INTA would.
  uint8_t ReadCommand();
  uint8_t ReadData() const { return imr_; }

  uint8_t irr() const { return irr_; }
  uint8_t isr() const { return isr_; }
  uint8_t imr() const { return imr_; }
  uint8_t vector_base() const { return vector_base_; }
  Init init() const { return init_; }
  bool auto_eoi() const { return auto_eoi_; }
  bool special_mask() const { return special_mask_; }
  // The level of lowest priority: 7 in the fully nested order, moved by rotation.
  int lowest_priority() const { return lowest_priority_; }
  bool output() const { return output_; }
  uint64_t spurious_eois() const { return spurious_eois_; }

 private:
  int HighestPendingIrq() const;  // -1 when none may be presented now
  int HighestInService() const;   // -1 when none is
  int Level(int rank) const { return (lowest_priority_ + 1 + rank) % 8; }
  void EndOfInterrupt(int level, bool rotate);
  void Update();
  void WriteIcw1(uint8_t value);
  void WriteOcw2(uint8_t value);
  void WriteOcw3(uint8_t value);
  void Note(const char* text);

  std::function<void(bool)> listener_;
  Notes* notes_ = nullptr;
  uint8_t irr_ = 0;
  uint8_t isr_ = 0;
  uint8_t imr_ = 0xFF;  // all masked until the BIOS sets it up
  uint8_t vector_base_ = 0x08;
  Init init_ = Init::kReady;
  bool single_ = true;
  bool expect_icw4_ = false;
  ReadSelect read_ = ReadSelect::kIrr;
  bool poll_ = false;
  bool auto_eoi_ = false;
  bool rotate_on_auto_eoi_ = false;
  bool special_mask_ = false;
  int lowest_priority_ = 7;
  bool output_ = false;
  uint64_t spurious_eois_ = 0;
};

namespace pic {
// OCW2: end-of-interrupt and priority commands (R, SL, EOI in bits 7..5, a level in 2..0).
inline constexpr uint8_t kEoi = 0x20;                  // non-specific end-of-interrupt
inline constexpr uint8_t kSpecificEoi = 0x60;          // plus the level
inline constexpr uint8_t kRotateOnEoi = 0xA0;          // non-specific, and rotate
inline constexpr uint8_t kRotateOnSpecificEoi = 0xE0;  // plus the level
inline constexpr uint8_t kSetPriority = 0xC0;          // plus the level of lowest priority
inline constexpr uint8_t kSetRotateInAutoEoi = 0x80;
inline constexpr uint8_t kClearRotateInAutoEoi = 0x00;
// OCW3.
inline constexpr uint8_t kReadIrr = 0x0A;
inline constexpr uint8_t kReadIsr = 0x0B;
inline constexpr uint8_t kPoll = 0x0C;
inline constexpr uint8_t kSetSpecialMask = 0x68;
inline constexpr uint8_t kResetSpecialMask = 0x48;
// ICW1 and ICW4.
inline constexpr uint8_t kIcw1 = 0x10;
inline constexpr uint8_t kIcw1NeedsIcw4 = 0x01;
inline constexpr uint8_t kIcw1Single = 0x02;
inline constexpr uint8_t kIcw1LevelTriggered = 0x08;
inline constexpr uint8_t kIcw4Mode8086 = 0x01;
inline constexpr uint8_t kIcw4AutoEoi = 0x02;
inline constexpr uint8_t kIcw4SpecialFullyNested = 0x10;
inline constexpr uint8_t kPollRequest = 0x80;  // in the poll word
inline constexpr int kTimerIrq = 0;
inline constexpr int kKeyboardIrq = 1;
}  // namespace pic

}  // namespace pc
