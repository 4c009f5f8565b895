// Names for the 8086 opcode bytes that the machine's own code places in memory (return
// instructions after stubs, a far jump at the reset vector, a PSP's INT 20h) and that the
// interpreter singles out.
#pragma once

#include <cstdint>

namespace pc::opcode {

inline constexpr uint8_t kEsPrefix = 0x26;
inline constexpr uint8_t kCsPrefix = 0x2E;
inline constexpr uint8_t kSsPrefix = 0x36;
inline constexpr uint8_t kDsPrefix = 0x3E;
inline constexpr uint8_t kPopCs = 0x0F;  // on the 8086; also the first byte of a native stub
inline constexpr uint8_t kNop = 0x90;
inline constexpr uint8_t kCallFar = 0x9A;
inline constexpr uint8_t kWait = 0x9B;
inline constexpr uint8_t kPushf = 0x9C;
inline constexpr uint8_t kPopf = 0x9D;
inline constexpr uint8_t kMovsb = 0xA4;
inline constexpr uint8_t kMovsw = 0xA5;
inline constexpr uint8_t kRetfImm = 0xCA;
inline constexpr uint8_t kRetf = 0xCB;
inline constexpr uint8_t kInt3 = 0xCC;
inline constexpr uint8_t kInt = 0xCD;
inline constexpr uint8_t kInto = 0xCE;
inline constexpr uint8_t kIret = 0xCF;
inline constexpr uint8_t kJmpFar = 0xEA;
inline constexpr uint8_t kLock = 0xF0;
inline constexpr uint8_t kRepne = 0xF2;
inline constexpr uint8_t kRep = 0xF3;
inline constexpr uint8_t kHlt = 0xF4;
inline constexpr uint8_t kCli = 0xFA;
inline constexpr uint8_t kSti = 0xFB;

}  // namespace pc::opcode
