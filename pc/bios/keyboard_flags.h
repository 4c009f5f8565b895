// The bits of the BIOS keyboard state bytes in the data area, and the INT 16h functions.
// Resident programs read these bytes directly, so the bits are exactly the PC's.
#pragma once

#include <cstdint>

namespace pc {

// 0040h:0017h: the shift state.
namespace shift_flag {
inline constexpr uint8_t kRightShift = 0x01;
inline constexpr uint8_t kLeftShift = 0x02;
inline constexpr uint8_t kCtrl = 0x04;  // either Ctrl key down
inline constexpr uint8_t kAlt = 0x08;   // either Alt key down
inline constexpr uint8_t kScrollLock = 0x10;
inline constexpr uint8_t kNumLock = 0x20;
inline constexpr uint8_t kCapsLock = 0x40;
inline constexpr uint8_t kInsert = 0x80;
inline constexpr uint8_t kEitherShift = kRightShift | kLeftShift;
}  // namespace shift_flag

// 0040h:0018h: keys held down right now.
namespace key_down {
inline constexpr uint8_t kLeftCtrl = 0x01;
inline constexpr uint8_t kLeftAlt = 0x02;
inline constexpr uint8_t kSysReq = 0x04;
inline constexpr uint8_t kPause = 0x08;
inline constexpr uint8_t kScrollLock = 0x10;
inline constexpr uint8_t kNumLock = 0x20;
inline constexpr uint8_t kCapsLock = 0x40;
inline constexpr uint8_t kInsert = 0x80;
}  // namespace key_down

// 0040h:0096h: the enhanced keyboard's state.
namespace keyboard_status {
inline constexpr uint8_t kE1Prefix = 0x01;  // inside the Pause key's E1h sequence
inline constexpr uint8_t kE0Prefix = 0x02;  // the next code belongs to an extended key
inline constexpr uint8_t kRightCtrl = 0x04;
inline constexpr uint8_t kRightAlt = 0x08;
inline constexpr uint8_t kEnhanced = 0x10;  // a 101-key keyboard is attached
}  // namespace keyboard_status

// 0040h:0071h.
namespace break_flag {
inline constexpr uint8_t kCtrlBreak = 0x80;
}

// INT 16h, function in AH.
namespace keyboard_fn {
inline constexpr uint8_t kReadKey = 0x00;
inline constexpr uint8_t kCheckKey = 0x01;
inline constexpr uint8_t kShiftFlags = 0x02;
inline constexpr uint8_t kStoreKey = 0x05;
inline constexpr uint8_t kReadEnhancedKey = 0x10;
inline constexpr uint8_t kCheckEnhancedKey = 0x11;
inline constexpr uint8_t kEnhancedShiftFlags = 0x12;
}  // namespace keyboard_fn

// The key word the BIOS stores for Ctrl-Break.
inline constexpr uint16_t kCtrlBreakKeyWord = 0x0000;

}  // namespace pc
