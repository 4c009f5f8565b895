// Control transfers that never return, carried as exceptions to the frame that owns them.
#pragma once

#include <stdexcept>
#include <string>

namespace pc {

// A broken invariant inside the simulated PC: a jump to an address with no code, an
// unbalanced stack, an unimplemented service. The report says where and what.
class MachineFault : public std::runtime_error {
 public:
  explicit MachineFault(const std::string& report) : std::runtime_error(report) {}
};

// The host switched the machine off; unwinds the machine thread.
class PowerOff {};

// Control reached the ROM's start-up (the reset vector's jump: Ctrl-Alt-Del, or a program
// restarting the PC). Unwinds the machine thread to Machine::Boot, which resets the
// machine and boots it again.
class Restart {};

[[noreturn]] void Fault(const std::string& report);

}  // namespace pc
