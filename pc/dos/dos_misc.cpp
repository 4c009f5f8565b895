// The smaller INT 21h functions around the files and the clock: the AUX and PRN bytes,
// disk reset, allocation information, set date and time, the verify flag, the switch
// character, country information (the United States, code page 437), PSP creation, file
// dates and times, the allocation strategy, temporary and new files, the handle count and
// commit.
#include <algorithm>
#include <array>
#include <cstdio>

#include "pc/bios/bios_data_area.h"
#include "pc/dos/dos.h"
#include "pc/dos/dos_data_layout.h"
#include "pc/dos/dos_internal.h"

namespace pc::dos {

namespace {

constexpr uint8_t kAuxHandle = 3;
constexpr uint8_t kPrnHandle = 4;
constexpr uint8_t kEndOfFile = 0x1A;
constexpr uint8_t kTimeOfDaySet = 0x01;
constexpr uint8_t kClockReadTime = 0x02;
constexpr uint8_t kClockSetTime = 0x03;
constexpr uint8_t kClockReadDate = 0x04;
constexpr uint8_t kClockSetDate = 0x05;
constexpr uint16_t kYearsPerCentury = 100;
constexpr uint8_t kOk = 0x00;
constexpr uint8_t kInvalid = 0xFF;

constexpr uint16_t kUnitedStates = 1;
constexpr uint16_t kCodePage437 = 437;
constexpr uint16_t kCountryInfoSize = 34;
constexpr uint16_t kCountryInfoSize2x = 32;
constexpr uint16_t kQueryCountry = 0xFFFF;  // DX of 38h: get; else set
constexpr uint8_t kCurrentCountry = 0x00;

// Function 65h's subfunctions and what each answers with.
constexpr uint8_t kCountryGeneral = 0x01;
constexpr uint8_t kCountryUppercase = 0x02;
constexpr uint8_t kCountryFilenameUppercase = 0x04;
constexpr uint8_t kCountryCollating = 0x06;
constexpr uint16_t kTablePointerSize = 5;  // id byte, far pointer

// Function 37h, 57h, 58h and 66h subfunctions.
constexpr uint8_t kGet = 0x00;
constexpr uint8_t kSet = 0x01;
constexpr uint8_t kCodePageGet = 0x01;
constexpr uint8_t kCodePageSet = 0x02;
constexpr uint8_t kSwitchCharGet = 0x00;
constexpr uint8_t kSwitchCharSet = 0x01;
constexpr uint8_t kDeviceNamesGet = 0x02;
constexpr uint8_t kDeviceNamesSet = 0x03;
constexpr uint8_t kLastStrategy = 0x02;

constexpr uint8_t kDriveBadFree = 0xFF;
constexpr uint16_t kMaxHandleCount = 255;
constexpr size_t kTempNameTries = 0x10000;

// The country information block of DOS 3 and later (United States).
std::array<uint8_t, kCountryInfoSize> CountryInfo(FarPtr case_map) {
  std::array<uint8_t, kCountryInfoSize> b{};
  b[0x00] = 0;  // date: month day year
  b[0x02] = '$';
  b[0x07] = ',';
  b[0x09] = '.';
  b[0x0B] = '-';
  b[0x0D] = ':';
  b[0x0F] = 0;  // currency symbol before the amount, no space
  b[0x10] = 2;  // digits after the decimal separator
  b[0x11] = 0;  // 12-hour clock
  b[0x12] = static_cast<uint8_t>(case_map.offset());
  b[0x13] = static_cast<uint8_t>(case_map.offset() >> 8);
  b[0x14] = static_cast<uint8_t>(case_map.segment());
  b[0x15] = static_cast<uint8_t>(case_map.segment() >> 8);
  b[0x16] = ',';
  return b;
}

}  // namespace

void Dos::InstallCountryTables() {
  Memory& mem = m_.memory();
  const FarPtr upper(layout::kDosSegment, layout::kUppercaseTable);
  mem.WriteWord(upper, 0x80);
  for (uint16_t i = 0; i < 0x80; ++i) {
    mem.WriteByte(upper + static_cast<uint16_t>(2 + i), static_cast<uint8_t>(0x80 + i));
  }
  const FarPtr collate(layout::kDosSegment, layout::kCollatingTable);
  mem.WriteWord(collate, 0x100);
  for (uint16_t i = 0; i < 0x100; ++i) {
    const uint8_t c = static_cast<uint8_t>(i);
    mem.WriteByte(collate + static_cast<uint16_t>(2 + i),
                  c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 0x20) : c);
  }
  mem.WriteByte(FarPtr(layout::kDosSegment, layout::kMediaDescriptor), layout::kFixedDiskMedia);
  // The case-map routine of the country block: characters 80h and up stay as they are.
  const std::array<uint8_t, 1> retf{opcode::kRetf};
  case_map_ = code_->Place(retf);
}

