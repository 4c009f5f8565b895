// INT 2Fh, the multiplex interrupt, as the kernel answers it at the end of the chain that
// resident programs (PRINT, SHARE, APPEND, a network redirector, XMS and Windows) hook in
// front of it: none of those is loaded, so their installation checks come back with AL as
// it went in, 00h ("not installed") or 80h for Windows's idle call ("not supported"). The
// kernel's own checks answer as MS-DOS does: the internal services report themselves
// from 3.0 on (their other functions are not provided and named once in a note), and
// from 5.0 a query of the high memory area finds DOS not using it.
#include "pc/dos/dos.h"
#include "pc/dos/dos_data_layout.h"
#include "pc/dos/dos_internal.h"

namespace pc::dos {

namespace {

constexpr uint8_t kInstallationCheck = 0x00;
constexpr uint8_t kInstalled = 0xFF;
constexpr uint8_t kInternalServices = 0x12;
constexpr uint8_t kDiskHandler = 0x13;
constexpr uint8_t kHighMemory = 0x4A;
constexpr uint8_t kHmaQueryFree = 0x01;
constexpr uint8_t kHmaAllocate = 0x02;
constexpr uint16_t kNoHmaBlock = 0xFFFF;  // ES:DI FFFF:FFFF, and no bytes in BX

}  // namespace

void Dos::ServeMultiplex() {
  Registers& r = m_.regs();
  const uint8_t al = r.al();
  switch (r.ah()) {
    case kInternalServices:
      if (al == kInstallationCheck) {
        r.set_al(kInstalled);
      } else {
        Note("INT 2Fh function 12" + HexByte(al) + "h (DOS internal service) is not provided");
      }
      return;
    case kDiskHandler:
      if (version_at_least(3, 20)) {
        Note("INT 2Fh function 13h (set disk interrupt handler) is not provided");
      }
      return;
    case kHighMemory:
      if (version_at_least(5, 0) && (al == kHmaQueryFree || al == kHmaAllocate)) {
        r.bx = 0;
        r.es = kNoHmaBlock;
        r.di = kNoHmaBlock;
      }
      return;
    default:
      return;  // no resident program took it: the registers go back as they came
  }
}

}  // namespace pc::dos
