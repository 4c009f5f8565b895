/*
 * Boots the machine, runs it for one virtual second and expects 18 whole ticks.
 */
#include <gtest/gtest.h>

#include "pc/driver.h"

namespace pc {
namespace {

TEST(Smoke, BootsAndTicks) {
  Driver d;
  d.PowerOn();
  d.RunFor(TicksFromSeconds(1));
  const uint16_t ticks = d.machine().memory().PeekWord(LinearAddress(0x46C));
  EXPECT_EQ(ticks, 18);
}

}  // namespace
}  // namespace pc
