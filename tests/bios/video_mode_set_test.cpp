// INT 10h function 00h on every adapter: the BIOS data area it leaves, the adapter state it
// programs, clearing and keeping video memory, and the modes each BIOS refuses.
#include <gtest/gtest.h>

#include <optional>

#include "tests/bios/video_test_support.h"

namespace pc::testing {
namespace {

// Table-driven tests that set video modes through INT 10h and then read back what the call left
// behind. The larger tests build a new machine for each table row, so no state carries over from
// one case to the next. A case usually plants values that the mode set has to reset or preserve,
// calls SetMode, and compares three views of the result: the BIOS data area, the CRT controller
// registers, and the mode the adapter model reports to the host. The planting has to come first,
// because a new machine is already in a text mode and many checks would pass without it.
struct ModeCase {
  AdapterType adapter;
  // AL as passed to function 00h. It differs from the resulting mode only in the monochrome row
  // that asks for 3 and gets 7.
  uint8_t asked;
  uint8_t mode;  // as 0040h:0049h holds it afterwards
  uint16_t cols;
  // Bytes from one page to the next, not the bytes shown: 80 x 25 cells take 4000 bytes but the
  // page is 1000h (4096), and 40 x 25 cells take 2000 but the page is 0800h (2048).
  uint16_t page_length;
  uint16_t cursor_shape;
  uint16_t crtc_base;
  // Zero, like the palette byte, in the modes from 0Dh up. Only the older modes carry a CGA or MDA
  // style value here.
  uint8_t mode_control;
  uint8_t palette;
  // 20h is a colour display with 80 columns and 30h a monochrome one. The 40-column modes also
  // expect 20h, because the bits follow the display and not the columns of the mode.
  uint16_t equipment_video;         // bits 4-5
  // Rows less one: 24 means 25 rows, and 29 the 30 rows that 480 lines give with 16-line
  // characters.
  std::optional<uint8_t> last_row;  // 0084h, on adapters that keep it
  std::optional<uint8_t> char_height;
  std::optional<uint8_t> ega_info;   // 0087h
  std::optional<uint8_t> switches;   // 0088h
  std::optional<uint8_t> vga_flags;  // 0089h
  bool text;
  uint16_t segment;
};

using A = AdapterType;
// Marks a data area field the adapter does not keep. The test turns it into 0 with value_or, so
// such a field is still checked and has to read zero.
constexpr auto kNone = std::nullopt;

const ModeCase kModeCases[] = {
    // adapter, asked, mode, cols, length, shape, base, control, palette, equipment,
    // 0084h, 0085h, 0087h, 0088h, 0089h, text, segment
    {A::kMda, 7, 7, 80, 0x1000, 0x0B0C, 0x3B4, 0x29, 0x30, 0x30, kNone, kNone, kNone, kNone, kNone,
     true, kMonoText},
    // The monochrome adapter's BIOS sets mode 7 whatever is asked.
    {A::kMda, 3, 7, 80, 0x1000, 0x0B0C, 0x3B4, 0x29, 0x30, 0x30, kNone, kNone, kNone, kNone, kNone,
     true, kMonoText},
    {A::kCga, 0, 0, 40, 0x0800, 0x0607, 0x3D4, 0x2C, 0x30, 0x20, kNone, kNone, kNone, kNone, kNone,
     true, kColorText},
    {A::kCga, 1, 1, 40, 0x0800, 0x0607, 0x3D4, 0x28, 0x30, 0x20, kNone, kNone, kNone, kNone, kNone,
     true, kColorText},
    {A::kCga, 2, 2, 80, 0x1000, 0x0607, 0x3D4, 0x2D, 0x30, 0x20, kNone, kNone, kNone, kNone, kNone,
     true, kColorText},
    {A::kCga, 3, 3, 80, 0x1000, 0x0607, 0x3D4, 0x29, 0x30, 0x20, kNone, kNone, kNone, kNone, kNone,
     true, kColorText},
    {A::kCga, 4, 4, 40, 0x4000, 0x0607, 0x3D4, 0x2A, 0x30, 0x20, kNone, kNone, kNone, kNone, kNone,
     false, kColorText},
    {A::kCga, 5, 5, 40, 0x4000, 0x0607, 0x3D4, 0x2E, 0x30, 0x20, kNone, kNone, kNone, kNone, kNone,
     false, kColorText},
    {A::kCga, 6, 6, 80, 0x4000, 0x0607, 0x3D4, 0x1E, 0x3F, 0x20, kNone, kNone, kNone, kNone, kNone,
     false, kColorText},
    {A::kEgaColor, 3, 3, 80, 0x1000, 0x0607, 0x3D4, 0x29, 0x30, 0x20, 24, 14, 0x60, 0x09, kNone,
     true, kColorText},
    {A::kEgaColor, 1, 1, 40, 0x0800, 0x0607, 0x3D4, 0x28, 0x30, 0x20, 24, 14, 0x60, 0x09, kNone,
     true, kColorText},
    {A::kEgaColor, 4, 4, 40, 0x4000, 0x0607, 0x3D4, 0x2A, 0x30, 0x20, 24, 8, 0x60, 0x09, kNone,
     false, kColorText},
    {A::kEgaColor, 0x0D, 0x0D, 40, 0x2000, 0x0607, 0x3D4, 0, 0, 0x20, 24, 8, 0x60, 0x09, kNone,
     false, 0xA000},
    {A::kEgaColor, 0x0E, 0x0E, 80, 0x4000, 0x0607, 0x3D4, 0, 0, 0x20, 24, 8, 0x60, 0x09, kNone,
     false, 0xA000},
    {A::kEgaColor, 0x10, 0x10, 80, 0x8000, 0x0607, 0x3D4, 0, 0, 0x20, 24, 14, 0x60, 0x09, kNone,
     false, 0xA000},
    {A::kEgaMono, 7, 7, 80, 0x1000, 0x0B0C, 0x3B4, 0x29, 0x30, 0x30, 24, 14, 0x62, 0x0B, kNone,
     true, kMonoText},
    {A::kEgaMono, 0x0F, 0x0F, 80, 0x8000, 0x0607, 0x3B4, 0, 0, 0x30, 24, 14, 0x62, 0x0B, kNone,
     false, 0xA000},
    {A::kVga, 3, 3, 80, 0x1000, 0x0607, 0x3D4, 0x29, 0x30, 0x20, 24, 16, 0x60, 0x09, 0x11, true,
     kColorText},
    {A::kVga, 0, 0, 40, 0x0800, 0x0607, 0x3D4, 0x2C, 0x30, 0x20, 24, 16, 0x60, 0x09, 0x11, true,
     kColorText},
    {A::kVga, 7, 7, 80, 0x1000, 0x0B0C, 0x3B4, 0x29, 0x30, 0x30, 24, 16, 0x62, 0x09, 0x11, true,
     kMonoText},
    {A::kVga, 6, 6, 80, 0x4000, 0x0607, 0x3D4, 0x1E, 0x3F, 0x20, 24, 8, 0x60, 0x09, 0x11, false,
     kColorText},
    {A::kVga, 0x12, 0x12, 80, 0xA000, 0x0607, 0x3D4, 0, 0, 0x20, 29, 16, 0x60, 0x09, 0x11, false,
     0xA000},
    {A::kVga, 0x13, 0x13, 40, 0xFA00, 0x0607, 0x3D4, 0, 0, 0x20, 24, 8, 0x60, 0x09, 0x11, false,
     0xA000},
    {A::kMcga, 3, 3, 80, 0x1000, 0x0607, 0x3D4, 0x29, 0x30, 0x20, 24, 16, 0, kNone, kNone, true,
     kColorText},
    {A::kMcga, 0x11, 0x11, 80, 0xA000, 0x0607, 0x3D4, 0, 0, 0x20, 29, 16, 0, kNone, kNone, false,
     0xA000},
    {A::kMcga, 0x13, 0x13, 40, 0xFA00, 0x0607, 0x3D4, 0, 0, 0x20, 24, 8, 0, kNone, kNone, false,
     0xA000},
};

// Dirties the cursor, page and shape fields first, then sets the mode and compares the data area
// and the adapter with the table row. Without the leftovers, the fields expected to be zero could
// pass even if the mode set never wrote them.
TEST(VideoModeSet, FillsTheDataAreaAsEachAdaptersBiosDoes) {
  for (const ModeCase& c : kModeCases) {
    SCOPED_TRACE(AdapterName(c.adapter) + " mode " + HexByte(c.asked));
    VideoMachine pc(c.adapter);
    Memory& mem = pc.m.memory();
    // Leftovers that the mode set must reset.
    pc.SetCursor(0, 3, 4);
    // Function 01h with CX = 0102h gives the cursor a shape that no table row expects, so a shape
    // left over from before is recognisable.
    pc.Video(0x0100, 0, 0x0102);
    // Proves the cursor register really is dirty before the mode set. Row 3, column 4 of an
    // 80-column screen is cell 3 * 80 + 4 = 244, so the zero expected later has to come from the
    // mode set.
    ASSERT_NE(pc.CrtcPair(crtc::kCursorLocationHigh), 0);
    // Fills the slots of all eight pages even where the mode has fewer, since the mode set has to
    // zero the whole array.
    for (uint16_t page = 0; page < 8; ++page) {
      mem.PokeWord(bda::At(static_cast<uint16_t>(bda::kCursorPositions + 2 * page)).Linear(),
                   0x0A0B);
    }
    // Poked straight into memory because function 05h would refuse page 1 on the monochrome
    // adapter. The data area now claims that page 1 is showing.
    mem.PokeWord(bda::At(bda::kPageOffset).Linear(), 0x1000);
    mem.Poke(bda::At(bda::kActivePage).Linear(), 1);

    pc.SetMode(c.asked);

    EXPECT_EQ(pc.Bda(bda::kVideoMode), c.mode);
    EXPECT_EQ(pc.BdaWord(bda::kColumns), c.cols);
    EXPECT_EQ(pc.BdaWord(bda::kPageSize), c.page_length);
    EXPECT_EQ(pc.BdaWord(bda::kPageOffset), 0);
    for (uint16_t page = 0; page < 8; ++page) EXPECT_EQ(pc.CursorOf(static_cast<uint8_t>(page)), 0);
    EXPECT_EQ(pc.BdaWord(bda::kCursorShape), c.cursor_shape);
    EXPECT_EQ(pc.Bda(bda::kActivePage), 0);
    EXPECT_EQ(pc.BdaWord(bda::kCrtcBase), c.crtc_base);
    EXPECT_EQ(pc.Bda(bda::kModeControl), c.mode_control);
    EXPECT_EQ(pc.Bda(bda::kPalette), c.palette);
    // Only bits 4-5 describe the display. The rest of the equipment word belongs to other
    // hardware, so it is masked off.
    EXPECT_EQ(pc.BdaWord(bda::kEquipment) & 0x30, c.equipment_video);
    EXPECT_EQ(pc.Bda(bda::kRowsMinusOne), c.last_row.value_or(0));
    // Read as a word, so the high byte of the character height has to be zero too.
    EXPECT_EQ(pc.BdaWord(bda::kCharHeight), c.char_height.value_or(0));
    EXPECT_EQ(pc.Bda(bda::kEgaInfo), c.ega_info.value_or(0));
    EXPECT_EQ(pc.Bda(bda::kEgaSwitches), c.switches.value_or(0));
    EXPECT_EQ(pc.Bda(bda::kVgaFlags), c.vga_flags.value_or(0));

    // The adapter model keeps its own record of the mode. Checking it next to the data area
    // catches a mode set that updates one and not the other.
    const HardwareMode& hw = pc.m.video().hardware_mode();
    EXPECT_EQ(hw.bios_mode, c.mode);
    EXPECT_EQ(hw.text, c.text);
    EXPECT_EQ(hw.cols, c.cols);
    EXPECT_EQ(hw.segment, c.segment);
    EXPECT_EQ(pc.m.Screen().text_mode, c.text);
    EXPECT_EQ(pc.CrtcPair(crtc::kStartAddressHigh), 0);
    EXPECT_EQ(pc.CrtcPair(crtc::kCursorLocationHigh), 0);
    // Checks only that the planted shape is gone. The register is not compared with the shape in
    // the data area, so the two are free to differ.
    EXPECT_NE(pc.CrtcPair(crtc::kCursorStart), 0x0102);
  }
}

// No mode is set here: the state checked is the one the machine has once it is constructed. Other
// tests rely on it when they use text memory without calling SetMode.
TEST(VideoModeSet, PowersOnInTheDisplaysTextMode) {
  struct Case {
    AdapterType adapter;
    uint8_t mode;
    int char_height;
  };
  const Case cases[] = {{A::kMda, 7, 14},     {A::kCga, 3, 8},  {A::kEgaColor, 3, 14},
                        {A::kEgaMono, 7, 14}, {A::kVga, 3, 16}, {A::kMcga, 3, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(AdapterName(c.adapter));
    VideoMachine pc(c.adapter);
    EXPECT_EQ(pc.Bda(bda::kVideoMode), c.mode);
    const DisplayedScreen s = pc.m.Screen();
    EXPECT_TRUE(s.text_mode);
    EXPECT_EQ(s.rows, 25);
    EXPECT_EQ(s.cols, 80);
    EXPECT_EQ(s.char_height, c.char_height);
    // A cell in the middle of the screen holds a space (20h) with attribute 07h, which shows that
    // start-up cleared the text memory.
    EXPECT_EQ(s.Cell(12, 40), 0x0720);
  }
}

// The monochrome adapter has no row because its BIOS turns the request into mode 7 instead of
// refusing it. Mode 7 is refused by the colour EGA but not by the VGA, which can switch to
// monochrome.
TEST(VideoModeSet, RefusedModesLeaveEverythingAsItWas) {
  struct Case {
    AdapterType adapter;
    uint8_t mode;
  };
  const Case cases[] = {{A::kCga, 7},         {A::kCga, 0x0D},  {A::kEgaColor, 7},
                        {A::kEgaColor, 0x13}, {A::kEgaMono, 3}, {A::kMcga, 7},
                        {A::kMcga, 0x0D},     {A::kVga, 0x14},  {A::kVga, 0x7F}};
  for (const Case& c : cases) {
    SCOPED_TRACE(AdapterName(c.adapter) + " mode " + HexByte(c.mode));
    VideoMachine pc(c.adapter);
    const uint16_t text = pc.TextSegment();
    // The request has bit 7 clear, so a mode set that went ahead would blank this cell to 0720h.
    // The marker surviving shows that the refusal came before any clearing.
    pc.PokeCell(text, 0, 0x1E41);
    const uint8_t mode = pc.Bda(bda::kVideoMode);
    pc.SetMode(c.mode);
    EXPECT_EQ(pc.Bda(bda::kVideoMode), mode);
    EXPECT_EQ(pc.m.video().hardware_mode().bios_mode, mode);
    EXPECT_EQ(pc.Cell(text, 0), 0x1E41);
  }
}

TEST(VideoModeSet, ClearsTextMemoryUnlessBit7KeepsIt) {
  struct Case {
    AdapterType adapter;
    uint8_t mode;
    uint16_t segment;
    // Measured from the start of the segment, and larger than one page: on the CGA 4000h bytes are
    // cleared although a page of mode 3 is 1000h.
    uint32_t window;  // the bytes a text mode set clears
  };
  const Case cases[] = {{A::kMda, 7, kMonoText, 0x1000},     {A::kCga, 3, kColorText, 0x4000},
                        {A::kCga, 1, kColorText, 0x4000},    {A::kEgaColor, 3, kColorText, 0x8000},
                        {A::kEgaMono, 7, kMonoText, 0x8000}, {A::kVga, 7, kMonoText, 0x8000},
                        {A::kMcga, 3, kColorText, 0x8000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(AdapterName(c.adapter) + " mode " + HexByte(c.mode));
    VideoMachine pc(c.adapter);
    // Offset of the last whole cell in the window, for example 0FFEh for 1000h bytes. Markers at
    // both ends catch a clear that stops short.
    const auto last = static_cast<uint16_t>(c.window - 2);
    pc.PokeCell(c.segment, 0, 0x1E41);
    pc.PokeCell(c.segment, last, 0x1E42);
    // Mode 3 is asked for as 83h. This keeping call runs before the clearing one so that the same
    // markers serve both: they have to survive here and vanish below.
    pc.SetMode(static_cast<uint8_t>(c.mode | 0x80));
    EXPECT_EQ(pc.Cell(c.segment, 0), 0x1E41);
    EXPECT_EQ(pc.Cell(c.segment, last), 0x1E42);
    EXPECT_EQ(pc.Bda(bda::kVideoMode), c.mode) << "bit 7 is not part of the mode";

    pc.SetMode(c.mode);
    EXPECT_EQ(pc.Cell(c.segment, 0), 0x0720);
    EXPECT_EQ(pc.Cell(c.segment, last), 0x0720);
  }
}

// The data area holds the mode without bit 7, yet the EGA and VGA add the bit back in function
// 0Fh. The CGA, MDA and MCGA report the plain mode.
TEST(VideoModeSet, KeepingMemoryShowsInFunction0FhOnEgaAndVgaOnly) {
  struct Case {
    AdapterType adapter;
    uint8_t mode;
    uint8_t reported;  // AL from function 0Fh after setting mode | 80h
  };
  const Case cases[] = {{A::kMda, 7, 0x07},     {A::kCga, 3, 0x03}, {A::kEgaColor, 3, 0x83},
                        {A::kEgaMono, 7, 0x87}, {A::kVga, 3, 0x83}, {A::kMcga, 3, 0x03}};
  for (const Case& c : cases) {
    SCOPED_TRACE(AdapterName(c.adapter));
    VideoMachine pc(c.adapter);
    pc.SetMode(static_cast<uint8_t>(c.mode | 0x80));
    const Registers& r = pc.Video(0x0F00);
    EXPECT_EQ(r.al(), c.reported);
    EXPECT_EQ(r.ah(), 80);
    EXPECT_EQ(r.bh(), 0);
    // A clearing mode set has to drop the remembered bit again, so 83h goes back to 03h.
    pc.SetMode(c.mode);
    EXPECT_EQ(pc.Video(0x0F00).al(), c.mode);
  }
}

TEST(VideoModeSet, GraphicsModesClearTheirMemoryToZero) {
  VideoMachine pc(A::kVga);
  // The last word of the mode 13h picture: 320 x 200 is 64000 bytes, or FA00h, less 2.
  pc.PokeCell(0xA000, 0xF9FE, 0xFFFF);
  pc.SetMode(0x13);
  EXPECT_EQ(pc.Cell(0xA000, 0xF9FE), 0);
  // The last word of the 16 KiB that the CGA layout uses. Graphics memory is cleared to 0, not to
  // the 0720h blank of text modes.
  pc.PokeCell(kColorText, 0x3FFE, 0xFFFF);
  pc.SetMode(4);
  EXPECT_EQ(pc.Cell(kColorText, 0x3FFE), 0);
  // A program drawing dots is all the graphics a screen needs.
  pc.m.memory().WriteByte(FarPtr(kColorText, 0), 0xC0);
  EXPECT_FALSE(pc.m.Screen().text_mode);
  EXPECT_EQ(pc.m.Screen().bios_mode, 4);
}

TEST(VideoModeSet, VgaMode7MovesTheCrtcToMonochromePortsAndBack) {
  VideoMachine pc(A::kVga);
  pc.SetMode(7);
  EXPECT_TRUE(pc.m.Screen().monochrome);
  EXPECT_EQ(pc.BdaWord(bda::kEquipment) & 0x30, 0x30);
  pc.SetCursor(0, 1, 2);
  // Row 1, column 2 is cell 1 * 80 + 2 = 82. The BIOS reaches the register only if it uses the
  // CRTC base that mode 7 stored.
  EXPECT_EQ(pc.CrtcPair(crtc::kCursorLocationHigh), 82);
  // The colour ports are not decoded now.
  EXPECT_EQ(pc.m.cpu().In(video_port::kColorStatus), 0xFF);

  pc.SetMode(3);
  EXPECT_FALSE(pc.m.Screen().monochrome);
  EXPECT_EQ(pc.BdaWord(bda::kEquipment) & 0x30, 0x20);
  // After the switch back it is the monochrome status port that has to read FFh, the value of a
  // port nothing answers.
  EXPECT_EQ(pc.m.cpu().In(video_port::kMonoStatus), 0xFF);
}

// Bits 4-5 of the equipment word may say 10h (colour, 40 columns) or 20h (colour, 80 columns). A
// colour mode set has to leave either setting alone, even when the mode itself has 80 columns.
TEST(VideoModeSet, AColourModeKeepsThe40ColumnEquipmentSetting) {
  VideoMachine pc(A::kVga);
  Memory& mem = pc.m.memory();
  const uint16_t equipment = pc.BdaWord(bda::kEquipment);
  mem.PokeWord(bda::At(bda::kEquipment).Linear(),
               static_cast<uint16_t>((equipment & ~0x30) | 0x10));
  pc.SetMode(3);
  EXPECT_EQ(pc.BdaWord(bda::kEquipment) & 0x30, 0x10);
  // Compares with the word saved before the poke, so a mode set that disturbs any other equipment
  // bit fails.
  EXPECT_EQ(pc.BdaWord(bda::kEquipment) & ~0x30, equipment & ~0x30);
}

TEST(VideoModeSet, ProgramsTheCgaTimingForTheMode) {
  struct Case {
    AdapterType adapter;
    uint8_t mode;
    // Raw register values. Horizontal total and maximum scan line are stored less one, the
    // displayed counts are not. CGA mode 4 shows 64h (100) rows of 2 scan lines, which makes its
    // 200 lines; MDA mode 7 shows 25 rows of 14, which makes 350.
    uint8_t horizontal_total, displayed, vertical_displayed, max_scan_line;
  };
  const Case cases[] = {{A::kCga, 1, 0x38, 0x28, 0x19, 0x07},
                        {A::kCga, 3, 0x71, 0x50, 0x19, 0x07},
                        {A::kCga, 4, 0x38, 0x28, 0x64, 0x01},
                        {A::kMda, 7, 0x61, 0x50, 0x19, 0x0D}};
  for (const Case& c : cases) {
    SCOPED_TRACE(AdapterName(c.adapter) + " mode " + HexByte(c.mode));
    VideoMachine pc(c.adapter);
    pc.SetMode(c.mode);
    const VideoAdapter& v = pc.m.video();
    EXPECT_EQ(v.crtc_register(0), c.horizontal_total);
    EXPECT_EQ(v.crtc_register(crtc::kHorizontalDisplayed), c.displayed);
    EXPECT_EQ(v.crtc_register(crtc::kVerticalDisplayed), c.vertical_displayed);
    EXPECT_EQ(v.crtc_register(crtc::kMaxScanLine), c.max_scan_line);
    // The adapter's register has to end equal to the byte in the data area, whose value has the
    // video enable bit (08h) set.
    EXPECT_EQ(v.mode_control(), pc.Bda(bda::kModeControl)) << "picture on again";
  }
}

}  // namespace
}  // namespace pc::testing
