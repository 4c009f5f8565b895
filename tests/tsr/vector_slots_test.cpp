// The vector slot table: hooks through numbered slots, put back highest slot first.
#include <gtest/gtest.h>

#include "tests/tsr/tsr_fixture.h"

namespace pc::tsr::testing {
namespace {

constexpr uint8_t kVector = 0x60;  // a user vector nobody else touches
// The tests only store and compare these two addresses. None of them raises interrupt 60h, so no
// code has to be there.
const FarPtr kHandlerA(0x1234, 0x0010);
const FarPtr kHandlerB(0x2345, 0x0020);

// Slot 2 saves the original vector and slot 5 saves handler A. Going from the highest slot down, 5
// puts back A and then 2 the original; the other way round, the vector would end up at A.
TEST(VectorSlots, SameVectorInTwoSlotsComesBackToTheFirstSavedValue) {
  TsrMachine pc;
  const FarPtr original = pc.Vector(kVector);
  pc.RunUnits(
      [&](Units& u) {
        ASSERT_TRUE(u.slots.HookVector(kVector, 2, kHandlerA));
        ASSERT_TRUE(u.slots.HookVector(kVector, 5, kHandlerB));
        EXPECT_EQ(pc.Vector(kVector), kHandlerB);
        EXPECT_EQ(u.slots.Slot(5).SavedVector, kHandlerA);
        u.slots.UnhookAllVectors();
        EXPECT_EQ(pc.Vector(kVector), original);
      },
      "TEST.COM", false);
}

TEST(VectorSlots, RefusesBadAndOccupiedSlotsAndIgnoresInactiveOnes) {
  TsrMachine pc;
  const FarPtr original = pc.Vector(kVector);
  pc.RunUnits(
      [&](Units& u) {
        // Slot numbers on either side of the accepted ones. The refusal has to come before the
        // vector is written.
        for (const uint8_t bad : {uint8_t{0}, uint8_t{21}}) {
          EXPECT_FALSE(u.slots.HookVector(kVector, bad, kHandlerA)) << int(bad);
          EXPECT_EQ(pc.Vector(kVector), original);
        }
        ASSERT_TRUE(u.slots.HookVector(kVector, 3, kHandlerA));
        EXPECT_FALSE(u.slots.HookVector(kVector, 3, kHandlerB));
        EXPECT_EQ(pc.Vector(kVector), kHandlerA) << "the earlier hook stays";

        u.slots.UnhookVector(3);
        EXPECT_EQ(pc.Vector(kVector), original);
        // A reference to the table's own entry. After unhooking, the entry is inactive and its
        // saved vector is nil, while the new vector stays.
        const VectorSlot& s = u.slots.Slot(3);
        EXPECT_EQ(s.NewVector, kHandlerA) << "kept after unhooking";
        EXPECT_EQ(s.Active, 0);
        EXPECT_TRUE(s.SavedVector.IsNil());
        // Inactive with old values: nothing happens.
        pc.mem().WriteFarPtr(VectorAddress(kVector), kHandlerB);
        // The saved vector is nil by now, so an unhook that did not check Active would overwrite
        // handler B, put there by hand, with nil.
        u.slots.UnhookVector(3);
        EXPECT_EQ(pc.Vector(kVector), kHandlerB);
        pc.mem().WriteFarPtr(VectorAddress(kVector), original);
      },
      "TEST.COM", false);
}

TEST(VectorSlots, TheExitProcedurePutsBackWhatIsStillHooked) {
  TsrMachine pc;
  const FarPtr original = pc.Vector(kVector);
  // The body returns with slot 12 still hooked, and the vector is read only after the program has
  // ended, so the restoring must have happened on the way out.
  pc.RunUnits([&](Units& u) { ASSERT_TRUE(u.slots.HookVector(kVector, 12, kHandlerA)); },
              "TEST.COM", false);
  EXPECT_EQ(pc.Vector(kVector), original);
}

}  // namespace
}  // namespace pc::tsr::testing
