/*
 * Redirects interrupt vectors through DOS and keeps what each held, so that they can be put back.
 * Hooking fills a numbered slot, unhooking empties it, and the constructor installs an exit
 * procedure that unhooks whatever is still active.
 */
#include "tsr/vector_slots.h"

#include "pc/dos/dos_data_layout.h"
#include "pc/runtime/runtime.h"

namespace pc::tsr {

using runtime::DosRegisters;

FarPtr GetVectorThroughDos(runtime::Runtime& rt, uint8_t vector) {
  const DosRegisters out = rt.Dos({.ax = DosRegisters::Function(dos::fn::kGetVector, vector)});
  return FarPtr(out.es, out.bx);
}

void SetVectorThroughDos(runtime::Runtime& rt, uint8_t vector, FarPtr handler) {
  rt.Dos({.ax = DosRegisters::Function(dos::fn::kSetVector, vector),
          .dx = handler.offset(),
          .ds = handler.segment()});
}

VectorSlots::VectorSlots(runtime::Runtime& runtime) : rt_(runtime) {
  ClearVectorSlots();
  exit_.Install(rt_, "vector slots: exit", [this] { UnhookAllVectors(); });
}

bool VectorSlots::HookVector(uint8_t vector, uint8_t slot, FarPtr handler) {
  if (!IsValid(slot)) return false;
  VectorSlot& s = slots_[slot - kFirstSlot];
  // Reusing an active slot would lose the handler it has to restore.
  if (s.Active == 1) return false;
  s.Vector = vector;
  s.SavedVector = GetVectorThroughDos(rt_, vector);
  SetVectorThroughDos(rt_, vector, handler);
  s.NewVector = handler;
  s.Active = 1;
  return true;
}

void VectorSlots::UnhookVector(uint8_t slot) {
  if (!IsValid(slot)) return;
  VectorSlot& s = slots_[slot - kFirstSlot];
  if (s.Active != 1) return;
  SetVectorThroughDos(rt_, s.Vector, s.SavedVector);
  s.Active = 0;
  s.SavedVector = FarPtr();
}

void VectorSlots::UnhookAllVectors() {
  // Goes from the last slot down: if two slots hooked one vector in ascending order, the lower
  // slot holds the original handler and must be restored last.
  for (uint8_t slot = kLastSlot; slot >= kFirstSlot; --slot) UnhookVector(slot);
}

void VectorSlots::ClearVectorSlots() {
  slots_.fill(VectorSlot{});
}

}  // namespace pc::tsr
