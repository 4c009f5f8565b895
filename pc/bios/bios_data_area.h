// Addresses the BIOS owns: its data area at segment 0040h, the ROM identification bytes,
// and the interrupt vectors it serves.
#pragma once

#include <cstdint>

#include "pc/address.h"
#include "pc/firmware.h"

namespace pc {

namespace bda {
inline constexpr uint16_t kSegment = 0x0040;
inline constexpr uint16_t kSerialBase = 0x0000;    // 4 words: I/O base of COM1-COM4, 0 = none
inline constexpr uint16_t kPrinterBase = 0x0008;   // 3 words: I/O base of LPT1-LPT3, 0 = none
inline constexpr uint16_t kEquipment = 0x0010;     // word
inline constexpr uint16_t kMemorySizeKb = 0x0013;  // word
inline constexpr uint16_t kShiftFlags = 0x0017;
inline constexpr uint16_t kShiftFlags2 = 0x0018;
inline constexpr uint16_t kAltKeypad = 0x0019;
inline constexpr uint16_t kKeyboardHead = 0x001A;  // word: offset from 0040h
inline constexpr uint16_t kKeyboardTail = 0x001C;
inline constexpr uint16_t kKeyboardBuffer = 0x001E;  // 16 words up to 003Eh
inline constexpr uint16_t kKeyboardBufferEnd = 0x003E;
inline constexpr uint16_t kVideoMode = 0x0049;
inline constexpr uint16_t kColumns = 0x004A;          // word
inline constexpr uint16_t kPageSize = 0x004C;         // word: bytes in a page
inline constexpr uint16_t kPageOffset = 0x004E;       // word: byte offset of the active page
inline constexpr uint16_t kCursorPositions = 0x0050;  // 8 words: row high, column low
inline constexpr uint16_t kCursorShape = 0x0060;      // word: start line high, end line low
inline constexpr uint16_t kActivePage = 0x0062;
inline constexpr uint16_t kCrtcBase = 0x0063;  // word: 3B4h or 3D4h
inline constexpr uint16_t kModeControl = 0x0065;
inline constexpr uint16_t kPalette = 0x0066;
inline constexpr uint16_t kTickCount = 0x006C;      // dword
inline constexpr uint32_t kTicksPerDay = 0x1800B0;  // where the tick count rolls over
inline constexpr uint16_t kMidnight = 0x0070;
inline constexpr uint16_t kBreakFlag = 0x0071;  // bit 7: Ctrl-Break was pressed
inline constexpr uint16_t kResetFlag = 0x0072;
inline constexpr uint16_t kWarmStartFlag = 0x1234;        // in kResetFlag: a restart, not power-on
inline constexpr uint16_t kPrinterTimeOut = 0x0078;       // 3 bytes, one per printer
inline constexpr uint16_t kSerialTimeOut = 0x007C;        // 4 bytes, one per serial port
inline constexpr uint16_t kKeyboardBufferStart = 0x0080;  // word
inline constexpr uint16_t kKeyboardBufferLimit = 0x0082;  // word
inline constexpr uint16_t kRowsMinusOne = 0x0084;
inline constexpr uint16_t kCharHeight = 0x0085;  // word
inline constexpr uint16_t kEgaInfo = 0x0087;
inline constexpr uint16_t kEgaSwitches = 0x0088;
inline constexpr uint16_t kVgaFlags = 0x0089;
inline constexpr uint16_t kDisplayCombination = 0x008A;
inline constexpr uint16_t kKeyboardFlags3 = 0x0096;  // bit 4: enhanced keyboard, bit 1: E0 seen
inline constexpr uint16_t kKeyboardLeds = 0x0097;
inline constexpr uint16_t kPrintScreenStatus = 0x0100;  // 0050h:0000h

// Fields of the equipment word (INT 11h).
namespace equipment {
inline constexpr uint16_t kSerialCount = 0x0E00;   // bits 9-11
inline constexpr uint16_t kPrinterCount = 0xC000;  // bits 14-15
}  // namespace equipment

constexpr FarPtr At(uint16_t offset) {
  return FarPtr(kSegment, offset);
}
}  // namespace bda

namespace rom {
inline constexpr uint16_t kSegment = 0xF000;
inline constexpr FarPtr kCodeArea{0xF000, 0xE000};
inline constexpr uint16_t kCodeAreaSize = 0x1A6E;  // up to the graphics characters
// The first half of the 8x8 font, which the CGA's graphics modes draw characters 00h..7Fh
// with; programs find it at this address of the PC's ROM.
inline constexpr FarPtr kGraphicsFont{0xF000, 0xFA6E};
inline constexpr FarPtr kCompaqId{0xF000, 0xFFEA};
inline constexpr FarPtr kZenithId{0xFB00, 0x0000};
inline constexpr FarPtr kDate{0xF000, 0xFFF5};
inline constexpr FarPtr kModelByte{0xF000, 0xFFFE};
inline constexpr uint8_t kModelAt = 0xFC;
}  // namespace rom

namespace vec {
inline constexpr uint8_t kDivideError = 0x00;
inline constexpr uint8_t kNmi = 0x02;
inline constexpr uint8_t kPrintScreen = 0x05;
inline constexpr uint8_t kTimerIrq = 0x08;
inline constexpr uint8_t kKeyboardIrq = 0x09;
inline constexpr uint8_t kVideo = 0x10;
inline constexpr uint8_t kEquipment = 0x11;
inline constexpr uint8_t kMemorySize = 0x12;
inline constexpr uint8_t kDisk = 0x13;
inline constexpr uint8_t kSerial = 0x14;
inline constexpr uint8_t kSystem = 0x15;
inline constexpr uint8_t kKeyboard = 0x16;
inline constexpr uint8_t kPrinter = 0x17;
inline constexpr uint8_t kBootstrap = rom::kBootstrapVector;
inline constexpr uint8_t kTimeOfDay = 0x1A;
inline constexpr uint8_t kCtrlBreak = 0x1B;
inline constexpr uint8_t kUserTick = 0x1C;
inline constexpr uint8_t kUserAlarm = 0x4A;  // the real-time clock's alarm
inline constexpr uint8_t kVideoParams = 0x1D;
inline constexpr uint8_t kDisketteParams = 0x1E;
inline constexpr uint8_t kGraphicsChars = 0x1F;
inline constexpr uint8_t kEgaFont = 0x43;
}  // namespace vec

}  // namespace pc
