// File times in the packed form of DOS directory entries.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>

namespace pc::dos {

// time: hours << 11 | minutes << 5 | seconds / 2; date: (year - 1980) << 9 | month << 5 | day.
struct DosStamp {
  uint16_t time = 0;
  uint16_t date = 0;
  bool operator==(const DosStamp&) const = default;
};

namespace dos_time {
inline constexpr int kFirstYear = 1980;
inline constexpr int kLastYear = kFirstYear + 127;
inline constexpr int kHourShift = 11;
inline constexpr int kMinuteShift = 5;
inline constexpr int kYearShift = 9;
inline constexpr int kMonthShift = 5;
}  // namespace dos_time

// Month and day from 1; the year must lie in 1980..2107.
constexpr DosStamp MakeDosStamp(int year, int month, int day, int hour = 0, int minute = 0,
                                int second = 0) {
  using namespace dos_time;
  return DosStamp{
      .time = static_cast<uint16_t>((hour << kHourShift) | (minute << kMinuteShift) | (second / 2)),
      .date = static_cast<uint16_t>(((year - kFirstYear) << kYearShift) | (month << kMonthShift) |
                                    day)};
}

// 1 January 1980, the first day DOS can record.
inline constexpr DosStamp kFirstDosStamp = MakeDosStamp(dos_time::kFirstYear, 1, 1);

// A broken-down local time; years outside 1980..2107 are clamped to the range's ends.
DosStamp PackDosStamp(const std::tm& local);
// The host time of a stamp read as local time; nullopt for a stamp that names no time.
std::optional<std::time_t> HostTimeOf(DosStamp stamp);
// A host time stamp, in the host's local time as DOS shows it.
DosStamp DosStampOf(std::time_t host_time);

}  // namespace pc::dos
