// The programs on Z:, each started at the prompt of a booted PC, and the situation each
// one is there to produce: a video mode or row count, another page shown, a program
// waiting for keys outside DOS, a graphics screen, a disk call or DOS call in progress.
#include <gtest/gtest.h>

#include "pc/bios/video_modes.h"
#include "pc/dos/dos_data_layout.h"
#include "tests/shell/shell_fixture.h"

namespace pc::shell {
namespace {

using testing::PcSetup;
using testing::ShellPc;
using testing::VectorWatch;
using testing::WriteHostFile;

// Starts the programs on Z: by name and checks the state that they leave or hold, on the adapter
// that this helper puts into the setup. A program that ends by itself goes through Command; one
// that stays goes through Start, which returns on a screen condition and leaves it running to be
// sampled or sent keys. The conditions for the busy programs also count samples as the machine
// runs, using VectorWatch objects set up beforehand to tell whether an interrupt call is in
// progress. Table rows boot a new PC each, so no mode carries over.
PcSetup On(AdapterType adapter) {
  PcSetup setup;
  setup.adapter = adapter;
  return setup;
}

TEST(ZPrograms, ModeSetsTheModesEachAdapterHas) {
  // In a refused row the mode is the one the adapter starts in: 07h on the monochrome ones, 03h on
  // the others. A null refusal means that the command must work.
  const struct {
    AdapterType adapter;
    const char* command;
    uint8_t mode;         // in 0040h:0049h afterwards
    const char* refusal;  // shown instead, the mode unchanged
  } kCases[] = {
      {AdapterType::kVga, "mode co40", 0x01, nullptr},
      {AdapterType::kVga, "mode bw80", 0x02, nullptr},
      {AdapterType::kVga, "mode bw40", 0x00, nullptr},
      {AdapterType::kVga, "mode mono", 0x07, nullptr},
      {AdapterType::kVga, "mode 40", 0x01, nullptr},
      {AdapterType::kCga, "mode co40", 0x01, nullptr},
      {AdapterType::kCga, "mode mono", 0x03, "Function not supported on this computer - MONO"},
      {AdapterType::kMda, "mode mono", 0x07, nullptr},
      {AdapterType::kMda, "mode co80", 0x07, "Function not supported on this computer - CO80"},
      {AdapterType::kEgaMono, "mode co80", 0x07, "Function not supported on this computer - CO80"},
      {AdapterType::kEgaColor, "mode bw40", 0x00, nullptr},
      {AdapterType::kEgaColor, "mode mono", 0x03, "Function not supported on this computer - MONO"},
      {AdapterType::kMcga, "mode mono", 0x03, "Function not supported on this computer - MONO"},
      {AdapterType::kVga, "mode co81", 0x03, "Invalid parameter - CO81"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(AdapterName(c.adapter)) + ": " + c.command);
    ShellPc pc(On(c.adapter));
    ASSERT_TRUE(pc.Boot());
    ASSERT_TRUE(pc.Command(c.command));
    EXPECT_EQ(pc.Bda(bda::kVideoMode), c.mode);
    // The displayed screen is compared as well as the BIOS byte, so a mode noted in memory alone
    // would not pass.
    EXPECT_EQ(pc.driver().Screen().bios_mode, c.mode);
    if (c.refusal) {
      EXPECT_NE(pc.Text().find(c.refusal), std::string::npos) << pc.Text();
    }
  }
}

TEST(ZPrograms, ModeChangesTheRowsWithTheSmallFont) {
  // The rows follow from scan lines divided by character height. VGA text has 400 lines, giving 25
  // rows of 16 or 50 rows of 8. EGA has 350, giving 25 rows of 14 or 43 rows of 8, which is why
  // CO80,50 is refused there. A refused row lists the adapter's starting values, as nothing may
  // change.
  const struct {
    AdapterType adapter;
    const char* command;
    int rows;
    int char_height;
    const char* refusal;
  } kCases[] = {
      {AdapterType::kVga, "mode con lines=50", 50, 8, nullptr},
      {AdapterType::kVga, "mode 50", 50, 8, nullptr},
      {AdapterType::kVga, "mode con lines=43", 43, 8, nullptr},
      {AdapterType::kVga, "mode co80,43", 43, 8, nullptr},
      {AdapterType::kVga, "mode bw80,43", 43, 8, nullptr},
      {AdapterType::kVga, "mode co40,50", 50, 8, nullptr},
      {AdapterType::kVga, "mode mono,43", 43, 8, nullptr},
      {AdapterType::kVga, "mode co80,25", 25, 16, nullptr},
      {AdapterType::kEgaColor, "mode con: lines=43", 43, 8, nullptr},
      {AdapterType::kEgaMono, "mode 43", 43, 8, nullptr},
      {AdapterType::kVga, "mode co80,50", 50, 8, nullptr},
      {AdapterType::kEgaColor, "mode bw80,43", 43, 8, nullptr},
      {AdapterType::kEgaColor, "mode co80,50", 25, 14,
       "Function not supported on this computer - CO80,50"},
      {AdapterType::kMda, "mode mono,43", 25, 14,
       "Function not supported on this computer - MONO,43"},
      {AdapterType::kCga, "mode con lines=43", 25, 8,
       "Function not supported on this computer - LINES=43"},
      {AdapterType::kMcga, "mode co80,43", 25, 16,
       "Function not supported on this computer - CO80,43"},
      {AdapterType::kVga, "mode co80,30", 25, 16, "Invalid parameter - 30"},
      {AdapterType::kCga, "mode 50", 25, 8, "Function not supported on this computer - 50"},
      {AdapterType::kVga, "mode con lines=30", 25, 16, "Invalid parameter - LINES=30"},
      {AdapterType::kVga, "mode con", 25, 16, "Invalid parameter - CON"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(AdapterName(c.adapter)) + ": " + c.command);
    ShellPc pc(On(c.adapter));
    ASSERT_TRUE(pc.Boot());
    ASSERT_TRUE(pc.Command(c.command));
    EXPECT_EQ(pc.driver().Screen().rows, c.rows);
    EXPECT_EQ(pc.driver().Screen().char_height, c.char_height);
    if (c.refusal) {
      EXPECT_NE(pc.Text().find(c.refusal), std::string::npos) << pc.Text();
    }
    if (!c.refusal) {
      // The BIOS stores the number of the last row, so 50 rows read as 49.
      EXPECT_EQ(pc.Bda(bda::kRowsMinusOne), c.rows - 1);
      // The prompt works on the taller screen, and 25 rows come back.
      ASSERT_TRUE(pc.Command("mode con lines=25"));
      EXPECT_EQ(pc.driver().Screen().rows, 25);
      EXPECT_EQ(pc.Bda(bda::kRowsMinusOne), 24);
    }
  }
}

TEST(ZPrograms, ModeWithoutArgumentsTellsTheState) {
  ShellPc pc;
  ASSERT_TRUE(pc.Boot());
  ASSERT_TRUE(pc.Command("mode"));
  EXPECT_NE(pc.Text().find("Video mode 3, 80 columns, 25 lines, page 0"), std::string::npos)
      << pc.Text();
}

TEST(ZPrograms, PageShowsAnotherPageAndThePromptFollowsIt) {
  ShellPc pc;
  ASSERT_TRUE(pc.Boot());
  ASSERT_TRUE(pc.Command("page 1"));
  EXPECT_EQ(pc.Bda(bda::kActivePage), 1);
  // A copy taken while page 1 is shown; row 0 holds the program's message, row 1 is empty and row
  // 2 has the prompt.
  const DisplayedScreen shown = pc.driver().Screen();
  EXPECT_EQ(shown.RowBytes(0).substr(0, 7), "Page 1 ");
  EXPECT_EQ(shown.RowBytes(2).substr(0, 4), "C:\\>") << testing::ScreenText(shown);
  EXPECT_EQ(pc.dos().in_dos(), 1);
  ASSERT_TRUE(pc.Command("page"));
  EXPECT_NE(pc.Text().find("Page 1 is shown"), std::string::npos);
  ASSERT_TRUE(pc.Command("page 0"));
  EXPECT_EQ(pc.Bda(bda::kActivePage), 0);
  // Pages have separate memory, so the command typed before the switch is still on page 0 when it
  // is shown again.
  EXPECT_NE(pc.Text().find("C:\\>page 1"), std::string::npos) << "page 0 as it was";
  ASSERT_TRUE(pc.Command("page 9"));
  EXPECT_NE(pc.Text().find("Invalid parameter - 9"), std::string::npos);
}

// The monochrome adapter's text mode has page 0 alone. The number 1 is valid in itself, so the
// message differs from the "Invalid parameter" given for page 9.
TEST(ZPrograms, PageRefusesPagesTheModeLacks) {
  ShellPc pc(On(AdapterType::kMda));
  ASSERT_TRUE(pc.Boot());
  ASSERT_TRUE(pc.Command("page 1"));
  EXPECT_EQ(pc.Bda(bda::kActivePage), 0);
  EXPECT_NE(pc.Text().find("Page 1 is not available in this mode"), std::string::npos);
}

TEST(ZPrograms, ViewWaitsForKeysInTheKeyboardBiosWithDosIdle) {
  ShellPc pc;
  std::string text;
  // Sixty lines are more than the 24 rows that VIEW has for text above its status line, so there
  // is something to scroll.
  for (int i = 1; i <= 60; ++i) text += "Line " + std::to_string(i) + "\r\n";
  WriteHostFile(pc.c() / "LINES.TXT", text);
  ASSERT_TRUE(pc.Boot());
  // Limited to function 00h, the call that waits for a key, so other keyboard calls do not count
  // as waiting.
  VectorWatch key_wait(pc.m(), vec::kKeyboard, 0x00);
  auto top_line = [&pc]() {
    const std::string row = pc.driver().Screen().RowBytes(0);
    // Cuts the padding blanks. On an empty row find_last_not_of returns npos, which plus 1 wraps
    // to 0 and gives an empty string.
    return row.substr(0, row.find_last_not_of(' ') + 1);
  };
  ASSERT_TRUE(
      pc.Start("view lines.txt", [](Machine& m) { return m.Screen().Contains("Esc quits"); }));
  // Five samples 50 ms apart, so that a single lucky moment does not pass for steady waiting. DOS
  // must be idle in each, as VIEW reads its keys from the BIOS.
  for (int sample = 0; sample < 5; ++sample) {
    pc.driver().RunFor(TicksFromMilliseconds(50));
    EXPECT_EQ(pc.dos().in_dos(), 0);
    EXPECT_TRUE(key_wait.inside()) << "waiting in INT 16h function 00h";
  }
  EXPECT_EQ(top_line(), "Line 1");
  EXPECT_NE(pc.driver().Screen().RowBytes(24).find("lines 1-24 of 60"), std::string::npos);
  // Attribute 70h is reverse video, which marks the status line.
  EXPECT_EQ(pc.driver().Screen().Attr(24, 0), 0x70);
  const struct {
    const char* key;
    const char* top;
  } kKeys[] = {{"down", "Line 2"},  {"pgdn", "Line 26"}, {"up", "Line 25"},  {"end", "Line 37"},
               {"down", "Line 37"}, {"pgup", "Line 13"}, {"home", "Line 1"}, {"up", "Line 1"}};
  for (const auto& k : kKeys) {
    SCOPED_TRACE(k.key);
    ASSERT_TRUE(pc.driver().Tap(k.key));
    ASSERT_TRUE(pc.driver().RunUntilKeysDelivered());
    // A delivered key has not been drawn yet; the 20 ms give VIEW time to redraw before the top
    // row is read.
    pc.driver().RunFor(TicksFromMilliseconds(20));
    EXPECT_EQ(top_line(), k.top);
  }
  ASSERT_TRUE(pc.driver().Tap("esc"));
  ASSERT_TRUE(pc.WaitForPrompt());
  EXPECT_NE(pc.Text().find("C:\\>view lines.txt\n\nC:\\>"), std::string::npos)
      << "the screen as it was\n"
      << pc.Text();
  ASSERT_TRUE(pc.Command("view"));
  EXPECT_NE(pc.Text().find("Required parameter missing"), std::string::npos);
  ASSERT_TRUE(pc.Command("view none.txt"));
  EXPECT_NE(pc.Text().find("File not found - NONE.TXT"), std::string::npos);
}

TEST(ZPrograms, GraphShowsAGraphicsModeUntilAKey) {
  const struct {
    AdapterType adapter;
    const char* command;
    uint8_t mode;
    // Where the picture starts: the CGA keeps its graphics in the same memory as its colour text.
    // The first byte must be FFh in all rows, though it covers eight dots in modes 10h and 12h,
    // four in mode 04h and one in mode 13h.
    uint16_t segment;
  } kCases[] = {
      {AdapterType::kVga, "graph", 0x12, video::kGraphicsSegment},
      {AdapterType::kVga, "graph 13", 0x13, video::kGraphicsSegment},
      {AdapterType::kEgaColor, "graph", 0x10, video::kGraphicsSegment},
      {AdapterType::kCga, "graph", 0x04, video::kColorTextSegment},
      {AdapterType::kMcga, "graph", 0x13, video::kGraphicsSegment},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(AdapterName(c.adapter)) + ": " + c.command);
    ShellPc pc(On(c.adapter));
    ASSERT_TRUE(pc.Boot());
    ASSERT_TRUE(pc.Start(c.command, [](Machine& m) { return !m.Screen().text_mode; }));
    // The mode changes before the picture is complete, so the drawing gets 100 ms more.
    pc.driver().RunFor(TicksFromMilliseconds(100));
    EXPECT_EQ(pc.Bda(bda::kVideoMode), c.mode);
    EXPECT_FALSE(pc.driver().Screen().text_mode);
    // The frame's top line: every dot of the first row set.
    EXPECT_EQ(pc.m().memory().Peek(FarPtr(c.segment, 0).Linear()), 0xFF);
    pc.Type(" ");
    ASSERT_TRUE(pc.WaitForPrompt());
    EXPECT_EQ(pc.Bda(bda::kVideoMode), 0x03);
  }
  ShellPc mono(On(AdapterType::kMda));
  ASSERT_TRUE(mono.Boot());
  // Command fits here because GRAPH ends at once without a graphics mode and does not wait for a
  // key.
  ASSERT_TRUE(mono.Command("graph"));
  EXPECT_NE(mono.Text().find("No such graphics mode on the monochrome display"), std::string::npos);
}

TEST(ZPrograms, DiskBusyKeepsADiskCallInProgress) {
  ShellPc pc;
  ASSERT_TRUE(pc.Boot());
  VectorWatch disk(pc.m(), vec::kDisk);
  int samples = 0;
  int in_disk_call = 0;
  const PitTicks start = pc.driver().now();
  // The condition is evaluated again and again while the machine runs, and it counts as a side
  // effect. Samples are taken from the busy message until "Disk idle" appears, which leaves out
  // the typing and loading of the program.
  ASSERT_TRUE(pc.Start("diskbusy 2", [&](Machine& m) {
    if (m.Screen().Contains("Disk busy for 2 seconds") && !m.Screen().Contains("Disk idle")) {
      ++samples;
      if (disk.inside()) ++in_disk_call;
    }
    return m.Screen().Contains("Disk idle");
  }));
  const double seconds = SecondsFromTicks(pc.driver().now() - start);
  // The clock was started before the command was typed, so the upper limit leaves room for typing
  // and loading.
  EXPECT_GE(seconds, 1.9);
  EXPECT_LT(seconds, 2.5);
  // Asserted first, because a share of a handful of samples would prove little. With 200 samples,
  // more than 180 must fall inside a disk call.
  ASSERT_GT(samples, 100);
  EXPECT_GT(in_disk_call, samples * 9 / 10) << in_disk_call << " of " << samples;
  EXPECT_GT(disk.calls(), 100);
  ASSERT_TRUE(pc.WaitForPrompt());
  ASSERT_TRUE(pc.Command("diskbusy"));
  EXPECT_NE(pc.Text().find("Required parameter missing"), std::string::npos);
  ASSERT_TRUE(pc.Command("diskbusy soon"));
  EXPECT_NE(pc.Text().find("Invalid parameter - soon"), std::string::npos);
}

TEST(ZPrograms, DosBusyKeepsInDosSetWithoutIdleCalls) {
  constexpr uint8_t kGetTimeFunction = 0x2C;
  ShellPc pc;
  ASSERT_TRUE(pc.Boot());
  // The fourth argument gives each watch an address of its own, 40h bytes apart, so that the four
  // do not overlap.
  VectorWatch idle(pc.m(), dos::dosvec::kIdle, std::nullopt, FarPtr(0x9F00, 0x0000));
  VectorWatch disk(pc.m(), vec::kDisk, std::nullopt, FarPtr(0x9F00, 0x0040));
  VectorWatch keyboard(pc.m(), vec::kKeyboard, std::nullopt, FarPtr(0x9F00, 0x0080));
  // Samples count only inside the busy call itself: DOS's console output around it checks
  // the keyboard for Ctrl-S and Ctrl-C, as it should.
  VectorWatch get_time(pc.m(), dos::dosvec::kDos, kGetTimeFunction, FarPtr(0x9F00, 0x00C0));
  int samples = 0;
  int busy = 0;
  // A value of -1 means that no sample has been taken yet. The watch counts calls from the
  // beginning, so the first and last readings are compared to leave out idle calls made before the
  // busy stretch.
  int idle_first = -1;
  int idle_last = -1;
  int other_services = 0;
  const PitTicks start = pc.driver().now();
  ASSERT_TRUE(pc.Start("dosbusy 2", [&](Machine& m) {
    // The message alone is not enough: the sample must also fall inside the get-time call.
    const bool running = m.Screen().Contains("DOS busy for 2 seconds") && get_time.inside();
    if (running) {
      if (idle_first < 0) idle_first = idle.calls();
      idle_last = idle.calls();
      ++samples;
      if (pc.dos().in_dos() == 1) ++busy;
      if (disk.inside() || keyboard.inside()) ++other_services;
    }
    return m.Screen().Contains("DOS idle");
  }));
  const double seconds = SecondsFromTicks(pc.driver().now() - start);
  EXPECT_GE(seconds, 1.9);
  EXPECT_LT(seconds, 2.5);
  ASSERT_GT(samples, 100);
  // The limit is stricter than for the disk: of 200 samples, more than 190 must find the flag at
  // exactly 1.
  EXPECT_GT(busy, samples * 95 / 100) << busy << " of " << samples;
  EXPECT_EQ(other_services, 0);
  EXPECT_EQ(idle_last, idle_first) << "DOS does not idle while it is busy";
  ASSERT_TRUE(pc.WaitForPrompt());
  // Segment F000h is the BIOS ROM, so the vector no longer leads into a program's memory.
  EXPECT_EQ(pc.m().memory().ReadFarPtr(VectorAddress(vec::kTimeOfDay)).segment(), 0xF000)
      << "the clock vector is given back";
}

}  // namespace
}  // namespace pc::shell
