// The handle and drive functions over the FileSystem. The handle table holds the job file
// tables (a PSP's handle -> system file table index, FFh free); the FileSystem owns the
// file table and the drives. Critical errors it reports go through INT 24h and may be retried.
#include <algorithm>
#include <vector>

#include "pc/dos/dos.h"
#include "pc/dos/dos_data_layout.h"
#include "pc/dos/dos_internal.h"

namespace pc::dos {

namespace {

// Open receives only these low three bits of AL. The other mode bits are dropped, apart from bit
// 7, which is read separately through kNoInherit.
constexpr uint8_t kAccessBits = 0x07;
constexpr uint8_t kNoInherit = 0x80;
constexpr uint8_t kGetAttributes = 0x00;
constexpr uint8_t kSetAttributes = 0x01;
constexpr uint16_t kNoDrive = 0xFFFF;
constexpr uint8_t kFewestDrives = 5;  // function 0Eh counts at least A: to E:
constexpr uint16_t kCurrentDirSuccess = 0x0100;
// Function 47h writes at most this many characters plus a closing zero, so the caller's buffer
// never gets more than 64 bytes.
constexpr size_t kCurrentDirMax = 63;

// Function 44h.
constexpr uint8_t kIoctlGetInfo = 0x00;
constexpr uint8_t kIoctlSetInfo = 0x01;
constexpr uint8_t kIoctlInputStatus = 0x06;
constexpr uint8_t kIoctlOutputStatus = 0x07;
constexpr uint8_t kIoctlReadControl = 0x02;
constexpr uint8_t kIoctlWriteControl = 0x03;
constexpr uint8_t kIoctlReadDriveControl = 0x04;
constexpr uint8_t kIoctlWriteDriveControl = 0x05;
constexpr uint8_t kIoctlRemovable = 0x08;
constexpr uint8_t kIoctlRemoteDrive = 0x09;
constexpr uint8_t kIoctlRemoteHandle = 0x0A;
constexpr uint8_t kIoctlRetry = 0x0B;
constexpr uint8_t kIoctlGenericHandle = 0x0C;
constexpr uint8_t kIoctlGenericBlock = 0x0D;
constexpr uint8_t kIoctlLogicalDrive = 0x0E;
constexpr uint8_t kIoctlSetLogicalDrive = 0x0F;
constexpr uint8_t kIoctlQueryHandle = 0x10;
constexpr uint8_t kIoctlQueryBlock = 0x11;
constexpr uint16_t kFixedMedia = 0x0001;
constexpr uint16_t kDriveSubstituted = 0x8000;  // 4409h's DX
constexpr uint16_t kInfoDevice = 0x0080;
constexpr uint16_t kInfoConsoleIn = 0x0001;
constexpr uint16_t kInfoConsoleOut = 0x0002;
constexpr uint16_t kInfoNul = 0x0004;
constexpr uint16_t kInfoClock = 0x0008;
constexpr uint16_t kInfoSpecial = 0x0010;  // CON: fast output
constexpr uint16_t kInfoRaw = 0x0020;
constexpr uint16_t kInfoNotEof = 0x0040;      // devices: input not at end
constexpr uint16_t kInfoNotWritten = 0x0040;  // files: not written since opened
// Keeps the drive number in bits 0 to 5, clear of bit 6 (not written) and bit 7 (device), which
// share the word.
constexpr uint16_t kInfoDriveMask = 0x003F;
constexpr uint8_t kStatusReady = 0xFF;
constexpr uint8_t kStatusNotReady = 0x00;

}  // namespace

// Looks the handle up in the table of the current PSP, so the same number can mean different files
// in different programs. An empty result is what the callers report as an invalid handle.
std::optional<uint16_t> Dos::SftOf(uint16_t handle) {
  return handles_.SftOf(processes_.current_psp, handle);
}

std::optional<uint16_t> Dos::FreeHandle() {
  return handles_.FreeHandle(processes_.current_psp);
}

// Returns a zero-based drive number: "c:\x" gives 2, and a path without a colon in second place
// gives the current drive. It only looks at the text and does not ask whether the drive exists.
uint8_t Dos::DriveOfPath(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':') {
    return static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(path[0])) - 'A');
  }
  return files_->current_drive();
}

