// A powered-on machine whose keyboard is typed at byte by byte: scan codes go through the
// keyboard controller, so IRQ1 and the BIOS's INT 09h handle them as on hardware. Keys are
// then read back through INT 16h like a program does.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "pc/bios/bios_data_area.h"
#include "pc/bios/keyboard_flags.h"
#include "tests/support/bios_machine.h"

namespace pc::testing {

// Scan code sequences, for building test tables.
using Codes = std::vector<uint8_t>;
inline constexpr uint8_t kE0 = 0xE0;
inline constexpr uint8_t kUp = 0x80;  // release bit
inline Codes Tap(uint8_t scan) {
  return {scan, static_cast<uint8_t>(scan | kUp)};
}
inline Codes GreyTap(uint8_t scan) {
  return {kE0, scan, kE0, static_cast<uint8_t>(scan | kUp)};
}
// `held` pressed around `inner`; an E0h key when `held_extended`.
inline Codes Holding(uint8_t held, const Codes& inner, bool held_extended = false) {
  Codes out;
  if (held_extended) out.push_back(kE0);
  out.push_back(held);
  out.insert(out.end(), inner.begin(), inner.end());
  if (held_extended) out.push_back(kE0);
  out.push_back(static_cast<uint8_t>(held | kUp));
  return out;
}
inline Codes Join(std::initializer_list<Codes> parts) {
  Codes out;
  for (const Codes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

namespace sc {
inline constexpr uint8_t kEsc = 0x01, k1 = 0x02, k2 = 0x03, k6 = 0x07, kMinus = 0x0C,
                         kEquals = 0x0D, kBackspace = 0x0E, kTab = 0x0F, kQ = 0x10, kEnter = 0x1C,
                         kCtrl = 0x1D, kA = 0x1E, kS = 0x1F, kSemicolon = 0x27, kQuote = 0x28,
                         kBackquote = 0x29, kLeftShift = 0x2A, kBackslash = 0x2B, kZ = 0x2C,
                         kX = 0x2D, kSlash = 0x35, kRightShift = 0x36, kKeypadStar = 0x37,
                         kAlt = 0x38, kSpace = 0x39, kCapsLock = 0x3A, kF1 = 0x3B, kF10 = 0x44,
                         kNumLock = 0x45, kScrollLock = 0x46, kKeypad7 = 0x47, kKeypad8 = 0x48,
                         kKeypad9 = 0x49, kKeypadMinus = 0x4A, kKeypad4 = 0x4B, kKeypad5 = 0x4C,
                         kKeypad6 = 0x4D, kKeypadPlus = 0x4E, kKeypad1 = 0x4F, kKeypad2 = 0x50,
                         kKeypad3 = 0x51, kKeypad0 = 0x52, kKeypadDot = 0x53, kF11 = 0x57,
                         kF12 = 0x58;
// With E0h.
inline constexpr uint8_t kGreyHome = 0x47, kGreyUp = 0x48, kGreyLeft = 0x4B, kGreyRight = 0x4D,
                         kGreyEnd = 0x4F, kGreyIns = 0x52, kGreyDel = 0x53, kPrintScreen = 0x37,
                         kBreak = 0x46;
}  // namespace sc

class KeyboardMachine : public BiosMachine {
 public:
  using BiosMachine::BiosMachine;

  // Queues the bytes and runs until the keyboard has delivered them all.
  void Send(const Codes& codes) {
    for (uint8_t c : codes) m.keyboard().Enqueue(c);
    m.Reschedule();
    for (int i = 0; i < kMaxWaits && !m.keyboard().idle(); ++i) RunFor(kStep);
    RunFor(kStep);
    ASSERT_TRUE(m.keyboard().idle()) << "the keyboard interrupt stopped taking bytes";
  }

  // INT 16h function 01h/11h: the key waiting, or nothing.
  std::optional<uint16_t> Check(uint8_t function = keyboard_fn::kCheckEnhancedKey) {
    r().ax = static_cast<uint16_t>(function << 8);
    Int(vec::kKeyboard);
    if (r().zero()) return std::nullopt;
    return r().ax;
  }
  uint16_t Read(uint8_t function = keyboard_fn::kReadEnhancedKey) {
    r().ax = static_cast<uint16_t>(function << 8);
    return Int(vec::kKeyboard).ax;
  }
  // Every waiting key, read with the check and read functions given.
  std::vector<uint16_t> ReadAll(uint8_t check = keyboard_fn::kCheckEnhancedKey,
                                uint8_t read = keyboard_fn::kReadEnhancedKey) {
    std::vector<uint16_t> keys;
    while (Check(check)) keys.push_back(Read(read));
    return keys;
  }
  std::vector<uint16_t> ReadAllCompatible() {
    return ReadAll(keyboard_fn::kCheckKey, keyboard_fn::kReadKey);
  }

  static constexpr PitTicks kStep = TicksFromMilliseconds(2);
  static constexpr int kMaxWaits = 5000;
};

}  // namespace pc::testing
