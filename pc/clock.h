// The machine's virtual clock, counted in ticks of the timer's 1.193182 MHz input.
#pragma once

#include <cstdint>

namespace pc {

using PitTicks = uint64_t;

inline constexpr uint64_t kPitHz = 1193182;
// The BIOS timer interrupt fires every 65536 input ticks (about 18.2 times a second).
inline constexpr PitTicks kTicksPerBiosTick = 65536;

constexpr PitTicks TicksFromMicroseconds(uint64_t us) {
  return us * kPitHz / 1000000;
}
constexpr PitTicks TicksFromMilliseconds(uint64_t ms) {
  return ms * kPitHz / 1000;
}
constexpr PitTicks TicksFromSeconds(uint64_t s) {
  return s * kPitHz;
}
constexpr uint64_t MicrosecondsFromTicks(PitTicks t) {
  return t * 1000000 / kPitHz;
}
constexpr double SecondsFromTicks(PitTicks t) {
  return static_cast<double>(t) / kPitHz;
}

// What each kind of operation costs on the virtual clock: roughly an 8088 at 4.77 MHz,
// four CPU clocks to one timer tick and one bus cycle per byte.
namespace cost {
inline constexpr PitTicks kMemoryByte = 1;
inline constexpr PitTicks kPortAccess = 2;
inline constexpr PitTicks kInstruction = 2;
inline constexpr PitTicks kInterruptEntry = 13;  // INT n: 51 clocks
inline constexpr PitTicks kNativeCall = 10;      // entering a native routine
}  // namespace cost

// The CPU clock of the PC and XT: 14.31818 MHz divided by 3, four CPU clocks to one timer
// input tick.
inline constexpr uint64_t kDefaultCpuHz = 4 * kPitHz;

// A local date and time of day, as the battery-backed clock keeps it.
struct CalendarTime {
  uint16_t year = 1980;
  uint8_t month = 1;
  uint8_t day = 1;
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
};

class VirtualClock {
 public:
  PitTicks now() const { return now_; }
  void Advance(PitTicks ticks) { now_ += ticks; }
  void AdvanceTo(PitTicks when) {
    if (when > now_) now_ = when;
  }

  // Instructions are charged in CPU clocks; the fraction of a timer tick they leave over is
  // carried to the next, so no time is lost at any clock rate.
  void SetCpuHz(uint64_t hz) {
    cpu_hz_ = hz;
    ticks_per_clock_ = (kPitHz << kFractionBits) / hz;
  }
  uint64_t cpu_hz() const { return cpu_hz_; }
  // How many steps of `clocks` CPU clocks each, one at least and `limit` at most, bring
  // now() to `when`: the step that reaches it is counted. Charging them one by one or all
  // at once leaves the clock the same.
  uint64_t StepsUntil(PitTicks when, uint32_t clocks, uint64_t limit) const {
    const uint64_t per_step = uint64_t{clocks} * ticks_per_clock_;
    if (when <= now_ || limit <= 1) return 1;
    if (per_step == 0) return limit;
    using Wide = unsigned __int128;
    const Wide needed = (Wide{when - now_} << kFractionBits) - fraction_;
    const Wide steps = (needed + per_step - 1) / per_step;
    return steps < limit ? static_cast<uint64_t>(steps) : limit;
  }
  void AdvanceCpuClocks(uint32_t clocks) {
    fraction_ += clocks * ticks_per_clock_;
    now_ += fraction_ >> kFractionBits;
    fraction_ &= kFractionMask;
  }

 private:
  static constexpr unsigned kFractionBits = 32;
  static constexpr uint64_t kFractionMask = (uint64_t{1} << kFractionBits) - 1;

  PitTicks now_ = 0;
  uint64_t cpu_hz_ = kDefaultCpuHz;
  uint64_t ticks_per_clock_ = (kPitHz << kFractionBits) / kDefaultCpuHz;
  uint64_t fraction_ = 0;
};

}  // namespace pc
