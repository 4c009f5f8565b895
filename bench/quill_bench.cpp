// A whole QUILL snapshot at the DOS prompt: Ctrl-Tab, the name and Enter typed, until the
// file is closed and the screen is back. The host CPU time of one cycle, and the virtual
// time from the key to the popup's frame on the screen.
#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "pc/bios/bios_data_area.h"
#include "pc/devices/keyboard_controller.h"
#include "pc/dos/dos.h"
#include "pc/dos/dos_boot.h"
#include "pc/driver.h"
#include "pc/keys.h"
#include "pc/machine.h"
#include "drive_z/drive_z.h"

namespace pc::quill {
namespace {

namespace fs = std::filesystem;

constexpr char kNamePrompt[] = "FILENAME: ";
constexpr char kFrameTitle[] = "Quill Korvane Video Snap Shot";
constexpr PitTicks kLimit = TicksFromSeconds(20);
constexpr PitTicks kFineCheck = TicksFromMicroseconds(20);
constexpr uintmax_t kSnapshotBytes = 4000;

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct QuillAtThePrompt {
  QuillAtThePrompt()
      : folder(fs::temp_directory_path() / ("quill_bench_" + std::to_string(::getpid()))) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    dos::DosConfig config;
    dos::DriveConfig c;
    c.letter = 'C';
    c.folder = folder;
    config.drives = {c};
    drive_z::AddTo(config);
    MachineConfig machine;
    machine.boot = dos::MakeDosBoot(config);
    driver = std::make_unique<Driver>(machine);
    driver->PowerOn();
    ok = WaitFor("C:\\>") && Type("QUILL\r") && WaitFor("Ctrl-Tab to activate") && Type("DIR Z:\r");
    driver->RunFor(TicksFromMilliseconds(500));
  }
  ~QuillAtThePrompt() {
    driver.reset();
    fs::remove_all(folder);
  }
  bool WaitFor(const char* text, PitTicks every = TicksFromMicroseconds(500)) {
    return driver->RunUntil([text](Machine& m) { return m.Screen().Contains(text); }, kLimit,
                            every);
  }
  bool Type(const std::string& keys) {
    driver->Type(keys);
    return driver->RunUntilKeysDelivered();
  }
  bool FileWritten(const fs::path& file) {
    std::error_code ec;
    return fs::file_size(file, ec) == kSnapshotBytes && !ec;
  }

  fs::path folder;
  std::unique_ptr<Driver> driver;
  bool ok = false;
};

// Hotkey to file closed, host CPU time.
void BM_SnapshotCycle(benchmark::State& state) {
  QuillAtThePrompt b;
  if (!b.ok) {
    state.SkipWithError("QUILL did not load");
    return;
  }
  const fs::path file = b.folder / "BENCH.KVR";
  double cpu = 0;
  PitTicks virtual_time = 0;
  for (auto _ : state) {
    fs::remove(file);
    const double start = CpuSeconds();
    const PitTicks from = b.driver->now();
    b.driver->Tap("ctrl+tab");
    if (!b.WaitFor(kNamePrompt) || !b.Type("BENCH\r") ||
        !b.driver->RunUntil([&](Machine&) { return b.FileWritten(file); }, kLimit)) {
      state.SkipWithError("the snapshot did not complete");
      return;
    }
    cpu += CpuSeconds() - start;
    virtual_time += b.driver->now() - from;
    // The popup returns after the bell; the next Ctrl-Tab must find it idle.
    state.PauseTiming();
    b.driver->RunFor(TicksFromMilliseconds(400));
    state.ResumeTiming();
  }
  state.counters["host_cpu_ms"] = 1000.0 * cpu / static_cast<double>(state.iterations());
  state.counters["virtual_ms"] =
      SecondsFromTicks(virtual_time) * 1000.0 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SnapshotCycle)->Unit(benchmark::kMillisecond)->UseRealTime();

// From the hotkey's make code at the keyboard controller to the frame on the screen, in
// virtual time, with the shell waiting for a line (the popup starts from DOS's idle call).
// Ctrl is down already; Tab's make code takes one byte time to arrive.
void BM_KeyToFrame(benchmark::State& state) {
  QuillAtThePrompt b;
  if (!b.ok) {
    state.SkipWithError("QUILL did not load");
    return;
  }
  PitTicks total = 0;
  for (auto _ : state) {
    b.driver->Press(key::kLeftCtrl);
    b.driver->RunUntilKeysDelivered();
    const PitTicks from = b.driver->now() + KeyboardController::kByteTime;
    b.driver->Press(key::kTab);
    if (!b.WaitFor(kFrameTitle, kFineCheck)) {
      state.SkipWithError("no popup");
      return;
    }
    total += b.driver->now() - from;
    state.PauseTiming();
    b.driver->Release(key::kTab);
    b.driver->Release(key::kLeftCtrl);
    b.driver->Tap("esc");
    b.driver->RunUntilKeysDelivered();
    b.driver->RunFor(TicksFromMilliseconds(100));
    state.ResumeTiming();
  }
  state.counters["virtual_us"] =
      SecondsFromTicks(total) * 1e6 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_KeyToFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pc::quill
