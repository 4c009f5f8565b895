/*
 * Keeps the time as one count of seconds: base_second_ at tick base_ticks_, plus the whole seconds
 * the clock has run since. A read splits that count into calendar fields and encodes one as status
 * register B asks; a write decodes one field, puts it into the calendar and rebases the count.
 * While the SET bit is on, frozen_time_ stands in for the running time, and clearing the bit sets
 * the clock going from it. Alarms are found by testing the seconds passed since alarm_checked_
 * whenever AlarmInterruptDue is called.
 */
#include "pc/devices/real_time_clock.h"

#include <algorithm>
#include <chrono>

#include "pc/notes.h"

namespace pc {

namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kMonthsPerYear = 12;
// Works as a mask only while the register count is a power of two.
constexpr uint8_t kIndexMask = rtc::kRegisterCount - 1;
constexpr uint8_t kBcdDigit = 10;
constexpr uint8_t kHoursPerHalfDay = 12;
constexpr uint16_t kYearsPerCentury = 100;
// The flag rises 244 us before an update and the update takes 1984 us; the new second is
// in the registers when it falls.
constexpr PitTicks kUpdateWindow = TicksFromMicroseconds(244 + 1984);

int64_t FloorDiv(int64_t a, int64_t b) {
  // C++ division rounds toward zero; this rounds down, so -1 / 86400 gives -1, the day before the
  // epoch, and not 0.
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

}  // namespace

int64_t SecondsOf(const CalendarTime& t) {
  using namespace std::chrono;
  // Fields out of range carry over instead of failing: month 13 of 2023 becomes January 2024, and
  // since the day is added to the first of the month, 30 February 2023 becomes 2 March.
  const int64_t months = int64_t{t.year} * kMonthsPerYear + t.month - 1;
  const int64_t y = FloorDiv(months, kMonthsPerYear);
  const auto m = static_cast<unsigned>(months - y * kMonthsPerYear + 1);
  const int64_t first =
      sys_days(year(static_cast<int>(y)) / month(m) / day(1)).time_since_epoch().count();
  const int64_t days = first + t.day - 1;
  return days * kSecondsPerDay + int64_t{t.hour} * 3600 + int64_t{t.minute} * 60 + t.second;
}

CalendarTime CalendarOf(int64_t seconds) {
  using namespace std::chrono;
  const int64_t d = FloorDiv(seconds, kSecondsPerDay);
  // Rounding the day down keeps this within 0 to 86399 even for times before 1970.
  const int64_t in_day = seconds - d * kSecondsPerDay;
  const year_month_day ymd{sys_days{days{d}}};
  return {static_cast<uint16_t>(static_cast<int>(ymd.year())),
          static_cast<uint8_t>(static_cast<unsigned>(ymd.month())),
          static_cast<uint8_t>(static_cast<unsigned>(ymd.day())),
          static_cast<uint8_t>(in_day / 3600),
          static_cast<uint8_t>(in_day / 60 % 60),
          static_cast<uint8_t>(in_day % 60)};
}

RealTimeClock::RealTimeClock(const VirtualClock& clock) : clock_(clock) {
  ram_[rtc::kStatusA] = rtc::kDividerAndRate;
  ram_[rtc::kStatusB] = rtc::k24Hour;
  Start(CalendarTime{});
}

void RealTimeClock::Start(const CalendarTime& t) {
  base_ticks_ = clock_.now();
  base_second_ = SecondsOf(t);
  // The starting second counts as checked, so an alarm set to it does not go off at once.
  alarm_checked_ = base_second_;
  frozen_ = false;
}

int64_t RealTimeClock::CurrentSecond() const {
  return base_second_ + static_cast<int64_t>((clock_.now() - base_ticks_) / kPitHz);
}

CalendarTime RealTimeClock::Now() const {
  return CalendarOf(CurrentSecond());
}

CalendarTime RealTimeClock::Fields() const {
  return frozen_ ? frozen_time_ : Now();
}

void RealTimeClock::Rebase(const CalendarTime& t) {
  // The divider chain runs on: the next second comes when it would have.
  const PitTicks now = clock_.now();
  // Drops the whole seconds but keeps the part of a second: 2.3 seconds after the old base, the
  // new base lies 0.3 seconds before now. CurrentSecond then returns exactly base_second_.
  base_ticks_ = now - (now - base_ticks_) % kPitHz;
  base_second_ = SecondsOf(t);
  alarm_checked_ = CurrentSecond();
}

uint8_t RealTimeClock::Encode(uint8_t value) const {
  if (ram_[rtc::kStatusB] & rtc::kBinary) return value;
  // 59 becomes 59h: 5 in the high four bits, 9 in the low four.
  return static_cast<uint8_t>((value / kBcdDigit) << 4 | (value % kBcdDigit));
}

uint8_t RealTimeClock::Decode(uint8_t value) const {
  if (ram_[rtc::kStatusB] & rtc::kBinary) return value;
  return static_cast<uint8_t>((value >> 4) * kBcdDigit + (value & 0x0F));
}

uint8_t RealTimeClock::EncodeHour(uint8_t hour) const {
  if (ram_[rtc::kStatusB] & rtc::k24Hour) return Encode(hour);
  // Hours 0 and 12 both show as 12 and differ in the PM bit; 13 shows as 1 with that bit set.
  const uint8_t twelve = hour % kHoursPerHalfDay == 0 ? kHoursPerHalfDay : hour % kHoursPerHalfDay;
  return static_cast<uint8_t>(Encode(twelve) | (hour >= kHoursPerHalfDay ? rtc::kPm : 0));
}

uint8_t RealTimeClock::DecodeHour(uint8_t value) const {
  if (ram_[rtc::kStatusB] & rtc::k24Hour) return Decode(value);
  // The PM bit must go before decoding, or BCD would take it as part of the tens digit. The
  // remainder turns 12 into 0, so 12 AM gives 0 and 12 PM gives 12.
  const uint8_t twelve = Decode(value & static_cast<uint8_t>(~rtc::kPm)) % kHoursPerHalfDay;
  return static_cast<uint8_t>(twelve + (value & rtc::kPm ? kHoursPerHalfDay : 0));
}

uint8_t RealTimeClock::Read(uint8_t index) {
  index &= kIndexMask;
  const CalendarTime t = Fields();
  switch (index) {
    case rtc::kSeconds:
      return Encode(t.second);
    case rtc::kMinutes:
      return Encode(t.minute);
    case rtc::kHours:
      return EncodeHour(t.hour);
    case rtc::kWeekday: {
      const std::chrono::weekday wd{
          std::chrono::sys_days{std::chrono::days{FloorDiv(SecondsOf(t), kSecondsPerDay)}}};
      // The library counts Sunday as 0; the register counts it as 1, up to 7 for Saturday.
      return Encode(static_cast<uint8_t>(wd.c_encoding() + 1));
    }
    case rtc::kDay:
      return Encode(t.day);
    case rtc::kMonth:
      return Encode(t.month);
    case rtc::kYear:
      return Encode(static_cast<uint8_t>(t.year % kYearsPerCentury));
    case rtc::kCentury:
      return Encode(static_cast<uint8_t>(t.year / kYearsPerCentury));
    case rtc::kStatusA: {
      // The remainder is the position within the current second, so the flag shows in its last
      // 2228 us. A frozen clock has no updates to announce.
      const bool updating =
          !frozen_ && (clock_.now() - base_ticks_) % kPitHz >= kPitHz - kUpdateWindow;
      return static_cast<uint8_t>(ram_[index] | (updating ? rtc::kUpdateInProgress : 0));
    }
    case rtc::kStatusC: {
      // Brings the alarm flag up to the present before it is read; the read then clears all the
      // flags.
      AlarmInterruptDue();
      const uint8_t flags = ram_[index];
      ram_[index] = 0;
      return flags;
    }
    case rtc::kStatusD:
      return rtc::kValidRam;
    default:
      return ram_[index];
  }
}

void RealTimeClock::Write(uint8_t index, uint8_t value) {
  index &= kIndexMask;
  CalendarTime t = Fields();
  switch (index) {
    case rtc::kSeconds:
      t.second = Decode(value);
      break;
    case rtc::kMinutes:
      t.minute = Decode(value);
      break;
    case rtc::kHours:
      t.hour = DecodeHour(value);
      break;
    case rtc::kDay:
      t.day = Decode(value);
      break;
    case rtc::kMonth:
      t.month = Decode(value);
      break;
    case rtc::kYear:
      // Only the last two digits change: writing year 05 in 1999 gives 1905 until the century is
      // written too.
      t.year = static_cast<uint16_t>(t.year / kYearsPerCentury * kYearsPerCentury + Decode(value));
      break;
    case rtc::kCentury:
      t.year = static_cast<uint16_t>(Decode(value) * kYearsPerCentury + t.year % kYearsPerCentury);
      break;
    case rtc::kWeekday:  // follows from the date here
    case rtc::kStatusC:  // read only
    case rtc::kStatusD:
      return;
    case rtc::kStatusA:
      // The update flag is worked out on each read, so a written one must not be stored.
      ram_[index] = value & static_cast<uint8_t>(~rtc::kUpdateInProgress);
      return;
    case rtc::kStatusB:
      if (value & (rtc::kPeriodicInterrupt | rtc::kUpdateInterrupt)) {
        Note("the periodic and update-ended interrupts are not modelled");
      }
      if (value & rtc::kDaylightSaving) {
        Note(
            "the daylight-saving switch is not modelled; the time does not jump in spring and "
            "autumn");
      }
      // Only a change of the SET bit acts. Writing it again while frozen keeps the fields set so
      // far instead of taking the time anew.
      if ((value & rtc::kSet) && !frozen_) {
        frozen_time_ = t;
        frozen_ = true;
      } else if (!(value & rtc::kSet) && frozen_) {
        frozen_ = false;
        Rebase(frozen_time_);
      }
      ram_[index] = value;
      return;
    default:
      ram_[index] = value;
      return;
  }
  if (frozen_) {
    frozen_time_ = t;
  } else {
    Rebase(t);
  }
}

bool RealTimeClock::AlarmMatches(int64_t second) const {
  const CalendarTime t = CalendarOf(second);
  auto matches = [](uint8_t alarm, uint8_t now) {
    // Alarm bytes are kept as the program wrote them, so the time is encoded the same way before
    // comparing. Values from kAlarmDontCare up match anything.
    return alarm >= rtc::kAlarmDontCare || alarm == now;
  };
  return matches(ram_[rtc::kSecondsAlarm], Encode(t.second)) &&
         matches(ram_[rtc::kMinutesAlarm], Encode(t.minute)) &&
         matches(ram_[rtc::kHoursAlarm], EncodeHour(t.hour));
}

bool RealTimeClock::AlarmInterruptDue() {
  if (frozen_) return false;
  const int64_t now = CurrentSecond();
  // A clock left unasked for longer than a day has seen every time of day once.
  const int64_t first = std::max(alarm_checked_ + 1, now - kSecondsPerDay + 1);
  bool matched = false;
  for (int64_t s = first; s <= now && !matched; ++s) matched = AlarmMatches(s);
  // All seconds up to now count as checked even when the loop stopped early, so several matches in
  // one gap report once.
  alarm_checked_ = std::max(alarm_checked_, now);
  if (!matched) return false;
  // Set even with the alarm interrupt disabled, so a program can poll status register C for it.
  ram_[rtc::kStatusC] |= rtc::kAlarmFlag;
  if (!(ram_[rtc::kStatusB] & rtc::kAlarmInterrupt)) return false;
  ram_[rtc::kStatusC] |= rtc::kInterruptRequest;
  return true;
}

void RealTimeClock::Note(const std::string& text) {
  if (notes_ != nullptr) notes_->Note("real-time clock: " + text);
}

}  // namespace pc
