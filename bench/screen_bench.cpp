// What the screen unit's CopyScreenWords costs for a whole 80x25 page (2000 words): on a
// CGA with snow avoidance (a retrace wait per word) and on a VGA without it (a plain block
// move), in host time and in virtual PIT ticks per copy.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

#include "pc/dos/dos.h"
#include "pc/dos/dos_program.h"
#include "pc/machine.h"
#include "pc/runtime/runtime.h"
#include "screen/screen_unit.h"

namespace pc::screen {
namespace {

constexpr uint16_t kRootParagraphs = 0x0400;
constexpr uint16_t kPageWords = 80 * 25;
constexpr uint16_t kColorSegment = 0xB800;

// Runs `body` inside a program on a DOS machine, with its run time and a started screen
// unit, as the popup's copy runs.
void RunInProgram(AdapterType adapter, std::function<void(runtime::Runtime&, ScreenUnit&)> body) {
  dos::DosConfig config;
  config.programs = std::make_shared<dos::ProgramRegistry>();
  MachineConfig machine_config;
  machine_config.adapter = adapter;
  Machine m(machine_config);
  m.PowerOnReset();
  auto owned = std::make_unique<dos::Dos>(m, config);
  dos::Dos* dos = owned.get();
  m.set_operating_system(std::move(owned));
  dos->Install();
  const uint16_t root = dos->CreateRootProcess(kRootParagraphs);
  m.regs().ss = root;
  m.regs().sp = static_cast<uint16_t>(kRootParagraphs * 16 - 2);
  dos::ProgramInfo info;
  info.code_bytes = 0x0400;
  info.stack_bytes = 0x1000;
  config.programs->AddFunction(
      "BENCH.COM",
      [&](dos::Process& p) {
        runtime::Runtime rt(p, runtime::RuntimeOptions{.static_bytes = 0x0C00});
        ScreenUnit unit(rt);
        unit.InitScreenUnit();
        body(rt, unit);
        rt.Halt(0);
      },
      info);
  dos->Execute("Z:\\BENCH.COM", "");
}

void BM_CopyScreenWords(benchmark::State& state) {
  const bool cga = state.range(0) != 0;
  const bool to_screen = state.range(1) != 0;
  RunInProgram(cga ? AdapterType::kCga : AdapterType::kVga,
               [&](runtime::Runtime& rt, ScreenUnit& unit) {
                 const FarPtr buffer = rt.GetMem(kPageWords * 2);
                 const FarPtr screen(kColorSegment, 0);
                 Machine& m = rt.machine();
                 const PitTicks start = m.now();
                 for (auto _ : state) {
                   if (to_screen) {
                     unit.CopyScreenWords(buffer, screen, kPageWords);
                   } else {
                     unit.CopyScreenWords(screen, buffer, kPageWords);
                   }
                 }
                 const double ticks =
                     static_cast<double>(m.now() - start) / static_cast<double>(state.iterations());
                 state.counters["pit_ticks"] = ticks;
                 state.counters["virtual_ms"] = ticks * 1000.0 / static_cast<double>(kPitHz);
                 state.SetLabel(std::string(cga ? "CGA, snow avoided" : "VGA, no snow avoidance") +
                                (to_screen ? ", buffer to screen" : ", screen to buffer") +
                                (unit.AvoidSnow == (cga ? 1 : 0) ? "" : " (unexpected AvoidSnow)"));
               });
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPageWords);
}
BENCHMARK(BM_CopyScreenWords)
    ->ArgNames({"cga", "to_screen"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({0, 1});

}  // namespace
}  // namespace pc::screen