// Finds the size by seeking, since the position belongs to the file table entry and is shared by
// each handle on it. The position must be read first, then the end, and then put back, or a status
// query would move the program's file pointer. An entry whose seek fails counts as at its end. At
// position 100 of a 100-byte file the result is true, at 99 false.
bool Dos::AtEndOfFile(uint16_t sft) {
  const auto here = files_->Seek(sft, 0, seek::kFromCurrent);
  const auto end = files_->Seek(sft, 0, seek::kFromEnd);
  if (here.ok()) files_->Seek(sft, static_cast<int32_t>(here.value), seek::kFromStart);
  return !here.ok() || !end.ok() || here.value >= end.value;
}

// Turns a FileSystem status into the DOS result. Callers load result registers only after it
// returns true, so a failed call does not hand out half-made values. A failure that carries no
// error code is reported as a general failure, so the program never sees a failure with error
// zero.
bool Dos::Check(DosCall& c, const FsStatus& s) {
  if (!s.ok()) {
    Fail(c, s.error != error::kNone ? s.error : error::kGeneralFailure);
    return false;
  }
  c.carry = false;
  return true;
}

// FileSystem calls that can meet a critical error are wrapped in lambdas, because a retry runs the
// lambda again. Each run overwrites its captured results, so only the last attempt counts. Once
// the status has passed, `ignored` tells whether the program chose to go on without the operation,
// and the case must then make up a plausible result.
void Dos::ServeFiles(DosCall& c) {
  Registers& r = c.r;
  Memory& mem = m_.memory();
  bool ignored = false;
  switch (c.function) {
    case fn::kCreate:
    case fn::kOpen: {
      const auto path = ReadPath(FarPtr(r.ds, r.dx));
      if (!path) return Fail(c, error::kPathNotFound);
      // The free handle is found before the file is touched, so a full table fails the call
      // without creating a file or leaving a file table entry that no handle owns.
      const auto handle = FreeHandle();
      if (!handle) return Fail(c, error::kTooManyOpenFiles);
      uint16_t sft = 0;
      const bool create = c.function == fn::kCreate;
      // Mode and attributes are copied out of the registers so that a retry after INT 24h repeats
      // the request with the same values.
      const uint8_t mode = r.al();
      const uint8_t attributes = r.cl();
      const FsStatus s = WithCriticalErrors(
          [&] {
            const auto got = create ? files_->Create(*path, attributes)
                                    : files_->Open(*path, mode & kAccessBits);
            sft = got.value;
            return got.status;
          },
          ignored);
      if (!s.ok()) return Fail(c, s.error);
      // Told to ignore the error, the program gets a handle that reads nothing and
      // swallows what it writes.
      if (ignored) sft = OpenDevice("NUL", 2);
      handles_.Assign(processes_.current_psp, *handle, sft);
      // Starts the entry with fresh flags, so nothing is left over from an earlier file in the
      // same slot. For an open with AL = 82h, Open gets access mode 2 and bit 7 sets the
      // no-inherit flag here; a create never sets it.
      handles_.SetInfo(
          sft, OpenFileInfo{DriveOfPath(*path), false, false, !create && (mode & kNoInherit) != 0});
      r.ax = *handle;
      c.carry = false;
      return;
    }
    case fn::kClose: {
      const auto sft = SftOf(r.bx);
      if (!sft) return Fail(c, error::kInvalidHandle);
      // Drops this handle's hold on the file table entry, then marks the slot closed. The entry
      // number must be fetched beforehand, because the slot no longer gives it afterwards.
      handles_.Release(*sft);
      handles_.Assign(processes_.current_psp, r.bx, psp::kClosedHandle);
      c.carry = false;
      return;
    }
    case fn::kRead:
    case fn::kWrite: {
      const auto sft = SftOf(r.bx);
      if (!sft) return Fail(c, error::kInvalidHandle);
      const FarPtr buffer(r.ds, r.dx);
      const uint16_t count = r.cx;
      const bool raw = handles_.Info(*sft).raw;
      // The console bypasses the FileSystem: its own routines move the bytes to or from program
      // memory and return the count for AX. Raw mode is passed along because it is kept per file
      // table entry, not in the console.
      if (files_->KindOf(*sft) == DeviceKind::kCon) {
        r.ax = c.function == fn::kRead ? console_.ReadCon(buffer, count, raw)
                                       : console_.WriteCon(buffer, count, raw);
        c.carry = false;
        return;
      }
      std::vector<uint8_t> data(count);
      uint16_t done = 0;
      if (c.function == fn::kRead) {
        const FsStatus s = WithCriticalErrors(
            [&] {
              const auto got = files_->Read(*sft, data);
              done = got.value;
              return got.status;
            },
            ignored);
        if (!s.ok()) return Fail(c, s.error);
        // An ignored read error gives AX = 0, which a program takes as end of file, and nothing is
        // copied to its buffer.
        if (ignored) done = 0;
        mem.WriteBlock(buffer, std::span(data.data(), done));
      } else if (files_->KindOf(*sft) == DeviceKind::kPrn) {
        mem.ReadBlock(buffer, data);
        for (uint8_t byte : data) {
          // Bytes go out one at a time, so a failure halfway ends the call with an error although
          // the earlier bytes have already been handed on.
          if (!PrintByte(byte)) return Fail(c, error::kFailedInt24);
        }
        done = count;
      } else {
        mem.ReadBlock(buffer, data);
        const FsStatus s = WithCriticalErrors(
            [&] {
              const auto got = files_->Write(*sft, data);
              done = got.value;
              return got.status;
            },
            ignored);
        if (!s.ok()) return Fail(c, s.error);
        // An ignored write claims the full count. A smaller number would look like a full disk to
        // the program.
        if (ignored) done = count;
        handles_.Info(*sft).written = true;
      }
      r.ax = done;
      c.carry = false;
      return;
    }
    case fn::kDelete: {
      const auto path = ReadPath(FarPtr(r.ds, r.dx));
      if (!path) return Fail(c, error::kPathNotFound);
      Check(c, WithCriticalErrors([&] { return files_->Delete(*path); }, ignored));
      return;
    }
    case fn::kSeek: {
      const auto sft = SftOf(r.bx);
      if (!sft) return Fail(c, error::kInvalidHandle);
      if (r.al() > seek::kFromEnd) return Fail(c, error::kInvalidFunction);
      // CX:DX is a signed 32-bit offset. CX = FFFFh with DX = FFFEh is -2, which from the end of
      // the file means two bytes before it. The new position goes back in DX:AX, high word in DX.
      const int32_t offset = static_cast<int32_t>((uint32_t{r.cx} << 16) | r.dx);
      uint32_t position = 0;
      const uint8_t origin = r.al();
      const FsStatus s = WithCriticalErrors(
          [&] {
            const auto got = files_->Seek(*sft, offset, origin);
            position = got.value;
            return got.status;
          },
          ignored);
      if (!Check(c, s)) return;
      r.ax = static_cast<uint16_t>(position);
      r.dx = static_cast<uint16_t>(position >> 16);
      return;
    }
    case fn::kAttributes: {
      const auto path = ReadPath(FarPtr(r.ds, r.dx));
      if (!path) return Fail(c, error::kPathNotFound);
      if (r.al() == kGetAttributes) {
        uint8_t attributes = 0;
        const FsStatus s = WithCriticalErrors(
            [&] {
              const auto got = files_->GetAttributes(*path);
              attributes = got.value;
              return got.status;
            },
            ignored);
        if (Check(c, s)) r.cx = attributes;
        return;
      }
      if (r.al() == kSetAttributes) {
        const uint8_t attributes = r.cl();
        Check(c, WithCriticalErrors([&] { return files_->SetAttributes(*path, attributes); },
                                    ignored));
        return;
      }
      return Fail(c, error::kInvalidFunction);
    }
    case fn::kDuplicate: {
      const auto sft = SftOf(r.bx);
      if (!sft) return Fail(c, error::kInvalidHandle);
      const auto handle = FreeHandle();
      if (!handle) return Fail(c, error::kTooManyOpenFiles);
      // Both handles now name one file table entry, so they share the file position and also the
      // raw and written flags. The added reference lets one of them be closed while the other
      // stays usable.
      files_->AddReference(*sft);
      handles_.Assign(processes_.current_psp, *handle, *sft);
      r.ax = *handle;
      c.carry = false;
      return;
    }
    case fn::kForceDuplicate: {
      const auto sft = SftOf(r.bx);
      // The target may be a closed handle, so a failed lookup can't be used to reject it. Its
      // number is checked against the table size instead.
      if (!sft || r.cx >= handles_.JftSize(processes_.current_psp)) {
        return Fail(c, error::kInvalidHandle);
      }
      // Forcing a handle onto itself must do nothing. Otherwise the release below could drop the
      // entry's last reference before the new one is added.
      if (r.cx != r.bx) {
        if (const auto old = SftOf(r.cx)) {
          handles_.Release(*old);
        }
        files_->AddReference(*sft);
        handles_.Assign(processes_.current_psp, r.cx, *sft);
      }
      c.carry = false;
      return;
    }
    case fn::kRename: {
      const auto from = ReadPath(FarPtr(r.ds, r.dx));
      const auto to = ReadPath(FarPtr(r.es, r.di));
      if (!from || !to) return Fail(c, error::kPathNotFound);
      Check(c, WithCriticalErrors([&] { return files_->Rename(*from, *to); }, ignored));
      return;
    }
    default:
      Unknown(c);
  }
}

