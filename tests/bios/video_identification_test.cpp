// How each adapter's BIOS answers the calls that programs use to find out what display
// they run on (1A00h, 12h with BL = 10h), the multitasker's shadow-buffer call (FEh), and
// calls a BIOS does not have.
#include <gtest/gtest.h>

#include <optional>

#include "tests/bios/video_test_support.h"

namespace pc::testing {
namespace {

using A = AdapterType;

// Neither byte, 5Ah, is a code that the table below expects, so an answered 1A00h cannot be
// mistaken for an untouched BX.
constexpr uint16_t kSentinelBx = 0x5A5A;
// BL = 10h selects the query. BH = FFh, like CX = FFFFh, matches no expected answer, so a register
// that was left alone shows.
constexpr uint16_t kEgaQueryBx = 0xFF10;
constexpr uint16_t kEgaQueryCx = 0xFFFF;

// The codes 1A00h returns: active in BL, alternate in BH.
struct DisplayCombination {
  uint8_t active;
  uint8_t alternate;
};
struct EgaInformation {
  uint8_t mono;
  uint8_t memory;
  uint16_t switches;  // CX
};
// What one adapter is expected to answer. An empty optional means that the call must return its
// registers as they were passed.
struct IdentityCase {
  AdapterType adapter;
  std::optional<DisplayCombination> combination;
  std::optional<EgaInformation> ega;
};

// The two calls are independent: the EGAs answer only the second, the MCGA only the first, the VGA
// both.
const IdentityCase kIdentityCases[] = {
    {A::kMda, std::nullopt, std::nullopt},
    {A::kCga, std::nullopt, std::nullopt},
    {A::kEgaColor, std::nullopt, EgaInformation{0, 3, 0x0009}},
    {A::kEgaMono, std::nullopt, EgaInformation{1, 3, 0x000B}},
    {A::kVga, DisplayCombination{0x08, 0x00}, EgaInformation{0, 3, 0x0009}},
    {A::kMcga, DisplayCombination{0x0C, 0x00}, std::nullopt},
};

TEST(VideoIdentification, ReadDisplayCombinationIsAnsweredByVgaAndMcgaOnly) {
  for (const IdentityCase& c : kIdentityCases) {
    SCOPED_TRACE(AdapterName(c.adapter));
    VideoMachine pc(c.adapter);
    const Registers& r = pc.Video(0x1A00, kSentinelBx);
    if (c.combination) {
      EXPECT_EQ(r.al(), 0x1A);
      EXPECT_EQ(r.bl(), c.combination->active);
      EXPECT_EQ(r.bh(), c.combination->alternate);
    } else {
      // AL still 00h instead of 1Ah is how a program sees that the call is missing.
      EXPECT_EQ(r.ax, 0x1A00);
      EXPECT_EQ(r.bx, kSentinelBx);
    }
  }
}

TEST(VideoIdentification, EgaInformationIsAnsweredByEgaAndVgaOnly) {
  for (const IdentityCase& c : kIdentityCases) {
    SCOPED_TRACE(AdapterName(c.adapter));
    VideoMachine pc(c.adapter);
    const Registers& r = pc.Video(0x1200, kEgaQueryBx, kEgaQueryCx);
    if (c.ega) {
      EXPECT_EQ(r.bh(), c.ega->mono);
      EXPECT_EQ(r.bl(), c.ega->memory);
      EXPECT_EQ(r.cx, c.ega->switches);
    } else {
      EXPECT_EQ(r.bx, kEgaQueryBx);
      EXPECT_EQ(r.cx, kEgaQueryCx);
    }
  }
}

// BH follows the current mode: the same adapter gives 0 in the table above, where no mode was set
// first.
TEST(VideoIdentification, VgaInMode7ReportsMonochromeOperation) {
  VideoMachine pc(A::kVga);
  pc.SetMode(7);
  EXPECT_EQ(pc.Video(0x1200, kEgaQueryBx, kEgaQueryCx).bh(), 1);
  // The display combination describes the display, which has not changed.
  EXPECT_EQ(pc.Video(0x1A00).bl(), 0x08);
}

TEST(VideoIdentification, WrittenDisplayCombinationIsReadBack) {
  VideoMachine pc(A::kVga);
  // BX = 0108h is active 08h and alternate 01h. The alternate differs from the VGA's initial 00h,
  // so reading back 01h proves that the write was kept.
  EXPECT_EQ(pc.Video(0x1A01, 0x0108).al(), 0x1A);
  const Registers& r = pc.Video(0x1A00);
  EXPECT_EQ(r.bl(), 0x08);
  EXPECT_EQ(r.bh(), 0x01);
}

TEST(VideoIdentification, ShadowBufferCallNeedsAMultitasker) {
  {
    VideoMachine pc(A::kCga);
    // ES:DI goes in as the buffer the program would otherwise use, and comes back unchanged when
    // nothing shadows it.
    pc.r().es = kColorText;
    pc.r().di = 0x1234;
    const Registers& r = pc.Video(0xFE00);
    EXPECT_EQ(r.es, kColorText);
    EXPECT_EQ(r.di, 0x1234);
    EXPECT_EQ(r.ax, 0xFE00);
  }
  MachineConfig config = WithAdapter(A::kCga);
  config.multitasker = true;
  config.shadow_segment = 0x9000;
  VideoMachine pc(config);
  pc.r().es = kColorText;
  pc.r().di = 0x1234;
  const Registers& r = pc.Video(0xFE00);
  EXPECT_EQ(r.es, 0x9000);
  // DI went in as 1234h, so 0 shows that the whole pointer was replaced, giving 9000h:0000h.
  EXPECT_EQ(r.di, 0);
}

TEST(VideoIdentification, FunctionsTheBiosLacksReturnTheRegistersUnchanged) {
  struct Case {
    AdapterType adapter;
    uint16_t ax;
  };
  // Some rows lack the whole function, others only the subfunction: the VGA serves 11h and 13h,
  // but not with AL = 77h or 05h. For 1200h the BX loaded below makes BL 22h, not the 10h query.
  const Case cases[] = {
      {A::kVga, 0x1400},  {A::kVga, 0x5000},      {A::kVga, 0xFF00}, {A::kVga, 0x1B00},
      {A::kMda, 0x1003},  {A::kCga, 0x1130},      {A::kCga, 0x1112}, {A::kMcga, 0x1112},
      {A::kMcga, 0x1200}, {A::kEgaColor, 0x1A00}, {A::kVga, 0x1177}, {A::kVga, 0x1305},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AdapterName(c.adapter) + " AX=" + HexWord(c.ax));
    VideoMachine pc(c.adapter);
    pc.r().es = 0x1234;
    pc.r().bp = 0x5678;
    pc.r().si = 0x9ABC;
    pc.r().di = 0xDEF0;
    // A copy taken before the call, with the four registers that Video() is about to load already
    // filled in; ES, BP, SI and DI keep the values set above.
    const Registers before = [&] {
      Registers r = pc.r();
      r.ax = c.ax;
      r.bx = 0x1122;
      r.cx = 0x3344;
      r.dx = 0x5566;
      return r;
    }();
    // A font call such as 1112h could change the row count while returning every register intact,
    // so the BIOS data is compared too.
    const uint8_t mode = pc.Bda(bda::kVideoMode);
    const uint8_t rows = pc.Bda(bda::kRowsMinusOne);
    const Registers& after = pc.Video(before.ax, before.bx, before.cx, before.dx);
    EXPECT_EQ(after.ax, before.ax);
    EXPECT_EQ(after.bx, before.bx);
    EXPECT_EQ(after.cx, before.cx);
    EXPECT_EQ(after.dx, before.dx);
    EXPECT_EQ(after.es, before.es);
    EXPECT_EQ(after.bp, before.bp);
    EXPECT_EQ(after.si, before.si);
    EXPECT_EQ(after.di, before.di);
    EXPECT_EQ(pc.Bda(bda::kVideoMode), mode);
    EXPECT_EQ(pc.Bda(bda::kRowsMinusOne), rows);
  }
}

TEST(VideoIdentification, LightPenIsNeverDown) {
  VideoMachine pc(A::kCga);
  // AH goes in as 04h, so the 0 has to come from the BIOS.
  EXPECT_EQ(pc.Video(0x0400).ah(), 0);
}

}  // namespace
}  // namespace pc::testing
