// INT 15h as the AT BIOS answers it on a PC without extended memory.
#include <gtest/gtest.h>

#include "pc/bios/bios_data_area.h"
#include "tests/support/bios_machine.h"

namespace pc {
namespace {

using testing::BiosMachine;

TEST(SystemServices, ConfigurationTableExtendedMemoryWaitAndTheRest) {
  BiosMachine pc;
  Registers& r = pc.r();
  r.ax = 0xC000;
  pc.Int(vec::kSystem);
  EXPECT_FALSE(r.carry());
  EXPECT_EQ(r.ah(), 0);
  const FarPtr table(r.es, r.bx);
  EXPECT_EQ(pc.m.memory().ReadWord(table), 8);
  EXPECT_EQ(pc.m.memory().ReadByte(table + 2), rom::kModelAt);

  r.ax = 0x8800;
  pc.Int(vec::kSystem);
  EXPECT_FALSE(r.carry());
  EXPECT_EQ(r.ax, 0) << "no extended memory";

  // 86h waits CX:DX microseconds of virtual time.
  const PitTicks before = pc.m.now();
  r.ax = 0x8600;
  r.cx = 0x0001;
  r.dx = 0x86A0;  // 100000 us
  pc.Int(vec::kSystem);
  EXPECT_FALSE(r.carry());
  EXPECT_GE(pc.m.now() - before, TicksFromMilliseconds(100));
  EXPECT_LT(pc.m.now() - before, TicksFromMilliseconds(110));

  for (uint16_t ax : {0x8700, 0x8900, 0x2401}) {
    r.ax = ax;
    pc.Int(vec::kSystem);
    EXPECT_TRUE(r.carry()) << std::hex << ax;
    EXPECT_EQ(r.ah(), 0x86) << std::hex << ax;
  }
}

}  // namespace
}  // namespace pc