namespace {

// The AT's clock chip keeps the date and time while the PC is off. Like the AT's clock
// driver, DOS takes its date from it at start-up and writes every date and time it is told
// to it, through INT 1Ah with the values in BCD; the caller's registers are kept.
uint8_t ToBcd(unsigned v) {
  return static_cast<uint8_t>((v / 10) << 4 | (v % 10));
}

unsigned FromBcd(uint8_t v) {
  return (v >> 4) * 10u + (v & 0x0Fu);
}

Registers CallClock(Machine& m, uint8_t function, uint16_t cx, uint16_t dx) {
  const Registers saved = m.regs();
  Registers& r = m.regs();
  r.set_ah(function);
  r.cx = cx;
  r.dx = dx;
  m.cpu().Interrupt(vec::kTimeOfDay);
  const Registers out = r;
  r = saved;
  return out;
}

void SetRtcDate(Machine& m, uint16_t year, uint8_t month, uint8_t day) {
  CallClock(
      m, kClockSetDate,
      static_cast<uint16_t>(ToBcd(year / kYearsPerCentury) << 8 | ToBcd(year % kYearsPerCentury)),
      static_cast<uint16_t>(ToBcd(month) << 8 | ToBcd(day)));
}

void SetRtcTime(Machine& m, uint8_t hour, uint8_t minute, uint8_t second) {
  // The daylight-saving choice stays as the clock has it.
  const uint8_t daylight = CallClock(m, kClockReadTime, 0, 0).dl();
  CallClock(m, kClockSetTime, static_cast<uint16_t>(ToBcd(hour) << 8 | ToBcd(minute)),
            static_cast<uint16_t>(ToBcd(second) << 8 | daylight));
}

}  // namespace

void Dos::SetClockFrom(const DosDateTime& t) {
  clock_.SetDate(t.year, t.month, t.day);
  if (const auto ticks = DosClock::TicksOfTime({t.hour, t.minute, t.second, 0})) {
    Memory& mem = m_.memory();
    mem.WriteFarPtr(bda::At(bda::kTickCount), FarPtr::FromDword(*ticks));
    mem.WriteByte(bda::At(bda::kMidnight), 0);
    SetRtcTime(m_, t.hour, t.minute, t.second);
  }
  const DosDate d = clock_.date();
  SetRtcDate(m_, d.year, d.month, d.day);
}

void Dos::SetDateFromRtc() {
  // A midnight the BIOS counted before now is in the clock's date already.
  const Registers saved = m_.regs();
  ReadClock();
  m_.regs() = saved;
  const Registers r = CallClock(m_, kClockReadDate, 0, 0);
  if (r.carry()) return;
  clock_.SetDate(static_cast<uint16_t>(FromBcd(r.ch()) * kYearsPerCentury + FromBcd(r.cl())),
                 static_cast<uint8_t>(FromBcd(r.dh())), static_cast<uint8_t>(FromBcd(r.dl())));
}

void Dos::ServeAuxPrinter(DosCall& c) {
  Registers& r = c.r;
  const uint8_t handle = c.function == fn::kPrinterOutput ? kPrnHandle : kAuxHandle;
  const auto sft = SftOf(handle);
  if (c.function == fn::kAuxInput) {
    std::array<uint8_t, 1> byte{kEndOfFile};
    if (sft) files_->Read(*sft, byte);
    r.set_al(byte[0]);
    return;
  }
  console_.CheckCtrlC();
  const std::array<uint8_t, 1> byte{r.dl()};
  if (!sft || files_->KindOf(*sft) == DeviceKind::kCon) return;
  if (files_->KindOf(*sft) == DeviceKind::kPrn) {
    PrintByte(byte[0]);
    return;
  }
  files_->Write(*sft, byte);
}

