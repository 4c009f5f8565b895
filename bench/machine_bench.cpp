// The machine's hot paths: an interrupt round trip between native routines, a screen's
// worth of video memory written in one block, and the machine idling on its timer.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "pc/clock.h"
#include "pc/driver.h"
#include "pc/machine.h"
#include "pc/cpu/native.h"

namespace pc {
namespace {

// A user interrupt no BIOS service takes, a code area and a stack in free low memory.
constexpr uint8_t kBenchVector = 0x60;
constexpr uint16_t kVectorBytes = 4;
constexpr FarPtr kBenchCode{0x5000, 0x0000};
constexpr uint16_t kBenchCodeSize = 0x100;
constexpr uint16_t kBenchStackSegment = 0x6000;
constexpr uint16_t kBenchStackTop = 0xFFFE;
constexpr FarPtr kColourText{0xB800, 0x0000};
constexpr size_t kTextScreenBytes = 80 * 25 * 2;

void BM_InterruptRoundTrip(benchmark::State& state) {
  Machine m;
  m.PowerOnReset();
  CodeArea code(m, kBenchCode, kBenchCodeSize);
  uint64_t calls = 0;
  const FarPtr handler = code.Bind(
      "bench handler", [&calls](Machine&) { ++calls; }, NativeReturn::kIret);
  m.memory().WriteFarPtr(FarPtr(0, kBenchVector * kVectorBytes), handler);
  m.regs().ss = kBenchStackSegment;
  m.regs().sp = kBenchStackTop;
  for (auto _ : state) m.cpu().Interrupt(kBenchVector);
  benchmark::DoNotOptimize(calls);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_InterruptRoundTrip);

void BM_VideoBlockCopy(benchmark::State& state) {
  Machine m;
  m.PowerOnReset();
  std::array<uint8_t, kTextScreenBytes> screen{};
  for (size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<uint8_t>(i);
  for (auto _ : state) {
    m.memory().WriteBlock(kColourText, screen);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * screen.size()));
}
BENCHMARK(BM_VideoBlockCopy);

// The displayed screen as the host reads it each frame.
void BM_ReadDisplayedScreen(benchmark::State& state) {
  Machine m;
  m.PowerOnReset();
  for (auto _ : state) benchmark::DoNotOptimize(m.Screen());
}
BENCHMARK(BM_ReadDisplayedScreen);

// No operating system: the BIOS halts, the timer ticks 18.2 times a second.
void BM_MachineIdle(benchmark::State& state) {
  Machine m;
  m.PowerOnReset();
  const PitTicks step = TicksFromSeconds(1);
  PitTicks virtual_ticks = 0;
  for (auto _ : state) {
    m.cpu().WaitUntil(m.now() + step);
    virtual_ticks += step;
  }
  state.counters["virtual_s_per_s"] =
      benchmark::Counter(SecondsFromTicks(virtual_ticks), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MachineIdle)->Unit(benchmark::kMicrosecond);

// The same through the lock-step driver: the machine thread runs the bootstrap, which
// waits for interrupts, and hands back to the host after each second.
void BM_DriverIdle(benchmark::State& state) {
  Driver d;
  d.PowerOn();
  const PitTicks step = TicksFromSeconds(1);
  PitTicks virtual_ticks = 0;
  for (auto _ : state) {
    d.RunFor(step);
    virtual_ticks += step;
  }
  state.counters["virtual_s_per_s"] =
      benchmark::Counter(SecondsFromTicks(virtual_ticks), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DriverIdle)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pc
