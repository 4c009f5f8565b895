// The ROM a board is built with. The machine makes it once, runs its power-on self test at
// each reset and keeps it for its whole life; what the ROM does is the BIOS's business
// (pc/bios), which the machine neither includes nor links: whoever builds a machine names
// the BIOS's MakeFirmware (the default argument of Machine and Driver does), so a unit that
// builds one links pc_bios.
#pragma once

#include <cstdint>
#include <memory>

#include "pc/address.h"

namespace pc {

class Machine;

namespace rom {
// Where the 8086 starts after a reset: the ROM's last paragraph.
inline constexpr FarPtr kResetVector{0xF000, 0xFFF0};
// The interrupt the self test ends with: the bootstrap loader.
inline constexpr uint8_t kBootstrapVector = 0x19;
}  // namespace rom

class Firmware {
 public:
  virtual ~Firmware() = default;
  // Vectors, data area, ROM identification, devices, initial video mode.
  virtual void PowerOnSelfTest() = 0;
};

// The BIOS for a machine; defined by the BIOS (pc/bios/bios.cpp).
std::unique_ptr<Firmware> MakeFirmware(Machine& machine);

// How a machine makes its ROM.
using FirmwareMaker = std::unique_ptr<Firmware> (*)(Machine& machine);

}  // namespace pc
