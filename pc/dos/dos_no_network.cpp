// File sharing and the network functions, as MS-DOS answers them without SHARE and with no
// network software: record locks (5Ch) are refused, the machine name (5Eh 00h/01h) is kept
// by DOS itself, printer setup goes nowhere, the redirection list (5Fh) is empty. And the
// DBCS lead-byte table (63h), which this DOS has without any lead-byte ranges.
#include <array>

#include "pc/dos/dos.h"
#include "pc/dos/dos_data_layout.h"
#include "pc/dos/dos_internal.h"

namespace pc::dos {

namespace {

// Function 5Ch.
constexpr uint8_t kLastLockOperation = 0x01;  // 00h lock, 01h unlock
// Function 5Eh.
constexpr uint8_t kGetMachineName = 0x00;
constexpr uint8_t kSetMachineName = 0x01;
constexpr uint16_t kMachineNameChars = 15;
// Function 5Fh.
constexpr uint8_t kGetRedirection = 0x02;
constexpr uint8_t kEnableDrive = 0x07;
constexpr uint8_t kDisableDrive = 0x08;
// Function 63h.
constexpr uint8_t kGetLeadByteTable = 0x00;

}  // namespace

// Without SHARE the lock and unlock calls that reach it come back as invalid functions;
// DOS itself still checks the subfunction and the handle first.
void Dos::ServeLock(DosCall& c) {
  if (c.r.al() > kLastLockOperation) return Fail(c, error::kInvalidFunction);
  if (!SftOf(c.r.bx)) return Fail(c, error::kInvalidHandle);
  Fail(c, error::kInvalidFunction);
}

void Dos::ServeMachineName(DosCall& c) {
  Registers& r = c.r;
  Memory& mem = m_.memory();
  const FarPtr name(layout::kDosSegment, layout::kMachineName);
  switch (r.al()) {
    case kGetMachineName: {
      std::array<uint8_t, layout::kMachineNameSize> bytes{};
      mem.ReadBlock(name, bytes);
      mem.WriteBlock(FarPtr(r.ds, r.dx), bytes);
      r.cx = machine_name_number_;
      c.carry = false;
      return;
    }
    case kSetMachineName: {
      std::array<uint8_t, layout::kMachineNameSize> bytes{};
      mem.ReadBlock(FarPtr(r.ds, r.dx), std::span(bytes.data(), kMachineNameChars));
      mem.WriteBlock(name, bytes);
      machine_name_number_ = r.cx;  // CH 00h: no name; CL: the NetBIOS name number
      c.carry = false;
      return;
    }
    default:
      // Printer setup and mode go to the network redirector, and there is none.
      Fail(c, error::kInvalidFunction);
  }
}

void Dos::ServeRedirection(DosCall& c) {
  Registers& r = c.r;
  switch (r.al()) {
    case kGetRedirection:
      return Fail(c, error::kNoMoreFiles);  // no entries at all
    case kEnableDrive:
    case kDisableDrive: {
      if (!version_at_least(5, 0)) break;
      if (!files_->DriveExists(r.dl())) return Fail(c, error::kInvalidDrive);  // DL: 0 = A:
      if (r.al() == kEnableDrive) {
        c.carry = false;
        return;
      }
      Note("INT 21h function 5F08h (disable drive) is not provided");
      return Fail(c, error::kInvalidFunction);
    }
    default:
      break;
  }
  Fail(c, error::kInvalidFunction);  // for the redirector, and there is none
}

void Dos::ServeDbcs(DosCall& c) {
  if (c.r.al() != kGetLeadByteTable) return Fail(c, error::kInvalidFunction);
  c.r.ds = layout::kDosSegment;
  c.r.si = layout::kDbcsTable;
  c.r.set_al(0);
  c.carry = false;
}

}  // namespace pc::dos
