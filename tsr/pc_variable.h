// Variables that live in PC memory: a view names a byte, word or far pointer at a fixed
// address and reads or writes it through the machine's memory on every use, so resident
// code and other programs see the same value the C++ code does.
#pragma once

#include <cstdint>

#include "pc/address.h"
#include "pc/memory.h"

namespace pc::tsr {

template <typename T>
class PcVariable {
 public:
  PcVariable(Memory& memory, FarPtr at) : memory_(&memory), at_(at) {}
  PcVariable(const PcVariable&) = default;
  // Assigning one view to another copies the value, not the address.
  PcVariable& operator=(const PcVariable& other) { return *this = other.Get(); }

  T Get() const {
    if constexpr (sizeof(T) == 1) {
      return memory_->ReadByte(at_);
    } else if constexpr (sizeof(T) == 2) {
      return memory_->ReadWord(at_);
    } else {
      return memory_->ReadFarPtr(at_);
    }
  }
  void Set(T value) {
    if constexpr (sizeof(T) == 1) {
      memory_->WriteByte(at_, value);
    } else if constexpr (sizeof(T) == 2) {
      memory_->WriteWord(at_, value);
    } else {
      memory_->WriteFarPtr(at_, value);
    }
  }
  operator T() const { return Get(); }  // NOLINT: reads like the variable it names
  PcVariable& operator=(T value) {
    Set(value);
    return *this;
  }
  FarPtr address() const { return at_; }

 private:
  Memory* memory_;
  FarPtr at_;
};

using PcByte = PcVariable<uint8_t>;
using PcWord = PcVariable<uint16_t>;
using PcFarPtr = PcVariable<FarPtr>;

}  // namespace pc::tsr
