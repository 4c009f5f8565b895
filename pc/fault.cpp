#include "pc/fault.h"

#include <cstdio>

#include "pc/address.h"
#include "pc/cpu/registers.h"

namespace pc {

void Fault(const std::string& report) {
  throw MachineFault("machine fault: " + report);
}

std::string HexWord(uint16_t value) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", value);
  return buf;
}

std::string HexByte(uint8_t value) {
  char buf[4];
  std::snprintf(buf, sizeof buf, "%02X", value);
  return buf;
}

std::string FarPtr::ToString() const {
  return HexWord(segment_) + ":" + HexWord(offset_);
}

std::string Registers::ToString() const {
  char buf[192];
  std::snprintf(buf, sizeof buf,
                "AX=%04X BX=%04X CX=%04X DX=%04X SI=%04X DI=%04X BP=%04X SP=%04X "
                "CS=%04X IP=%04X DS=%04X ES=%04X SS=%04X FL=%04X",
                ax, bx, cx, dx, si, di, bp, sp, cs, ip, ds, es, ss, flags);
  return buf;
}

}  // namespace pc
