// The screen unit's knowledge of the display: adapter and monitor detection, the mode
// fields, where the page lies, rows and the small font, attribute mapping and the
// attribute operations.
#include "pc/bios/video_state.h"

#include <gtest/gtest.h>

#include "tests/screen/screen_fixture.h"

namespace pc::screen::testing {
namespace {

// A simulated machine is built for one adapter, the screen unit runs on it, and the unit's fields
// are compared with the values that hardware should give. A test that needs an unusual BIOS puts a
// FrontVideo handler before the machine's video service ahead of RunUnit, because start-up
// detection has normally filled the fields by the time the lambda runs. Inside the lambda a test
// changes BIOS data or a setting, calls a refresh, mode, page or font method, and looks at what
// the fields became.
struct DetectionCase {
  const char* name;
  AdapterType adapter;
  RomType rom;
  uint8_t kind;
  uint16_t segment;
  uint8_t avoid_snow;
  uint8_t mode;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DetectionCase. Without it a failing parameter is printed as raw bytes.
void PrintTo(const DetectionCase& c, std::ostream* os) {
  *os << c.name;
}

class ScreenDetection : public ::testing::TestWithParam<DetectionCase> {};

TEST_P(ScreenDetection, FindsAdapterSegmentAndSnowAtStartUp) {
  const DetectionCase& c = GetParam();
  ScreenMachine pc(Config(c.adapter, c.rom));
  pc.RunUnit([&](Units& u) {
    EXPECT_EQ(u.s.AdapterKind, c.kind);
    EXPECT_EQ(u.s.VideoSeg, c.segment);
    EXPECT_EQ(u.s.AvoidSnow, c.avoid_snow);
    EXPECT_EQ(u.s.VideoMode, c.mode);
    EXPECT_EQ(u.s.ScreenCols, 80);
    EXPECT_EQ(u.s.LastScreenRow, 24);
    EXPECT_EQ(u.s.TextModeActive, 1);
    EXPECT_EQ(u.s.DisplayPage, 0);
    EXPECT_EQ(u.s.ConsoleWindow.TopLeft(), 0x0000);
    // The high byte is the row and the low byte the column: 184Fh is row 24, column 79, the last
    // cell of an 80 by 25 screen.
    EXPECT_EQ(u.s.ConsoleWindow.BottomRight(), 0x184F);
  });
}

// The three CGA rows differ only in the ROM, so the ROM alone turns snow avoidance off. The
// segment goes with the mode and not with the kind: ega_mono is still AdapterEGA, but mode 7 puts
// it at B000h. The names become part of the test names, so they must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    EveryAdapter, ScreenDetection,
    ::testing::Values(
        DetectionCase{"mda", AdapterType::kMda, RomType::kPlain, AdapterMono, 0xB000, 0, 7},
        DetectionCase{"cga", AdapterType::kCga, RomType::kPlain, AdapterCGA, 0xB800, 1, 3},
        DetectionCase{"cga_compaq", AdapterType::kCga, RomType::kCompaq, AdapterCGA, 0xB800, 0, 3},
        DetectionCase{"cga_zenith", AdapterType::kCga, RomType::kZenith, AdapterCGA, 0xB800, 0, 3},
        DetectionCase{"ega_colour", AdapterType::kEgaColor, RomType::kPlain, AdapterEGA, 0xB800, 0,
                      3},
        DetectionCase{"ega_mono", AdapterType::kEgaMono, RomType::kPlain, AdapterEGA, 0xB000, 0, 7},
        DetectionCase{"vga", AdapterType::kVga, RomType::kPlain, AdapterVGA, 0xB800, 0, 3},
        DetectionCase{"mcga", AdapterType::kMcga, RomType::kPlain, AdapterMCGA, 0xB800, 0, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// This flag runs opposite to AvoidSnow in the table above: on a CGA the plain ROM gives 0 here and
// 1 there.
TEST(ScreenDetection, NoSnowMachineFollowsTheRomMarks) {
  for (const auto& [rom, expected] :
       {std::pair{RomType::kPlain, 0}, {RomType::kCompaq, 1}, {RomType::kZenith, 1}}) {
    ScreenMachine pc(Config(AdapterType::kCga, rom));
    pc.RunUnit([&](Units& u) { EXPECT_EQ(u.s.NoSnowMachine, expected); });
  }
}

TEST(ScreenDetection, DisplayCombinationCodesDecideTheKindAndOpenOnesFallBackToTheEgaTest) {
  struct Code {
    uint8_t bl;
    uint8_t kind;
  };
  // On a VGA machine whose BIOS reports these codes; the EGA test then finds nothing (the
  // VGA answers 12h with a colour monitor, matching mode 3, so open codes give AdapterEGA).
  for (const Code c : {Code{0x01, AdapterMono},
                       {0x02, AdapterCGA},
                       {0x04, AdapterEGA},
                       {0x05, AdapterEGA},
                       {0x06, AdapterPGA},
                       {0x07, AdapterVGA},
                       {0x08, AdapterVGA},
                       {0x0A, AdapterMCGA},
                       {0x0B, AdapterMCGA},
                       {0x0C, AdapterMCGA},
                       {0x00, AdapterEGA},
                       {0x03, AdapterEGA},
                       {0x09, AdapterEGA},
                       {0x0D, AdapterEGA}}) {
    ScreenMachine pc(Config(AdapterType::kVga));
    pc.FrontVideo([&](Registers& r) {
      // Returning false hands the call on to the VGA's own BIOS, which must still answer the mode
      // and EGA calls.
      if (r.ax != 0x1A00) return false;
      // AL = 1Ah is the BIOS's sign that it knows the function; BL then holds the active display's
      // code and BH the alternate one, here none.
      r.set_al(0x1A);
      r.set_bl(c.bl);
      r.set_bh(0x00);
      return true;
    });
    // The cast prints the code as a number, since a uint8_t would go to the stream as a character.
    pc.RunUnit(
        [&](Units& u) { EXPECT_EQ(u.s.AdapterKind, c.kind) << "display code " << int(c.bl); });
  }
}

// The EGA reports a colour monitor while the active mode is a monochrome one. The two disagree, so
// the mode decides both the kind and the segment.
TEST(ScreenDetection, EgaWithColourMonitorWhileMonoModeIsActiveMeansTheMonoAdapter) {
  ScreenMachine pc(Config(AdapterType::kEgaColor));
  pc.FrontVideo([](Registers& r) {
    if (r.ah() != video_function::kGetMode) return false;
    r.ax = 0x5007;  // mode 7, 80 columns: a second, monochrome adapter is active
    r.set_bh(0);
    return true;
  });
  pc.RunUnit([](Units& u) {
    EXPECT_EQ(u.s.AdapterKind, AdapterMono);
    EXPECT_EQ(u.s.VideoSeg, 0xB000);
    EXPECT_EQ(u.s.LastScreenRow, 24);
  });
}

TEST(ScreenDetection, ForcedAdapterReplacesDetection) {
  ScreenMachine pc(Config(AdapterType::kVga));
  pc.Video(0x1112);  // 8x8 font: 50 rows
  pc.RunUnit(
      [](Units& u) {
        // The setting must be in place before InitScreenUnit reads it, which is why this lambda
        // makes the call itself.
        u.s.ForcedAdapter = AdapterEGA;
        u.s.InitScreenUnit();
        EXPECT_EQ(u.s.AdapterKind, AdapterEGA);
        // The display really has 50 rows, and detection further down gives 49. With the EGA forced
        // the last row is 24 and the small font bit stays clear.
        EXPECT_EQ(u.s.LastScreenRow, 24);
        EXPECT_EQ(u.s.VideoMode & kSmallFontBit, 0);
        u.s.ForcedAdapter = AdapterMono;
        u.s.RefreshVideoState();
        EXPECT_EQ(u.s.AdapterKind, AdapterCGA);  // mode 3
        u.s.ForcedAdapter = 5;                   // not 0 to 4: detection again
        u.s.RefreshVideoState();
        EXPECT_EQ(u.s.AdapterKind, AdapterVGA);
        EXPECT_EQ(u.s.LastScreenRow, 49);
      },
      false);
}

// The segment is the base for the mode plus the page offset in paragraphs, except in mode 7.
TEST(ScreenVideoSeg, FollowsModeAndPage) {
  {
    SCOPED_TRACE("mode 7 ignores the page offset word");
    ScreenMachine pc(Config(AdapterType::kMda));
    pc.RunUnit([&](Units& u) {
      // Were this word used, 1000h bytes would be 100h paragraphs and the segment would come out
      // as B100h.
      pc.mem().WriteWord(bda::At(bda::kPageOffset), 0x1000);
      u.s.RefreshVideoState();
      EXPECT_EQ(u.s.VideoSeg, 0xB000);
      EXPECT_EQ(u.s.TextModeActive, 1);
    });
  }
  {
    SCOPED_TRACE("page 1 of mode 3 at byte 1000h");
    ScreenMachine pc(Config(AdapterType::kVga));
    pc.RunUnit([](Units& u) {
      u.s.SetDisplayPage(1);
      EXPECT_EQ(u.s.DisplayPage, 1);
      // Page 1 starts 1000h bytes in, and 1000h >> 4 is 100h, so B800h becomes B900h.
      EXPECT_EQ(u.s.VideoSeg, 0xB900);
      u.s.SetDisplayPage(0);
      EXPECT_EQ(u.s.VideoSeg, 0xB800);
    });
  }
  {
    SCOPED_TRACE("mode 4 is no text mode");
    ScreenMachine pc(Config(AdapterType::kCga));
    pc.SetMode(4);
    pc.RunUnit([&](Units& u) {
      EXPECT_EQ(u.s.TextModeActive, 0);
      EXPECT_EQ(u.s.VideoMode, 4);
      EXPECT_EQ(u.s.ScreenCols, 40);
      EXPECT_EQ(u.s.VideoSeg, 0xB800 + (pc.mem().ReadWord(bda::At(bda::kPageOffset)) >> 4));
    });
  }
  {
    SCOPED_TRACE("a BIOS reporting mode 83h");
    ScreenMachine pc(Config(AdapterType::kVga));
    pc.FrontVideo([](Registers& r) {
      if (r.ah() != video_function::kGetMode) return false;
      // AH = 50h is 80 columns and AL = 83h is mode 3 with bit 7 set. The unit has to drop that
      // bit, or neither the mode nor the text test would match.
      r.ax = 0x5083;
      r.set_bh(0);
      return true;
    });
    pc.RunUnit([](Units& u) {
      EXPECT_EQ(u.s.CurrentVideoMode(), 3);
      EXPECT_EQ(u.s.VideoMode, 3);
      EXPECT_EQ(u.s.TextModeActive, 1);
    });
  }
}

TEST(ScreenShadowBuffer, AskedOnlyBehindItsSetting) {
  MachineConfig config = Config(AdapterType::kVga);
  config.multitasker = true;
  config.shadow_segment = 0x6000;
  ScreenMachine pc(config);
  int asked = 0;
  pc.FrontVideo([&](Registers& r) {
    // The handler just counts; returning false leaves the answer to the machine, so the
    // multitasker's segment still arrives.
    if (r.ah() == video_function::kShadowBuffer) ++asked;
    return false;
  });
  pc.RunUnit([&](Units& u) {
    // Start-up has already read the video state here, so a zero count shows that detection did not
    // ask.
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(u.s.ShadowBufferInUse, 0);
    EXPECT_EQ(u.s.VideoSeg, 0xB800);
    u.s.DetectShadowBuffer = 1;
    u.s.RefreshVideoState();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(u.s.ShadowBufferInUse, 1);
    EXPECT_EQ(u.s.VideoSeg, 0x6000);
  });
}

TEST(ScreenShadowBuffer, NoMultitaskerLeavesTheSegment) {
  ScreenMachine pc(Config(AdapterType::kVga));
  pc.RunUnit([](Units& u) {
    u.s.DetectShadowBuffer = 1;
    u.s.RefreshVideoState();
    EXPECT_EQ(u.s.ShadowBufferInUse, 0);
    EXPECT_EQ(u.s.VideoSeg, 0xB800);
  });
}

TEST(ScreenRows, FromTheBiosDataArea) {
  ScreenMachine pc(Config(AdapterType::kVga));
  pc.RunUnit([&](Units& u) {
    // More than 25 rows is not enough for the small font bit: 27, a 28-row screen, leaves it
    // clear, while 42 and 49 set it.
    for (const auto& [stored, small] :
         {std::pair{42, true}, {49, true}, {27, false}, {24, false}}) {
      pc.mem().WriteByte(bda::At(bda::kRowsMinusOne), static_cast<uint8_t>(stored));
      u.s.RefreshVideoState();
      EXPECT_EQ(u.s.LastScreenRow, stored);
      EXPECT_EQ((u.s.VideoMode & kSmallFontBit) != 0, small) << stored;
      EXPECT_EQ(u.s.ConsoleWindow.Bottom, static_cast<uint8_t>(stored));
    }
  });
}

TEST(ScreenRows, SmallFontAgreesWithWhatTheFontServiceReports) {
  struct Case {
    AdapterType adapter;
    uint16_t small_last;
  };
  // An 8-line font fits 50 times into the VGA's 400 scan lines and 43 times into the EGA's 350, so
  // the last rows are 49 and 42.
  for (const Case c : {Case{AdapterType::kVga, 49}, {AdapterType::kEgaColor, 42}}) {
    ScreenMachine pc(Config(c.adapter));
    pc.RunUnit([&](Units& u) {
      // Function 1130h returns the last row in DL, which checks the unit's field against the
      // BIOS's own idea of the screen.
      auto reported_last_row = [&] {
        Registers& r = pc.Video(0x1130, 0x0000);
        return r.dl();
      };
      u.s.SelectSmallFont(true);
      EXPECT_TRUE(u.s.SmallFontActive());
      EXPECT_EQ(u.s.LastScreenRow, c.small_last);
      EXPECT_EQ(reported_last_row(), c.small_last);
      EXPECT_EQ(pc.mem().ReadByte(bda::At(bda::kEgaInfo)) & 1, 1);
      u.s.SelectSmallFont(false);
      EXPECT_FALSE(u.s.SmallFontActive());
      EXPECT_EQ(u.s.LastScreenRow, 24);
      EXPECT_EQ(reported_last_row(), 24);
      EXPECT_EQ(pc.mem().ReadByte(bda::At(bda::kEgaInfo)) & 1, 0);
      EXPECT_EQ(u.s.GetCursorShape(), 0x0607);
    });
  }
}

TEST(ScreenRows, SmallFontDoesNothingBelowTheEga) {
  for (const AdapterType adapter : {AdapterType::kCga, AdapterType::kMcga, AdapterType::kMda}) {
    ScreenMachine pc(Config(adapter));
    pc.RunUnit([&](Units& u) {
      // The default cursor may differ between these adapters, so the shape is compared with its
      // own earlier value and not with a constant.
      const uint16_t shape = u.s.GetCursorShape();
      u.s.SelectSmallFont(true);
      EXPECT_FALSE(u.s.SmallFontActive());
      EXPECT_EQ(u.s.LastScreenRow, 24);
      EXPECT_EQ(u.s.GetCursorShape(), shape);
    });
  }
}

TEST(ScreenSetVideoMode, SetsTheModeAndRereadsEverything) {
  ScreenMachine pc(Config(AdapterType::kVga));
  pc.RunUnit([&](Units& u) {
    pc.mem().WriteByte(bda::At(bda::kEgaInfo), pc.mem().ReadByte(bda::At(bda::kEgaInfo)) | 1);
    // The window and the attribute are moved off their defaults first, so that the checks below
    // can tell a reset from a value never touched.
    u.s.SetConsoleWindow(2, 2, 10, 10);
    u.s.CurrentAttr = 0x4E;
    // The low byte is mode 3 and 0100h is the small font bit, hence 50 rows and a window ending at
    // 314Fh, row 49, column 79.
    u.s.SetVideoMode(0x0103);
    EXPECT_EQ(u.s.VideoMode, 0x0103);
    EXPECT_EQ(u.s.LastScreenRow, 49);
    EXPECT_EQ(u.s.ConsoleWindow.TopLeft(), 0x0000);
    EXPECT_EQ(u.s.ConsoleWindow.BottomRight(), 0x314F);
    EXPECT_EQ(u.s.CurrentAttr, 0x07);
    EXPECT_EQ(u.s.StartAttr, 0x07);
    u.s.SetVideoMode(0x0001);
    EXPECT_EQ(u.s.VideoMode, 0x0001);
    EXPECT_EQ(u.s.ScreenCols, 40);
    EXPECT_EQ(u.s.LastScreenRow, 24);
  });
}

TEST(ScreenMapAttr, MonochromeAndBlackAndWhiteModes) {
  struct Row {
    uint8_t attr, mode3, mode2, mode7;
  };
  // Take 1Eh: mode 3 keeps it, mode 2 turns the foreground to Fh and gives 1Fh, and mode 7 also
  // blackens the background, giving 0Fh. Bit 7 differs too: 8Eh loses it in mode 2 (7Fh) and keeps
  // it in mode 7 (F0h).
  constexpr Row kTable[] = {
      {0x07, 0x07, 0x07, 0x07}, {0x1E, 0x1E, 0x1F, 0x0F}, {0x70, 0x70, 0x70, 0x70},
      {0x71, 0x71, 0x71, 0x70}, {0x00, 0x00, 0x00, 0x00}, {0x17, 0x17, 0x17, 0x07},
      {0x49, 0x49, 0x77, 0x70}, {0x8E, 0x8E, 0x7F, 0xF0}, {0x87, 0x87, 0x77, 0xF0},
  };
  ScreenMachine pc(Config(AdapterType::kVga));
  pc.RunUnit([&](Units& u) {
    for (const Row& row : kTable) {
      // MapAttr goes by this field, so assigning it is enough and no real mode change is needed.
      u.s.VideoMode = 3;
      EXPECT_EQ(u.s.MapAttr(row.attr), row.mode3) << std::hex << int(row.attr);
      u.s.VideoMode = 2;
      EXPECT_EQ(u.s.MapAttr(row.attr), row.mode2) << std::hex << int(row.attr);
      u.s.VideoMode = 7;
      EXPECT_EQ(u.s.MapAttr(row.attr), row.mode7) << std::hex << int(row.attr);
      u.s.VideoMode = 1;
      EXPECT_EQ(u.s.MapAttr(row.attr), row.attr);
      u.s.VideoMode = 0x0100;  // mode 0, small font bit set: still mapped
      EXPECT_EQ(u.s.MapAttr(row.attr), row.mode2);
      u.s.MapMonoColors = 0;
      u.s.VideoMode = 7;
      EXPECT_EQ(u.s.MapAttr(row.attr), row.attr);
      // Mapping goes back on for the next row, whose mode 2 and mode 7 checks depend on it.
      u.s.MapMonoColors = 1;
    }
  });
}

TEST(ScreenAttributes, ColourAndIntensityOperations) {
  ScreenMachine pc(Config(AdapterType::kVga));
  pc.RunUnit([](Units& u) {
    u.s.CurrentAttr = 0x17;
    // Bit 4 of the colour is blink and moves to bit 7: 17h keeps background 10h, takes foreground
    // 0Eh and gains 80h, which makes 9Eh.
    u.s.SetForeColor(0x1E);
    EXPECT_EQ(u.s.CurrentAttr, 0x9E);
    u.s.CurrentAttr = 0x17;
    // Bit 3 of a background colour must not reach the blink bit: 9 shifted up unmasked would give
    // 97h.
    u.s.SetBackColor(9);
    EXPECT_EQ(u.s.CurrentAttr, 0x17);
    u.s.SetBackColor(2);
    EXPECT_EQ(u.s.CurrentAttr, 0x27);
    u.s.CurrentAttr = 0xFF;
    // Dim clears intensity and blink together, FFh to 77h; bright then sets bit 3 alone, 77h to
    // 7Fh.
    u.s.SetDimText();
    EXPECT_EQ(u.s.CurrentAttr, 0x77);
    u.s.SetBrightText();
    EXPECT_EQ(u.s.CurrentAttr, 0x7F);
    u.s.SetNormalText();
    EXPECT_EQ(u.s.CurrentAttr, u.s.StartAttr);
  });
}

TEST(ScreenBoxChars, DefaultsAndSetBoxCharsOrder) {
  ScreenMachine pc(Config(AdapterType::kVga));
  pc.RunUnit([](Units& u) {
    const uint8_t defaults[] = {0xD5, 0xD4, 0xB8, 0xBE, 0xCD, 0xB3};
    for (int i = 0; i < kBoxCharCount; ++i) EXPECT_EQ(u.s.BoxChars[i], defaults[i]);
    // The arguments run vertical, horizontal, lower right, upper right, lower left, upper left,
    // and the array holds them in reverse. Swapping either order would draw boxes with the wrong
    // corners.
    u.s.SetBoxChars(0xB3, 0xC4, 0xD9, 0xBF, 0xC0, 0xDA);
    const uint8_t single[] = {0xDA, 0xC0, 0xBF, 0xD9, 0xC4, 0xB3};
    for (int i = 0; i < kBoxCharCount; ++i) EXPECT_EQ(u.s.BoxChars[i], single[i]);
  });
}

}  // namespace
}  // namespace pc::screen::testing
