// INT 14h and INT 17h on a PC with no serial or parallel adapter, and what INT 11h and the
// data area say about it.
#include <gtest/gtest.h>

#include <string>

#include "pc/bios/bios_data_area.h"
#include "tests/support/bios_machine.h"

namespace pc {
namespace {

using testing::BiosMachine;

bool SameRegisters(const Registers& a, const Registers& b) {
  return a.ax == b.ax && a.bx == b.bx && a.cx == b.cx && a.dx == b.dx && a.si == b.si &&
         a.di == b.di && a.bp == b.bp && a.ds == b.ds && a.es == b.es &&
         (a.flags & flag::kCarry) == (b.flags & flag::kCarry);
}

TEST(SerialAndPrinter, NoPortsAreListedOrCounted) {
  BiosMachine pc;
  for (uint16_t offset = bda::kSerialBase; offset < bda::kEquipment; offset += 2) {
    EXPECT_EQ(pc.BdaWord(offset), 0) << "port table word at 0040:" << std::hex << offset;
  }
  const uint16_t word = pc.Int(vec::kEquipment).ax;
  EXPECT_EQ(word & bda::equipment::kSerialCount, 0);
  EXPECT_EQ(word & bda::equipment::kPrinterCount, 0);
}

// The AT BIOS finds no base address and returns with the caller's registers: the status
// a program reads back is the AX it called with.
TEST(SerialAndPrinter, EveryFunctionReturnsTheCallersRegisters) {
  struct Case {
    uint8_t vector;
    uint16_t ax;
    uint16_t dx;
  };
  const Case cases[] = {
      {vec::kSerial, 0x00E3, 0},   // initialise 9600 baud, 8N1
      {vec::kSerial, 0x0141, 0},   // send 'A'
      {vec::kSerial, 0x0200, 1},   // receive
      {vec::kSerial, 0x0300, 3},   // status
      {vec::kSerial, 0x0300, 7},   // past the table
      {vec::kPrinter, 0x0041, 0},  // print 'A'
      {vec::kPrinter, 0x0100, 1},  // initialise
      {vec::kPrinter, 0x0200, 2},  // status
      {vec::kPrinter, 0x0200, 5},  // past the table
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("INT " + std::to_string(c.vector) + " AX=" + std::to_string(c.ax) +
                 " DX=" + std::to_string(c.dx));
    BiosMachine pc;
    Registers& r = pc.r();
    r.ax = c.ax;
    r.dx = c.dx;
    r.bx = 0x1234;
    r.cx = 0x5678;
    r.flags |= flag::kCarry;
    const Registers before = r;
    pc.Int(c.vector);
    EXPECT_TRUE(SameRegisters(r, before));
    EXPECT_TRUE(pc.m.notes().all().empty());
  }
}

TEST(SerialAndPrinter, APortAProgramListsIsNamedInANoteAndStillAnswersNothing) {
  BiosMachine pc;
  pc.m.memory().WriteWord(bda::At(bda::kPrinterBase), 0x0378);
  Registers& r = pc.r();
  r.ax = 0x0200;
  r.dx = 0;
  const Registers before = r;
  pc.Int(vec::kPrinter);
  pc.Int(vec::kPrinter);
  EXPECT_TRUE(SameRegisters(r, before));
  ASSERT_EQ(pc.m.notes().all().size(), 1u);
  EXPECT_NE(pc.m.notes().all()[0].find("INT 17h"), std::string::npos);
}

}  // namespace
}  // namespace pc