// Works in two stages. The first switch finishes the subfunctions that name a drive or have a
// fixed answer. Only 00h, 01h, 06h and 07h break out of it, to share the handle lookup and the
// second switch below.
void Dos::ServeIoctl(DosCall& c) {
  Registers& r = c.r;
  const uint8_t sub = r.al();
  switch (sub) {
    case kIoctlGetInfo:
    case kIoctlSetInfo:
    case kIoctlInputStatus:
    case kIoctlOutputStatus:
      break;
    case kIoctlReadControl:
    case kIoctlWriteControl: {
      // No device here takes control strings (attribute bit 14 clear).
      if (!SftOf(r.bx)) return Fail(c, error::kInvalidHandle);
      return Fail(c, error::kInvalidFunction);
    }
    case kIoctlReadDriveControl:
    case kIoctlWriteDriveControl:
    case kIoctlRemovable:
    case kIoctlRemoteDrive:
    case kIoctlLogicalDrive:
    case kIoctlSetLogicalDrive: {
      // BL = 0 means the current drive and 1 means A:, while the FileSystem counts from zero, so
      // BL = 3 becomes 2 for C:.
      const uint8_t drive =
          r.bl() == 0 ? files_->current_drive() : static_cast<uint8_t>(r.bl() - 1);
      if (!files_->DriveExists(drive)) return Fail(c, error::kInvalidDrive);
      c.carry = false;
      if (sub == kIoctlRemovable) {
        r.ax = kFixedMedia;  // host folders are fixed disks
      } else if (sub == kIoctlRemoteDrive) {
        // Local (bit 12 clear); bit 15 tells a substituted drive.
        r.dx = static_cast<uint16_t>(layout::kBlockDeviceAttributes |
                                     (files_->SubstituteOf(drive) ? kDriveSubstituted : 0));
      } else if (sub == kIoctlLogicalDrive) {
        r.set_al(0);  // one letter per drive
      } else if (sub != kIoctlSetLogicalDrive) {
        return Fail(c, error::kInvalidFunction);
      }
      return;
    }
    case kIoctlRemoteHandle: {
      if (!SftOf(r.bx)) return Fail(c, error::kInvalidHandle);
      r.dx = 0;  // local
      c.carry = false;
      return;
    }
    case kIoctlRetry:
      c.carry = false;
      return;
    case kIoctlGenericHandle:
    case kIoctlQueryHandle:
      // No device here has a driver for the generic IOCTL (CON has no code-page driver,
      // PRN no printer driver) and files have none: MS-DOS refuses it for all of them.
      if (!version_at_least(sub == kIoctlGenericHandle ? 3 : 5,
                            sub == kIoctlGenericHandle ? 20 : 0)) {
        return Fail(c, error::kInvalidFunction);
      }
      if (!SftOf(r.bx)) return Fail(c, error::kInvalidHandle);
      return Fail(c, error::kInvalidFunction);
    case kIoctlGenericBlock:
      if (!version_at_least(3, 20)) return Fail(c, error::kInvalidFunction);
      return ServeGenericBlockIoctl(c);
    case kIoctlQueryBlock:
      if (!version_at_least(5, 0)) return Fail(c, error::kInvalidFunction);
      return ServeBlockIoctlQuery(c);
    default:
      return Fail(c, error::kInvalidFunction);
  }
  const auto sft = SftOf(r.bx);
  if (!sft) return Fail(c, error::kInvalidHandle);
  const DeviceKind kind = files_->KindOf(*sft);
  // This is a reference, so setting raw mode in 01h changes the stored record and affects later
  // reads and writes through any handle on the same entry.
  OpenFileInfo& info = handles_.Info(*sft);
  switch (sub) {
    case kIoctlGetInfo: {
      uint16_t word = 0;
      switch (kind) {
        case DeviceKind::kFile:
          // A file on C: gives 0042h until it is written to, and 0002h afterwards.
          word = static_cast<uint16_t>((info.drive & kInfoDriveMask) |
                                       (info.written ? 0 : kInfoNotWritten));
          break;
        case DeviceKind::kCon:
          // These bits add up to 00D3h; raw mode makes it 00F3h.
          word = kInfoDevice | kInfoNotEof | kInfoSpecial | kInfoConsoleIn | kInfoConsoleOut;
          break;
        case DeviceKind::kNul:
          word = kInfoDevice | kInfoNotEof | kInfoNul;
          break;
        case DeviceKind::kClock:
          word = kInfoDevice | kInfoNotEof | kInfoClock;
          break;
        case DeviceKind::kPrn:
        case DeviceKind::kAux:
          word = kInfoDevice | kInfoNotEof;
          break;
      }
      if (kind != DeviceKind::kFile && info.raw) word |= kInfoRaw;
      r.dx = word;
      r.ax = word;
      c.carry = false;
      return;
    }
    case kIoctlSetInfo:
      if (kind == DeviceKind::kFile || r.dh() != 0) return Fail(c, error::kInvalidFunction);
      info.raw = (r.dl() & kInfoRaw) != 0;
      c.carry = false;
      return;
    case kIoctlInputStatus: {
      // Devices not named below, such as the printer, count as ready.
      bool ready = true;
      if (kind == DeviceKind::kCon) {
        ready = console_.InputReady();
      } else if (kind == DeviceKind::kFile) {
        ready = !AtEndOfFile(*sft);
      } else if (kind == DeviceKind::kNul) {
        ready = false;
      }
      r.set_al(ready ? kStatusReady : kStatusNotReady);
      c.carry = false;
      return;
    }
    // Only output status (07h) gets here, and it reports ready for files and devices alike.
    default:
      r.set_al(kStatusReady);
      c.carry = false;
      return;
  }
}

