// The `pc` front end at an idle PC: how many virtual seconds pass per host second when
// nothing happens (headless), what one interactive slice (10 ms of PC time, the screen
// read and an unchanged frame drawn) costs the host (at 100 slices a second, that cost
// times 100 is the front end's share of a core while the PC idles), and how long a key
// typed in a pseudo-terminal takes to come back drawn on the screen.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>

#include "host/pc/interactive.h"
#include "host/pc/machine_setup.h"
#include "host/pc/pacer.h"
#include "host/pc/terminal_frame.h"
#include "pc/driver.h"

namespace pc::host {
namespace {

constexpr uint8_t kKeyboardVector = 0x16;
constexpr uint8_t kVideoVector = 0x10;
constexpr uint8_t kReadKey = 0x00;
constexpr uint8_t kTeletype = 0x0E;
constexpr uint16_t kPageAndColour = 0x0007;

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

// The machine `pc` builds by default, with C: on a scratch folder: after the boot the
// shell waits at its prompt.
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

// At 100 slices a second, the percentage of one core: seconds per slice * 100 * 100 %.
void CountCorePercent(benchmark::State& state) {
  constexpr double kSlicesPerSecondTimesPercent = 100.0 * 100.0;
  state.counters["core_percent_at_100Hz"] = benchmark::Counter(
      1.0 / kSlicesPerSecondTimesPercent,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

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
    CountCorePercent(state);
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_InteractiveIdleSlice)->UseRealTime();

// The same slice for a program that set a graphics mode (the argument) and waits for a
// key: the picture is read and scaled every slice, and nothing is written.
void BM_InteractiveIdleSliceGraphics(benchmark::State& state) {
  const auto mode = static_cast<uint8_t>(state.range(0));
  MachineConfig config;
  config.boot = [mode](Machine& m) {
    m.regs().ax = mode;
    m.cpu().Interrupt(kVideoVector);
    while (true) {
      m.regs().set_ah(kReadKey);
      m.cpu().Interrupt(kKeyboardVector);
    }
  };
  Driver driver(std::move(config));
  driver.PowerOn();
  driver.RunFor(TicksFromSeconds(1));
  TerminalFrame frame({100, 30});
  StatusInfo status;
  status.adapter = "VGA";
  size_t bytes = 0;
  for (auto _ : state) {
    driver.RunFor(Pacer::kSlice);
    const DisplayedScreen screen = driver.Screen();
    const std::optional<DisplayedPicture> picture = driver.Picture();
    status.bios_mode = screen.bios_mode;
    bytes += frame.Draw(screen, status, picture ? &*picture : nullptr).size();
  }
  benchmark::DoNotOptimize(bytes);
  CountCorePercent(state);
}
BENCHMARK(BM_InteractiveIdleSliceGraphics)->Arg(0x13)->Arg(0x11)->Arg(0x12)->UseRealTime();

// Types a key into the front end running in a pseudo-terminal and waits for the echo
// machine's output of it to be drawn: the time from the key to the screen.
void BM_InteractiveKeyToScreen(benchmark::State& state) {
  int master = -1, slave = -1;
  winsize ws{};
  ws.ws_col = 100;
  ws.ws_row = 30;
  if (::openpty(&master, &slave, nullptr, nullptr, &ws) != 0) {
    state.SkipWithError("openpty failed");
    return;
  }
  std::fflush(nullptr);  // nothing buffered here may come out of the child as well
  std::cout.flush();
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(master);
    ::login_tty(slave);
    InteractiveSetup setup;
    setup.machine.boot = [](Machine& m) {
      while (true) {
        m.regs().set_ah(kReadKey);
        m.cpu().Interrupt(kKeyboardVector);
        m.regs().set_ah(kTeletype);
        m.regs().bx = kPageAndColour;
        m.cpu().Interrupt(kVideoVector);
      }
    };
    setup.adapter_name = "VGA";
    ::_exit(RunInteractive(std::move(setup), std::cerr));
  }
  ::close(slave);
  std::string seen;
  auto read_until = [&](char c) {
    char buf[4096];
    while (seen.find(c) == std::string::npos) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 5000) <= 0) return false;
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) return false;
      seen.append(buf, static_cast<size_t>(n));
    }
    return true;
  };
  // The first frame is drawn once the machine runs; the status line is drawn with it.
  if (!read_until(':')) state.SkipWithError("no first frame");
  ::usleep(200000);
  for (auto _ : state) {
    seen.clear();
    const auto start = std::chrono::steady_clock::now();
    if (::write(master, "#", 1) != 1 || !read_until('#')) {
      state.SkipWithError("the key did not come back");
      break;
    }
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    ::usleep(20000);  // let the PC idle between keys, as a typist does
  }
  ::kill(child, SIGTERM);
  ::waitpid(child, nullptr, 0);
  ::close(master);
}
BENCHMARK(BM_InteractiveKeyToScreen)
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pc::host