void Dos::ServeDriveInfo(DosCall& c) {
  Registers& r = c.r;
  const uint8_t drive = c.function == fn::kDefaultDriveInfo || r.dl() == 0
                            ? files_->current_drive()
                            : static_cast<uint8_t>(r.dl() - 1);
  if (!files_->DriveExists(drive)) {
    SetLastError(error::kInvalidDrive);
    r.set_al(kDriveBadFree);
    return;
  }
  const std::optional<FileSystem::DiskFree> free = DriveLayout(drive);
  if (!free) {
    r.set_al(kDriveBadFree);
    return;
  }
  r.set_al(static_cast<uint8_t>(free->sectors_per_cluster));
  r.cx = free->bytes_per_sector;
  r.dx = free->total_clusters;
  r.ds = layout::kDosSegment;
  r.bx = layout::kMediaDescriptor;
}

void Dos::ServeSetDate(DosCall& c) {
  if (!clock_.SetDate(c.r.cx, c.r.dh(), c.r.dl())) {
    c.r.set_al(kInvalid);
    return;
  }
  SetRtcDate(m_, c.r.cx, c.r.dh(), c.r.dl());
  c.r.set_al(kOk);
}

void Dos::ServeSetTime(DosCall& c) {
  Registers& r = c.r;
  const auto ticks = DosClock::TicksOfTime({r.ch(), r.cl(), r.dh(), r.dl()});
  if (!ticks) {
    r.set_al(kInvalid);
    return;
  }
  const Registers saved = m_.regs();
  Registers& bios = m_.regs();
  bios.set_ah(kTimeOfDaySet);
  bios.cx = static_cast<uint16_t>(*ticks >> 16);
  bios.dx = static_cast<uint16_t>(*ticks);
  m_.cpu().Interrupt(vec::kTimeOfDay);
  bios.ax = saved.ax;
  bios.cx = saved.cx;
  bios.dx = saved.dx;
  SetRtcTime(m_, r.ch(), r.cl(), r.dh());
  r.set_al(kOk);
}

void Dos::ServeSwitchChar(DosCall& c) {
  Registers& r = c.r;
  switch (r.al()) {
    case kSwitchCharGet:
      r.set_dl(switch_char_);
      r.set_al(kOk);
      return;
    case kSwitchCharSet:
      switch_char_ = r.dl();
      r.set_al(kOk);
      return;
    case kDeviceNamesGet:
      r.set_dl(kInvalid);  // devices need no \DEV\ before their names
      r.set_al(kOk);
      return;
    case kDeviceNamesSet:
      r.set_al(kOk);
      return;
    default:
      r.set_al(kInvalid);
  }
}

void Dos::ServeCountry(DosCall& c) {
  Registers& r = c.r;
  if (r.dx == kQueryCountry && r.al() != kCurrentCountry) {
    // Setting the country: only the one this DOS knows.
    if (r.al() == kUnitedStates) return void(c.carry = false);
    return Fail(c, error::kFileNotFound);
  }
  if (r.al() != kCurrentCountry && r.al() != kUnitedStates) return Fail(c, error::kFileNotFound);
  std::array<uint8_t, kCountryInfoSize> info = CountryInfo(case_map_);
  if (!version_at_least(3, 0)) {
    // 2.x: the date format word, then the currency symbol and the separators, two bytes each.
    std::array<uint8_t, kCountryInfoSize> old{};
    old[0x02] = '$';
    old[0x04] = ',';
    old[0x06] = '.';
    std::copy_n(old.begin(), kCountryInfoSize2x, info.begin());
    m_.memory().WriteBlock(FarPtr(r.ds, r.dx), std::span(info.data(), kCountryInfoSize2x));
  } else {
    m_.memory().WriteBlock(FarPtr(r.ds, r.dx), info);
  }
  r.bx = kUnitedStates;
  r.ax = kUnitedStates;
  c.carry = false;
}

