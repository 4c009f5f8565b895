// When the popup may start: not while DOS or the disk BIOS is busy. A request waits as long
// as DOS is busy, and expires after 36 timer ticks on which the disk BIOS was busy. And the cursor
// comes back with its position and shape whatever the line editor did to it.
#include <gtest/gtest.h>

#include <string>

#include "tests/quill/quill_pc.h"

namespace pc::quill::testing {
namespace {

// A BIOS timer tick is 65536 timer input ticks.
constexpr PitTicks kBiosTick = 65536;
constexpr PitTicks kExpiry = 36 * kBiosTick;

class QuillBusy : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pc.Boot());
    ASSERT_TRUE(pc.LoadQuill());
    ASSERT_TRUE(pc.Command("CLS"));
  }
  bool PopupShown() { return pc.Shows(kNamePrompt); }
  QuillPc pc;
};

struct BusyCase {
  const char* label;
  const char* command;  // keeps DOS or the disk busy for its seconds
  const char* shown;
  bool pops_up;  // the request outlives the busy call
  bool bounded;  // and then only within the 36 ticks
  friend void PrintTo(const BusyCase& c, std::ostream* os) { *os << c.label; }
};

class QuillBusyCall : public QuillBusy, public ::testing::WithParamInterface<BusyCase> {};

TEST_P(QuillBusyCall, WaitsOrExpires) {
  const BusyCase& c = GetParam();
  ASSERT_TRUE(pc.Start(c.command, c.shown)) << pc.Text();
  pc.driver().RunFor(TicksFromMilliseconds(100));
  ASSERT_TRUE(pc.driver().Tap("ctrl+tab"));
  const PitTicks pressed = pc.driver().now();
  // Nothing while the call lasts.
  const bool early =
      pc.driver().RunUntil([&](Machine&) { return PopupShown(); }, TicksFromMilliseconds(700));
  EXPECT_FALSE(early) << pc.Text();
  const bool shown =
      pc.driver().RunUntil([&](Machine&) { return PopupShown(); }, TicksFromSeconds(6));
  EXPECT_EQ(shown, c.pops_up) << pc.Text();
  if (shown) {
    if (c.bounded) {
      EXPECT_LT(pc.driver().now() - pressed, kExpiry + kBiosTick);
    }
    ASSERT_TRUE(pc.Keys("BUSY\r"));
    pc.driver().RunFor(TicksFromSeconds(1));
    EXPECT_TRUE(std::filesystem::exists(pc.c() / "BUSY.KVR"));
  }
  ASSERT_TRUE(pc.driver().RunUntil([&](Machine&) { return pc.AtPrompt(); }, TicksFromSeconds(10)));
  EXPECT_FALSE(PopupShown());
}

INSTANTIATE_TEST_SUITE_P(
    Calls, QuillBusyCall,
    ::testing::Values(BusyCase{"DosBusyBriefly", "DOSBUSY 1", "DOS busy", true, false},
                      BusyCase{"DosBusyLong", "DOSBUSY 4", "DOS busy", true, false},
                      BusyCase{"DiskBusyBriefly", "DISKBUSY 1", "Disk busy", true, true},
                      BusyCase{"DiskBusyTooLong", "DISKBUSY 4", "Disk busy", false, false}),
    [](const ::testing::TestParamInfo<BusyCase>& info) { return std::string(info.param.label); });

// The line editor switches the cursor between insert and overwrite shapes; afterwards the
// interrupted program's cursor is back, position and shape.
TEST_F(QuillBusy, TheCursorComesBackAfterInsertAndOverwrite) {
  struct Edit {
    const char* label;
    std::vector<std::string> keys;  // key names; anything else is typed
  };
  const Edit edits[] = {
      {"Saved", {"AB", "ins", "C", "ins", "D", "enter"}},
      {"Cancelled", {"AB", "ins", "esc"}},
      {"OverwriteLeft", {"XY", "ins", "left", "Z", "enter"}},
  };
  ASSERT_TRUE(pc.Command("ECHO SHAPE"));
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.label);
    const uint16_t cursor = pc.CursorWord();
    const auto shape = pc.CursorShape();
    const std::vector<uint16_t> before = pc.Cells();
    ASSERT_TRUE(pc.PopUp());
    std::pair<int, int> insert_shape, overwrite_shape;
    bool insert = true;
    insert_shape = pc.CursorShape();
    for (const std::string& k : e.keys) {
      if (k == "ins" || k == "left" || k == "esc" || k == "enter") {
        ASSERT_TRUE(pc.Tap(k));
        if (k == "ins") {
          insert = !insert;
          pc.driver().RunFor(TicksFromMilliseconds(50));
          (insert ? insert_shape : overwrite_shape) = pc.CursorShape();
        }
      } else {
        ASSERT_TRUE(pc.Keys(k));
      }
    }
    EXPECT_NE(insert_shape, overwrite_shape);
    ASSERT_TRUE(pc.WaitForScreen(before)) << pc.Text();
    pc.driver().RunFor(TicksFromMilliseconds(300));
    EXPECT_EQ(pc.CursorWord(), cursor);
    EXPECT_EQ(pc.CursorShape(), shape);
  }
}

}  // namespace
}  // namespace pc::quill::testing
