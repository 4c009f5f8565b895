/*
 * Runs a whole machine from the host's side: for a span of virtual time, until a condition holds,
 * with key input, into a fault and through power-off. The virtual clock stands still between runs,
 * so tick counts can be compared exactly and times within narrow bounds. Two tests put their own
 * boot routine into MachineConfig to reach a fault or an endless wait. After either end, a further
 * RunFor throws MachineFault.
 */
#include "pc/driver.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc/bios/bios_data_area.h"
#include "pc/fault.h"

namespace pc {
namespace {

// A far pointer is stored like a little-endian dword, offset first, so reading one gives the whole
// 32-bit count.
uint32_t Ticks(Machine& m) {
  return m.memory().ReadFarPtr(bda::At(bda::kTickCount)).ToDword();
}

TEST(Driver, RunsForAVirtualTimeAndStandsStillBetweenRuns) {
  Driver d;
  d.PowerOn();
  const PitTicks start = d.now();  // after the self test
  d.RunFor(TicksFromSeconds(1));
  EXPECT_EQ(Ticks(d.machine()), 18u);
  const PitTicks at = d.now();
  EXPECT_GE(at, start + TicksFromSeconds(1));
  // A run may overshoot its limit, here by under 100 timer ticks, about 84 microseconds.
  EXPECT_LT(at, start + TicksFromSeconds(1) + 100);
  // Nothing happens while the host looks.
  EXPECT_EQ(d.now(), at);
  d.RunFor(TicksFromSeconds(9));
  EXPECT_EQ(Ticks(d.machine()), 182u);
}

TEST(Driver, RunUntilStopsWhenTheConditionHoldsOrAtTheLimit) {
  Driver d;
  EXPECT_TRUE(d.RunUntil([](Machine& m) { return Ticks(m) >= 5; }, TicksFromSeconds(10)));
  EXPECT_EQ(Ticks(d.machine()), 5u);
  // Five ticks take about 275 ms, so the condition ended the run, not the ten-second limit.
  EXPECT_LT(d.now(), TicksFromMilliseconds(300));

  const PitTicks before = d.now();
  EXPECT_FALSE(d.RunUntil([](Machine&) { return false; }, TicksFromMilliseconds(500)));
  EXPECT_GE(d.now() - before, TicksFromMilliseconds(500));
  EXPECT_LT(d.now() - before, TicksFromMilliseconds(501));
}

// Every keystroke, tick and interrupt lands at the same virtual time in every run.
TEST(Driver, TheSameInputsGiveTheSameRun) {
  auto run = [] {
    Driver d;
    d.PowerOn();
    d.RunFor(TicksFromMilliseconds(30));
    d.Press(key::kLeftShift);
    d.Press(KeyCode{0x1E});
    d.RunFor(TicksFromMilliseconds(7));
    d.Release(KeyCode{0x1E});
    d.Release(key::kLeftShift);
    d.RunFor(TicksFromMilliseconds(100));
    // 500h bytes from address 0 cover the interrupt vector table and the BIOS data area.
    std::vector<uint8_t> snapshot(0x500);
    d.machine().memory().PeekBlock(LinearAddress(0), snapshot);
    return std::make_pair(d.now(), snapshot);
  };
  const auto first = run();
  const auto second = run();
  EXPECT_EQ(first.first, second.first);
  EXPECT_EQ(first.second, second.second);
}

TEST(Driver, AMachineFaultReachesTheHostAndEndsTheMachine) {
  MachineConfig config;
  config.boot = [](Machine& m) {
    m.cpu().WaitUntil(m.now() + TicksFromMilliseconds(10));
    // The stub of a routine whose program has ended.
    CodeArea code(m, FarPtr(0x4000, 0x0000), 0x10);
    // The first routine bound in an area gets its start, which is why the call below can name
    // 4000:0000.
    code.Bind("ended", [](Machine&) {});
    code.ReleaseAll();
    m.cpu().CallFar(FarPtr(0x4000, 0x0000));
  };
  Driver d(config);
  try {
    d.RunFor(TicksFromSeconds(1));
    FAIL() << "no fault";
  } catch (const MachineFault& f) {
    EXPECT_NE(std::string(f.what()).find("4000:0000"), std::string::npos) << f.what();
  }
  EXPECT_FALSE(d.powered());
  EXPECT_THROW(d.RunFor(1), MachineFault);
}

TEST(Driver, PowerOffUnwindsTheMachineWhereverItIs) {
  bool unwound = false;
  MachineConfig config;
  config.boot = [&](Machine& m) {
    // The destructor runs only if the boot routine's stack is really unwound.
    struct Guard {
      bool& flag;
      ~Guard() { flag = true; }
    } guard{unwound};
    // This loop has no exit of its own, so an exception has to carry control out of it.
    for (;;) m.cpu().WaitForInterrupt();
  };
  {
    Driver d(config);
    d.RunFor(TicksFromSeconds(1));
    d.PowerOffNow();
    // Checked while the driver still exists: unwinding must be complete when PowerOffNow returns,
    // not left to the destructor.
    EXPECT_TRUE(unwound);
    EXPECT_THROW(d.RunFor(1), MachineFault);
  }
}

}  // namespace
}  // namespace pc
