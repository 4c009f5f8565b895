// Snapshots of the screens QUILL meets: a graphics mode and 40 columns (two bells, no file
// touched), 43 and 50 rows (the top 25 rows), display page 1, the monochrome adapter.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/quill/quill_pc.h"

namespace pc::quill::testing {
namespace {

namespace fs = std::filesystem;

constexpr char kOldContent[] = "an older snapshot";

class QuillModes : public ::testing::Test {
 protected:
  void Start(QuillSetup setup = {}) {
    pc.reset();  // its drive folders go before the next PC makes them again
    pc = std::make_unique<QuillPc>(setup);
    ASSERT_TRUE(pc->Boot());
    ASSERT_TRUE(pc->LoadQuill()) << pc->Text();
  }
  // A snapshot of the displayed page: the file holds its first 25 rows.
  void ExpectSnapshotOfDisplayedPage(const std::string& name) {
    ASSERT_TRUE(pc->Command("DIR Z:"));
    pc->Beeps();
    const std::vector<uint16_t> before = pc->Cells();
    ASSERT_TRUE(pc->PopUp()) << pc->Text();
    ASSERT_TRUE(pc->Keys(name + "\r"));
    ASSERT_TRUE(pc->WaitForScreen(before)) << pc->Text();
    pc->driver().RunFor(TicksFromMilliseconds(300));
    const fs::path file = pc->c() / (name + ".KVR");
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(ReadHostFile(file), QuillPc::SnapshotBytes(before));
    EXPECT_EQ(pc->Beeps(), 1);
  }
  std::unique_ptr<QuillPc> pc;
};

TEST_F(QuillModes, FiftyAndFortyThreeRowsSaveTheTopTwentyFiveRows) {
  Start();
  ASSERT_TRUE(pc->Command("MODE CON LINES=50"));
  ASSERT_EQ(pc->m().Screen().rows, 50);
  ExpectSnapshotOfDisplayedPage("FIFTY");
  Start(QuillSetup{.adapter = AdapterType::kEgaColor});
  ASSERT_TRUE(pc->Command("MODE CON LINES=43"));
  ASSERT_EQ(pc->m().Screen().rows, 43);
  ExpectSnapshotOfDisplayedPage("FORTY3");
  // The VGA's 43 rows: the 8x8 font on 350 lines.
  Start();
  ASSERT_TRUE(pc->Command("MODE CO80,43"));
  ASSERT_EQ(pc->m().Screen().rows, 43);
  ExpectSnapshotOfDisplayedPage("VGA43");
}

TEST_F(QuillModes, DisplayPageOneIsThePageSaved) {
  Start();
  ASSERT_TRUE(pc->Command("PAGE 1"));
  ASSERT_EQ(pc->m().memory().Peek(bda::At(bda::kActivePage).Linear()), 1);
  ExpectSnapshotOfDisplayedPage("PAGE1");
  // Page 0 was left alone: it still shows the command that switched pages.
  const Memory& mem = pc->m().memory();
  std::string page0;
  for (uint16_t i = 0; i < 80 * 25 * 2; i += 2) {
    page0.push_back(static_cast<char>(mem.Peek(FarPtr(0xB800, i).Linear())));
  }
  EXPECT_NE(page0.find("PAGE 1"), std::string::npos);
}

TEST_F(QuillModes, MonochromeAdapter) {
  Start(QuillSetup{.adapter = AdapterType::kMda});
  ExpectSnapshotOfDisplayedPage("MONO");
}

TEST_F(QuillModes, EveryColourAdapter) {
  for (const AdapterType adapter : {AdapterType::kCga, AdapterType::kEgaColor,
                                    AdapterType::kEgaMono, AdapterType::kVga, AdapterType::kMcga}) {
    SCOPED_TRACE(AdapterName(adapter));
    Start(QuillSetup{.adapter = adapter});
    ExpectSnapshotOfDisplayedPage("COLOUR");
  }
}

// A screen that is not an 80-column text screen: the name is still asked for, then the
// screen comes back with two bells; no file is created, and an existing one the user agreed
// to replace keeps its content.
struct UnsavableCase {
  const char* label;
  AdapterType adapter;
  const char* command;  // what brings the screen into that state
  const char* ready;    // shown once it is there (empty: wait a moment)
  friend void PrintTo(const UnsavableCase& c, std::ostream* os) { *os << c.label; }
};

class QuillUnsavable : public QuillModes, public ::testing::WithParamInterface<UnsavableCase> {};

TEST_P(QuillUnsavable, TwoBellsAndNoFileTouched) {
  const UnsavableCase& c = GetParam();
  Start(QuillSetup{.adapter = c.adapter});
  WriteHostFile(pc->c() / "OLD.KVR", kOldContent);
  pc->driver().Type(std::string(c.command) + "\r");
  ASSERT_TRUE(pc->driver().RunUntilKeysDelivered());
  if (*c.ready != 0) {
    ASSERT_TRUE(pc->WaitFor(c.ready)) << pc->Text();
  } else {
    pc->driver().RunFor(TicksFromMilliseconds(500));
  }
  pc->Beeps();
  const std::vector<uint16_t> before = pc->Cells();
  const std::vector<uint8_t> video = pc->m().memory().ReadBytes(FarPtr(0xB800, 0), 0x4000);

  ASSERT_TRUE(pc->driver().Tap("ctrl+tab"));
  pc->driver().RunFor(TicksFromMilliseconds(300));
  ASSERT_TRUE(pc->Keys("NEW\r"));
  pc->driver().RunFor(TicksFromMilliseconds(1500));
  EXPECT_EQ(pc->Beeps(), 2);
  EXPECT_FALSE(fs::exists(pc->c() / "NEW.KVR"));

  ASSERT_TRUE(pc->driver().Tap("ctrl+tab"));
  pc->driver().RunFor(TicksFromMilliseconds(300));
  ASSERT_TRUE(pc->Keys("OLD\r"));
  pc->driver().RunFor(TicksFromMilliseconds(300));
  ASSERT_TRUE(pc->Keys("y"));
  pc->driver().RunFor(TicksFromMilliseconds(1500));
  EXPECT_EQ(pc->Beeps(), 2);
  EXPECT_EQ(ReadHostFile(pc->c() / "OLD.KVR"), kOldContent);
  // The screen is as it was, in video memory too.
  EXPECT_EQ(pc->Cells(), before);
  EXPECT_EQ(pc->m().memory().ReadBytes(FarPtr(0xB800, 0), 0x4000), video);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, QuillUnsavable,
    ::testing::Values(UnsavableCase{"VgaGraphics", AdapterType::kVga, "GRAPH", ""},
                      UnsavableCase{"CgaGraphics", AdapterType::kCga, "GRAPH", ""},
                      UnsavableCase{"VgaFortyColumns", AdapterType::kVga, "MODE CO40", "C:\\>"},
                      UnsavableCase{"CgaFortyColumns", AdapterType::kCga, "MODE 40", "C:\\>"}),
    [](const ::testing::TestParamInfo<UnsavableCase>& info) {
      return std::string(info.param.label);
    });

}  // namespace
}  // namespace pc::quill::testing
