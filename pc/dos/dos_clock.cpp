/*
 * Keeps a calendar date that moves on only when told that midnight passed, and converts between
 * BIOS ticks and time of day. The date is the only state: SetDate replaces it, Advance steps it,
 * and the weekday is worked out anew at each request. The tick conversions are static and leave
 * the date alone.
 */
#include "pc/dos/dos_clock.h"

#include <array>

namespace pc::dos {

namespace {

constexpr uint16_t kFirstYear = 1980;
constexpr uint16_t kLastYear = 2099;
constexpr uint8_t kFirstWeekday = 2;  // 1 January 1980 was a Tuesday
constexpr uint8_t kMonths = 12;
constexpr uint64_t kCentisecondsPerDay = 8640000;
constexpr uint64_t kBiosTicksPerDay = 0x1800B0;

bool IsLeap(uint16_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

uint8_t DaysIn(uint16_t year, uint8_t month) {
  static constexpr std::array<uint8_t, kMonths> kDays{31, 28, 31, 30, 31, 30,
                                                      31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

}  // namespace

void DosClock::Advance(bool midnight_passed) {
  // The day is stepped only if the flag is set, since || stops at the first true operand.
  if (!midnight_passed || ++day_ <= DaysIn(year_, month_)) return;
  day_ = 1;
  if (++month_ > kMonths) {
    month_ = 1;
    ++year_;
  }
}

bool DosClock::SetDate(uint16_t year, uint8_t month, uint8_t day) {
  // The month is tested before DaysIn, which indexes its table with it unchecked.
  if (year < kFirstYear || year > kLastYear || month < 1 || month > kMonths || day < 1 ||
      day > DaysIn(year, month)) {
    return false;
  }
  year_ = year;
  month_ = month;
  day_ = day;
  return true;
}

std::optional<uint32_t> DosClock::TicksOfTime(const DosTime& t) {
  if (t.hour > 23 || t.minute > 59 || t.second > 59 || t.hundredths > 99) return std::nullopt;
  const uint64_t centis = ((uint64_t{t.hour} * 60 + t.minute) * 60 + t.second) * 100 + t.hundredths;
  // Rounded up, so that the time read back is not before the time set.
  return static_cast<uint32_t>((centis * kBiosTicksPerDay + kCentisecondsPerDay - 1) /
                               kCentisecondsPerDay);
}

DosDate DosClock::date() const {
  uint32_t days = 0;
  for (uint16_t y = kFirstYear; y < year_; ++y) days += IsLeap(y) ? 366 : 365;
  for (uint8_t mo = 1; mo < month_; ++mo) days += DaysIn(year_, mo);
  days += day_ - 1u;
  // For 1 March 1980, days is 31 + 29 + 0 = 60, and (2 + 60) % 7 = 6, a Saturday.
  return {year_, month_, day_, static_cast<uint8_t>((kFirstWeekday + days) % 7)};
}

DosTime DosClock::TimeOfTicks(uint32_t bios_ticks) {
  // The product needs 64 bits; the remainder keeps the hour below 24, so 0x1800B0 ticks give
  // 00:00.
  const uint64_t centis =
      (uint64_t{bios_ticks} * kCentisecondsPerDay / kBiosTicksPerDay) % kCentisecondsPerDay;
  return {static_cast<uint8_t>(centis / 360000), static_cast<uint8_t>(centis / 6000 % 60),
          static_cast<uint8_t>(centis / 100 % 60), static_cast<uint8_t>(centis % 100)};
}

}  // namespace pc::dos
