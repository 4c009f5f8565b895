// Machines for the TSR manager's tests: a DOS machine whose test programs carry a run
// time, a vector slot table and a manager, as every program built on the manager does,
// plus the helpers to let time pass with interrupts, type at the real keyboard and read
// the text screen.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pc/bios/bios_data_area.h"
#include "pc/dos/dos_program.h"
#include "pc/keys.h"
#include "pc/runtime/runtime.h"
#include "tests/support/dos_machine.h"
#include "tsr/programs/tsr_programs.h"
#include "tsr/tsr_manager.h"

namespace pc::tsr::testing {

struct Units {
  runtime::Runtime& rt;
  VectorSlots& slots;
  TsrManager& tsr;
  dos::Process& p;
};

using Body = std::function<void(Units&)>;

// A program whose units outlive Main, so it may end, or stay resident, however the body
// chooses. `with_manager` false: only the run time and the slot table are started.
class UnitProgram : public dos::DosProgram {
 public:
  UnitProgram(Body body, bool with_manager) : body_(std::move(body)), with_manager_(with_manager) {}
  void Main(dos::Process& p) override {
    rt_.emplace(p, runtime::RuntimeOptions{.static_bytes = 0x0C00});
    slots_.emplace(*rt_);
    manager_.emplace(*rt_, *slots_);
    if (with_manager_) manager_->InitManager();
    // Kept with the program: a resident program's popups use them after Main.
    units_.emplace(Units{*rt_, *slots_, *manager_, p});
    body_(*units_);
  }

 private:
  Body body_;
  bool with_manager_;
  std::optional<runtime::Runtime> rt_;
  std::optional<VectorSlots> slots_;
  std::optional<TsrManager> manager_;
  std::optional<Units> units_;
};

class TsrMachine : public pc::testing::DosMachine {
 public:
  explicit TsrMachine(dos::DosVersion version = dos::DosVersion::k6_22, MachineConfig machine = {})
      : DosMachine(Config(version), machine) {
    RegisterTsrPrograms(programs());
  }
  static dos::DosConfig Config(dos::DosVersion version) {
    dos::DosConfig c;
    c.version = version;
    return c;
  }

  // Runs `body` as the program `name`; returns function 4Dh's AX (type high, code low).
  uint16_t RunUnits(Body body, std::string_view name = "TEST.COM", bool with_manager = true) {
    dos::ProgramInfo info;
    info.name = std::string(name);
    info.code_bytes = 0x0400;
    info.stack_bytes = 0x1000;
    info.create = [body, with_manager] {
      return std::make_unique<UnitProgram>(body, with_manager);
    };
    programs().Add(std::move(info));
    Exec(std::string("Z:\\") + std::string(name));
    EXPECT_FALSE(r().carry()) << "EXEC failed with error " << r().ax;
    return ExitCode();
  }
  uint16_t RunProgram(std::string_view name) {
    Exec(std::string("Z:\\") + std::string(name));
    EXPECT_FALSE(r().carry()) << "EXEC failed with error " << r().ax;
    return ExitCode();
  }

  FarPtr Vector(uint8_t n) { return mem().ReadFarPtr(VectorAddress(n)); }

  // Lets virtual time pass in the foreground with interrupts enabled.
  void RunFor(PitTicks ticks) {
    r().SetFlag(flag::kInterrupt, true);
    m.cpu().WaitUntil(m.now() + ticks);
  }
  void Keys(std::string_view chord) {
    const auto parsed = ParseKeyChord(chord);
    ASSERT_TRUE(parsed.has_value()) << chord;
    for (const uint8_t code : ChordCodes(*parsed)) m.keyboard().Enqueue(code);
  }
  // Presses the chord and lets the keyboard deliver it (and the timer tick a few times).
  void Tap(std::string_view chord, PitTicks after = TicksFromMilliseconds(60)) {
    Keys(chord);
    RunFor(after);
  }

  // The text of row `row` of the colour text screen (page 0).
  std::string Row(int row, int columns = 80) {
    std::string s;
    for (int c = 0; c < columns; ++c) {
      s.push_back(static_cast<char>(
          mem().Peek(FarPtr(0xB800, static_cast<uint16_t>((row * 80 + c) * 2)).Linear())));
    }
    return s;
  }
  std::string ScreenText() {
    std::string all;
    for (int row = 0; row < 25; ++row) all += Row(row) + "\n";
    return all;
  }
  std::vector<uint8_t> VideoBytes() { return Peek(FarPtr(0xB800, 0), 4000); }
};

// A length-prefixed string in a program's memory.
inline FarPtr PutPString(runtime::Runtime& rt, std::string_view text) {
  const FarPtr at = rt.AllocateStatic(static_cast<uint16_t>(text.size() + 1));
  Memory& m = rt.machine().memory();
  m.WriteByte(at, static_cast<uint8_t>(text.size()));
  for (size_t i = 0; i < text.size(); ++i) {
    m.WriteByte(at + static_cast<uint16_t>(1 + i), static_cast<uint8_t>(text[i]));
  }
  return at;
}

}  // namespace pc::tsr::testing
