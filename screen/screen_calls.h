// The BIOS and DOS calls and the hardware details the screen unit uses, by name.
#pragma once

#include <cstdint>

namespace pc::screen {

// INT 10h sub-functions and values the video BIOS functions 11h, 12h, 1Ah and FEh take.
namespace video_call {
inline constexpr uint16_t kLoad8x14Font = 0x1111;
inline constexpr uint16_t kLoad8x8Font = 0x1112;
inline constexpr uint16_t kLoad8x16Font = 0x1114;
inline constexpr uint8_t kFontBlock0 = 0x00;
inline constexpr uint16_t kReadDisplayCombination = 0x1A00;
inline constexpr uint8_t kDisplayCombinationAnswered = 0x1A;
inline constexpr uint8_t kHighestDisplayCode = 0x0C;
inline constexpr uint16_t kEgaInformationQuery = 0xFF10;  // BX: BH = FFh, BL = 10h
inline constexpr uint16_t kNoAnswer = 0xFFFF;             // CX left as it was set
inline constexpr uint8_t kEgaColorMonitor = 0;
inline constexpr uint8_t kEgaMonoMonitor = 1;
inline constexpr uint8_t kBiosModeMask = 0x7F;  // bit 7: the mode set kept video memory
inline constexpr uint8_t kLastTextMode = 0x03;  // modes 0 to 3 and 7 are text
}  // namespace video_call

// VideoMode's low byte: the BIOS mode.
inline constexpr uint16_t kModeByteMask = 0x00FF;
// The column count ScreenCols holds before the first reading.
inline constexpr uint16_t kDefaultColumns = 80;

// The small font's rows as the BIOS data area records them (rows minus one).
inline constexpr uint8_t kRows43Last = 42;
inline constexpr uint8_t kRows50Last = 49;
inline constexpr uint8_t kRows25Last = 24;

// Cursor lines for the fonts (start line, end line).
namespace cursor_lines {
inline constexpr uint8_t kSmallUnderlineStart = 5, kSmallUnderlineEnd = 7;
inline constexpr uint8_t kNormalUnderlineStart = 6, kNormalUnderlineEnd = 7;
inline constexpr uint8_t kMonoUnderlineStart = 11, kMonoUnderlineEnd = 12;
inline constexpr uint8_t kSmallThickStart = 3, kSmallThickEnd = 7;
inline constexpr uint8_t kMonoThickStart = 9, kMonoThickEnd = 12;
inline constexpr uint8_t kNormalThickStart = 5, kNormalThickEnd = 7;
inline constexpr uint8_t kBlockStart = 0;
inline constexpr uint8_t kSmallBlockEnd = 7, kMonoBlockEnd = 12, kNormalBlockEnd = 7;
inline constexpr uint8_t kHidden = 0x20;
}  // namespace cursor_lines

// BIOS cursor-type words that the start-up repairs.
inline constexpr uint16_t kColorCursorType = 0x0607;
inline constexpr uint16_t kMonoCursorType = 0x0B0C;
inline constexpr uint16_t kBrokenCursorType = 0x0067;

// Characters the console acts on.
namespace ch {
inline constexpr uint8_t kCtrlA = 0x01;
inline constexpr uint8_t kCtrlC = 0x03;
inline constexpr uint8_t kCtrlD = 0x04;
inline constexpr uint8_t kCtrlF = 0x06;
inline constexpr uint8_t kBell = 0x07;
inline constexpr uint8_t kBackspace = 0x08;
inline constexpr uint8_t kLineFeed = 0x0A;
inline constexpr uint8_t kCarriageReturn = 0x0D;
inline constexpr uint8_t kCtrlS = 0x13;
inline constexpr uint8_t kCtrlZ = 0x1A;
inline constexpr uint8_t kEscape = 0x1B;
inline constexpr uint8_t kSpace = 0x20;
inline constexpr uint8_t kCaret = 0x5E;
inline constexpr uint8_t kCapitalC = 0x43;
inline constexpr uint8_t kCtrlBackspace = 0x7F;
}  // namespace ch

// The timer and speaker.
inline constexpr uint32_t kTimerInputHz = 1193180;
inline constexpr uint16_t kLowestToneHz = 18;  // below 19 Hz the divisor passes 16 bits
inline constexpr uint8_t kChannel2SquareWave = 0xB6;

// The delay loop.
inline constexpr uint16_t kCalibrationLimit = 0xFFFF;
inline constexpr uint16_t kMsPerBiosTick = 55;

}  // namespace pc::screen
