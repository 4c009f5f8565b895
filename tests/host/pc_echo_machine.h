// Machines for the front end's tests that need no DOS: an operating system of one loop
// that reads keys through INT 16h and writes them back through the BIOS teletype (so
// typing shows on the screen and a typed BEL beeps), and one that faults soon after boot.
#pragma once

#include <string_view>

#include "pc/bios/bios_data_area.h"
#include "pc/machine.h"
#include "pc/machine_config.h"

namespace pc::host::testing {

namespace echo {
inline constexpr uint8_t kKeyboardVector = 0x16;
inline constexpr uint8_t kVideoVector = 0x10;
inline constexpr uint8_t kReadKey = 0x00;
inline constexpr uint8_t kTeletype = 0x0E;
inline constexpr uint16_t kPageAndColour = 0x0007;
inline constexpr uint8_t kCarriageReturn = '\r';
inline constexpr uint8_t kLineFeed = '\n';
inline constexpr FarPtr kNowhere{0x4000, 0x0000};
}  // namespace echo

inline void Teletype(Machine& m, uint8_t ch) {
  m.regs().set_ah(echo::kTeletype);
  m.regs().set_al(ch);
  m.regs().bx = echo::kPageAndColour;
  m.cpu().Interrupt(echo::kVideoVector);
}

inline MachineConfig EchoMachine(AdapterType adapter = AdapterType::kVga) {
  MachineConfig config;
  config.adapter = adapter;
  config.boot = [](Machine& m) {
    for (const char c : std::string_view("echo>")) Teletype(m, static_cast<uint8_t>(c));
    while (true) {
      m.regs().set_ah(echo::kReadKey);
      m.cpu().Interrupt(echo::kKeyboardVector);
      const uint8_t ch = m.regs().al();
      Teletype(m, ch);
      if (ch == echo::kCarriageReturn) Teletype(m, echo::kLineFeed);
    }
  };
  return config;
}

// Faults by calling the stub of a routine whose program has ended, at kNowhere.
inline MachineConfig FaultingMachine(PitTicks after) {
  MachineConfig config;
  config.boot = [after](Machine& m) {
    m.cpu().WaitUntil(m.now() + after);
    CodeArea code(m, echo::kNowhere, 0x10);
    code.Bind("ended", [](Machine&) {});
    code.ReleaseAll();
    m.cpu().CallFar(echo::kNowhere);
  };
  return config;
}

}  // namespace pc::host::testing
