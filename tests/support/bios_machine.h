// A machine after power-on, driven synchronously from the test's own thread: a test sets
// registers and calls an interrupt as a program would, then checks what came back.
#pragma once

#include "pc/bios/bios_data_area.h"
#include "pc/machine.h"

namespace pc::testing {

class BiosMachine {
 public:
  explicit BiosMachine(MachineConfig config = {}) : m(std::move(config)) {
    m.PowerOnReset();
    // A test that waits for something that never comes fails instead of hanging.
    m.SetTimeLimit(m.now() + TicksFromSeconds(60));
    // A stack of its own, away from the BIOS's.
    m.regs().ss = 0x2000;
    m.regs().sp = 0xFFFE;
  }

  Registers& r() { return m.regs(); }
  // INT n with the registers as set; returns the registers as the handler left them.
  Registers& Int(uint8_t vector) {
    m.cpu().Interrupt(vector);
    return m.regs();
  }
  uint8_t Bda(uint16_t offset) { return m.memory().Peek(bda::At(offset).Linear()); }
  uint16_t BdaWord(uint16_t offset) { return m.memory().PeekWord(bda::At(offset).Linear()); }
  void RunFor(PitTicks t) { m.cpu().WaitUntil(m.now() + t); }

  Machine m;
};

}  // namespace pc::testing
