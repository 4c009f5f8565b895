// INT 1Ah's clock functions and the real-time clock behind them: the time and date the
// BIOS reads and sets, the alarm, the clock's own ports, and DOS's date and time agreeing
// with the clock.
#include <gtest/gtest.h>

#include <vector>

#include "pc/bios/bios_data_area.h"
#include "pc/board.h"
#include "pc/devices/real_time_clock.h"
#include "pc/dos/dos_clock.h"
#include "tests/support/bios_machine.h"
#include "tests/support/dos_machine.h"

namespace pc {
namespace {

using testing::BiosMachine;

constexpr FarPtr kTestCode{0x1000, 0x0000};
constexpr CalendarTime kChristmas{2026, 12, 25, 13, 45, 30};

MachineConfig StartingAt(const CalendarTime& t) {
  MachineConfig config;
  config.clock_start = t;
  return config;
}

struct Bcd3 {
  uint8_t high, mid, low;  // CH, CL, DH for the time; CH, CL and DH:DL for the date
  bool operator==(const Bcd3&) const = default;
};

// 02h: CH hours, CL minutes, DH seconds (BCD), DL the daylight-saving bit.
Bcd3 ReadTime(BiosMachine& pc, uint8_t* dst = nullptr) {
  pc.r().ax = 0x0200;
  pc.r().flags |= flag::kCarry;
  pc.Int(vec::kTimeOfDay);
  EXPECT_FALSE(pc.r().carry());
  if (dst != nullptr) *dst = pc.r().dl();
  return {pc.r().ch(), pc.r().cl(), pc.r().dh()};
}

// 04h: CH century, CL year, DH month, DL day (BCD).
std::vector<uint8_t> ReadDate(BiosMachine& pc) {
  pc.r().ax = 0x0400;
  pc.r().flags |= flag::kCarry;
  pc.Int(vec::kTimeOfDay);
  EXPECT_FALSE(pc.r().carry());
  return {pc.r().ch(), pc.r().cl(), pc.r().dh(), pc.r().dl()};
}

void SetTime(BiosMachine& pc, uint8_t h, uint8_t m, uint8_t s, uint8_t dst = 0) {
  pc.r().ax = 0x0300;
  pc.r().cx = static_cast<uint16_t>(h << 8 | m);
  pc.r().dx = static_cast<uint16_t>(s << 8 | dst);
  pc.Int(vec::kTimeOfDay);
  EXPECT_FALSE(pc.r().carry());
}

void SetDate(BiosMachine& pc, uint8_t century, uint8_t year, uint8_t month, uint8_t day) {
  pc.r().ax = 0x0500;
  pc.r().cx = static_cast<uint16_t>(century << 8 | year);
  pc.r().dx = static_cast<uint16_t>(month << 8 | day);
  pc.Int(vec::kTimeOfDay);
  EXPECT_FALSE(pc.r().carry());
}

uint32_t Ticks(BiosMachine& pc) {
  return pc.m.memory().ReadFarPtr(bda::At(bda::kTickCount)).ToDword();
}

uint8_t Cmos(BiosMachine& pc, uint8_t index) {
  pc.m.cpu().Out(port::kCmosIndex, index);
  return pc.m.cpu().In(port::kCmosData);
}

void CmosWrite(BiosMachine& pc, uint8_t index, uint8_t value) {
  pc.m.cpu().Out(port::kCmosIndex, index);
  pc.m.cpu().Out(port::kCmosData, value);
}

TEST(RealTimeClock, PowerOnStartsAtTheConfiguredTimeWithTheTickCountAgreeing) {
  BiosMachine pc(StartingAt(kChristmas));
  uint8_t dst = 0xFF;
  EXPECT_EQ(ReadTime(pc, &dst), (Bcd3{0x13, 0x45, 0x30}));
  EXPECT_EQ(dst, 0);
  EXPECT_EQ(ReadDate(pc), (std::vector<uint8_t>{0x20, 0x26, 0x12, 0x25}));
  const dos::DosTime t = dos::DosClock::TimeOfTicks(Ticks(pc));
  EXPECT_EQ(t.hour, 13);
  EXPECT_EQ(t.minute, 45);
  EXPECT_EQ(t.second, 30);

  // Virtual time moves both on together.
  pc.m.cpu().Sti();
  pc.RunFor(TicksFromSeconds(30));
  EXPECT_EQ(ReadTime(pc), (Bcd3{0x13, 0x46, 0x00}));
  const dos::DosTime later = dos::DosClock::TimeOfTicks(Ticks(pc));
  EXPECT_EQ(later.minute, 46);
  EXPECT_EQ(later.second, 0);
}

TEST(RealTimeClock, WithNothingConfiguredTheClockStartsAt1980) {
  BiosMachine pc;
  EXPECT_EQ(ReadTime(pc), (Bcd3{0x00, 0x00, 0x00}));
  EXPECT_EQ(ReadDate(pc), (std::vector<uint8_t>{0x19, 0x80, 0x01, 0x01}));
  EXPECT_EQ(Ticks(pc), 0u);
}

TEST(RealTimeClock, SettingTheTimeLeavesTheTickCountAndTheDateAlone) {
  BiosMachine pc(StartingAt(kChristmas));
  const uint32_t ticks = Ticks(pc);
  SetTime(pc, 0x08, 0x15, 0x00);
  EXPECT_EQ(Ticks(pc), ticks);
  EXPECT_EQ(ReadTime(pc), (Bcd3{0x08, 0x15, 0x00}));
  EXPECT_EQ(ReadDate(pc), (std::vector<uint8_t>{0x20, 0x26, 0x12, 0x25}));
  pc.m.cpu().Sti();
  pc.RunFor(TicksFromSeconds(5));
  EXPECT_EQ(ReadTime(pc), (Bcd3{0x08, 0x15, 0x05}));
  EXPECT_TRUE(pc.m.notes().all().empty());

  // The daylight-saving bit is kept and read back; the switch itself is named in a note.
  uint8_t dst = 0;
  SetTime(pc, 0x09, 0x00, 0x00, 1);
  ReadTime(pc, &dst);
  EXPECT_EQ(dst, 1);
  ASSERT_EQ(pc.m.notes().all().size(), 1u);
  EXPECT_NE(pc.m.notes().all()[0].find("daylight-saving"), std::string::npos);
}

TEST(RealTimeClock, TheDateRollsOverMonthsYearsAndCenturies) {
  struct Case {
    std::vector<uint8_t> before;  // century, year, month, day
    std::vector<uint8_t> after;
  };
  const Case cases[] = {
      {{0x19, 0x99, 0x12, 0x31}, {0x20, 0x00, 0x01, 0x01}},
      {{0x20, 0x24, 0x02, 0x28}, {0x20, 0x24, 0x02, 0x29}},  // a leap year
      {{0x21, 0x00, 0x02, 0x28}, {0x21, 0x00, 0x03, 0x01}},  // a century that is not one
      {{0x20, 0x00, 0x02, 0x29}, {0x20, 0x00, 0x03, 0x01}},  // one that is
      {{0x20, 0x26, 0x04, 0x30}, {0x20, 0x26, 0x05, 0x01}},
  };
  for (const Case& c : cases) {
    BiosMachine pc;
    SetDate(pc, c.before[0], c.before[1], c.before[2], c.before[3]);
    EXPECT_EQ(ReadDate(pc), c.before);
    SetTime(pc, 0x23, 0x59, 0x59);
    pc.m.cpu().Sti();
    pc.RunFor(TicksFromSeconds(2));
    EXPECT_EQ(ReadDate(pc), c.after);
    EXPECT_EQ(ReadTime(pc).high, 0x00);
  }
}

TEST(RealTimeClock, TheAlarmRaisesInt4AhDailyAtItsTimeUntilReset) {
  BiosMachine pc(StartingAt(kChristmas));
  CodeArea code(pc.m, kTestCode, 0x100);
  std::vector<Bcd3> rung_at;
  pc.m.memory().WriteFarPtr(VectorAddress(vec::kUserAlarm), code.Bind("4Ah", [&](Machine& m) {
    const Registers saved = m.regs();
    m.regs().ax = 0x0200;
    m.cpu().Interrupt(vec::kTimeOfDay);
    rung_at.push_back({m.regs().ch(), m.regs().cl(), m.regs().dh()});
    m.regs() = saved;
  }));
  auto set_alarm = [&](uint8_t h, uint8_t m, uint8_t s) {
    pc.r().ax = 0x0600;
    pc.r().cx = static_cast<uint16_t>(h << 8 | m);
    pc.r().dx = static_cast<uint16_t>(s << 8);
    pc.Int(vec::kTimeOfDay);
    return !pc.r().carry();
  };
  EXPECT_TRUE(set_alarm(0x13, 0x45, 0x33));
  EXPECT_FALSE(set_alarm(0x13, 0x46, 0x00)) << "an alarm is already set";
  pc.m.cpu().Sti();
  pc.RunFor(TicksFromSeconds(2));
  EXPECT_TRUE(rung_at.empty()) << "not before its time";
  pc.RunFor(TicksFromSeconds(2));
  ASSERT_EQ(rung_at.size(), 1u);
  EXPECT_EQ(rung_at[0], (Bcd3{0x13, 0x45, 0x33}));
  pc.RunFor(TicksFromSeconds(20));
  EXPECT_EQ(rung_at.size(), 1u) << "once a day";
  // When that time comes round again.
  SetTime(pc, 0x13, 0x45, 0x30);
  pc.RunFor(TicksFromSeconds(4));
  EXPECT_EQ(rung_at.size(), 2u);

  // 07h clears it: no ring, and a new alarm may be set.
  pc.r().ax = 0x0700;
  pc.Int(vec::kTimeOfDay);
  EXPECT_FALSE(pc.r().carry());
  SetTime(pc, 0x13, 0x45, 0x30);
  pc.RunFor(TicksFromSeconds(4));
  EXPECT_EQ(rung_at.size(), 2u);
  EXPECT_TRUE(set_alarm(0x13, 0x45, 0x36));
  pc.RunFor(TicksFromSeconds(4));
  EXPECT_EQ(rung_at.size(), 3u);
}

TEST(RealTimeClock, ThePortsShowWhatTheBiosReadsInEachFormOfTheRegisters) {
  BiosMachine pc(StartingAt(CalendarTime{2026, 12, 25, 15, 7, 9}));
  EXPECT_EQ(Cmos(pc, rtc::kSeconds), 0x09);
  EXPECT_EQ(Cmos(pc, rtc::kMinutes), 0x07);
  EXPECT_EQ(Cmos(pc, rtc::kHours), 0x15);
  EXPECT_EQ(Cmos(pc, rtc::kWeekday), 0x06) << "a Friday";
  EXPECT_EQ(Cmos(pc, rtc::kDay), 0x25);
  EXPECT_EQ(Cmos(pc, rtc::kMonth), 0x12);
  EXPECT_EQ(Cmos(pc, rtc::kYear), 0x26);
  EXPECT_EQ(Cmos(pc, rtc::kCentury), 0x20);
  EXPECT_EQ(Cmos(pc, rtc::kStatusD), rtc::kValidRam);

  // Binary, 12-hour form: 3 PM.
  CmosWrite(pc, rtc::kStatusB, rtc::kBinary);
  EXPECT_EQ(Cmos(pc, rtc::kHours), 0x83);
  EXPECT_EQ(Cmos(pc, rtc::kDay), 25);
  EXPECT_EQ(Cmos(pc, rtc::kYear), 26);
  // A write in that form is a time the BIOS reads back in its own: 11 AM.
  CmosWrite(pc, rtc::kHours, 11);
  CmosWrite(pc, rtc::kStatusB, rtc::k24Hour);
  EXPECT_EQ(Cmos(pc, rtc::kHours), 0x11);

  // SET stops the count while the time is written, field by field, through a date that
  // does not exist on the way (31 February).
  CmosWrite(pc, rtc::kStatusB, rtc::kSet | rtc::k24Hour);
  CmosWrite(pc, rtc::kDay, 0x31);
  CmosWrite(pc, rtc::kMonth, 0x01);
  pc.m.cpu().Sti();
  pc.RunFor(TicksFromSeconds(3));
  EXPECT_EQ(Cmos(pc, rtc::kSeconds), 0x09);
  CmosWrite(pc, rtc::kStatusB, rtc::k24Hour);
  EXPECT_EQ(ReadDate(pc), (std::vector<uint8_t>{0x20, 0x26, 0x01, 0x31}));
  pc.RunFor(TicksFromSeconds(2));
  EXPECT_EQ(ReadTime(pc), (Bcd3{0x11, 0x07, 0x11}));
}

// Programs that read the clock themselves wait for the update flag to fall: when it
// does, the seconds register holds the next second.
TEST(RealTimeClock, TheUpdateFlagRisesJustBeforeEachSecond) {
  BiosMachine pc(StartingAt(kChristmas));
  const PitTicks start = pc.m.now();
  while (!(Cmos(pc, rtc::kStatusA) & rtc::kUpdateInProgress)) {
    ASSERT_LT(pc.m.now() - start, TicksFromSeconds(2));
    pc.m.cpu().WaitUntil(pc.m.now() + TicksFromMicroseconds(200));
  }
  EXPECT_EQ(Cmos(pc, rtc::kSeconds), 0x30);
  while (Cmos(pc, rtc::kStatusA) & rtc::kUpdateInProgress) {
    pc.m.cpu().WaitUntil(pc.m.now() + TicksFromMicroseconds(200));
  }
  EXPECT_EQ(Cmos(pc, rtc::kSeconds), 0x31);
  EXPECT_GT(pc.m.now() - start, TicksFromMilliseconds(900)) << "the power-on took the rest";
}

TEST(RealTimeClock, ItsMemoryHoldsTheConfigurationWithAValidChecksum) {
  BiosMachine pc(MachineConfig{.adapter = AdapterType::kMda});
  EXPECT_EQ(Cmos(pc, 0x15) | Cmos(pc, 0x16) << 8, 640);
  EXPECT_EQ(Cmos(pc, 0x17) | Cmos(pc, 0x18) << 8, 0) << "no extended memory";
  EXPECT_EQ(Cmos(pc, 0x14) & 0x30, 0x30) << "a monochrome display";
  uint16_t sum = 0;
  for (uint8_t i = 0x10; i <= 0x2D; ++i) sum += Cmos(pc, i);
  EXPECT_EQ(Cmos(pc, 0x2E) << 8 | Cmos(pc, 0x2F), sum);
}

// DOS's date and time come from the clock at start-up, and DOS's DATE and TIME set it.
TEST(RealTimeClock, DosAgreesWithTheClock) {
  testing::DosMachine d({}, StartingAt(kChristmas));
  Registers& r = d.r();
  d.Int21(0x2A00);
  EXPECT_EQ(r.cx, 2026);
  EXPECT_EQ(r.dh(), 12);
  EXPECT_EQ(r.dl(), 25);
  EXPECT_EQ(r.al(), 5) << "a Friday";
  d.Int21(0x2C00);
  EXPECT_EQ(r.ch(), 13);
  EXPECT_EQ(r.cl(), 45);
  EXPECT_EQ(r.dh(), 30);

  r.cx = 2027;
  r.dx = 0x0314;  // 20 March
  ASSERT_EQ(d.Int21(0x2B00).al(), 0);
  r.cx = 0x0A1E;  // 10:30
  r.dx = 0x0F00;  // :15
  ASSERT_EQ(d.Int21(0x2D00).al(), 0);
  r.ax = 0x0400;
  d.Int(vec::kTimeOfDay);
  EXPECT_EQ(r.cx, 0x2027);
  EXPECT_EQ(r.dx, 0x0320);
  r.ax = 0x0200;
  d.Int(vec::kTimeOfDay);
  EXPECT_EQ(r.cx, 0x1030);
  EXPECT_EQ(r.dh(), 0x15);
}

// A DOS configured with its own start time sets the clock to it.
TEST(RealTimeClock, ADosStartTimeSetsTheClockToo) {
  dos::DosConfig config;
  config.start_time = dos::DosDateTime{2030, 6, 1, 7, 0, 0};
  testing::DosMachine d(config, StartingAt(kChristmas));
  Registers& r = d.r();
  r.ax = 0x0400;
  d.Int(vec::kTimeOfDay);
  EXPECT_EQ(r.cx, 0x2030);
  EXPECT_EQ(r.dx, 0x0601);
  r.ax = 0x0200;
  d.Int(vec::kTimeOfDay);
  EXPECT_EQ(r.cx, 0x0700);
}

}  // namespace
}  // namespace pc
