// The board: the one place where chips meet ports and interrupt lines.
#pragma once

#include <cstdint>

namespace pc {

class Machine;

namespace port {
inline constexpr uint16_t kPicCommand = 0x20;
inline constexpr uint16_t kPicData = 0x21;
inline constexpr uint16_t kPitCounter0 = 0x40;
inline constexpr uint16_t kPitCounter2 = 0x42;
inline constexpr uint16_t kPitControl = 0x43;
inline constexpr uint16_t kKeyboardData = 0x60;
inline constexpr uint16_t kSystemControl = 0x61;  // speaker, timer 2 gate, keyboard ack
inline constexpr uint16_t kKeyboardStatus = 0x64;
inline constexpr uint16_t kCmosIndex = 0x70;  // bit 7 masks the NMI
inline constexpr uint16_t kCmosData = 0x71;
}  // namespace port

namespace system_control {
inline constexpr uint8_t kTimer2Gate = 0x01;
inline constexpr uint8_t kSpeakerData = 0x02;
inline constexpr uint8_t kRefreshToggle = 0x10;
inline constexpr uint8_t kTimer2Output = 0x20;
inline constexpr uint8_t kKeyboardAck = 0x80;  // a pulse clears the keyboard latch
}  // namespace system_control

// Maps every device's ports and wires IRQ0 (timer), IRQ1 (keyboard) and the controller's
// output to the CPU.
void WireBoard(Machine& machine);

}  // namespace pc
