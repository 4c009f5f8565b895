#include <gtest/gtest.h>

#include "host/pc/pacer.h"

namespace pc::host {
namespace {

using std::chrono::milliseconds;

TEST(Pacer, RunsASliceAheadOfTheWallClockThenSleepsItOff) {
  const auto w0 = Pacer::WallClock::time_point{} + std::chrono::hours(1);
  const PitTicks v0 = TicksFromSeconds(3);
  Pacer pacer(v0, w0);
  PitTicks machine = v0;
  machine = pacer.Target(machine, w0, false);
  EXPECT_EQ(machine, v0 + Pacer::kSlice);
  EXPECT_EQ(pacer.SleepFor(machine, w0), milliseconds(10));
  // Woken early (a key), it runs only what keeps it one slice ahead.
  EXPECT_EQ(pacer.Target(machine, w0 + milliseconds(4), false),
            v0 + TicksFromMilliseconds(4) + Pacer::kSlice);
  // On time, the next slice.
  EXPECT_EQ(pacer.Target(machine, w0 + milliseconds(10), false),
            v0 + TicksFromMilliseconds(10) + Pacer::kSlice);
  EXPECT_EQ(pacer.SleepFor(v0, w0 + milliseconds(10)), milliseconds(0));
}

TEST(Pacer, AKeyLetsTheMachineRunABitFurtherAheadButNotWithoutBound) {
  const auto w0 = Pacer::WallClock::time_point{} + std::chrono::hours(1);
  Pacer pacer(0, w0);
  const PitTicks ahead = Pacer::kSlice;
  EXPECT_EQ(pacer.Target(ahead, w0, true), ahead + Pacer::kInputBurst);
  EXPECT_EQ(pacer.Target(Pacer::kMaxLead, w0, true), Pacer::kMaxLead);
}

// Quiet for a while, it runs longer slices; a key, or anything shown, ends that, and the
// key still gets its burst though the machine is a long slice ahead.
TEST(Pacer, AQuietMachineRunsLongerSlicesUntilSomethingHappens) {
  const auto w0 = Pacer::WallClock::time_point{} + std::chrono::hours(1);
  Pacer pacer(0, w0);
  EXPECT_EQ(pacer.Slice(w0), Pacer::kSlice);
  EXPECT_EQ(pacer.Slice(w0 + Pacer::kIdleAfter - milliseconds(1)), Pacer::kSlice);
  const auto quiet = w0 + Pacer::kIdleAfter;
  const PitTicks matched = pacer.VirtualAt(quiet);
  const PitTicks ahead = pacer.Target(matched, quiet, false);
  EXPECT_EQ(ahead, matched + Pacer::kIdleSlice);
  EXPECT_EQ(pacer.SleepFor(ahead, quiet), milliseconds(50));
  EXPECT_EQ(pacer.Target(ahead, quiet, true), ahead + Pacer::kInputBurst);
  EXPECT_EQ(pacer.Slice(quiet), Pacer::kSlice);
  const auto later = quiet + Pacer::kIdleAfter;
  EXPECT_EQ(pacer.Slice(later), Pacer::kIdleSlice);
  pacer.NoteActivity(later);
  EXPECT_EQ(pacer.Slice(later), Pacer::kSlice);
}

TEST(Pacer, AMachineFarBehindIsResynchronisedInsteadOfRacing) {
  const auto w0 = Pacer::WallClock::time_point{} + std::chrono::hours(1);
  Pacer pacer(0, w0);
  // The host was stopped for five seconds.
  const auto later = w0 + std::chrono::seconds(5);
  const PitTicks machine = TicksFromMilliseconds(10);
  // Nothing happened in those five seconds: an idle slice.
  EXPECT_EQ(pacer.Target(machine, later, false), machine + Pacer::kIdleSlice);
  EXPECT_EQ(pacer.VirtualAt(later), machine);
  // A small lag is made up.
  Pacer behind(0, w0);
  EXPECT_EQ(behind.Target(0, w0 + milliseconds(100), false),
            TicksFromMilliseconds(100) + Pacer::kSlice);
}

}  // namespace
}  // namespace pc::host
