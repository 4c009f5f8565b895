// SK: a resident program whose timer entry looks like SideKick's to a program that looks
// for it. At its INT 08h entry address A the four bytes before A are 'S' 'K' 'B' 'I' and
// the byte before them is a NOP (a RETF with /RET, which a careful search takes as "not
// SideKick"). Within the 100 bytes after A comes the instruction sequence pop DS; mov
// BX,CS; cmp AX,BX (1Fh 8Ch CBh 3Bh C3h) and then its conditional jump 74h (75h with
// /NOJMP, which a patcher must leave alone); /TWICE puts a second copy further on.
//
// The routine at A reads its jump bytes from memory on every tick: while one of them is
// still a conditional jump the tick counts as blocked, once all are short jumps (EBh) it
// counts as passed; either way it chains to the previous INT 08h handler. The counters
// and the previous handler lie after the code, at the offsets below from A.
#pragma once

#include <cstdint>

#include "pc/dos/dos_program.h"

namespace pc::shell {

namespace sk_layout {
inline constexpr uint16_t kSignatureBytes = 4;      // 'S','K','B','I' at A-4..A-1
inline constexpr uint16_t kGuardFromEntry = 5;      // the byte at A-5
inline constexpr uint16_t kFirstPattern = 0x10;     // from A
inline constexpr uint16_t kSecondPattern = 0x30;    // from A, with /TWICE
inline constexpr uint16_t kPatternBytes = 5;        // the jump byte follows
inline constexpr uint16_t kPreviousHandler = 0x70;  // far pointer
inline constexpr uint16_t kBlockedTicks = 0x74;     // word
inline constexpr uint16_t kPassedTicks = 0x76;      // word
inline constexpr uint16_t kEnd = 0x78;

inline constexpr uint8_t kNop = 0x90;
inline constexpr uint8_t kReturnFar = 0xCB;
inline constexpr uint8_t kJumpIfEqual = 0x74;
inline constexpr uint8_t kJumpIfNotEqual = 0x75;
inline constexpr uint8_t kJumpShort = 0xEB;
inline constexpr uint8_t kJumpDisplacement = 0x03;
}  // namespace sk_layout

}  // namespace pc::shell
