// Function 6Ch, extended open or create (4.00 on): one call that opens, creates or replaces
// a file as the action codes in DX say for a file that exists and one that does not, and
// reports in CX what it did. BX holds the open mode of function 3Dh in its low byte and two
// flags above it: bit 13 fails a critical error with its error code instead of calling
// INT 24h; bit 14 (commit every write) needs nothing here, writes reach the host file as
// they are made.
#include <functional>

#include "pc/dos/dos.h"
#include "pc/dos/dos_data_layout.h"
#include "pc/dos/dos_internal.h"

namespace pc::dos {

namespace {

constexpr uint8_t kOnlySubfunction = 0x00;
// DX: the low nibble for a file that exists, the next one for a file that does not.
constexpr uint16_t kExistsMask = 0x000F;
constexpr uint16_t kMissingShift = 4;
constexpr uint16_t kMissingMask = 0x000F;
constexpr uint16_t kActionHighBits = 0xFF00;
constexpr uint8_t kFail = 0x00;
constexpr uint8_t kOpen = 0x01;     // exists: open it
constexpr uint8_t kReplace = 0x02;  // exists: truncate it
constexpr uint8_t kCreate = 0x01;   // missing: create it
// BX.
constexpr uint16_t kAccessMask = 0x0007;
constexpr uint16_t kSharingShift = 4;
constexpr uint16_t kSharingMask = 0x0007;
constexpr uint16_t kLastAccess = 0x0002;
constexpr uint16_t kLastSharing = 0x0004;
constexpr uint16_t kNoInherit = 0x0080;
constexpr uint16_t kNoCriticalError = 0x2000;
// CX on return.
constexpr uint16_t kOpened = 1;
constexpr uint16_t kCreated = 2;
constexpr uint16_t kReplaced = 3;

}  // namespace

void Dos::ServeExtendedOpen(DosCall& c) {
  Registers& r = c.r;
  if (r.al() != kOnlySubfunction) return Fail(c, error::kInvalidFunction);
  const uint16_t mode = r.bx;
  const uint16_t action = r.dx;
  const uint8_t if_exists = static_cast<uint8_t>(action & kExistsMask);
  const uint8_t if_missing = static_cast<uint8_t>((action >> kMissingShift) & kMissingMask);
  if ((action & kActionHighBits) != 0 || if_exists > kReplace || if_missing > kCreate) {
    return Fail(c, error::kInvalidFunction);
  }
  if ((mode & kAccessMask) > kLastAccess ||
      ((mode >> kSharingShift) & kSharingMask) > kLastSharing) {
    return Fail(c, error::kInvalidAccess);
  }
  const auto path = ReadPath(FarPtr(r.ds, r.si));
  if (!path) return Fail(c, error::kPathNotFound);
  const auto handle = FreeHandle();
  if (!handle) return Fail(c, error::kTooManyOpenFiles);

  // Each step on the drives, with INT 24h for critical errors unless the mode says not to.
  bool ignored = false;
  auto run = [&](const std::function<FsStatus()>& op) {
    if ((mode & kNoCriticalError) == 0) return WithCriticalErrors(op, ignored);
    FsStatus s = op();
    if (s.critical) {
      s = FsStatus{static_cast<uint8_t>(error::kWriteProtect + s.critical->code), std::nullopt};
    }
    return s;
  };
  uint8_t attributes = 0;
  FsStatus s = run([&] {
    const auto got = files_->GetAttributes(*path);
    attributes = got.value;
    return got.status;
  });
  uint16_t sft = 0;
  uint16_t taken = kOpened;
  if (!ignored) {
    const bool exists = s.ok();
    if (!exists && s.error != error::kFileNotFound) return Fail(c, s.error);
    if (exists && (attributes & attr::kDirectory)) return Fail(c, error::kAccessDenied);
    if (exists && if_exists == kFail) return Fail(c, error::kFileExists);
    if (!exists && if_missing == kFail) return Fail(c, error::kFileNotFound);
    const bool open = exists && if_exists == kOpen;
    const uint8_t create_attributes = r.cl();
    s = run([&] {
      const auto got = open ? files_->Open(*path, static_cast<uint8_t>(mode & kAccessMask))
                            : files_->Create(*path, create_attributes);
      sft = got.value;
      return got.status;
    });
    if (!s.ok()) return Fail(c, s.error);
    taken = open ? kOpened : exists ? kReplaced : kCreated;
  }
  // Told to ignore the error, the program gets a handle that reads nothing and swallows
  // what it writes, as function 3Dh gives.
  if (ignored) sft = OpenDevice("NUL", static_cast<uint8_t>(kLastAccess));
  handles_.Assign(processes_.current_psp, *handle, sft);
  handles_.SetInfo(sft, OpenFileInfo{DriveOfPath(*path), false, false, (mode & kNoInherit) != 0});
  r.ax = *handle;
  r.cx = taken;
  c.carry = false;
}

}  // namespace pc::dos
