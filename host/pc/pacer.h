// Keeps the machine's virtual clock in step with the wall clock. The machine runs in
// slices, a little ahead of wall time, and the front end sleeps until the wall clock has
// caught up, so an idle PC costs one short wake-up per slice. A host that fell far behind
// (suspended, or a machine slower than real time) is resynchronised instead of racing to
// catch up.
#pragma once

#include <algorithm>
#include <chrono>

#include "pc/clock.h"

namespace pc::host {

class Pacer {
 public:
  using WallClock = std::chrono::steady_clock;

  // How far ahead of wall time one slice runs the machine.
  static constexpr PitTicks kSlice = TicksFromMilliseconds(10);
  // After a key, the machine may run this much further ahead so the key shows at once.
  static constexpr PitTicks kInputBurst = TicksFromMilliseconds(5);
  static constexpr PitTicks kMaxLead = TicksFromMilliseconds(30);
  // Further behind than this, the lost time is given up.
  static constexpr PitTicks kMaxLag = TicksFromMilliseconds(250);
  // A machine slower than real time catches up in runs no longer than this, so that keys
  // and signals are still seen between them.
  static constexpr PitTicks kMaxRun = TicksFromMilliseconds(20);

  Pacer(PitTicks virtual_now, WallClock::time_point wall_now)
      : virtual_origin_(virtual_now), wall_origin_(wall_now) {}

  // The virtual time that matches a wall time.
  PitTicks VirtualAt(WallClock::time_point wall) const {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(wall - wall_origin_);
    return virtual_origin_ +
           TicksFromMicroseconds(static_cast<uint64_t>(std::max<int64_t>(us.count(), 0)));
  }

  // Where the machine should run to now. Resynchronises when it lags too far.
  PitTicks Target(PitTicks machine_now, WallClock::time_point wall, bool input) {
    PitTicks matched = VirtualAt(wall);
    if (machine_now + kMaxLag < matched) {
      virtual_origin_ = machine_now;
      wall_origin_ = wall;
      matched = machine_now;
    }
    PitTicks target = matched + kSlice;
    if (input) target = std::max(target, std::min(machine_now + kInputBurst, matched + kMaxLead));
    return std::max(target, machine_now);
  }

  // How long to sleep before the next slice is due: until the wall clock reaches the
  // machine's time.
  std::chrono::milliseconds SleepFor(PitTicks machine_now, WallClock::time_point wall) const {
    const PitTicks matched = VirtualAt(wall);
    if (machine_now <= matched) return std::chrono::milliseconds(0);
    const uint64_t us = MicrosecondsFromTicks(machine_now - matched);
    return std::chrono::milliseconds((us + 999) / 1000);
  }

 private:
  PitTicks virtual_origin_;
  WallClock::time_point wall_origin_;
};

}  // namespace pc::host
