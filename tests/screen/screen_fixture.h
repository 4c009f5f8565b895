// Machines for the screen unit's tests: a DOS machine of a chosen adapter and ROM whose
// test programs carry a run time and a screen unit, plus probes on the CGA status port,
// video memory writes and the BIOS calls the unit makes.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/bios/bios_data_area.h"
#include "pc/bios/video_services.h"
#include "pc/dos/dos_program.h"
#include "pc/keys.h"
#include "pc/runtime/runtime.h"
#include "pc/video/video_adapter.h"
#include "screen/screen_unit.h"
#include "tests/support/dos_machine.h"

namespace pc::screen::testing {

struct Units {
  runtime::Runtime& rt;
  ScreenUnit& s;
  dos::Process& p;
};

using Body = std::function<void(Units&)>;

// A program whose run time and screen unit outlive Main. `init` false: the unit is made
// but not started, so a test can change its settings first (the body then starts it).
class ScreenProgram : public dos::DosProgram {
 public:
  ScreenProgram(Body body, bool init) : body_(std::move(body)), init_(init) {}
  void Main(dos::Process& p) override {
    rt_.emplace(p, runtime::RuntimeOptions{.static_bytes = 0x0C00});
    unit_.emplace(*rt_);
    if (init_) unit_->InitScreenUnit();
    units_.emplace(Units{*rt_, *unit_, p});
    body_(*units_);
  }

 private:
  Body body_;
  bool init_;
  std::optional<runtime::Runtime> rt_;
  std::optional<ScreenUnit> unit_;
  std::optional<Units> units_;
};

inline MachineConfig Config(AdapterType adapter, RomType rom = RomType::kPlain) {
  MachineConfig c;
  c.adapter = adapter;
  c.rom = rom;
  return c;
}

// Counts reads of the CGA status port and remembers, for each video memory write, how
// many reads came before it and whether interrupts were enabled.
class SnowProbe : public VideoWriteObserver {
 public:
  struct Write {
    uint32_t address;
    uint64_t reads_before;
    bool interrupts_enabled;
    bool joined;
  };
  explicit SnowProbe(Machine& m) : m_(m) {
    m_.io().Map(
        video_port::kColorStatus, video_port::kColorStatus,
        [this](uint16_t port) {
          ++reads;
          if (!script.empty()) {
            const uint8_t value = script.front();
            script.erase(script.begin());
            return value;
          }
          return m_.video().In(port);
        },
        [this](uint16_t port, uint8_t value) { m_.video().Out(port, value); });
    m_.memory().SetVideoObserver(this);
  }
  ~SnowProbe() override { m_.memory().SetVideoObserver(&m_.video()); }
  SnowProbe(const SnowProbe&) = delete;
  SnowProbe& operator=(const SnowProbe&) = delete;

  // A word store reaches the observer as its two bytes; they count as one write.
  void OnVideoWrite(LinearAddress begin, uint32_t length) override {
    const bool second_half = !writes.empty() && writes.back().address + 1 == begin.value() &&
                             writes.back().reads_before == reads && !writes.back().joined;
    if (second_half) {
      writes.back().joined = true;
    } else {
      writes.push_back(Write{begin.value(), reads, m_.regs().interrupts_enabled(), false});
    }
    m_.video().OnVideoWrite(begin, length);
  }
  void Reset() {
    reads = 0;
    writes.clear();
  }

  uint64_t reads = 0;
  std::vector<Write> writes;
  // Status values the port answers with, in order, before the adapter's own again.
  std::vector<uint8_t> script;

 private:
  Machine& m_;
};

class ScreenMachine : public pc::testing::DosMachine {
 public:
  explicit ScreenMachine(MachineConfig machine = {},
                         dos::DosVersion version = dos::DosVersion::k6_22)
      : DosMachine(DosConfigFor(version), std::move(machine)) {}
  static dos::DosConfig DosConfigFor(dos::DosVersion version) {
    dos::DosConfig c;
    c.version = version;
    return c;
  }

  // Runs `body` as TEST.COM; returns function 4Dh's AX (type high, code low).
  uint16_t RunUnit(Body body, bool init = true) {
    dos::ProgramInfo info;
    info.name = "TEST.COM";
    info.code_bytes = 0x0400;
    info.stack_bytes = 0x1000;
    info.create = [body, init] { return std::make_unique<ScreenProgram>(body, init); };
    programs().Add(std::move(info));
    Exec("Z:\\TEST.COM");
    EXPECT_FALSE(r().carry()) << "EXEC failed with error " << r().ax;
    return ExitCode();
  }

  FarPtr Vector(uint8_t n) { return mem().ReadFarPtr(VectorAddress(n)); }

  // INT 10h from the test's own process.
  Registers& Video(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    r().ax = ax;
    r().bx = bx;
    r().cx = cx;
    r().dx = dx;
    return Int(vec::kVideo);
  }
  void SetMode(uint8_t mode) { Video(mode); }

  // Puts a handler in front of INT 10h: `answer` gets the registers and returns true when
  // it answered the call itself; otherwise the previous handler runs.
  void FrontVideo(std::function<bool(Registers&)> answer) {
    const FarPtr previous = Vector(vec::kVideo);
    Hook(vec::kVideo, "test INT 10h front", [answer, previous](Machine& mm) {
      if (!answer(mm.regs())) mm.cpu().JumpFar(previous);
    });
  }

  void Keys(std::string_view chord) {
    const auto parsed = ParseKeyChord(chord);
    ASSERT_TRUE(parsed.has_value()) << chord;
    for (const uint8_t code : ChordCodes(*parsed)) m.keyboard().Enqueue(code);
  }

  uint16_t Cell(uint16_t segment, int row, int col, int cols = 80) {
    return mem().PeekWord(FarPtr(segment, static_cast<uint16_t>((row * cols + col) * 2)).Linear());
  }
  std::string RowText(uint16_t segment, int row, int from = 0, int count = 80) {
    std::string s;
    for (int c = from; c < from + count; ++c)
      s.push_back(static_cast<char>(Cell(segment, row, c) & 0xFF));
    return s;
  }
};

// A length-prefixed string.
inline runtime::PString P(std::string_view text) {
  return runtime::PString(text);
}

}  // namespace pc::screen::testing
