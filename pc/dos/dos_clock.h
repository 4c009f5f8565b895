// DOS's calendar: the date DOS keeps beside the BIOS tick count. The time of day is the
// BIOS's (INT 1Ah), so the kernel reads it there and hands the clock the ticks and the
// midnight flag; the clock turns them into the values functions 2Ah and 2Ch report.
#pragma once

#include <cstdint>
#include <optional>

namespace pc::dos {

struct DosDate {
  uint16_t year = 1980;
  uint8_t month = 1;
  uint8_t day = 1;
  uint8_t weekday = 0;  // 0 = Sunday
};

struct DosTime {
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
  uint8_t hundredths = 0;
};

class DosClock {
 public:
  // The date after the BIOS reported that midnight passed (or not).
  void Advance(bool midnight_passed);
  DosDate date() const;
  // False (and nothing changed) for a date DOS cannot keep: 1980-01-01 to 2099-12-31.
  bool SetDate(uint16_t year, uint8_t month, uint8_t day);
  static DosTime TimeOfTicks(uint32_t bios_ticks);
  // The BIOS tick count of a time of day; nullopt for an impossible time.
  static std::optional<uint32_t> TicksOfTime(const DosTime& t);

 private:
  uint16_t year_ = 1980;
  uint8_t month_ = 1;
  uint8_t day_ = 1;
};

}  // namespace pc::dos