// The whole search state lives in the record at the DTA. Find next reads it from there, advances
// it and writes it back, so a program can run several searches by switching DTAs. A failed call
// leaves the DTA as it was.
void Dos::ServeFind(DosCall& c) {
  Registers& r = c.r;
  Memory& mem = m_.memory();
  bool ignored = false;
  FindRecord record{};
  FsStatus s;
  if (c.function == fn::kFindFirst) {
    const auto pattern = ReadPath(FarPtr(r.ds, r.dx));
    if (!pattern) return Fail(c, error::kPathNotFound);
    const uint8_t attributes = r.cl();
    s = WithCriticalErrors(
        [&] {
          const auto got = files_->FindFirst(*pattern, attributes);
          record = got.value;
          return got.status;
        },
        ignored);
  } else {
    mem.ReadBlock(processes_.dta, record);
    s = WithCriticalErrors([&] { return files_->FindNext(record); }, ignored);
  }
  if (ignored) return Fail(c, error::kNoMoreFiles);
  if (!Check(c, s)) return;
  mem.WriteBlock(processes_.dta, record);
}

void Dos::ServeDrives(DosCall& c) {
  Registers& r = c.r;
  Memory& mem = m_.memory();
  bool ignored = false;
  switch (c.function) {
    case fn::kSelectDrive:
      files_->SetCurrentDrive(r.dl());
      // The result is a count, not a drive number. With C: as last drive it would be 3, so 5 is
      // returned; with Z: it is 26.
      r.set_al(std::max<uint8_t>(kFewestDrives, static_cast<uint8_t>(files_->last_drive() + 1)));
      return;
    case fn::kCurrentDrive:
      r.set_al(files_->current_drive());
      return;
    case fn::kDiskFree: {
      const uint8_t drive =
          r.dl() == 0 ? files_->current_drive() : static_cast<uint8_t>(r.dl() - 1);
      FileSystem::DiskFree free{};
      // Preset to invalid drive, so a drive that doesn't exist skips the query and takes the
      // failure path below.
      FsStatus s{error::kInvalidDrive, std::nullopt};
      if (files_->DriveExists(drive)) {
        s = WithCriticalErrors(
            [&] {
              const auto got = files_->FreeSpace(drive);
              free = got.value;
              return got.status;
            },
            ignored);
      }
      if (!s.ok() || ignored) {
        SetLastError(s.error != error::kNone ? s.error : error::kInvalidDrive);
        // This function signals failure through AX = FFFFh and leaves the carry flag alone; the
        // error code is kept with SetLastError.
        r.ax = kNoDrive;
        return;
      }
      // Free bytes are AX times BX times CX: 8 sectors, 1000 free clusters and 512 bytes give
      // 4,096,000.
      r.ax = free.sectors_per_cluster;
      r.bx = free.free_clusters;
      r.cx = free.bytes_per_sector;
      r.dx = free.total_clusters;
      return;
    }
    case fn::kMakeDir:
    case fn::kRemoveDir:
    case fn::kChangeDir: {
      const auto path = ReadPath(FarPtr(r.ds, r.dx));
      if (!path) return Fail(c, error::kPathNotFound);
      const uint8_t function = c.function;
      Check(c, WithCriticalErrors(
                   [&] {
                     if (function == fn::kMakeDir) return files_->MakeDirectory(*path);
                     if (function == fn::kRemoveDir) return files_->RemoveDirectory(*path);
                     return files_->ChangeDirectory(*path);
                   },
                   ignored));
      return;
    }
    case fn::kCurrentDir: {
      const uint8_t drive =
          r.dl() == 0 ? files_->current_drive() : static_cast<uint8_t>(r.dl() - 1);
      if (!files_->DriveExists(drive)) return Fail(c, error::kInvalidDrive);
      std::string dir;
      const FsStatus s = WithCriticalErrors(
          [&] {
            const auto got = files_->CurrentDirectory(drive);
            dir = got.value;
            return got.status;
          },
          ignored);
      if (!Check(c, s)) return;
      if (dir.size() > kCurrentDirMax) dir.resize(kCurrentDirMax);
      const FarPtr out(r.ds, r.si);
      mem.WriteBlock(out, std::span(reinterpret_cast<const uint8_t*>(dir.data()), dir.size()));
      mem.WriteByte(out + static_cast<uint16_t>(dir.size()), 0);
      r.ax = kCurrentDirSuccess;
      return;
    }
    case fn::kTrueName: {
      const auto path = ReadPath(FarPtr(r.ds, r.si));
      if (!path) return Fail(c, error::kPathNotFound);
      // This call is not wrapped for critical errors, so a failure goes straight back to the
      // program with no retry.
      const auto full = files_->TrueName(*path);
      if (!Check(c, full.status)) return;
      const FarPtr out(r.es, r.di);
      mem.WriteBlock(
          out, std::span(reinterpret_cast<const uint8_t*>(full.value.data()), full.value.size()));
      mem.WriteByte(out + static_cast<uint16_t>(full.value.size()), 0);
      return;
    }
    default:
      Unknown(c);
  }
}

}  // namespace pc::dos
