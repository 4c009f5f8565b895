/*
 * Keeps the table of C++ routines that stubs call by index, and sets aside the PC memory those
 * stubs occupy. A code area reserves bytes, has the machine bind the routine there and remembers
 * its index, so that a program's routines can be released together. A released slot becomes free
 * for reuse only when no call of it is in progress.
 */
#include "pc/cpu/native.h"

#include <array>

#include "pc/fault.h"
#include "pc/machine.h"

namespace pc {

uint16_t NativeTable::Add(std::string name, NativeFn fn, LinearAddress at) {
  if (!released_.empty()) {
    const uint16_t index = released_.back();
    released_.pop_back();
    // Assigning the whole struct also resets the released mark and the call count; by_index_
    // already points at this slot.
    routines_[index] = {std::move(name), std::move(fn), at};
    return index;
  }
  if (routines_.size() >= 0xFFFF) Fault("too many native routines");
  routines_.push_back({std::move(name), std::move(fn), at});
  by_index_.push_back(&routines_.back());
  return static_cast<uint16_t>(routines_.size() - 1);
}

void NativeTable::Release(uint16_t index) {
  // A second release must do nothing, or the index would be listed as free twice and two routines
  // would share a slot.
  if (index >= routines_.size() || routines_[index].released) return;
  NativeRoutine& routine = routines_[index];
  routine.released = true;
  routine.name += " (released)";
  if (routine.running == 0) {
    routine.fn = nullptr;
    released_.push_back(index);
  }
}

void NativeTable::Recycle(NativeRoutine& routine, uint16_t index) {
  if (routine.fn) {
    routine.fn = nullptr;
    released_.push_back(index);
  }
}

CodeArea::CodeArea(Machine& machine, FarPtr base, uint16_t size)
    : machine_(machine), base_(base), size_(size) {}

FarPtr CodeArea::Reserve(uint16_t length) {
  // Summed in 32 bits so that it cannot wrap: FFF0h used and 20h more give 10010h, not 10h.
  if (static_cast<uint32_t>(used_) + length > size_) {
    Fault("code area at " + base_.ToString() + " is full (" + std::to_string(size_) + " bytes)");
  }
  const FarPtr at = base_ + used_;
  used_ = static_cast<uint16_t>(used_ + length);
  return at;
}

FarPtr CodeArea::Bind(std::string name, NativeFn fn, NativeReturn ret) {
  constexpr uint16_t kLongestReturn = 3;
  // Seven bytes whatever the ending, so a shorter return leaves a gap.
  const FarPtr at = Reserve(kStubLength + kLongestReturn);
  bound_.push_back(machine_.BindNative(at, std::move(name), std::move(fn), ret));
  return at;
}

FarPtr CodeArea::Place(std::span<const uint8_t> bytes) {
  const FarPtr at = Reserve(static_cast<uint16_t>(bytes.size()));
  machine_.memory().PokeBlock(at.Linear(), bytes);
  return at;
}

}  // namespace pc

namespace pc {

void CodeArea::ReleaseAll() {
  for (uint16_t index : bound_) machine_.natives().Release(index);
  bound_.clear();
}

}  // namespace pc
