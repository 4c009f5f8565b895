// Direct screen writing, copying and scrolling, and the CGA snow avoidance: which
// accesses wait for a retrace, how many status reads each rule makes, and that waiting
// writes never land while the beam draws.
#include <gtest/gtest.h>

#include "tests/screen/screen_fixture.h"

namespace pc::screen::testing {
namespace {

// Text segment of page 0 on the colour adapters. The monochrome tests use B000h instead.
constexpr uint16_t kColor = 0xB800;

// Rows and columns given to the unit count from 1, while Cell and RowText count from 0. Text past
// column 80 runs on into the next row, because the cells are consecutive in memory.
TEST(ScreenWrite, StringsFillsAttributesAndReadsAtScreenPositions) {
  ScreenMachine pc(Config(AdapterType::kVga));
  pc.RunUnit([&](Units& u) {
    // Column 75 leaves room for six characters on the first row; the other four start the second.
    u.s.WriteStringAt(P("0123456789"), 1, 75, 0x1E);
    EXPECT_EQ(pc.RowText(kColor, 0, 74, 6), "012345");
    EXPECT_EQ(pc.RowText(kColor, 1, 0, 4), "6789");
    EXPECT_EQ(pc.Cell(kColor, 1, 3), 0x1E39);
    EXPECT_EQ(pc.Cell(kColor, 1, 4) & 0xFF, ' ');  // nothing past the string

    // WriteCharsAt stores characters and keeps the attributes already there, so 'a' still shows in
    // 1Eh.
    u.s.WriteCharsAt(P("ab"), 1, 75);
    EXPECT_EQ(pc.Cell(kColor, 0, 74), 0x1E61);
    // The reverse case: three attributes change and the characters stay. Cell 77, just past the
    // run, must keep 1Eh.
    u.s.SetAttrAt(3, 1, 75, 0x70);
    EXPECT_EQ(pc.Cell(kColor, 0, 74), 0x7061);
    EXPECT_EQ(pc.Cell(kColor, 0, 76), 0x7032);
    EXPECT_EQ(pc.Cell(kColor, 0, 77), 0x1E33);
    u.s.FillCharAt(4, '*', 5, 1, 0x4F);
    EXPECT_EQ(pc.RowText(kColor, 4, 0, 5), "**** ");
    EXPECT_EQ(pc.Cell(kColor, 4, 3), 0x4F2A);

    runtime::PString read;
    // Starts at '2' in 0-based column 76 and takes four cells to the row's end, then two from the
    // next row.
    u.s.ReadCharsAt(6, 1, 77, read);
    EXPECT_EQ(read, "2345" + std::string("67"));
    // A count of zero must empty the string, which still holds the previous read.
    u.s.ReadCharsAt(0, 1, 1, read);
    EXPECT_TRUE(read.empty());
  });
}

TEST(ScreenWrite, EmptyRunsWriteNothing) {
  ScreenMachine pc(Config(AdapterType::kVga));
  pc.RunUnit([&](Units& u) {
    // 80 columns by 25 rows at two bytes a cell make 4000 bytes, so a stray write anywhere on the
    // page shows up.
    const std::vector<uint8_t> before = pc.Peek(FarPtr(kColor, 0), 4000);
    u.s.WriteStringAt(P(""), 1, 1, 0x4F);
    u.s.FillCharAt(0, 'X', 1, 1, 0x4F);
    u.s.SetAttrAt(0, 1, 1, 0x4F);
    u.s.CopyScreenWords(FarPtr(kColor, 160), FarPtr(kColor, 0), 0);
    EXPECT_EQ(pc.Peek(FarPtr(kColor, 0), 4000), before);
  });
}

// With the window's corner at column 3, row 3, window position 1,1 is 0-based cell 2,2. In mode 7
// the window routines turn colour attributes into monochrome ones before storing them.
TEST(ScreenWrite, WindowVariantsAreRelativeAndMapTheAttribute) {
  ScreenMachine pc(Config(AdapterType::kMda));
  pc.RunUnit([&](Units& u) {
    u.s.SetConsoleWindow(3, 3, 40, 10);
    u.s.WriteStringInWindow(P("Hi"), 1, 1, 0x1E);  // mode 7: 1Eh maps to 0Fh
    EXPECT_EQ(pc.Cell(0xB000, 2, 2), 0x0F48);
    // The arguments are count, character, row, column and attribute. Here 49h, with a coloured
    // background, becomes reverse video 70h.
    u.s.FillCharInWindow(2, '-', 2, 1, 0x49);
    EXPECT_EQ(pc.Cell(0xB000, 3, 3), 0x702D);
    // Changes the 'i' written above: 17h maps to 07h, and the character 69h stays.
    u.s.SetAttrInWindow(1, 1, 2, 0x17);
    EXPECT_EQ(pc.Cell(0xB000, 2, 3), 0x0769);
    // No attribute is passed, so the 07h set just before must survive.
    u.s.WriteCharsInWindow(P("o"), 1, 2);
    EXPECT_EQ(pc.Cell(0xB000, 2, 3), 0x076F);
    runtime::PString read;
    u.s.ReadCharsInWindow(2, 1, 1, read);
    EXPECT_EQ(read, "Ho");
  });
}

TEST(ScreenWrite, CentredAndRightAlignedUseTheWindowEdgesUnmapped) {
  ScreenMachine pc(Config(AdapterType::kMda));
  pc.RunUnit([&](Units& u) {
    // Eleven characters in 80 columns leave 69 free. The odd cell goes to the left: 35 before the
    // text and 34 after it. The attribute is stored as given, even in mode 7.
    u.s.WriteCentred(P("hello world"), 1, 0x1E);
    EXPECT_EQ(pc.RowText(0xB000, 0, 35, 11), "hello world");
    EXPECT_EQ(pc.Cell(0xB000, 0, 35), 0x1E68);
    u.s.WriteRightAligned(P("12345"), 2, 0x1E);
    EXPECT_EQ(pc.RowText(0xB000, 1, 75, 5), "12345");
    // The window's right edge is now column 30, so the last character of "end" belongs in 0-based
    // column 29, and window row 1 is screen row index 4.
    u.s.SetConsoleWindow(11, 5, 30, 8);
    u.s.WriteRightAligned(P("end"), 1, 0x07);
    EXPECT_EQ(pc.RowText(0xB000, 4, 27, 3), "end");
  });
}

// The arguments are source, destination and a count in words. Within one segment the offsets
// decide the direction, so that no word is overwritten before it has been read.
TEST(ScreenCopy, OverlappingCopiesGoInTheSafeDirection) {
  ScreenMachine pc(Config(AdapterType::kVga));
  pc.RunUnit([&](Units& u) {
    const FarPtr base = u.rt.AllocateStatic(16);
    auto put = [&] {
      for (uint16_t i = 0; i < 4; ++i)
        pc.mem().WriteWord(base + static_cast<uint16_t>(i * 2), 'A' + i);
    };
    auto words = [&] {
      std::string s;
      for (uint16_t i = 0; i < 4; ++i)
        s.push_back(static_cast<char>(pc.mem().ReadWord(base + static_cast<uint16_t>(i * 2))));
      return s;
    };
    put();
    // The destination is one word higher, so the copy must run backwards. Forwards, the first 'A'
    // would be read again each time and give "AAAA".
    u.s.CopyScreenWords(base, base + 2, 3);
    EXPECT_EQ(words(), "AABC");
    put();
    // The destination is lower, so the copy must run forwards. Backwards, 'D' would spread and
    // give "DDDD".
    u.s.CopyScreenWords(base + 2, base, 3);
    EXPECT_EQ(words(), "BCDD");
    // Different segments are copied forwards even when the blocks overlap.
    put();
    // One segment less is 16 bytes less, and the offset adds 16 + 2, so this is the same memory as
    // base + 2. The first copy above gave "AABC" there; with unequal segments the 'A' spreads
    // instead.
    const FarPtr same_place_higher(static_cast<uint16_t>(base.segment() - 1),
                                   static_cast<uint16_t>(base.offset() + 16 + 2));
    u.s.CopyScreenWords(base, same_place_higher, 3);
    EXPECT_EQ(words(), "AAAA");
  });
}

// The snow rules, on a CGA at B800h.
class ScreenSnow : public ::testing::Test {
 protected:
  // The fixture is built anew for each test, so snow counts and unit settings do not carry over.
  ScreenMachine pc{Config(AdapterType::kCga)};
};

TEST_F(ScreenSnow, CopyFromVideoMemoryWaitsPerWordWithTheCopyRule) {
  pc.RunUnit([&](Units& u) {
    // The unit turned this on by itself at the start; the counts below mean nothing without it.
    ASSERT_EQ(u.s.AvoidSnow, 1);
    const FarPtr buffer = u.rt.GetMem(200);
    SnowProbe probe(pc.m);
    // Per word: reads until bit 0 is clear, then until it is set; a vertical retrace
    // (bit 3) is no shortcut for copies.
    probe.script = {0x09, 0x01, 0x00, 0x00, 0x09,  // word 1: 5 reads
                    0x00, 0x01};                   // word 2: 2 reads
    u.s.CopyScreenWords(FarPtr(kColor, 0), buffer, 2);
    // Word 1 skips 09h and 01h, sees bit 0 clear at the first 00h, then waits past the second 00h
    // to 09h. Word 2 needs just one read per loop. That makes 5 + 2.
    EXPECT_EQ(probe.reads, 7u);
    probe.Reset();
    // The script is used up, so the adapter's own status answers now. Two wait loops per word give
    // at least 200 reads for 100 words.
    u.s.CopyScreenWords(FarPtr(kColor, 0), buffer, 100);
    EXPECT_GE(probe.reads, 200u);
    EXPECT_TRUE(u.rt.machine().regs().interrupts_enabled());
  });
}

// An interrupt between the end of the wait and the store could use up the short retrace, so the
// store has to follow with interrupts off.
TEST_F(ScreenSnow, CopyIntoVideoMemoryLandsOnlyInRetraceWithInterruptsOff) {
  pc.RunUnit([&](Units& u) {
    const FarPtr buffer = u.rt.GetMem(4000);
    const uint64_t snow_before = pc.m.video().snow_writes();
    SnowProbe probe(pc.m);
    u.s.CopyScreenWords(buffer, FarPtr(kColor, 0), 2000);
    EXPECT_EQ(pc.m.video().snow_writes(), snow_before);
    // SnowProbe joins the two bytes of a word store into one entry, hence 2000 and not 4000.
    ASSERT_EQ(probe.writes.size(), 2000u);
    uint64_t previous = 0;
    for (const auto& w : probe.writes) {
      EXPECT_FALSE(w.interrupts_enabled);
      // Starting from zero, this also holds the first word to two reads. A wait shared by several
      // words would fail here.
      EXPECT_GE(w.reads_before, previous + 2);  // at least one read per wait loop
      previous = w.reads_before;
    }
    EXPECT_TRUE(u.rt.machine().regs().interrupts_enabled());
  });
}

// Interrupts have to come back on between words. If they stayed off for the whole copy, timer
// requests would merge into a single pending one and the BIOS clock would fall behind.
TEST_F(ScreenSnow, TimerKeepsTickingThroughALongCopy) {
  pc.RunUnit([&](Units& u) {
    const FarPtr buffer = u.rt.GetMem(4000);
    const uint32_t ticks_before = pc.mem().ReadWord(bda::At(bda::kTickCount));
    const PitTicks start = pc.m.now();
    for (int i = 0; i < 4; ++i) u.s.CopyScreenWords(buffer, FarPtr(kColor, 0), 2000);
    const PitTicks elapsed = pc.m.now() - start;
    // The copies must span several timer periods, or lost ticks could not be told from none being
    // due.
    ASSERT_GT(elapsed, 3 * kTicksPerBiosTick);  // one word a scan line: long enough
    const uint32_t counted = pc.mem().ReadWord(bda::At(bda::kTickCount)) - ticks_before;
    // The allowance of one covers a tick that is due when the copy ends but has not been counted
    // yet.
    EXPECT_GE(counted + 1, elapsed / kTicksPerBiosTick);
  });
}

// The control case: it shows that the adapter does record snow for this copy, so the zero counts
// in the other tests carry weight.
TEST_F(ScreenSnow, WithoutAvoidanceTheSameCopyMakesSnow) {
  pc.RunUnit([&](Units& u) {
    const FarPtr buffer = u.rt.GetMem(4000);
    u.s.AvoidSnow = 0;
    SnowProbe probe(pc.m);
    const uint64_t snow_before = pc.m.video().snow_writes();
    u.s.CopyScreenWords(buffer, FarPtr(kColor, 0), 2000);
    EXPECT_EQ(probe.reads, 0u);
    EXPECT_GT(pc.m.video().snow_writes(), snow_before);
  });
}

// Unlike the copy rule, the write rule accepts a vertical retrace (bit 3) at once. A horizontal
// retrace already under way is not used, since too little of it may be left.
TEST_F(ScreenSnow, WriteRuleStoresAtOnceInVerticalRetraceElseAtTheNextHorizontalOne) {
  pc.RunUnit([&](Units& u) {
    SnowProbe probe(pc.m);
    probe.script = {0x08,                    // char 1: vertical retrace, store at once
                    0x01, 0x01, 0x00, 0x01,  // char 2: let the retrace pass, wait for the next
                    0x00, 0x00, 0x01};       // char 3: drawing, wait for the retrace
    u.s.WriteStringAt(P("abc"), 1, 1, 0x07);
    ASSERT_EQ(probe.writes.size(), 3u);
    // The counts add up over the string: 1 read for 'a', then 4 more for 'b' makes 5, and 3 more
    // for 'c' makes 8.
    EXPECT_EQ(probe.writes[0].reads_before, 1u);
    EXPECT_EQ(probe.writes[1].reads_before, 5u);
    EXPECT_EQ(probe.writes[2].reads_before, 8u);
    for (const auto& w : probe.writes) EXPECT_FALSE(w.interrupts_enabled);
    EXPECT_EQ(pc.RowText(kColor, 0, 0, 3), "abc");
  });
}

// Reading characters and setting attributes touch video memory too, so they must wait just as the
// writes do.
TEST_F(ScreenSnow, EveryWriteFamilyMemberWaitsPerCell) {
  pc.RunUnit([&](Units& u) {
    SnowProbe probe(pc.m);
    runtime::PString read;
    struct Op {
      const char* name;
      std::function<void()> run;
      // Cells the call touches. It is the lower bound for status reads, because a vertical retrace
      // can end a wait after one read.
      size_t accesses;
    };
    const Op ops[] = {
        {"WriteStringAt", [&] { u.s.WriteStringAt(P("abcd"), 3, 1, 0x07); }, 4},
        {"WriteCharsAt", [&] { u.s.WriteCharsAt(P("abc"), 3, 1); }, 3},
        {"FillCharAt", [&] { u.s.FillCharAt(5, 'x', 3, 1, 0x07); }, 5},
        {"SetAttrAt", [&] { u.s.SetAttrAt(2, 3, 1, 0x70); }, 2},
        {"ReadCharsAt", [&] { u.s.ReadCharsAt(6, 3, 1, read); }, 6},
    };
    for (const Op& op : ops) {
      // Starts the count again, so that one operation's reads cannot make up for another's.
      probe.Reset();
      op.run();
      EXPECT_GE(probe.reads, op.accesses) << op.name;
    }
    EXPECT_EQ(pc.m.video().snow_writes(), 0u);
  });
}

// The rules go by segment, not by whether the memory is really on the CGA. These cases fix where
// the waits are left out.
TEST_F(ScreenSnow, NoWaitsWhereTheRulesSkipThem) {
  pc.RunUnit([&](Units& u) {
    const FarPtr buffer = u.rt.GetMem(400);
    SnowProbe probe(pc.m);
    // A buffer to B000h: neither side at B8xxh.
    u.s.CopyScreenWords(buffer, FarPtr(0xB000, 0), 100);
    EXPECT_EQ(probe.reads, 0u);
    // Buffer to buffer.
    u.s.CopyScreenWords(buffer, buffer + 200, 100);
    EXPECT_EQ(probe.reads, 0u);
    // The write family on page 1 at B900h.
    u.s.SetDisplayPage(1);
    // Page 1 begins 1000h bytes in, which is 100h paragraphs, so its segment is B800h + 100h.
    ASSERT_EQ(u.s.VideoSeg, 0xB900);
    u.s.WriteStringAt(P("page one"), 1, 1, 0x07);
    u.s.FillCharAt(10, 'x', 2, 1, 0x07);
    EXPECT_EQ(probe.reads, 0u);
    EXPECT_EQ(pc.RowText(0xB900, 0, 0, 8), "page one");
    u.s.SetDisplayPage(0);
    // Page 1 written from page 0's segment: the destination decides nothing, the source
    // at B800h does.
    u.s.CopyScreenWords(FarPtr(0xB900, 0), FarPtr(0xB900, 160), 10);
    EXPECT_EQ(probe.reads, 0u);
    u.s.CopyScreenWords(FarPtr(kColor, 0), FarPtr(0xB900, 0), 10);
    // Ten words at two reads or more each: the source's segment alone is enough to bring in the
    // copy rule.
    EXPECT_GE(probe.reads, 20u);
  });
}

TEST(ScreenSnowElsewhere, OtherAdaptersNeverReadTheStatusPort) {
  for (const AdapterType adapter :
       {AdapterType::kMda, AdapterType::kEgaColor, AdapterType::kVga, AdapterType::kMcga}) {
    ScreenMachine pc(Config(adapter));
    pc.RunUnit([&](Units& u) {
      const FarPtr buffer = u.rt.GetMem(4000);
      SnowProbe probe(pc.m);
      // VideoSeg follows the adapter, so the monochrome machine is tested on its own video memory.
      u.s.CopyScreenWords(FarPtr(u.s.VideoSeg, 0), buffer, 2000);
      u.s.CopyScreenWords(buffer, FarPtr(u.s.VideoSeg, 0), 2000);
      u.s.WriteStringAt(P("text"), 1, 1, 0x07);
      // Makes the unit scroll by itself, so that its own copy and fill code is covered and not the
      // BIOS's.
      u.s.ScrollViaBios = 0;
      u.s.ScrollUp(1, 0x07, 0, 0, 24, 79);
      u.s.ConsoleWriteChar('x');
      EXPECT_EQ(probe.reads, 0u) << AdapterName(adapter);
    });
  }
  // A CGA with the Compaq ROM counts as free of snow, so the adapter type alone does not decide.
  ScreenMachine compaq(Config(AdapterType::kCga, RomType::kCompaq));
  compaq.RunUnit([&](Units& u) {
    SnowProbe probe(compaq.m);
    u.s.WriteStringAt(P("text"), 1, 1, 0x07);
    u.s.CopyScreenWords(FarPtr(kColor, 0), FarPtr(kColor, 160), 80);
    EXPECT_EQ(probe.reads, 0u);
  });
}

// The scroll arguments are lines, attribute, top, left, bottom and right, 0-based and inclusive.
// Cells outside the rectangle must keep their text, which is why the checks read past both of its
// sides.
TEST(ScreenScroll, DirectScrollMovesRowsAndBlanksWithTheFillAttribute) {
  ScreenMachine pc(Config(AdapterType::kVga));
  pc.RunUnit([&](Units& u) {
    u.s.ScrollViaBios = 0;
    auto fill = [&] {
      // Screen row index n holds the digit n + 1, so a moved row can be recognised by its text.
      for (uint8_t row = 1; row <= 6; ++row) {
        u.s.WriteStringAt(P(std::string(10, static_cast<char>('0' + row))), row, 1, 0x07);
      }
    };
    fill();
    u.s.ScrollUp(2, 0x1F, 1, 2, 4, 5);  // rows 1-4, columns 2-5 (0-based)
    // Columns 2-5 now show the '4' from two rows below, between the untouched '2's of this row.
    EXPECT_EQ(pc.RowText(kColor, 1, 0, 8), "22444422");
    EXPECT_EQ(pc.RowText(kColor, 2, 0, 8), "33555533");
    EXPECT_EQ(pc.RowText(kColor, 3, 0, 8), "44    44");
    EXPECT_EQ(pc.RowText(kColor, 4, 0, 8), "55    55");
    EXPECT_EQ(pc.Cell(kColor, 4, 2), 0x1F20);
    EXPECT_EQ(pc.RowText(kColor, 5, 0, 8), "66666666");
    fill();
    // Scrolling down opens the blank line at the top, and the '5's at the bottom of the rectangle
    // are pushed out.
    u.s.ScrollDown(1, 0x2F, 1, 2, 4, 5);
    EXPECT_EQ(pc.RowText(kColor, 1, 0, 8), "22    22");
    EXPECT_EQ(pc.RowText(kColor, 2, 0, 8), "33222233");
    EXPECT_EQ(pc.RowText(kColor, 4, 0, 8), "55444455");
    EXPECT_EQ(pc.RowText(kColor, 5, 0, 8), "66666666");
    // Zero lines means clear the rectangle, and five is more than its four rows; both leave
    // nothing to move and blank it all.
    for (const uint8_t lines : {0, 5}) {
      fill();
      u.s.ScrollUp(lines, 0x30, 1, 2, 4, 5);
      for (int row = 1; row <= 4; ++row) EXPECT_EQ(pc.RowText(kColor, row, 2, 4), "    ");
      EXPECT_EQ(pc.Cell(kColor, 3, 3), 0x3020);
      EXPECT_EQ(pc.RowText(kColor, 0, 0, 3), "111");
    }
  });
}

// ScrollViaBios keeps the value the unit started with. The results match the direct scroll above,
// so callers see no difference between the two paths.
TEST(ScreenScroll, ViaBiosTheSameRectangleScrollsAlike) {
  ScreenMachine pc(Config(AdapterType::kVga));
  pc.RunUnit([&](Units& u) {
    for (uint8_t row = 1; row <= 6; ++row) {
      u.s.WriteStringAt(P(std::string(10, static_cast<char>('0' + row))), row, 1, 0x07);
    }
    u.s.ScrollUp(2, 0x1F, 1, 2, 4, 5);
    EXPECT_EQ(pc.RowText(kColor, 1, 0, 8), "22444422");
    EXPECT_EQ(pc.RowText(kColor, 4, 0, 8), "55    55");
    EXPECT_EQ(pc.Cell(kColor, 4, 2), 0x1F20);
  });
}

// A scroll mixes both waits: moved rows go by the copy rule and blank rows by the write rule.
TEST(ScreenScroll, DirectScrollOnACgaFollowsBothRules) {
  ScreenMachine pc(Config(AdapterType::kCga));
  pc.RunUnit([&](Units& u) {
    u.s.ScrollViaBios = 0;
    SnowProbe probe(pc.m);
    // The rectangle is 3 rows by 10 columns. Two rows move up and the last one is filled.
    u.s.ScrollUp(1, 0x07, 0, 0, 2, 9);  // 20 words moved, 10 blanks stored
    EXPECT_EQ(probe.writes.size(), 30u);
    // At least two reads for each of the 20 moved words and one for each of the 10 blanks, 50 in
    // all.
    EXPECT_GE(probe.reads, 20u * 2 + 10u);
    for (const auto& w : probe.writes) EXPECT_FALSE(w.interrupts_enabled);
    EXPECT_EQ(pc.m.video().snow_writes(), 0u);
  });
}

TEST(ScreenScroll, CornersOutOfOrderScrollNothingDirectly) {
  ScreenMachine pc(Config(AdapterType::kVga));
  pc.RunUnit([&](Units& u) {
    u.s.ScrollViaBios = 0;
    u.s.WriteStringAt(P("keep"), 3, 1, 0x07);
    const std::vector<uint8_t> before = pc.Peek(FarPtr(kColor, 0), 4000);
    // Here the top row 5 lies below the bottom row 2; in the next call the left column 10 lies
    // right of column 3. Neither may move or blank a cell.
    u.s.ScrollUp(1, 0x70, 5, 0, 2, 79);
    u.s.ScrollDown(1, 0x70, 0, 10, 24, 3);
    EXPECT_EQ(pc.Peek(FarPtr(kColor, 0), 4000), before);
  });
}

}  // namespace
}  // namespace pc::screen::testing

