// The bit planes behind the sequencer and graphics controller, on their own: each write
// mode with its rotate, function, set/reset and masks against plane bytes worked out by
// hand, the colour compare of read mode 1, and the addressing of odd/even and chain-4.
#include "pc/video/planar_memory.h"

#include <gtest/gtest.h>

#include <array>

namespace pc {
namespace {

using Planes = std::array<uint8_t, PlanarMemory::kPlaneCount>;

// Plane bytes at offset 0 before each write, and so the latches after the read that loads
// them: bit by bit, dots of colour 7, 3, 5, 1, E, A, C and 8 from the left.
constexpr Planes kLatched{0xF0, 0xCC, 0xAA, 0x0F};

// Every test starts from the state that Reset sets up. Tests that write several times to offset 0
// call Reset again, because each write changes the bytes the next case starts from.
class PlanarMemoryTest : public ::testing::Test {
 protected:
  PlanarMemoryTest() { Reset(); }
  // Assigning a new object drops registers and latches of the case before. Then all four planes
  // are writable, addressing is sequential, and the known bytes are at offset 0. The latches do
  // not hold those bytes until a test calls Read(0).
  void Reset() {
    planes = PlanarMemory{};
    planes.set_sequencer(sequencer::kMemoryMode, sequencer::kSequential);
    planes.set_sequencer(sequencer::kMapMask, 0x0F);
    planes.set_graphics(graphics::kMode, 0x00);
    planes.set_graphics(graphics::kMiscellaneous, 0x05);
    for (int p = 0; p < PlanarMemory::kPlaneCount; ++p) planes.SetPlaneByte(p, 0, kLatched[p]);
  }
  // Collects the bytes through PlaneByte and not Read, since Read would load the latches and
  // depend on the read mode.
  Planes At(uint32_t offset) const {
    Planes out{};
    for (int p = 0; p < PlanarMemory::kPlaneCount; ++p) out[p] = planes.PlaneByte(p, offset);
    return out;
  }
  PlanarMemory planes;
};

TEST_F(PlanarMemoryTest, WriteModesCombineDataLatchesAndMasks) {
  struct Case {
    const char* name;
    uint8_t write_mode;
    uint8_t rotate;  // data rotate register: count and function
    uint8_t set_reset, enable_set_reset;
    uint8_t bit_mask;
    uint8_t map_mask;
    uint8_t value;
    Planes expected;
  };
  // The function shares the data rotate register with the rotate count, so it is shifted above the
  // count; kAnd | 3 means AND together with a rotation by three.
  constexpr uint8_t kAnd = graphics::kFunctionAnd << graphics::kFunctionShift;
  constexpr uint8_t kOr = graphics::kFunctionOr << graphics::kFunctionShift;
  constexpr uint8_t kXor = graphics::kFunctionXor << graphics::kFunctionShift;
  // Two rows worked out. Bit mask 0Fh, data 5Ah, plane 0: 5Ah & 0Fh = 0Ah, joined with the latch's
  // F0h & F0h = F0h, gives FAh. Mode 3, data 0Fh rotated by four: F0h & 3Ch = 30h becomes the
  // mask; plane 0 has set/reset 0 and goes from F0h to C0h, plane 1 has 1 and goes from CCh to
  // FCh.
  const Case cases[] = {
      {"0: the byte to every plane", 0, 0, 0, 0, 0xFF, 0x0F, 0x5A, {0x5A, 0x5A, 0x5A, 0x5A}},
      {"0: bit mask keeps latched bits", 0, 0, 0, 0, 0x0F, 0x0F, 0x5A, {0xFA, 0xCA, 0xAA, 0x0A}},
      {"0: rotated right by four", 0, 4, 0, 0, 0xFF, 0x0F, 0x5A, {0xA5, 0xA5, 0xA5, 0xA5}},
      {"0: set/reset where enabled", 0, 0, 0x01, 0x05, 0xFF, 0x0F, 0x5A, {0xFF, 0x5A, 0x00, 0x5A}},
      {"0: AND with the latches", 0, kAnd, 0, 0, 0xFF, 0x0F, 0x3C, {0x30, 0x0C, 0x28, 0x0C}},
      {"0: OR with the latches", 0, kOr, 0, 0, 0xFF, 0x0F, 0x3C, {0xFC, 0xFC, 0xBE, 0x3F}},
      {"0: XOR with the latches", 0, kXor, 0, 0, 0xFF, 0x0F, 0x3C, {0xCC, 0xF0, 0x96, 0x33}},
      {"0: XOR under a bit mask", 0, kXor, 0, 0, 0xC0, 0x0F, 0xFF, {0x30, 0x0C, 0x6A, 0xCF}},
      {"0: map mask spares planes", 0, 0, 0, 0, 0xFF, 0x05, 0x5A, {0x5A, 0xCC, 0x5A, 0x0F}},
      {"1: the latches, mask ignored", 1, kXor, 0, 0, 0x00, 0x0F, 0x00, kLatched},
      {"2: colour bits, bit mask", 2, 0, 0, 0, 0x81, 0x0F, 0x09, {0xF1, 0x4C, 0x2A, 0x8F}},
      {"2: colour ANDed, no rotate", 2, kAnd | 3, 0, 0, 0xFF, 0x0F, 0x05, {0xF0, 0x00, 0xAA, 0x00}},
      {"3: set/reset under data", 3, 0, 0x06, 0, 0xFF, 0x0F, 0xF0, {0x00, 0xFC, 0xFA, 0x0F}},
      {"3: rotated data and mask", 3, 4, 0x06, 0x0F, 0x3C, 0x0F, 0x0F, {0xC0, 0xFC, 0xBA, 0x0F}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    planes.Read(0);  // loads the latches
    planes.set_graphics(graphics::kMode, c.write_mode);
    planes.set_graphics(graphics::kDataRotate, c.rotate);
    planes.set_graphics(graphics::kSetReset, c.set_reset);
    planes.set_graphics(graphics::kEnableSetReset, c.enable_set_reset);
    planes.set_graphics(graphics::kBitMask, c.bit_mask);
    planes.set_sequencer(sequencer::kMapMask, c.map_mask);
    // The read that filled the latches came first, because the write mixes its data with them and
    // not with the bytes then in memory.
    planes.Write(0, c.value);
    EXPECT_EQ(At(0), c.expected);
  }
}

TEST_F(PlanarMemoryTest, WriteModeOneCopiesTheLatchesElsewhere) {
  planes.Read(0);
  planes.set_graphics(graphics::kMode, 1);
  planes.set_sequencer(sequencer::kMapMask, 0x0B);  // plane 2 keeps its byte
  planes.SetPlaneByte(2, 0x1234, 0x77);
  // In write mode 1 the data byte is ignored: the latches loaded from offset 0 are stored here in
  // planes 0, 1 and 3.
  planes.Write(0x1234, 0x00);
  EXPECT_EQ(At(0x1234), (Planes{0xF0, 0xCC, 0x77, 0x0F}));
  EXPECT_EQ(At(0), kLatched);
}

TEST_F(PlanarMemoryTest, ReadModeZeroGivesTheSelectedPlaneAndLoadsEveryLatch) {
  for (uint8_t map = 0; map < PlanarMemory::kPlaneCount; ++map) {
    planes.set_graphics(graphics::kReadMapSelect, map);
    EXPECT_EQ(planes.Peek(0), kLatched[map]);
    EXPECT_EQ(planes.Read(0), kLatched[map]);
  }
  // A read returns one plane's byte but fills all four latches, whichever plane is selected.
  for (int p = 0; p < PlanarMemory::kPlaneCount; ++p) EXPECT_EQ(planes.latch(p), kLatched[p]);
}

// Read mode 1 returns a bit per dot, set where the dot's colour equals the compare value in every
// plane that is cared about. Compare 6 with care 7 finds only colour E, the fifth dot, whose low
// three bits are 6: bit 3, or 08h.
TEST_F(PlanarMemoryTest, ReadModeOneComparesEveryCaredPlane) {
  struct Case {
    uint8_t compare, care;
    uint8_t expected;
  };
  const Case cases[] = {
      {0x07, 0x0F, 0x80},                      // only the leftmost dot is colour 7
      {0x0A, 0x0F, 0x04}, {0x07, 0x07, 0x80},  // plane 3 ignored: E has 6 in its low planes, not 7
      {0x06, 0x07, 0x08}, {0x01, 0x01, 0xF0},  // plane 0 alone
      {0x00, 0x00, 0xFF},                      // nothing cared about: every dot matches
  };
  planes.set_graphics(graphics::kMode, graphics::kReadMode1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "compare " << int{c.compare} << " care " << int{c.care});
    planes.set_graphics(graphics::kColorCompare, c.compare);
    planes.set_graphics(graphics::kColorDontCare, c.care);
    EXPECT_EQ(planes.Read(0), c.expected);
  }
}

TEST_F(PlanarMemoryTest, OddEvenSendsEvenAddressesToPlanesZeroAndTwo) {
  // Clears the sequential bit, so that address bit 0 chooses between even and odd planes. All
  // planes stay enabled in the map mask, which is why each write reaches two of them.
  planes.set_sequencer(sequencer::kMemoryMode, 0x00);
  planes.set_graphics(graphics::kMode, graphics::kOddEven);
  planes.Write(0x10, 0x11);
  planes.Write(0x11, 0x22);
  EXPECT_EQ(At(0x10), (Planes{0x11, 0x00, 0x11, 0x00}));
  EXPECT_EQ(At(0x11), (Planes{0x00, 0x22, 0x00, 0x22}));
  // On reads, address bit 0 takes the place of the low bit of the selected map: with 2 selected,
  // an even address reads plane 2 and an odd one plane 3.
  planes.set_graphics(graphics::kReadMapSelect, 2);
  EXPECT_EQ(planes.Read(0x10), 0x11);  // plane 2
  EXPECT_EQ(planes.Read(0x11), 0x22);  // plane 3
}

TEST_F(PlanarMemoryTest, ChainFourPicksThePlaneByTheLowAddressBits) {
  planes.set_sequencer(sequencer::kMemoryMode, sequencer::kSequential | sequencer::kChain4);
  // The low two address bits choose the plane and the rest, divided by four, the offset. Address
  // 406 is plane 2 at offset 101, where the seventh write put 7.
  for (uint32_t dot = 0; dot < 8; ++dot) planes.Write(400 + dot, static_cast<uint8_t>(dot + 1));
  EXPECT_EQ(At(100), (Planes{1, 2, 3, 4}));
  EXPECT_EQ(At(101), (Planes{5, 6, 7, 8}));
  EXPECT_EQ(planes.Read(406), 7);
}

TEST_F(PlanarMemoryTest, RegistersOutsideTheirFilesReadOpenBus) {
  // An index equal to the register count is one past the last register. The value written there
  // must not come back: the read gives FFh.
  planes.set_sequencer(sequencer::kRegisterCount, 0x12);
  planes.set_graphics(graphics::kRegisterCount, 0x34);
  EXPECT_EQ(planes.sequencer(sequencer::kRegisterCount), 0xFF);
  EXPECT_EQ(planes.graphics(graphics::kRegisterCount), 0xFF);
  EXPECT_EQ(planes.sequencer(0xFF), 0xFF);
}

}  // namespace
}  // namespace pc
