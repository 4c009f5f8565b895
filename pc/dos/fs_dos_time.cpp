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

DosStamp DosStampOf(std::time_t host_time) {
  std::tm local{};
  if (localtime_r(&host_time, &local) == nullptr) return kFirstDosStamp;
  return PackDosStamp(local);
}

}  // namespace pc::dos
