// Ctrl-Break switched off for the length of an edit or question, and put back however the
// scope ends: a popup left early must not leave it off.
#pragma once

#include <cstdint>

#include "tsr/pc_variable.h"

namespace pc::prompts {

class BreakCheckOff {
 public:
  explicit BreakCheckOff(tsr::PcByte& enabled) : enabled_(enabled), old_(enabled) { enabled_ = 0; }
  ~BreakCheckOff() { enabled_ = old_; }
  BreakCheckOff(const BreakCheckOff&) = delete;
  BreakCheckOff& operator=(const BreakCheckOff&) = delete;

 private:
  tsr::PcByte& enabled_;
  uint8_t old_;
};

}  // namespace pc::prompts