void Dos::ServeExtendedCountry(DosCall& c) {
  Registers& r = c.r;
  Memory& mem = m_.memory();
  const FarPtr out(r.es, r.di);
  auto table = [&](uint16_t offset) {
    if (r.cx < kTablePointerSize) return Fail(c, error::kInvalidFunction);
    mem.WriteByte(out, r.al());
    mem.WriteFarPtr(out + 1, FarPtr(layout::kDosSegment, offset));
    r.cx = kTablePointerSize;
    c.carry = false;
  };
  switch (r.al()) {
    case kCountryGeneral: {
      const std::array<uint8_t, kCountryInfoSize> info = CountryInfo(case_map_);
      std::vector<uint8_t> block{kCountryGeneral, 0, 0};
      block.push_back(static_cast<uint8_t>(kUnitedStates));
      block.push_back(0);
      block.push_back(static_cast<uint8_t>(kCodePage437 & 0xFF));
      block.push_back(static_cast<uint8_t>(kCodePage437 >> 8));
      block.insert(block.end(), info.begin(), info.end());
      const uint16_t size = static_cast<uint16_t>(block.size() - 3);
      block[1] = static_cast<uint8_t>(size);
      block[2] = static_cast<uint8_t>(size >> 8);
      const uint16_t n = static_cast<uint16_t>(std::min<size_t>(r.cx, block.size()));
      if (n < 3) return Fail(c, error::kInvalidFunction);
      mem.WriteBlock(out, std::span(block.data(), n));
      r.cx = n;
      c.carry = false;
      return;
    }
    case kCountryUppercase:
    case kCountryFilenameUppercase:
      return table(layout::kUppercaseTable);
    case kCountryCollating:
      return table(layout::kCollatingTable);
    default:
      Note("INT 21h function 65h subfunction " + HexByte(r.al()) + "h is not provided");
      return Fail(c, error::kInvalidFunction);
  }
}

void Dos::ServeCodePage(DosCall& c) {
  Registers& r = c.r;
  if (r.al() == kCodePageGet) {
    r.bx = kCodePage437;
    r.dx = kCodePage437;
    c.carry = false;
    return;
  }
  if (r.al() == kCodePageSet) {
    if (r.bx == kCodePage437) return void(c.carry = false);
    return Fail(c, error::kFileNotFound);
  }
  Fail(c, error::kInvalidFunction);
}

// 26h: a copy of the current PSP at DX:0000h with the vectors of now.
void Dos::ServeCreatePsp(DosCall& c) {
  Memory& mem = m_.memory();
  std::vector<uint8_t> bytes(psp::kSize);
  mem.ReadBlock(FarPtr(processes_.current_psp, 0), bytes);
  const uint16_t seg = c.r.dx;
  mem.WriteBlock(FarPtr(seg, 0), bytes);
  mem.WriteFarPtr(FarPtr(seg, psp::kTerminate), GetVector(dosvec::kTerminateAddress));
  mem.WriteFarPtr(FarPtr(seg, psp::kCtrlBreak), GetVector(dosvec::kCtrlC));
  mem.WriteFarPtr(FarPtr(seg, psp::kCritical), GetVector(dosvec::kCriticalError));
}

// 55h: a new PSP at DX:0000h whose parent is the current process, with its handles
// inherited and SI as its memory top; it becomes the current PSP.
void Dos::ServeCreateChildPsp(DosCall& c) {
  Memory& mem = m_.memory();
  const uint16_t parent = processes_.current_psp;
  const uint16_t seg = c.r.dx;
  const uint16_t environment = mem.ReadWord(FarPtr(parent, psp::kEnvironment));
  BuildPsp(seg, c.r.si, environment, "", FarPtr(), FarPtr(), GetVector(dosvec::kTerminateAddress));
  handles_.Inherit(parent, seg);
  processes_.current_psp = seg;
}

void Dos::ServeFileTimes(DosCall& c) {
  Registers& r = c.r;
  const auto sft = SftOf(r.bx);
  if (!sft) return Fail(c, error::kInvalidHandle);
  if (r.al() == kGet) {
    const auto got = files_->GetStamp(*sft);
    if (!got.ok()) return Fail(c, got.status.error);
    r.cx = got.value.time;
    r.dx = got.value.date;
    c.carry = false;
    return;
  }
  if (r.al() == kSet) {
    const FsStatus s = files_->SetStamp(*sft, DosStamp{r.cx, r.dx});
    if (!s.ok()) return Fail(c, s.error);
    c.carry = false;
    return;
  }
  Fail(c, error::kInvalidFunction);
}

