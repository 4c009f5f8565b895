// Keeps the machine's virtual clock in step with the wall clock. The machine runs in
// slices, a little ahead of wall time, and the front end sleeps until the wall clock has
// caught up, so an idle PC costs one short wake-up per slice. A host that fell far behind
// (suspended, or a machine slower than real time) is resynchronised instead of racing to
// catch up. A PC that shows nothing new and gets no keys for a while runs in longer
// slices, so that idling at a prompt wakes the host (and hands the machine's thread its
// turn) a few times a second rather than a hundred; the next key or change on the
// screen brings the short slices back.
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
  // The slice once nothing has happened for `kIdleAfter`.
  static constexpr PitTicks kIdleSlice = TicksFromMilliseconds(50);
  static constexpr auto kIdleAfter = std::chrono::milliseconds(250);
  // After a key, the machine may run this much further ahead so the key shows at once.
  static constexpr PitTicks kInputBurst = TicksFromMilliseconds(5);
  static constexpr PitTicks kMaxLead = TicksFromMilliseconds(30);
  // Further behind than this, the lost time is given up.
  static constexpr PitTicks kMaxLag = TicksFromMilliseconds(250);
  // A machine slower than real time catches up in runs no longer than this, so that keys
  // and signals are still seen between them; an idle slice is one run.
  static constexpr PitTicks kMaxRun = kIdleSlice;

  Pacer(PitTicks virtual_now, WallClock::time_point wall_now)
      : virtual_origin_(virtual_now), wall_origin_(wall_now), last_activity_(wall_now) {}

  // Something showed or was typed: short slices again.
  void NoteActivity(WallClock::time_point wall) { last_activity_ = wall; }
  PitTicks Slice(WallClock::time_point wall) const {
    return wall - last_activity_ >= kIdleAfter ? kIdleSlice : kSlice;
  }

  // The virtual time that matches a wall time.
  PitTicks VirtualAt(WallClock::time_point wall) const {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(wall - wall_origin_);
    return virtual_origin_ +
           TicksFromMicroseconds(static_cast<uint64_t>(std::max<int64_t>(us.count(), 0)));
  }

  // Where the machine should run to now. Resynchronises when it lags too far.
  PitTicks Target(PitTicks machine_now, WallClock::time_point wall, bool input) {
    // The slice in effect when the key came: the machine may be that far ahead.
    const PitTicks slice = Slice(wall);
    if (input) NoteActivity(wall);
    PitTicks matched = VirtualAt(wall);
    if (machine_now + kMaxLag < matched) {
      virtual_origin_ = machine_now;
      wall_origin_ = wall;
      matched = machine_now;
    }
    PitTicks target = matched + slice;
    // A key is seen at once even when an idle slice has run the machine further ahead.
    const PitTicks lead = std::max(kMaxLead, slice + kInputBurst);
    if (input) target = std::max(target, std::min(machine_now + kInputBurst, matched + lead));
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
  WallClock::time_point last_activity_;
};

}  // namespace pc::host
