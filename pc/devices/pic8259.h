// The 8259A programmable interrupt controller, in the single-controller set-up of the PC:
// eight request lines, fixed priority (IRQ0 highest), an interrupt mask register, and an
// in-service register that holds off requests of equal or lower priority until an
// end-of-interrupt command arrives. It knows nothing of ports: the board maps them.
#pragma once

#include <cstdint>
#include <functional>

namespace pc {

class Pic8259 {
 public:
  // Called whenever the output line (INTR to the CPU) may have changed.
  void SetOutputListener(std::function<void(bool)> listener) { listener_ = std::move(listener); }

  // A device's request line rises (edge-triggered, as the PC programs it).
  void Raise(int irq);

  // The CPU acknowledges: the highest pending request goes in service; returns its vector.
  uint8_t Acknowledge();

  // Command port (A0 = 0) and data port (A0 = 1).
  void WriteCommand(uint8_t value);
  void WriteData(uint8_t value);
  uint8_t ReadCommand() const;  // IRR or ISR, as selected by OCW3
  uint8_t ReadData() const { return imr_; }

  uint8_t irr() const { return irr_; }
  uint8_t isr() const { return isr_; }
  uint8_t imr() const { return imr_; }
  uint8_t vector_base() const { return vector_base_; }
  bool output() const { return output_; }
  uint64_t spurious_eois() const { return spurious_eois_; }

 private:
  int HighestPendingIrq() const;  // -1 when none may be presented now
  void Update();

  std::function<void(bool)> listener_;
  uint8_t irr_ = 0;
  uint8_t isr_ = 0;
  uint8_t imr_ = 0xFF;  // all masked until the BIOS sets it up
  uint8_t vector_base_ = 0x08;
  bool read_isr_ = false;
  int init_step_ = 0;  // ICW2..ICW4 still expected
  bool expect_icw4_ = false;
  bool output_ = false;
  uint64_t spurious_eois_ = 0;
};

namespace pic {
inline constexpr uint8_t kEoi = 0x20;          // non-specific end-of-interrupt (OCW2)
inline constexpr uint8_t kSpecificEoi = 0x60;  // plus the level
inline constexpr uint8_t kReadIrr = 0x0A;      // OCW3
inline constexpr uint8_t kReadIsr = 0x0B;
inline constexpr uint8_t kIcw1 = 0x10;
inline constexpr uint8_t kIcw1NeedsIcw4 = 0x01;
inline constexpr uint8_t kIcw1Single = 0x02;
inline constexpr int kTimerIrq = 0;
inline constexpr int kKeyboardIrq = 1;
}  // namespace pic

}  // namespace pc