void Dos::ServeAllocStrategy(DosCall& c) {
  Registers& r = c.r;
  if (r.al() == kGet) {
    r.ax = alloc_strategy_;
    c.carry = false;
    return;
  }
  if (r.al() == kSet && r.bx <= kLastStrategy) {
    // Blocks are always given first fit; the strategy is kept for programs that read it.
    if (r.bx != 0) Note("INT 21h function 58h: only the first-fit strategy is provided");
    alloc_strategy_ = r.bx;
    c.carry = false;
    return;
  }
  Fail(c, error::kInvalidFunction);
}

// 5Ah and 5Bh: a file that did not exist before, opened for reading and writing.
void Dos::ServeCreateUnique(DosCall& c) {
  Registers& r = c.r;
  Memory& mem = m_.memory();
  const auto path = ReadPath(FarPtr(r.ds, r.dx));
  if (!path) return Fail(c, error::kPathNotFound);
  bool ignored = false;
  auto exists = [&](const std::string& p) { return files_->GetAttributes(p).ok(); };
  std::string target = *path;
  if (c.function == fn::kCreateTemp) {
    const DosTime now = DosClock::TimeOfTicks(ReadClock());
    uint32_t seed = (uint32_t{now.hour} << 24) | (uint32_t{now.minute} << 16) |
                    (uint32_t{now.second} << 8) | now.hundredths;
    std::string dir = *path;
    if (!dir.empty() && dir.back() != '\\' && dir.back() != ':') dir += '\\';
    size_t tries = 0;
    do {
      char name[16];
      std::snprintf(name, sizeof name, "%08X", static_cast<unsigned>(seed++));
      target = dir + name;
    } while (exists(target) && ++tries < kTempNameTries);
  } else if (exists(target)) {
    return Fail(c, error::kFileExists);
  }
  const auto handle = FreeHandle();
  if (!handle) return Fail(c, error::kTooManyOpenFiles);
  uint16_t sft = 0;
  const uint8_t attributes = r.cl();
  const FsStatus s = WithCriticalErrors(
      [&] {
        const auto got = files_->Create(target, attributes);
        sft = got.value;
        return got.status;
      },
      ignored);
  if (!s.ok()) return Fail(c, s.error);
  if (ignored) return Fail(c, error::kFailedInt24);
  handles_.Assign(processes_.current_psp, *handle, sft);
  handles_.SetInfo(sft, OpenFileInfo{DriveOfPath(target), false, false, false});
  if (c.function == fn::kCreateTemp) {
    // The name is appended to the caller's path.
    const std::string name = target.substr(target.find_last_of("\\:") + 1);
    FarPtr end(r.ds, r.dx);
    while (mem.ReadByte(end) != 0) end = end + 1;
    if (end.offset() != r.dx && mem.ReadByte(end + static_cast<uint16_t>(-1)) != '\\') {
      mem.WriteByte(end, '\\');
      end = end + 1;
    }
    mem.WriteBlock(end, std::span(reinterpret_cast<const uint8_t*>(name.data()), name.size()));
    mem.WriteByte(end + static_cast<uint16_t>(name.size()), 0);
  }
  r.ax = *handle;
  c.carry = false;
}

// 67h: more handles than the 20 in the PSP move the table into a block of its own.
void Dos::ServeHandleCount(DosCall& c) {
  Registers& r = c.r;
  Memory& mem = m_.memory();
  const uint16_t seg = processes_.current_psp;
  const uint16_t wanted = r.bx;
  const uint16_t have = handles_.JftSize(seg);
  if (wanted > kMaxHandleCount) return Fail(c, error::kTooManyOpenFiles);
  if (wanted <= have) return void(c.carry = false);
  if (wanted <= psp::kJftEntries) return void(c.carry = false);
  const AllocResult block = arena_.Allocate(seg, static_cast<uint16_t>((wanted + 15) / 16));
  if (block.error) return Fail(c, block.error);
  const FarPtr table(block.segment, 0);
  for (uint16_t h = 0; h < wanted; ++h) {
    mem.WriteByte(table + h,
                  h < have ? mem.ReadByte(handles_.JftEntry(seg, h)) : psp::kClosedHandle);
  }
  mem.WriteWord(FarPtr(seg, psp::kJftSize), wanted);
  mem.WriteFarPtr(FarPtr(seg, psp::kJftPointer), table);
  c.carry = false;
}

void Dos::ServeCommit(DosCall& c) {
  if (!SftOf(c.r.bx)) return Fail(c, error::kInvalidHandle);
  c.carry = false;  // writes reach the host file at once
}

}  // namespace pc::dos
