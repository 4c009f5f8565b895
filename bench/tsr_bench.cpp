// What the TSR manager adds to every timer tick and every INT 16h call: the same calls on
// a DOS machine with and without POPDEMO resident (no request pending).
#include <benchmark/benchmark.h>

#include <memory>

#include "pc/bios/bios_data_area.h"
#include "pc/dos/dos.h"
#include "pc/machine.h"
#include "tsr/programs/tsr_programs.h"

namespace pc::tsr {
namespace {

constexpr uint16_t kRootParagraphs = 0x0400;

struct TsrBench {
  explicit TsrBench(bool resident) {
    dos::DosConfig config;
    config.programs = std::make_shared<dos::ProgramRegistry>();
    RegisterTsrPrograms(*config.programs);
    m.PowerOnReset();
    auto owned = std::make_unique<dos::Dos>(m, config);
    dos = owned.get();
    m.set_operating_system(std::move(owned));
    dos->Install();
    const uint16_t root = dos->CreateRootProcess(kRootParagraphs);
    m.regs().ss = root;
    m.regs().sp = static_cast<uint16_t>(kRootParagraphs * 16 - 2);
    if (resident) dos->Execute("Z:\\POPDEMO.COM", "");
  }
  Machine m;
  dos::Dos* dos = nullptr;
};

const char* Label(int64_t resident) {
  return resident ? "POPDEMO resident" : "no resident";
}

// INT 08h as the timer's IRQ enters it, interrupts disabled.
void BM_TimerTick(benchmark::State& state) {
  TsrBench b(state.range(0) != 0);
  Registers& r = b.m.regs();
  for (auto _ : state) {
    r.SetFlag(flag::kInterrupt, false);
    b.m.cpu().Interrupt(vec::kTimerIrq);
  }
  state.SetLabel(Label(state.range(0)));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_TimerTick)->Arg(0)->Arg(1);

// INT 16h function 01h (is a key waiting?), which every key wait repeats.
void BM_KeyboardCheck(benchmark::State& state) {
  TsrBench b(state.range(0) != 0);
  Registers& r = b.m.regs();
  for (auto _ : state) {
    r.ax = 0x0100;
    b.m.cpu().Interrupt(vec::kKeyboard);
    benchmark::DoNotOptimize(r.flags);
  }
  state.SetLabel(Label(state.range(0)));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_KeyboardCheck)->Arg(0)->Arg(1);

}  // namespace
}  // namespace pc::tsr
