// The 8086 interpreter's speed on a mixed loop (bench/cpu/mixed_loop.asm, assembled at
// build time): ALU operations, memory operands, branches, calls and string moves, with
// virtual time charged and the timer interrupting as on a real PC.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pc/machine.h"

namespace pc {
namespace {

constexpr uint16_t kLoadSegment = 0x5000;
constexpr uint16_t kComOrigin = 0x0100;
constexpr FarPtr kWorkEntry{kLoadSegment, 0x0102};  // `work_far` in the program
constexpr uint16_t kStackSegment = 0x6000;
constexpr uint16_t kStackTop = 0xFFFE;

void BM_MixedLoop(benchmark::State& state) {
  std::ifstream in(std::string(PC_BENCH_PROGRAM_DIR) + "/mixed_loop.com", std::ios::binary);
  const std::vector<uint8_t> program{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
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

}  // namespace
}  // namespace pc
