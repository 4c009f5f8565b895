// A thousand snapshots in a row over random screens, modes and foreground programs: every
// file against the screen it was taken of, every restore against the screen before it.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "tests/quill/quill_pc.h"

namespace pc::quill::testing {
namespace {

namespace fs = std::filesystem;

// One QuillPc stays booted for the whole loop, so whatever one snapshot leaves behind carries into
// the next. A pass may change the text mode, picks a foreground state, scribbles over a text page
// and records cells and video memory before it drives the popup and compares. The fields
// foreground and screen mirror the machine, and Enter and SetScreen return early on a match, so
// they change only once the machine has.
constexpr int kSnapshots = 1000;
constexpr uint32_t kSeed = 1986;

enum class Foreground { kPrompt, kKeyWait, kCrunch, kGraphics };
enum class Screen { k80x25, k80x50, k40x25 };

constexpr uint16_t kColourText = 0xB800;
constexpr uint16_t kGraphicsMemory = 0xA000;

class ManySnapshots : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pc.Boot());
    ASSERT_TRUE(pc.LoadQuill());
  }

  // Back at the prompt, from whatever runs.
  void LeaveForeground() {
    if (foreground == Foreground::kPrompt) return;
    const bool checks = foreground != Foreground::kGraphics;
    // KEYWAIT ends on Esc alone, while CRUNCH ends on whichever key arrives.
    ASSERT_TRUE(pc.Tap("esc"));
    ASSERT_TRUE(pc.driver().RunUntil([&](Machine&) { return pc.AtPrompt(); }, QuillPc::kLimit))
        << pc.Text();
    if (checks) {
      // Scribble has overwritten the page since the program started, so this verdict is not left
      // over from an earlier run.
      EXPECT_TRUE(pc.Shows(kRegistersKept)) << pc.Text();
    }
    foreground = Foreground::kPrompt;
  }
  void Enter(Foreground next) {
    if (next == foreground) return;
    LeaveForeground();
    switch (next) {
      case Foreground::kPrompt:
        break;
      case Foreground::kKeyWait:
        ASSERT_TRUE(pc.Start("KEYWAIT", kKeyWaitReady));
        break;
      case Foreground::kCrunch:
        ASSERT_TRUE(pc.Start("CRUNCH", kCrunchReady));
        break;
      case Foreground::kGraphics:
        pc.driver().Type("GRAPH\r");
        ASSERT_TRUE(pc.driver().RunUntilKeysDelivered());
        // Start waits for text on the screen, so graphics is recognised by the mode instead.
        ASSERT_TRUE(pc.driver().RunUntil([](Machine& m) { return !m.Screen().text_mode; },
                                         QuillPc::kLimit));
        pc.driver().RunFor(TicksFromMilliseconds(200));
        break;
    }
    foreground = next;
  }
  void SetScreen(Screen next) {
    if (next == screen) return;
    // MODE is a shell command and needs the prompt.
    LeaveForeground();
    const char* command = next == Screen::k80x25   ? "MODE CO80"
                          : next == Screen::k80x50 ? "MODE CO80,50"
                                                   : "MODE CO40";
    ASSERT_TRUE(pc.Command(command)) << pc.Text();
    screen = next;
  }
  // Random characters and attributes over the whole displayed page.
  void Scribble() {
    const DisplayedScreen s = pc.m().Screen();
    Memory& mem = pc.m().memory();
    const uint16_t page = mem.PeekWord(bda::At(bda::kPageOffset).Linear());
    for (int i = 0; i < s.rows * s.cols; ++i) {
      // The low byte is the character and the high byte its attribute; at 80x50 the last cell, i =
      // 3999, lies 7998 bytes into the page.
      mem.PokeWord(FarPtr(kColourText, static_cast<uint16_t>(page + i * 2)).Linear(),
                   static_cast<uint16_t>(rng()));
    }
  }

  QuillPc pc;
  std::mt19937 rng{kSeed};
  Foreground foreground = Foreground::kPrompt;
  Screen screen = Screen::k80x25;
};

TEST_F(ManySnapshots, OverRandomScreensModesAndPrograms) {
  pc.Beeps();
  int saved = 0, refused = 0;
  for (int i = 0; i < kSnapshots; ++i) {
    SCOPED_TRACE("snapshot " + std::to_string(i));
    if (rng() % 8 == 0) {
      const Screen screens[] = {Screen::k80x25, Screen::k80x50, Screen::k40x25};
      SetScreen(screens[rng() % 3]);
    }
    const Foreground states[] = {Foreground::kPrompt, Foreground::kKeyWait, Foreground::kCrunch,
                                 Foreground::kGraphics};
    // Graphics needs the one-in-ten draw and then index 3 of four, about one pass in 40.
    Enter(states[rng() % (rng() % 10 == 0 ? 4 : 3)]);
    // A fatal assertion in a helper returns only from that helper, so the test has to stop here
    // itself.
    if (HasFatalFailure()) return;

    const bool text = foreground != Foreground::kGraphics;
    if (text) Scribble();
    const std::vector<uint16_t> before = pc.Cells();
    // 0x20000 bytes from A000:0000 reach up to C000:0000 and so take in text memory at B800 as
    // well.
    const std::vector<uint8_t> video =
        pc.m().memory().ReadBytes(FarPtr(kGraphicsMemory, 0), 0x20000);
    const std::string name = "S" + std::to_string(i);

    ASSERT_TRUE(pc.driver().Tap("ctrl+tab"));
    if (text) {
      ASSERT_TRUE(pc.driver().RunUntil([](Machine& m) { return m.Screen().Contains(kNamePrompt); },
                                       TicksFromSeconds(3)))
          << pc.Text();
    } else {
      pc.driver().RunFor(TicksFromMilliseconds(200));
    }
    ASSERT_TRUE(pc.Keys(name + "\r"));
    if (text) {
      ASSERT_TRUE(pc.WaitForScreen(before)) << pc.Text();
    }
    // Beeps runs the machine for 800 ms before counting, which in graphics is also the time the
    // popup gets to finish.
    const int beeps = pc.Beeps();

    const bool savable = text && screen != Screen::k40x25;
    const fs::path file = pc.c() / (name + ".KVR");
    if (savable) {
      ASSERT_TRUE(fs::exists(file));
      // SnapshotBytes stops after 25 rows, so at 80x50 only the top half is compared.
      EXPECT_EQ(ReadHostFile(file), QuillPc::SnapshotBytes(before));
      EXPECT_EQ(beeps, 1);
      fs::remove(file);
      ++saved;
    } else {
      EXPECT_FALSE(fs::exists(file));
      EXPECT_EQ(beeps, 2);
      ++refused;
    }
    EXPECT_EQ(pc.Cells(), before);
    EXPECT_EQ(pc.m().memory().ReadBytes(FarPtr(kGraphicsMemory, 0), 0x20000), video);
    if (HasFailure()) return;
  }
  LeaveForeground();
  // With three equally likely screens and rare graphics, about 2/3 * 39/40, or 65%, should be
  // saved.
  EXPECT_GT(saved, kSnapshots / 2);
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace pc::quill::testing
