/*
 * Formats the registers and flags as four-digit hexadecimal words, 111 characters in all, well
 * within the 192-byte buffer.
 */
#include "pc/cpu/registers.h"

#include <cstdio>

namespace pc {

std::string Registers::ToString() const {
  char buf[192];
  std::snprintf(buf, sizeof buf,
                "AX=%04X BX=%04X CX=%04X DX=%04X SI=%04X DI=%04X BP=%04X SP=%04X "
                "CS=%04X IP=%04X DS=%04X ES=%04X SS=%04X FL=%04X",
                ax, bx, cx, dx, si, di, bp, sp, cs, ip, ds, es, ss, flags);
  return buf;
}

}  // namespace pc
