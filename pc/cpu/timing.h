// 8086 clock counts by instruction form, as the chip's documentation gives them (without
// the waits for the prefetch queue). Memory forms add the effective-address time.
#pragma once

#include <cstdint>

namespace pc::timing {

inline constexpr uint32_t kPrefix = 2;
inline constexpr uint32_t kAluRegReg = 3;
inline constexpr uint32_t kAluRegMem = 9;
inline constexpr uint32_t kAluMemReg = 16;
inline constexpr uint32_t kAluAccImm = 4;
inline constexpr uint32_t kAluRegImm = 4;
inline constexpr uint32_t kAluMemImm = 17;
// CMP only reads its operand, so it is spared the write-back that kAluMemImm includes: 10 clocks
// against 17.
inline constexpr uint32_t kCmpMemImm = 10;
inline constexpr uint32_t kTestRegImm = 5;
inline constexpr uint32_t kTestMemImm = 11;
inline constexpr uint32_t kMovRegReg = 2;
inline constexpr uint32_t kMovRegMem = 8;
inline constexpr uint32_t kMovMemReg = 9;
inline constexpr uint32_t kMovRegImm = 4;
inline constexpr uint32_t kMovMemImm = 10;
// The accumulator's direct-address form takes 10 clocks in all on the chip, with no
// effective-address time on top.
inline constexpr uint32_t kMovAccMem = 10;
inline constexpr uint32_t kPushReg = 11;
inline constexpr uint32_t kPushSeg = 10;
inline constexpr uint32_t kPushMem = 16;
inline constexpr uint32_t kPopReg = 8;
inline constexpr uint32_t kPopMem = 17;
inline constexpr uint32_t kPushf = 10;
inline constexpr uint32_t kPopf = 8;
inline constexpr uint32_t kXchgAcc = 3;
inline constexpr uint32_t kXchgRegReg = 4;
inline constexpr uint32_t kXchgMemReg = 17;
inline constexpr uint32_t kIncReg16 = 2;
inline constexpr uint32_t kIncReg8 = 3;
inline constexpr uint32_t kIncMem = 15;
inline constexpr uint32_t kNegReg = 3;
inline constexpr uint32_t kNegMem = 16;
inline constexpr uint32_t kLea = 2;
inline constexpr uint32_t kLoadFarPtr = 16;
inline constexpr uint32_t kCbw = 2;
inline constexpr uint32_t kCwd = 5;
inline constexpr uint32_t kFlagsByte = 4;  // LAHF, SAHF
inline constexpr uint32_t kFlagOp = 2;     // CLC STC CMC CLI STI CLD STD
inline constexpr uint32_t kDecimalAdjust = 4;
inline constexpr uint32_t kAscii = 8;  // AAA, AAS
inline constexpr uint32_t kAam = 83;
inline constexpr uint32_t kAad = 60;
inline constexpr uint32_t kSalc = 4;
inline constexpr uint32_t kXlat = 11;
inline constexpr uint32_t kNop = 3;
inline constexpr uint32_t kWait = 3;
// Covers the instruction alone. The time spent stopped comes from WaitWhileHalted, which moves the
// clock from event to event.
inline constexpr uint32_t kHlt = 2;
inline constexpr uint32_t kEsc = 2;
inline constexpr uint32_t kEscMem = 8;
// On the chip the multiply and divide times vary with the operands; each constant is one figure
// from within the range, such as 85 for an 8-bit DIV that takes 80 to 90.
inline constexpr uint32_t kMul8 = 73;
inline constexpr uint32_t kMul16 = 125;
inline constexpr uint32_t kImul8 = 89;
inline constexpr uint32_t kImul16 = 141;
inline constexpr uint32_t kDiv8 = 85;
inline constexpr uint32_t kDiv16 = 153;
inline constexpr uint32_t kIdiv8 = 107;
inline constexpr uint32_t kIdiv16 = 175;
inline constexpr uint32_t kMulDivMem = 6;  // extra for a memory operand, beside the EA
inline constexpr uint32_t kShiftReg1 = 2;
inline constexpr uint32_t kShiftMem1 = 15;
inline constexpr uint32_t kShiftRegCl = 8;
inline constexpr uint32_t kShiftMemCl = 20;
// Added for each bit of the count in CL: shifting a register by 5 takes 8 + 5 * 4 = 28 clocks.
inline constexpr uint32_t kShiftPerBit = 4;
inline constexpr uint32_t kJccTaken = 16;
inline constexpr uint32_t kJccNotTaken = 4;
inline constexpr uint32_t kJmpNear = 15;
inline constexpr uint32_t kJmpFar = 15;
inline constexpr uint32_t kJmpReg = 11;
inline constexpr uint32_t kJmpMem = 18;
inline constexpr uint32_t kJmpFarMem = 24;
inline constexpr uint32_t kCallNear = 19;
inline constexpr uint32_t kCallFar = 28;
inline constexpr uint32_t kCallReg = 16;
inline constexpr uint32_t kCallMem = 21;
inline constexpr uint32_t kCallFarMem = 37;
inline constexpr uint32_t kRetNear = 8;
inline constexpr uint32_t kRetNearImm = 12;
inline constexpr uint32_t kRetFar = 18;
inline constexpr uint32_t kRetFarImm = 17;
inline constexpr uint32_t kLoopTaken = 17;
inline constexpr uint32_t kLoopNotTaken = 5;
inline constexpr uint32_t kLoopzTaken = 18;
inline constexpr uint32_t kLoopzNotTaken = 6;
// A LOOPNZ that falls through takes 5 clocks on the 8086, the same as kLoopNotTaken.
inline constexpr uint32_t kLoopnzTaken = 19;
inline constexpr uint32_t kJcxzTaken = 18;
inline constexpr uint32_t kJcxzNotTaken = 6;
inline constexpr uint32_t kInt = 51;
inline constexpr uint32_t kInt3 = 52;
inline constexpr uint32_t kIntoTaken = 53;
inline constexpr uint32_t kIntoNotTaken = 4;
inline constexpr uint32_t kIret = 24;
// TakeHardwareInterrupt puts this on the clock itself, whereas the INT figures are returned by
// ExecuteInterruptInstruction as the cost of the instruction.
inline constexpr uint32_t kHardwareInterrupt = 61;
inline constexpr uint32_t kPortImm = 10;
inline constexpr uint32_t kPortDx = 8;
// String instructions: once, and per repetition under REP after a set-up time.
inline constexpr uint32_t kRepSetup = 9;
// ExecuteString advances the clock by the Rep figure for each element and returns kRepSetup: REP
// MOVSB with CX = 10 takes 9 + 10 * 17 = 179 clocks, and with CX = 0 just 9. A run stopped midway
// pays the set-up again when it resumes.
inline constexpr uint32_t kMovs = 18, kMovsRep = 17;
// The element that ends a REPE or REPNE run is charged too: REPE CMPSB with its first mismatch at
// the third element takes 9 + 3 * 22 = 75.
inline constexpr uint32_t kCmps = 22, kCmpsRep = 22;
inline constexpr uint32_t kScas = 15, kScasRep = 15;
// Here a repetition costs more than a single execution, unlike the other string instructions.
inline constexpr uint32_t kLods = 12, kLodsRep = 13;
inline constexpr uint32_t kStos = 11, kStosRep = 10;

}  // namespace pc::timing