namespace pc::screen::testing {
namespace {

// Coordinates nothing checks stay inside the page's segment and never fault the machine.
TEST(ScreenWrite, WildCoordinatesAndCountsAreNoMachineFault) {
  ScreenMachine pc(Config(AdapterType::kCga));
  pc.RunUnit([&](Units& u) {
    runtime::PString read;
    // Positions count from 1, so zero is one step before the first cell.
    u.s.WriteStringAt(P("x"), 0, 0, 0x07);
    u.s.WriteStringAt(P(std::string(255, 'y')), 255, 255, 0x07);
    u.s.FillCharAt(0xFFFF, ' ', 200, 1, 0x07);
    u.s.SetAttrAt(0xFFFF, 1, 1, 0x07);
    u.s.ReadCharsAt(255, 0, 0, read);
    // The full count comes back even from a start position off the screen.
    EXPECT_EQ(read.length(), 255u);
    // Both offsets run past the end of the segment during this copy, and the count is the largest
    // a word can hold.
    u.s.CopyScreenWords(FarPtr(kColor, 0xFFFE), FarPtr(kColor, 0x0002), 0xFFFF);
    u.s.MoveCursorTo(0, 0);
    u.s.PlaceCursor(255, 255);
    // Called once before and once after ScrollViaBios is cleared, so that both scroll paths meet
    // the same zero coordinates.
    u.s.ScrollRegionUp(0, 0, 0, 0, 3);
    u.s.ScrollViaBios = 0;
    u.s.ScrollRegionUp(0, 0, 0, 0, 3);
    u.s.ConsoleWriteChar('z');
    // Gives the console a known window and cursor again. The 'a' landing in the first cell then
    // shows that the unit still works after all the calls above.
    u.s.SetConsoleWindow(1, 1, 80, 25);
    u.s.MoveCursorTo(1, 1);
    u.s.ConsoleWriteChar('a');
    EXPECT_EQ(pc.Cell(kColor, 0, 0) & 0xFF, 'a');
  });
}

}  // namespace
}  // namespace pc::screen::testing
