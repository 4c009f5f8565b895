// A PC with DOS and the real video BIOS running a test program that starts the screen unit
// and the prompt unit, with INT 16h answering from a list of key words. At every key read
// the fixture notes what the user sees at that moment: the cursor's shape and place, the
// cells of one screen row, and whether Ctrl-Break checking is on.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pc/bios/bios_data_area.h"
#include "pc/fault.h"
#include "pc/keys.h"
#include "prompts/prompt_unit.h"
#include "screen/screen_unit.h"
#include "tests/runtime/runtime_machine.h"
#include "tests/support/dos_machine.h"

namespace pc::prompts::testing {

// Key words: scan code high, character low.
namespace key {
inline constexpr uint16_t kEnter = 0x1C0D;
inline constexpr uint16_t kEsc = 0x011B;
inline constexpr uint16_t kBackspace = 0x0E08;
inline constexpr uint16_t kCtrlBackspace = 0x0E7F;
inline constexpr uint16_t kCtrlBreak = 0x0000;
inline constexpr uint16_t kHome = 0x4700;
inline constexpr uint16_t kEnd = 0x4F00;
inline constexpr uint16_t kLeft = 0x4B00;
inline constexpr uint16_t kRight = 0x4D00;
inline constexpr uint16_t kIns = 0x5200;
inline constexpr uint16_t kDel = 0x5300;
inline constexpr uint16_t kCtrlLeft = 0x7300;
inline constexpr uint16_t kCtrlRight = 0x7400;
inline constexpr uint16_t kCtrlEnd = 0x7500;
inline constexpr uint16_t kCtrlHome = 0x7700;
inline constexpr uint16_t kF1 = 0x3B00;
inline constexpr uint16_t kUp = 0x4800;
// A printable character as its key gives it.
constexpr uint16_t Char(char c) {
  return static_cast<uint16_t>(0x1000 | static_cast<uint8_t>(c));
}
// Ctrl and a letter: the control character 01h to 1Ah.
constexpr uint16_t Ctrl(char letter) {
  return static_cast<uint16_t>(0x1000 | static_cast<uint8_t>(letter - 'A' + 1));
}
inline std::vector<uint16_t> Text(std::string_view text) {
  std::vector<uint16_t> keys;
  for (const char c : text) keys.push_back(Char(c));
  return keys;
}
}  // namespace key

// What the screen showed when a key was read.
struct KeyRead {
  uint16_t shape = 0;   // the BIOS's cursor type word
  uint16_t cursor = 0;  // page 0 cursor: row high, column low, 0-based
  uint8_t break_check = 0xFF;
  std::vector<uint16_t> row;  // the watched row's cells, column 1 first
};

inline constexpr uint16_t kTextSegment = 0xB800;
inline constexpr uint8_t kColumns = 80;
inline constexpr uint8_t kRows = 25;
inline constexpr uint16_t kPageBytes = kColumns * kRows * 2;

class PromptMachine {
 public:
  // With `scripted` false the BIOS's own INT 16h stays, fed through the keyboard
  // controller by Press.
  explicit PromptMachine(bool scripted = true) {
    if (scripted) d.Hook(vec::kKeyboard, "test INT 16h", [this](Machine& m) { Keyboard(m); });
  }

  pc::testing::DosMachine d;
  std::deque<uint16_t> keys;
  std::vector<KeyRead> reads;
  uint8_t watched_row = 3;  // 1-based

  // Presses and releases a key chord ("ctrl+break", "home") at the keyboard controller; the
  // BIOS takes it in once the program runs with interrupts enabled.
  void Press(std::string_view chord) {
    const auto parsed = ParseKeyChord(chord);
    ASSERT_TRUE(parsed.has_value()) << chord;
    for (const uint8_t code : ChordCodes(*parsed)) d.m.keyboard().Enqueue(code);
  }

  void SetKeys(const std::vector<uint16_t>& words) { keys.assign(words.begin(), words.end()); }

  // Runs `body` in a program whose screen and prompt units are started.
  void Run(std::function<void(PromptUnit&, screen::ScreenUnit&)> body) {
    dos::ProgramInfo info;
    info.name = "TEST.COM";
    info.code_bytes = 0x0400;
    runtime::testing::Body program = [this, body](runtime::Runtime& rt, dos::Process&) {
      screen::ScreenUnit screen(rt);
      screen.InitScreenUnit();
      PromptUnit prompts(rt, screen);
      prompts.InitPromptUnit();
      screen_ = &screen;
      body(prompts, screen);
      screen_ = nullptr;
      rt.Halt(0);  // while the units' exit procedures still have their objects
    };
    info.create = [program] {
      return std::make_unique<runtime::testing::Program>(program, runtime::RuntimeOptions{});
    };
    d.programs().Add(std::move(info));
    d.Exec("Z:\\TEST.COM");
    EXPECT_FALSE(d.r().carry()) << "EXEC failed with error " << d.r().ax;
    EXPECT_EQ(d.ExitCode(), 0);
  }

  // A cell of page 0, 1-based.
  uint16_t Cell(uint8_t row, uint8_t col) {
    return d.mem().ReadWord(
        FarPtr(kTextSegment, static_cast<uint16_t>(((row - 1) * kColumns + (col - 1)) * 2)));
  }
  std::vector<uint16_t> Row(uint8_t row) {
    std::vector<uint16_t> cells;
    for (uint8_t col = 1; col <= kColumns; ++col) cells.push_back(Cell(row, col));
    return cells;
  }
  uint16_t Shape() { return d.mem().ReadWord(bda::At(bda::kCursorShape)); }
  uint16_t Cursor() { return d.mem().ReadWord(bda::At(bda::kCursorPositions)); }

 private:
  void Keyboard(Machine& m) {
    Registers& r = m.regs();
    const uint8_t function = r.ah() & 0xEF;  // 10h and 11h as 00h and 01h
    if (function == 0x01) {
      if (keys.empty()) Fault("the test's keyboard has no more keys");
      r.ax = keys.front();
      m.cpu().SetCallerFlag(flag::kZero, false);
    } else if (function == 0x00) {
      if (keys.empty()) Fault("the test's keyboard has no more keys");
      KeyRead seen{Shape(), Cursor(), screen_ ? screen_->BreakCheckEnabled.Get() : uint8_t{0xFF},
                   Row(watched_row)};
      reads.push_back(std::move(seen));
      r.ax = keys.front();
      keys.pop_front();
    } else if (function == 0x02) {
      r.set_al(0);
    }
  }

  screen::ScreenUnit* screen_ = nullptr;
};

// A cell word.
constexpr uint16_t CellOf(uint8_t attr, char c) {
  return static_cast<uint16_t>((attr << 8) | static_cast<uint8_t>(c));
}

}  // namespace pc::prompts::testing
