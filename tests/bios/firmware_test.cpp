#include <gtest/gtest.h>

#include <memory>

#include "pc/bios/bios.h"
#include "pc/fault.h"
#include "pc/machine.h"

namespace pc {
namespace {

// A machine made with some other ROM: the BIOS's services on it are a fault with a report,
// not a cast to a BIOS that is not there.
class NoRom : public Firmware {
 public:
  void PowerOnSelfTest() override {}
};

std::unique_ptr<Firmware> MakeNoRom(Machine&) {
  return std::make_unique<NoRom>();
}

TEST(Firmware, AMachineIsBuiltWithTheBiosUnlessToldOtherwise) {
  Machine with_bios;
  EXPECT_NO_THROW(BiosOf(with_bios));
  Machine without(MachineConfig{}, MakeNoRom);
  EXPECT_THROW(BiosOf(without), MachineFault);
}

}  // namespace
}  // namespace pc
