// The 8086 interpreter's speed on a mixed loop (bench/cpu/mixed_loop.asm, assembled at
// build time): ALU operations, memory operands, branches, calls and string moves, with
// virtual time charged and the timer interrupting as on a real PC. Once called bare from
// the host, once as a real DOS program started at the shell's prompt.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/pc/boot_command.h"
#include "host/pc/machine_setup.h"
#include "pc/bios/bios_data_area.h"
#include "pc/driver.h"
#include "pc/machine.h"

namespace pc {
namespace {

constexpr uint16_t kLoadSegment = 0x5000;
constexpr uint16_t kComOrigin = 0x0100;
constexpr FarPtr kWorkEntry{kLoadSegment, 0x0102};  // `work_far` in the program
constexpr uint16_t kStackSegment = 0x6000;
constexpr uint16_t kStackTop = 0xFFFE;

std::vector<uint8_t> BenchProgram(const std::string& name) {
  std::ifstream in(std::string(PC_BENCH_PROGRAM_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void BM_MixedLoop(benchmark::State& state) {
  const std::vector<uint8_t> program = BenchProgram("mixed_loop.com");
  if (program.empty()) {
    state.SkipWithError("mixed_loop.com not built");
    return;
  }
  Machine m;
  m.PowerOnReset();
  m.memory().PokeBlock(FarPtr(kLoadSegment, kComOrigin).Linear(), program);
  m.regs().ss = kStackSegment;
  m.regs().sp = kStackTop;
  const uint64_t instructions_before = m.cpu().instructions();
  const PitTicks virtual_before = m.now();
  for (auto _ : state) m.cpu().CallFar(kWorkEntry);
  const double instructions = static_cast<double>(m.cpu().instructions() - instructions_before);
  state.counters["instructions"] = benchmark::Counter(instructions, benchmark::Counter::kIsRate);
  state.counters["virtual_s"] =
      benchmark::Counter(SecondsFromTicks(m.now() - virtual_before), benchmark::Counter::kIsRate);
  state.counters["per_call"] =
      benchmark::Counter(instructions / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_MixedLoop)->Unit(benchmark::kMillisecond);

// Repeated string instructions over plain RAM (bench/cpu/block_copy.asm): a 64 KB REP
// MOVSW and a 64 KB REP STOSW per call, the timer interrupting them. `bytes` counts both.
void BM_RepeatedStrings(benchmark::State& state) {
  const std::vector<uint8_t> program = BenchProgram("block_copy.com");
  if (program.empty()) {
    state.SkipWithError("block_copy.com not built");
    return;
  }
  constexpr int64_t kBytesPerCall = 2 * 0x10000;
  Machine m;
  m.PowerOnReset();
  m.memory().PokeBlock(FarPtr(kLoadSegment, kComOrigin).Linear(), program);
  m.regs().ss = kStackSegment;
  m.regs().sp = kStackTop;
  const PitTicks virtual_before = m.now();
  for (auto _ : state) m.cpu().CallFar(FarPtr(kLoadSegment, kComOrigin));
  state.SetBytesProcessed(kBytesPerCall * static_cast<int64_t>(state.iterations()));
  state.counters["virtual_s"] =
      benchmark::Counter(SecondsFromTicks(m.now() - virtual_before), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RepeatedStrings)->Unit(benchmark::kMicrosecond);

// The same loop as MIXED.COM (built to compute until stopped), typed at the C:\> prompt of
// the machine `pc` builds by default: DOS loaded it, and the BIOS's timer interrupt runs
// under it 18.2 times a virtual second. One iteration is ten virtual seconds of it.
// `instructions` is instructions per host second, `virtual_s` virtual seconds per host
// second (the same counters as BM_MixedLoop), `bios_ticks` the timer interrupts the BIOS
// counted per virtual second.
void BM_MixedLoopUnderDos(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path program = fs::path(PC_BENCH_PROGRAM_DIR) / "MIXED.COM";
  if (!fs::exists(program)) {
    state.SkipWithError("MIXED.COM not built");
    return;
  }
  const fs::path folder =
      fs::temp_directory_path() / ("pc_cpu_bench_" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  fs::copy_file(program, folder / "MIXED.COM");
  {
    host::PcOptions options;
    dos::DriveConfig c;
    c.letter = 'C';
    c.folder = folder;
    options.drives.push_back(c);
    Driver driver(host::BuildMachineConfig(options));
    driver.PowerOn();
    Machine& m = driver.machine();
    // Past the boot, the typed command and the program's load.
    const bool typed = host::TypeBootCommand(driver, "MIXED");
    driver.RunFor(TicksFromSeconds(1));
    const auto tick_count = [&m] {
      return m.memory().Peek(FarPtr(bda::kSegment, bda::kTickCount).Linear()) |
             (m.memory().Peek(FarPtr(bda::kSegment, bda::kTickCount + 1).Linear()) << 8);
    };
    // A program that did not start leaves the shell idling at its prompt, which halts.
    const uint64_t idle_check = m.cpu().instructions();
    driver.RunFor(TicksFromMilliseconds(100));
    constexpr uint64_t kComputing = 10000;  // an idle prompt runs a few hundred a tick
    if (!typed || m.cpu().instructions() - idle_check < kComputing ||
        m.Screen().Contains("Bad command")) {
      state.SkipWithError("MIXED.COM is not running");
    } else {
      const uint64_t instructions_before = m.cpu().instructions();
      const PitTicks virtual_before = m.now();
      const int ticks_before = tick_count();
      // Long runs, so that the hand-over between the host's thread and the machine's
      // (a wake-up each, slow on a loaded host) stays out of the figures.
      constexpr uint64_t kSecondsPerIteration = 10;
      for (auto _ : state) driver.RunFor(TicksFromSeconds(kSecondsPerIteration));
      const double instructions = static_cast<double>(m.cpu().instructions() - instructions_before);
      const double virtual_s = SecondsFromTicks(m.now() - virtual_before);
      state.counters["instructions"] =
          benchmark::Counter(instructions, benchmark::Counter::kIsRate);
      state.counters["virtual_s"] = benchmark::Counter(virtual_s, benchmark::Counter::kIsRate);
      constexpr int kTickCountWrap = 0x10000;  // the low word read above
      state.counters["bios_ticks"] = benchmark::Counter(
          ((tick_count() - ticks_before + kTickCountWrap) % kTickCountWrap) / virtual_s);
    }
  }
  fs::remove_all(folder);
}
BENCHMARK(BM_MixedLoopUnderDos)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace pc
