// DOS's hot paths: an INT 21h call that does nothing (30h), a load-execute-terminate round
// trip of a native program, and a console wait at an idle prompt.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "pc/dos/dos.h"
#include "pc/dos/dos_boot.h"
#include "pc/dos/dos_data_layout.h"
#include "pc/driver.h"
#include "pc/machine.h"

namespace pc::dos {
namespace {

constexpr uint16_t kRootParagraphs = 0x0400;
constexpr uint16_t kPathOffset = 0x0100;
constexpr uint16_t kTailOffset = 0x0180;
constexpr uint16_t kBlockOffset = 0x01C0;

// A machine with DOS installed; the benchmark runs as its first process.
struct DosBench {
  DosBench() {
    DosConfig config;
    config.programs = std::make_shared<ProgramRegistry>();
    config.programs->AddFunction("NOTHING.COM", [](Process&) {});
    m.PowerOnReset();
    auto owned = std::make_unique<Dos>(m, config);
    dos = owned.get();
    m.set_operating_system(std::move(owned));
    dos->Install();
    root = dos->CreateRootProcess(kRootParagraphs);
    m.regs().ss = root;
    m.regs().sp = static_cast<uint16_t>(kRootParagraphs * 16 - 2);
  }
  Machine m;
  Dos* dos = nullptr;
  uint16_t root = 0;
};

void BM_DosVersionCall(benchmark::State& state) {
  DosBench b;
  Registers& r = b.m.regs();
  for (auto _ : state) {
    r.ax = 0x3000;
    b.m.cpu().Interrupt(dosvec::kDos);
    benchmark::DoNotOptimize(r.ax);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_DosVersionCall);

void BM_ExecAndTerminate(benchmark::State& state) {
  DosBench b;
  Memory& mem = b.m.memory();
  const std::string path = "Z:\\NOTHING.COM";
  const FarPtr path_at(b.root, kPathOffset);
  mem.WriteBlock(path_at,
                 std::span(reinterpret_cast<const uint8_t*>(path.c_str()), path.size() + 1));
  const FarPtr tail(b.root, kTailOffset);
  mem.WriteByte(tail, 0);
  mem.WriteByte(tail + 1, 0x0D);
  const FarPtr block(b.root, kBlockOffset);
  mem.WriteWord(block + exec_block::kEnvironment, 0);
  mem.WriteFarPtr(block + exec_block::kTail, tail);
  mem.WriteFarPtr(block + exec_block::kFcb1, FarPtr());
  mem.WriteFarPtr(block + exec_block::kFcb2, FarPtr());
  Registers& r = b.m.regs();
  for (auto _ : state) {
    r.ax = 0x4B00;
    r.ds = path_at.segment();
    r.dx = path_at.offset();
    r.es = block.segment();
    r.bx = block.offset();
    b.m.cpu().Interrupt(dosvec::kDos);
    if (r.carry()) state.SkipWithError("EXEC failed");
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ExecAndTerminate);

// One virtual second of a shell waiting in function 0Ah: INT 16h polls, INT 28h and a halt
// until each timer tick. What an idle prompt costs the host.
void BM_IdlePromptSecond(benchmark::State& state) {
  DosConfig config;
  config.programs = std::make_shared<ProgramRegistry>();
  config.programs->AddFunction("COMMAND.COM", [](Process& p) {
    const FarPtr buffer(p.psp(), 0x0200);
    p.memory().WriteByte(buffer, 64);
    for (;;) {
      p.r().ax = 0x0A00;
      p.r().ds = buffer.segment();
      p.r().dx = buffer.offset();
      p.Int(dosvec::kDos);
    }
  });
  MachineConfig mc;
  mc.boot = MakeDosBoot(config);
  Driver d(mc);
  d.PowerOn();
  d.RunFor(TicksFromMilliseconds(100));
  for (auto _ : state) d.RunFor(TicksFromSeconds(1));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_IdlePromptSecond)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pc::dos
