// INT 1Ah, the time of day, as the AT BIOS serves it: 00h/01h read and set the tick count
// in the data area; 02h-05h read and set the real-time clock's time and date through its
// ports, in BCD, waiting out an update cycle first; 06h/07h set and reset its daily alarm,
// which raises INT 4Ah. The POST starts the clock in 24-hour BCD form, writes the
// configuration bytes a set-up program would have left in its memory, and sets the tick
// count from the clock's time, so the two agree at power-on; afterwards each keeps its own
// count, as on the AT (setting one leaves the other alone).
#include "pc/bios/bios.h"
#include "pc/bios/bios_data_area.h"
#include "pc/board.h"
#include "pc/devices/real_time_clock.h"
#include "pc/machine.h"

namespace pc {

namespace {

namespace clock_fn {
constexpr uint8_t kReadTicks = 0x00;
constexpr uint8_t kSetTicks = 0x01;
constexpr uint8_t kReadTime = 0x02;
constexpr uint8_t kSetTime = 0x03;
constexpr uint8_t kReadDate = 0x04;
constexpr uint8_t kSetDate = 0x05;
constexpr uint8_t kSetAlarm = 0x06;
constexpr uint8_t kResetAlarm = 0x07;
}  // namespace clock_fn

// What 03h keeps of status register B (the interrupt enables the AT BIOS leaves alone).
constexpr uint8_t kKeptBySetTime = rtc::kPeriodicInterrupt | rtc::kAlarmInterrupt | rtc::k24Hour;
// An update cycle lasts about 2 ms; a clock that stays in one far longer has stopped.
constexpr PitTicks kUpdatePoll = TicksFromMicroseconds(100);
constexpr PitTicks kUpdateLimit = TicksFromMilliseconds(10);
constexpr int64_t kSecondsPerDay = 86400;

// The configuration bytes of the clock's memory.
namespace cmos {
constexpr uint8_t kDiagnostics = 0x0E;
constexpr uint8_t kShutdown = 0x0F;
constexpr uint8_t kDisketteTypes = 0x10;  // high nibble drive A, low nibble drive B
constexpr uint8_t kFixedDiskTypes = 0x12;
constexpr uint8_t kEquipment = 0x14;
constexpr uint8_t kBaseMemoryLow = 0x15;
constexpr uint8_t kBaseMemoryHigh = 0x16;
constexpr uint8_t kExtendedMemoryLow = 0x17;
constexpr uint8_t kExtendedMemoryHigh = 0x18;
constexpr uint8_t kChecksummedFirst = 0x10;
constexpr uint8_t kChecksummedLast = 0x2D;
constexpr uint8_t kChecksumHigh = 0x2E;
constexpr uint8_t kChecksumLow = 0x2F;
constexpr uint8_t kExtendedMemory2Low = 0x30;
constexpr uint8_t kExtendedMemory2High = 0x31;
constexpr uint8_t kDiskette144 = 0x40;  // drive A: 1.44 MB, no drive B
constexpr uint8_t kEquipmentDiskette = 0x01;
constexpr uint8_t kEquipmentDisplayEga = 0x00;  // the adapter has its own BIOS
constexpr uint8_t kEquipmentDisplayColor80 = 0x20;
constexpr uint8_t kEquipmentDisplayMono = 0x30;
}  // namespace cmos

uint8_t CmosRead(Cpu& cpu, uint8_t index) {
  cpu.Out(port::kCmosIndex, index);
  return cpu.In(port::kCmosData);
}

void CmosWrite(Cpu& cpu, uint8_t index, uint8_t value) {
  cpu.Out(port::kCmosIndex, index);
  cpu.Out(port::kCmosData, value);
}

// Before it reads or writes the time, the BIOS lets an update in progress finish.
bool WaitForUpdate(Machine& m) {
  Cpu& cpu = m.cpu();
  const PitTicks limit = m.now() + kUpdateLimit;
  while (CmosRead(cpu, rtc::kStatusA) & rtc::kUpdateInProgress) {
    if (m.now() >= limit) return false;
    cpu.WaitUntil(m.now() + kUpdatePoll);
  }
  return true;
}

uint8_t FromBcd(uint8_t v) {
  return static_cast<uint8_t>((v >> 4) * 10 + (v & 0x0F));
}

void ServeClock(Machine& m) {
  Registers& r = m.regs();
  Memory& mem = m.memory();
  Cpu& cpu = m.cpu();
  bool ok = true;
  switch (r.ah()) {
    case clock_fn::kReadTicks:
      r.cx = mem.ReadWord(bda::At(bda::kTickCount + 2));
      r.dx = mem.ReadWord(bda::At(bda::kTickCount));
      r.set_al(mem.ReadByte(bda::At(bda::kMidnight)));
      mem.WriteByte(bda::At(bda::kMidnight), 0);
      return;  // the flags are the caller's
    case clock_fn::kSetTicks:
      mem.WriteWord(bda::At(bda::kTickCount), r.dx);
      mem.WriteWord(bda::At(bda::kTickCount + 2), r.cx);
      mem.WriteByte(bda::At(bda::kMidnight), 0);
      return;
    case clock_fn::kReadTime:
      ok = WaitForUpdate(m);
      if (ok) {
        r.set_dh(CmosRead(cpu, rtc::kSeconds));
        r.set_cl(CmosRead(cpu, rtc::kMinutes));
        r.set_ch(CmosRead(cpu, rtc::kHours));
        r.set_dl(CmosRead(cpu, rtc::kStatusB) & rtc::kDaylightSaving);
      }
      break;
    case clock_fn::kSetTime: {
      WaitForUpdate(m);
      const uint8_t b = CmosRead(cpu, rtc::kStatusB);
      CmosWrite(cpu, rtc::kStatusB, b | rtc::kSet);
      CmosWrite(cpu, rtc::kSeconds, r.dh());
      CmosWrite(cpu, rtc::kMinutes, r.cl());
      CmosWrite(cpu, rtc::kHours, r.ch());
      CmosWrite(cpu, rtc::kStatusB,
                static_cast<uint8_t>((b & kKeptBySetTime) | rtc::k24Hour |
                                     (r.dl() & rtc::kDaylightSaving)));
      break;
    }
    case clock_fn::kReadDate:
      ok = WaitForUpdate(m);
      if (ok) {
        r.set_dl(CmosRead(cpu, rtc::kDay));
        r.set_dh(CmosRead(cpu, rtc::kMonth));
        r.set_cl(CmosRead(cpu, rtc::kYear));
        r.set_ch(CmosRead(cpu, rtc::kCentury));
      }
      break;
    case clock_fn::kSetDate: {
      WaitForUpdate(m);
      const uint8_t b = CmosRead(cpu, rtc::kStatusB);
      CmosWrite(cpu, rtc::kStatusB, b | rtc::kSet);
      CmosWrite(cpu, rtc::kDay, r.dl());
      CmosWrite(cpu, rtc::kMonth, r.dh());
      CmosWrite(cpu, rtc::kYear, r.cl());
      CmosWrite(cpu, rtc::kCentury, r.ch());
      CmosWrite(cpu, rtc::kStatusB, b & static_cast<uint8_t>(~rtc::kSet));
      break;
    }
    case clock_fn::kSetAlarm: {
      const uint8_t b = CmosRead(cpu, rtc::kStatusB);
      // One alarm at a time: a second request fails until 07h.
      ok = !(b & rtc::kAlarmInterrupt) && WaitForUpdate(m);
      if (ok) {
        CmosWrite(cpu, rtc::kSecondsAlarm, r.dh());
        CmosWrite(cpu, rtc::kMinutesAlarm, r.cl());
        CmosWrite(cpu, rtc::kHoursAlarm, r.ch());
        CmosWrite(cpu, rtc::kStatusB,
                  static_cast<uint8_t>((b | rtc::kAlarmInterrupt) & ~rtc::kSet));
      }
      break;
    }
    case clock_fn::kResetAlarm: {
      const uint8_t b = CmosRead(cpu, rtc::kStatusB);
      CmosWrite(cpu, rtc::kStatusB, b & static_cast<uint8_t>(~(rtc::kSet | rtc::kAlarmInterrupt)));
      break;
    }
    default:
      ok = false;
  }
  cpu.SetCallerFlag(flag::kCarry, !ok);
}

uint8_t EquipmentByte(const MachineConfig& config) {
  uint8_t display = cmos::kEquipmentDisplayColor80;
  switch (config.adapter) {
    case AdapterType::kMda:
      display = cmos::kEquipmentDisplayMono;
      break;
    case AdapterType::kEgaColor:
    case AdapterType::kEgaMono:
    case AdapterType::kVga:
      display = cmos::kEquipmentDisplayEga;
      break;
    default:
      break;
  }
  return static_cast<uint8_t>(cmos::kEquipmentDiskette | display);
}

}  // namespace

void InstallClockServices(Machine& m, CodeArea& code) {
  m.memory().WriteFarPtr(VectorAddress(vec::kTimeOfDay),
                         code.Bind("INT 1Ah time of day", ServeClock));
}

void InitClock(Machine& m) {
  Cpu& cpu = m.cpu();
  CmosWrite(cpu, rtc::kStatusA, rtc::kDividerAndRate);
  CmosWrite(cpu, rtc::kStatusB, rtc::k24Hour);
  CmosRead(cpu, rtc::kStatusC);
  CmosWrite(cpu, cmos::kDiagnostics, 0);
  CmosWrite(cpu, cmos::kShutdown, 0);
  CmosWrite(cpu, cmos::kDisketteTypes, cmos::kDiskette144);
  CmosWrite(cpu, cmos::kFixedDiskTypes, 0);
  CmosWrite(cpu, cmos::kEquipment, EquipmentByte(m.config()));
  const uint16_t base_kb = m.config().memory_kb;
  CmosWrite(cpu, cmos::kBaseMemoryLow, static_cast<uint8_t>(base_kb));
  CmosWrite(cpu, cmos::kBaseMemoryHigh, static_cast<uint8_t>(base_kb >> 8));
  for (uint8_t i : {cmos::kExtendedMemoryLow, cmos::kExtendedMemoryHigh, cmos::kExtendedMemory2Low,
                    cmos::kExtendedMemory2High}) {
    CmosWrite(cpu, i, 0);
  }
  uint16_t sum = 0;
  for (uint8_t i = cmos::kChecksummedFirst; i <= cmos::kChecksummedLast; ++i)
    sum += CmosRead(cpu, i);
  CmosWrite(cpu, cmos::kChecksumHigh, static_cast<uint8_t>(sum >> 8));
  CmosWrite(cpu, cmos::kChecksumLow, static_cast<uint8_t>(sum));

  // The tick count starts at the clock's time of day, rounded up to a whole tick so that
  // the time read back from it is that second.
  const int64_t seconds = int64_t{FromBcd(CmosRead(cpu, rtc::kHours))} * 3600 +
                          FromBcd(CmosRead(cpu, rtc::kMinutes)) * 60 +
                          FromBcd(CmosRead(cpu, rtc::kSeconds));
  const auto ticks =
      static_cast<uint32_t>((seconds * bda::kTicksPerDay + kSecondsPerDay - 1) / kSecondsPerDay);
  m.memory().WriteFarPtr(bda::At(bda::kTickCount), FarPtr::FromDword(ticks));
  m.memory().WriteByte(bda::At(bda::kMidnight), 0);
}

void ServeClockAlarm(Machine& m) {
  if (!m.rtc().AlarmInterruptDue()) return;
  Cpu& cpu = m.cpu();
  CmosRead(cpu, rtc::kStatusC);  // acknowledged, as the AT's clock interrupt handler does
  cpu.Sti();
  cpu.Interrupt(vec::kUserAlarm);
  cpu.Cli();
}

}  // namespace pc
