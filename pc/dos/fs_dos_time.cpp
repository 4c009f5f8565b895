/*
 * Converts between host times and packed DOS stamps through the host's local time zone. Years DOS
 * cannot hold are clamped when packing, while fields out of range are refused when unpacking.
 */
#include "pc/dos/fs_dos_time.h"

namespace pc::dos {

namespace {

constexpr int kTmYearBase = 1900;
constexpr int kTmMonthBase = 1;  // tm_mon counts from 0

}  // namespace

DosStamp PackDosStamp(const std::tm& local) {
  const int year = local.tm_year + kTmYearBase;
  if (year < dos_time::kFirstYear) return kFirstDosStamp;
  if (year > dos_time::kLastYear) return MakeDosStamp(dos_time::kLastYear, 12, 31, 23, 59, 58);
  return MakeDosStamp(year, local.tm_mon + kTmMonthBase, local.tm_mday, local.tm_hour, local.tm_min,
                      local.tm_sec);
}

std::optional<std::time_t> HostTimeOf(DosStamp stamp) {
  using namespace dos_time;
  std::tm local{};
  // Date 5A21h holds 45 in its year bits, so tm_year becomes 45 + 1980 - 1900 = 125, the year
  // 2025.
  local.tm_year = (stamp.date >> kYearShift) + kFirstYear - kTmYearBase;
  local.tm_mon = ((stamp.date >> kMonthShift) & 0x0F) - kTmMonthBase;
  local.tm_mday = stamp.date & 0x1F;
  local.tm_hour = stamp.time >> kHourShift;
  local.tm_min = (stamp.time >> kMinuteShift) & 0x3F;
  local.tm_sec = (stamp.time & 0x1F) * 2;
  local.tm_isdst = -1;
  // mktime would carry such fields over, turning month 13 into the next January, so they are
  // refused before it runs.
  if (local.tm_mon < 0 || local.tm_mon > 11 || local.tm_mday == 0 || local.tm_hour > 23 ||
      local.tm_min > 59 || local.tm_sec > 59) {
    return std::nullopt;
  }
  const std::time_t t = std::mktime(&local);
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  return t;
}

DosStamp DosStampOf(std::time_t host_time) {
  std::tm local{};
  if (localtime_r(&host_time, &local) == nullptr) return kFirstDosStamp;
  return PackDosStamp(local);
}

}  // namespace pc::dos
