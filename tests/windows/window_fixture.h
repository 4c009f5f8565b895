// Machines for the window unit's tests: a DOS machine with the real video BIOS whose test
// programs start a run time, the screen unit and the window unit in the program's order,
// then run the test's body inside the program; plus ways to set the display up before the
// program starts and to read the text screen and the speaker log afterwards.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pc/bios/bios_data_area.h"
#include "pc/devices/speaker.h"
#include "pc/dos/dos_program.h"
#include "pc/runtime/runtime.h"
#include "screen/screen_unit.h"
#include "tests/support/dos_machine.h"
#include "windows/window_unit.h"

namespace pc::windows::testing {

struct Units {
  runtime::Runtime& rt;
  screen::ScreenUnit& screen;
  WindowUnit& win;
  dos::Process& p;
};

using Body = std::function<void(Units&)>;

struct Start {
  // Runs before the screen unit starts (settings, an exit procedure of the test's own).
  Body before;
  // False: the window unit is made but not started.
  bool window_unit = true;
};

class WindowProgram : public dos::DosProgram {
 public:
  WindowProgram(Body body, Start start) : body_(std::move(body)), start_(std::move(start)) {}
  void Main(dos::Process& p) override {
    rt_.emplace(p, runtime::RuntimeOptions{.static_bytes = 0x0800});
    screen_.emplace(*rt_);
    win_.emplace(*rt_, *screen_);
    units_.emplace(Units{*rt_, *screen_, *win_, p});
    if (start_.before) start_.before(*units_);
    screen_->InitScreenUnit();
    if (start_.window_unit) win_->InitWindowUnit();
    body_(*units_);
  }

 private:
  Body body_;
  Start start_;
  std::optional<runtime::Runtime> rt_;
  std::optional<screen::ScreenUnit> screen_;
  std::optional<WindowUnit> win_;
  std::optional<Units> units_;
};

inline MachineConfig WithAdapter(AdapterType adapter) {
  MachineConfig config;
  config.adapter = adapter;
  return config;
}

class WindowMachine : public pc::testing::DosMachine {
 public:
  static constexpr uint16_t kColorText = 0xB800;
  static constexpr uint16_t kMonoText = 0xB000;

  explicit WindowMachine(MachineConfig machine = {}) : DosMachine({}, std::move(machine)) {}

  // Runs `body` inside the program TEST.COM; returns function 4Dh's AX.
  uint16_t RunUnits(Body body, Start start = {}) {
    dos::ProgramInfo info;
    info.name = "TEST.COM";
    info.code_bytes = 0x0400;
    info.stack_bytes = 0x1000;
    info.create = [body, start] { return std::make_unique<WindowProgram>(body, start); };
    programs().Add(std::move(info));
    Exec("Z:\\TEST.COM");
    EXPECT_FALSE(r().carry()) << "EXEC failed with error " << r().ax;
    return ExitCode();
  }

  // INT 10h from the first process, before or after the program.
  Registers& Video(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    r().ax = ax;
    r().bx = bx;
    r().cx = cx;
    r().dx = dx;
    return Int(vec::kVideo);
  }
  void SetMode(uint8_t mode) { Video(mode); }
  // 1-based column and row, as the window unit counts them.
  void SetCursor(uint8_t col, uint8_t row, uint8_t page = 0) {
    Video(0x0200, static_cast<uint16_t>(page << 8), 0,
          static_cast<uint16_t>(((row - 1) << 8) | (col - 1)));
  }

  // The cell at 1-based (col, row) of an 80-column colour page.
  uint16_t Cell(int col, int row, uint16_t segment = kColorText, int columns = 80,
                uint16_t page_offset = 0) {
    return mem().PeekWord(
        FarPtr(segment, static_cast<uint16_t>(page_offset + ((row - 1) * columns + col - 1) * 2))
            .Linear());
  }
  void PokeCell(int col, int row, uint16_t word, uint16_t segment = kColorText, int columns = 80) {
    mem().PokeWord(
        FarPtr(segment, static_cast<uint16_t>(((row - 1) * columns + col - 1) * 2)).Linear(), word);
  }
  // Fills the page with a pattern no operation writes, so untouched cells can be told.
  void FillPattern(int columns = 80, int rows = 25, uint16_t segment = kColorText) {
    for (int row = 1; row <= rows; ++row) {
      for (int col = 1; col <= columns; ++col)
        PokeCell(col, row, Pattern(col, row), segment, columns);
    }
  }
  static uint16_t Pattern(int col, int row) {
    return static_cast<uint16_t>(0x1700 | ('a' + (col + row) % 26));
  }
  // The characters of 1-based row `row` from `col`, `count` cells.
  std::string Text(int row, int col = 1, int count = 80, uint16_t segment = kColorText,
                   int columns = 80) {
    std::string s;
    for (int c = col; c < col + count; ++c)
      s.push_back(static_cast<char>(Cell(c, row, segment, columns) & 0xFF));
    return s;
  }
  // The BIOS's cursor of a page, 1-based: column low, row high.
  uint16_t BiosCursor(uint8_t page = 0) {
    const uint16_t word =
        mem().PeekWord(bda::At(static_cast<uint16_t>(bda::kCursorPositions + 2 * page)).Linear());
    return static_cast<uint16_t>(word + 0x0101);
  }
  size_t Beeps() {
    size_t n = 0;
    for (const SpeakerEvent& e : m.speaker().log()) n += e.kind == SoundKind::kBeep ? 1 : 0;
    return n;
  }
};

// A cursor word as GetScreenCursor gives it: column low, row high, 1-based.
constexpr uint16_t At(int col, int row) {
  return static_cast<uint16_t>((row << 8) | col);
}

}  // namespace pc::windows::testing
