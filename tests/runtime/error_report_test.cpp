/*
 * Checks the two steps behind the text of a run-time error, called directly with literal values:
 * making an address relative to the load segment, and formatting it with the code.
 */
#include "pc/runtime/error_report.h"

#include <gtest/gtest.h>

namespace pc::runtime {
namespace {

TEST(ErrorReportTest, ThreeDigitsAndTheAddressInHex) {
  EXPECT_EQ(FormatErrorReport(100, FarPtr(0x0000, 0x0104)), "Runtime error 100 at 0000:0104.\r\n");
  EXPECT_EQ(FormatErrorReport(2, FarPtr(0x0012, 0xABCD)), "Runtime error 002 at 0012:ABCD.\r\n");
  EXPECT_EQ(FormatErrorReport(255, FarPtr(0xFFFF, 0x000F)), "Runtime error 255 at FFFF:000F.\r\n");
}

TEST(ErrorReportTest, AddressesAreRelativeToTheLoadSegment) {
  struct Case {
    FarPtr address;
    FarPtr expected;
  };
  // The load segment lies 10h paragraphs, the size of the PSP, above the PSP. An address in the
  // PSP's own segment therefore loses 100h from its offset, and 1000:0104 becomes 0000:0004. For
  // the others the segments are subtracted modulo 10000h, so 0F00h - 1010h wraps to FEF0h.
  const uint16_t load = 0x1010;  // PSP at 1000h
  for (const Case& c : {
           Case{FarPtr(0x1000, 0x0104), FarPtr(0x0000, 0x0004)},  // a stub at PSP:0100h
           Case{FarPtr(0x1000, 0x0250), FarPtr(0x0000, 0x0150)},
           Case{FarPtr(0x1010, 0x0000), FarPtr(0x0000, 0x0000)},
           Case{FarPtr(0x1234, 0x0042), FarPtr(0x0224, 0x0042)},  // CS above: CS - load
           Case{FarPtr(0x0F00, 0x0010), FarPtr(0xFEF0, 0x0010)},  // below the image
       }) {
    EXPECT_EQ(RelativeToLoadSegment(c.address, load), c.expected) << c.address.ToString();
  }
}

}  // namespace
}  // namespace pc::runtime
