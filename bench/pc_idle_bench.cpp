// The `pc` front end at an idle PC: how many virtual seconds pass per host second when
// nothing happens (headless), and what one interactive slice (10 ms of PC time, the
// screen read and an unchanged frame drawn) costs the host; at 100 slices a second that
// cost times 100 is the front end's share of a core while the PC idles.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host/pc/machine_setup.h"
#include "host/pc/pacer.h"
#include "host/pc/terminal_frame.h"
#include "pc/driver.h"

namespace pc::host {
namespace {

constexpr uint8_t kKeyboardVector = 0x16;
constexpr uint8_t kReadKey = 0x00;

// A PC whose program waits for a key in INT 16h, as a DOS prompt does.
MachineConfig KeyWaitMachine() {
  MachineConfig config;
  config.boot = [](Machine& m) {
    while (true) {
      m.regs().set_ah(kReadKey);
      m.cpu().Interrupt(kKeyboardVector);
    }
  };
  return config;
}

// The machine `pc` builds by default, DOS included, with C: on a scratch folder.
MachineConfig DosMachine(std::filesystem::path& folder) {
  folder = std::filesystem::temp_directory_path() / ("pc_idle_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  PcOptions options;
  dos::DriveConfig c;
  c.letter = 'C';
  c.folder = folder;
  options.drives.push_back(c);
  return BuildMachineConfig(options);
}

void RunIdleSeconds(benchmark::State& state, Driver& driver) {
  driver.PowerOn();
  driver.RunFor(TicksFromSeconds(2));  // past the boot
  for (auto _ : state) driver.RunFor(TicksFromSeconds(1));
  state.counters["virtual_s_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_HeadlessIdleKeyWait(benchmark::State& state) {
  Driver driver(KeyWaitMachine());
  RunIdleSeconds(state, driver);
}
BENCHMARK(BM_HeadlessIdleKeyWait)->UseRealTime();

void BM_HeadlessIdleDos(benchmark::State& state) {
  std::filesystem::path folder;
  {
    Driver driver(DosMachine(folder));
    RunIdleSeconds(state, driver);
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_HeadlessIdleDos)->UseRealTime();

void BM_InteractiveIdleSlice(benchmark::State& state) {
  std::filesystem::path folder;
  {
    Driver driver(DosMachine(folder));
    driver.PowerOn();
    driver.RunFor(TicksFromSeconds(2));
    TerminalFrame frame({100, 30});
    StatusInfo status;
    status.adapter = "VGA";
    size_t bytes = 0;
    for (auto _ : state) {
      driver.RunFor(Pacer::kSlice);
      const DisplayedScreen screen = driver.Screen();
      status.bios_mode = screen.bios_mode;
      bytes += frame.Draw(screen, status).size();
    }
    benchmark::DoNotOptimize(bytes);
    // At 100 slices a second, the percentage of one core: seconds per slice * 100 * 100 %.
    constexpr double kSlicesPerSecondTimesPercent = 100.0 * 100.0;
    state.counters["core_percent_at_100Hz"] = benchmark::Counter(
        1.0 / kSlicesPerSecondTimesPercent,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_InteractiveIdleSlice)->UseRealTime();

}  // namespace
}  // namespace pc::host
