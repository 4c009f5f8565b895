// A small 8086 disassembler for fault reports and the instruction trace: one instruction
// at a far address, read without charging time, in Intel syntax ("mov ax, [bp+06h]").
#pragma once

#include <cstdint>
#include <string>

#include "pc/address.h"

namespace pc {

class Memory;

struct Disassembly {
  std::string text;
  uint16_t length = 0;  // bytes, prefixes included
};

Disassembly Disassemble(const Memory& memory, FarPtr at);

}  // namespace pc
