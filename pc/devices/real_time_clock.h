// The AT's real-time clock and its battery-backed CMOS memory (an MC146818): the time and
// date registers, the alarm, status registers A to D and the configuration bytes, reached
// through an index and a data port. Time is computed from the virtual clock, not stepped:
// the chip keeps the local time it was started or set to and the virtual moment that
// happened, and counts in whole seconds from there. The registers answer in BCD or binary
// and in 12- or 24-hour form as status register B chooses; the SET bit freezes the count
// while a program writes the time, as on the chip.
//
// Not modelled, each named once in a note: the daylight-saving switch, the periodic and
// update-ended interrupts. The alarm flag is raised as the time passes the alarm; since
// this PC has a single interrupt controller, the chip's own interrupt line goes nowhere and
// whoever serves the alarm asks AlarmInterruptDue.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "pc/clock.h"

namespace pc {

class Notes;

namespace rtc {
inline constexpr uint8_t kSeconds = 0x00;
inline constexpr uint8_t kSecondsAlarm = 0x01;
inline constexpr uint8_t kMinutes = 0x02;
inline constexpr uint8_t kMinutesAlarm = 0x03;
inline constexpr uint8_t kHours = 0x04;
inline constexpr uint8_t kHoursAlarm = 0x05;
inline constexpr uint8_t kWeekday = 0x06;  // 1 = Sunday
inline constexpr uint8_t kDay = 0x07;
inline constexpr uint8_t kMonth = 0x08;
inline constexpr uint8_t kYear = 0x09;  // within the century
inline constexpr uint8_t kStatusA = 0x0A;
inline constexpr uint8_t kStatusB = 0x0B;
inline constexpr uint8_t kStatusC = 0x0C;
inline constexpr uint8_t kStatusD = 0x0D;
inline constexpr uint8_t kCentury = 0x32;  // kept by the BIOS on a real AT, by the chip here
inline constexpr uint8_t kRegisterCount = 0x40;

// Status register A.
inline constexpr uint8_t kUpdateInProgress = 0x80;
inline constexpr uint8_t kDividerAndRate = 0x26;  // 32.768 kHz time base, 1024 Hz rate
// Status register B.
inline constexpr uint8_t kSet = 0x80;
inline constexpr uint8_t kPeriodicInterrupt = 0x40;
inline constexpr uint8_t kAlarmInterrupt = 0x20;
inline constexpr uint8_t kUpdateInterrupt = 0x10;
inline constexpr uint8_t kBinary = 0x04;
inline constexpr uint8_t k24Hour = 0x02;
inline constexpr uint8_t kDaylightSaving = 0x01;
// Status register C.
inline constexpr uint8_t kInterruptRequest = 0x80;
inline constexpr uint8_t kAlarmFlag = 0x20;
// Status register D.
inline constexpr uint8_t kValidRam = 0x80;  // the battery is good
// An alarm register at C0h or above matches every value.
inline constexpr uint8_t kAlarmDontCare = 0xC0;
// A 12-hour hour register's PM bit.
inline constexpr uint8_t kPm = 0x80;
}  // namespace rtc

class RealTimeClock {
 public:
  explicit RealTimeClock(const VirtualClock& clock);
  void SetNotes(Notes* notes) { notes_ = notes; }

  // Power-on: the time the battery kept (the host's local time, or what the machine's
  // configuration says), counting from this virtual moment.
  void Start(const CalendarTime& t);
  CalendarTime Now() const;

  uint8_t Read(uint8_t index);
  void Write(uint8_t index, uint8_t value);

  // The alarm matched since the last call and the alarm interrupt is enabled. Reading
  // status register C afterwards acknowledges it, as an interrupt handler does.
  bool AlarmInterruptDue();

 private:
  int64_t CurrentSecond() const;  // local seconds since 1970-01-01
  void Rebase(const CalendarTime& t);
  CalendarTime Fields() const;  // the time the registers show
  uint8_t Encode(uint8_t value) const;
  uint8_t Decode(uint8_t value) const;
  uint8_t EncodeHour(uint8_t hour) const;
  uint8_t DecodeHour(uint8_t value) const;
  bool AlarmMatches(int64_t second) const;
  void Note(const std::string& text);

  const VirtualClock& clock_;
  Notes* notes_ = nullptr;
  int64_t base_second_ = 0;  // the time at base_ticks_
  PitTicks base_ticks_ = 0;
  bool frozen_ = false;  // SET: the registers hold frozen_time_
  CalendarTime frozen_time_;
  int64_t alarm_checked_ = 0;                       // the last second the alarm was compared with
  std::array<uint8_t, rtc::kRegisterCount> ram_{};  // registers other than the time's
};

// Local seconds since 1970-01-01 of a date and time; a day past the month's end counts on
// into the next month, as the chip's registers do when written one by one.
int64_t SecondsOf(const CalendarTime& t);
CalendarTime CalendarOf(int64_t seconds);

}  // namespace pc
