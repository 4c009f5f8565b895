// The vector slot table: every interrupt vector the program takes over is hooked through a
// numbered slot, so that all of them can be put back in one step at termination and so
// that the removal of a resident copy can check that each still leads to its handler.
#pragma once

#include <array>
#include <cstdint>

#include "pc/address.h"
#include "pc/runtime/exit_procedure.h"

namespace pc::runtime {
class Runtime;
}

namespace pc::tsr {

struct VectorSlot {
  uint8_t Vector = 0;
  FarPtr SavedVector;  // nil while inactive
  FarPtr NewVector;
  uint8_t Active = 0;
};

class VectorSlots {
 public:
  static constexpr uint8_t kFirstSlot = 1;
  static constexpr uint8_t kLastSlot = 20;

  // The unit's start-up: clears the table and chains its exit procedure, which puts every
  // active hook back.
  explicit VectorSlots(runtime::Runtime& runtime);
  VectorSlots(const VectorSlots&) = delete;
  VectorSlots& operator=(const VectorSlots&) = delete;

  bool HookVector(uint8_t vector, uint8_t slot, FarPtr handler);
  void UnhookVector(uint8_t slot);
  void UnhookAllVectors();
  void ClearVectorSlots();

  // Slots are numbered 1 to 20; read by the removal check.
  const VectorSlot& Slot(uint8_t slot) const { return slots_.at(slot - kFirstSlot); }

 private:
  static bool IsValid(uint8_t slot) { return slot >= kFirstSlot && slot <= kLastSlot; }

  runtime::Runtime& rt_;
  std::array<VectorSlot, kLastSlot> slots_{};
  runtime::ExitProcedure exit_;
};

// INT 21h 35h and 25h as the manager's units make them.
FarPtr GetVectorThroughDos(runtime::Runtime& rt, uint8_t vector);
void SetVectorThroughDos(runtime::Runtime& rt, uint8_t vector, FarPtr handler);

}  // namespace pc::tsr
