/*
 * Maps each DOS version to its major and minor numbers and joins the two into text.
 */
#include "pc/dos/dos_config.h"

#include <cstdio>

namespace pc::dos {

uint8_t MajorVersion(DosVersion v) {
  switch (v) {
    case DosVersion::k2_11:
      return 2;
    case DosVersion::k3_00:
    case DosVersion::k3_00Other:
    case DosVersion::k3_30:
      return 3;
    case DosVersion::k4_01:
      return 4;
    case DosVersion::k5_00:
      return 5;
    case DosVersion::k6_22:
      return 6;
  }
  // Reached only by a value outside the enumerators; with no default case, compilers can warn when
  // a new one is left out.
  return 0;
}

uint8_t MinorVersion(DosVersion v) {
  switch (v) {
    case DosVersion::k2_11:
      return 11;
    case DosVersion::k3_00:
    case DosVersion::k3_00Other:
    case DosVersion::k5_00:
      return 0;
    case DosVersion::k3_30:
      return 30;
    case DosVersion::k4_01:
      return 1;
    case DosVersion::k6_22:
      return 22;
  }
  return 0;
}

std::string VersionName(DosVersion v) {
  char text[8];
  // The minor number is padded to two digits, so 4 and 1 give "4.01", not "4.1".
  std::snprintf(text, sizeof text, "%u.%02u", static_cast<unsigned>(MajorVersion(v)),
                static_cast<unsigned>(MinorVersion(v)));
  return text;
}

}  // namespace pc::dos
