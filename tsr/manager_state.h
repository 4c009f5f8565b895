// Where the TSR manager keeps the state its interrupt handlers share: one block of PC
// memory in the program's own memory, beside the handlers' code, so that a handler reaches
// it whatever program it interrupts, and other programs can follow pointers into it (the
// module record). Offsets are from the start of that block.
#pragma once

#include <cstdint>

namespace pc::tsr {

namespace state {
inline constexpr uint16_t kBusyWord = 0x00;          // word
inline constexpr uint16_t kRequestCountdown = 0x02;  // word
inline constexpr uint16_t kCountdownStart = 0x04;    // word
inline constexpr uint16_t kRequestedPopup = 0x06;
inline constexpr uint16_t kPopupsEnabled = 0x07;
inline constexpr uint16_t kSwitchDosContext = 0x08;
inline constexpr uint16_t kDosContextActive = 0x09;
inline constexpr uint16_t kPopupCritErrSeen = 0x0A;
inline constexpr uint16_t kPopupCritErrCode = 0x0B;
inline constexpr uint16_t kDos3OrLater = 0x0C;
inline constexpr uint16_t kEnhancedKeyboard = 0x0D;
inline constexpr uint16_t kOwnPsp = 0x0E;      // word
inline constexpr uint16_t kInDosPtr = 0x10;    // far pointer
inline constexpr uint16_t kCritErrPtr = 0x14;  // far pointer
inline constexpr uint16_t kOwnDta = 0x18;      // far pointer
inline constexpr uint16_t kDataSeg = 0x1C;     // word: the program's data segment
inline constexpr uint16_t kModuleRegistered = 0x1E;
inline constexpr uint16_t kPrevious = 0x20;      // far pointers, one per taken vector
inline constexpr uint16_t kReturnSave = 0x54;    // far pointers, one per wrapping handler
inline constexpr uint16_t kAbortContext = 0x80;  // SS, SP, resume point
inline constexpr uint16_t kSaveBreakState = 0x86;
inline constexpr uint16_t kSavePsp = 0x88;          // word
inline constexpr uint16_t kSaveVectors = 0x8A;      // far pointers: 02h, 1Bh, 23h, 24h, 75h
inline constexpr uint16_t kSaveDta = 0x9E;          // far pointer
inline constexpr uint16_t kSaveProcedure = 0xA2;    // far pointer
inline constexpr uint16_t kSavePlainTail = 0xA6;    // word
inline constexpr uint16_t kSideKickPattern = 0xA8;  // 5 bytes
inline constexpr uint16_t kPopupTable = 0xB0;       // 8 entries of kPopupEntrySize
inline constexpr uint16_t kHotkeyPopup = 0x100;     // 135 bytes
inline constexpr uint16_t kHotkeyShift = 0x188;     // 135 bytes
inline constexpr uint16_t kOwnModule = 0x210;       // 18 bytes
inline constexpr uint16_t kSize = 0x230;
}  // namespace state

// One entry of the popup table.
namespace popup_entry {
inline constexpr uint16_t kProcedure = 0;  // far pointer; nil: free
inline constexpr uint16_t kStack = 4;      // far pointer
inline constexpr uint16_t kState = 8;
inline constexpr uint16_t kUsesDos = 9;
inline constexpr uint16_t kSize = 10;
}  // namespace popup_entry

// The module record, byte for byte: other programs read and write it.
namespace module_record {
inline constexpr uint16_t kModuleId = 0;      // far pointer to the ID string
inline constexpr uint16_t kFixedWord = 4;     // word, always 0400h
inline constexpr uint16_t kServiceEntry = 6;  // far pointer
inline constexpr uint16_t kOlder = 10;        // far pointer
inline constexpr uint16_t kNewer = 14;        // far pointer
inline constexpr uint16_t kSize = 18;
inline constexpr uint16_t kFixedWordValue = 0x0400;
}  // namespace module_record

// The INT 16h call that finds the newest registered module, and its answer.
namespace module_query {
inline constexpr uint16_t kRequest = 0xF0F0;
inline constexpr uint16_t kAnswer = 0x0F0F;
}  // namespace module_query

// The bits of BusyWord: which hooked service is in progress.
namespace busy {
inline constexpr uint16_t kPrintScreen = 0x0001;
inline constexpr uint16_t kTimer = 0x0002;
inline constexpr uint16_t kKeyboardIrq = 0x0004;
inline constexpr uint16_t kVideo = 0x0008;
inline constexpr uint16_t kDisk = 0x0010;
inline constexpr uint16_t kSerial = 0x0020;
inline constexpr uint16_t kKeyboard = 0x0040;
inline constexpr uint16_t kPrinter = 0x0080;
inline constexpr uint16_t kAbsoluteRead = 0x0100;
inline constexpr uint16_t kAbsoluteWrite = 0x0200;
inline constexpr uint16_t kIdle = 0x0400;
inline constexpr uint16_t kDosSwitch = 0x0800;
}  // namespace busy

// The vectors whose previous handlers the manager keeps, in the order of its table.
enum class Previous : uint8_t {
  k02,
  k05,
  k08,
  k09,
  k10,
  k13,
  k14,
  k16,
  k17,
  k25,
  k26,
  k28,
  k75,
  kCount
};
// The handlers that make wrapped calls, each with its own return save area.
enum class SaveArea : uint8_t { k05, k08, k09, k10, k13, k14, k16, k17, k25, k26, k28, kCount };

// AbortContext's resume point.
namespace resume {
inline constexpr uint16_t kNone = 0;
inline constexpr uint16_t kPlainTail = 1;
inline constexpr uint16_t kDosTail = 2;
}  // namespace resume

inline constexpr uint16_t kCountdownTicks = 0x0024;  // 36 ticks, about two seconds
inline constexpr uint8_t kPopupCount = 8;
inline constexpr uint8_t kHighestScanCode = 0x86;    // AddPopup accepts 1 to 134
inline constexpr uint8_t kHighestHotkeyScan = 0x53;  // the keyboard handler looks up to Del
inline constexpr uint16_t kHotkeyTableSize = 135;

}  // namespace pc::tsr
