// The EGA's and VGA's bit planes as programs reach them: the sequencer and graphics
// controller ports (read back on the VGA only), A0000h answered by the planes in the
// 16-colour modes and by plain memory elsewhere, the CPU's own string instructions through
// the latches, and the 256-colour mode's chained and unchained views of one memory.
#include <gtest/gtest.h>

#include <vector>

#include "pc/cpu/native.h"
#include "tests/bios/video_test_support.h"

namespace pc::testing {
namespace {

using A = AdapterType;

constexpr LinearAddress kPlanesAt{0xA0000};
constexpr uint8_t kProbeVector = 0x60;
constexpr FarPtr kProbeCode{0x1000, 0x0000};

void Sequencer(VideoMachine& pc, uint8_t index, uint8_t value) {
  pc.m.cpu().Out(video_port::kSequencerIndex, index);
  pc.m.cpu().Out(video_port::kSequencerData, value);
}

void Graphics(VideoMachine& pc, uint8_t index, uint8_t value) {
  pc.m.cpu().Out(video_port::kGraphicsIndex, index);
  pc.m.cpu().Out(video_port::kGraphicsData, value);
}

// Runs the bytes as an interrupt handler, as a program's own code.
void RunProgram(VideoMachine& pc, const std::vector<uint8_t>& bytes) {
  CodeArea code(pc.m, kProbeCode, 0x100);
  pc.m.memory().WriteFarPtr(VectorAddress(kProbeVector), code.Place(bytes));
  pc.Int(kProbeVector);
}

TEST(VideoPlanes, RegistersReadBackOnTheVgaOnly) {
  for (const A adapter : {A::kVga, A::kEgaColor, A::kEgaMono}) {
    SCOPED_TRACE(AdapterName(adapter));
    VideoMachine pc(adapter);
    Cpu& cpu = pc.m.cpu();
    Sequencer(pc, sequencer::kMapMask, 0x05);
    Graphics(pc, graphics::kBitMask, 0x3C);
    cpu.Out(video_port::kMiscOutput, 0x63);
    const bool vga = adapter == A::kVga;
    EXPECT_EQ(cpu.In(video_port::kSequencerIndex), vga ? sequencer::kMapMask : 0xFF);
    EXPECT_EQ(cpu.In(video_port::kSequencerData), vga ? 0x05 : 0xFF);
    EXPECT_EQ(cpu.In(video_port::kGraphicsIndex), vga ? graphics::kBitMask : 0xFF);
    EXPECT_EQ(cpu.In(video_port::kGraphicsData), vga ? 0x3C : 0xFF);
    if (vga) {
      EXPECT_EQ(cpu.In(video_port::kMiscRead), 0x63);
    }
    // Write-only or not, the registers act.
    EXPECT_EQ(pc.m.video().planes().sequencer(sequencer::kMapMask), 0x05);
    EXPECT_EQ(pc.m.video().planes().graphics(graphics::kBitMask), 0x3C);
  }
}

TEST(VideoPlanes, OnlyThePlanarModesPutThePlanesAtA0000h) {
  struct Case {
    A adapter;
    uint8_t mode;
    bool planes;
  };
  const Case cases[] = {
      {A::kVga, 0x03, false},     {A::kVga, 0x04, false},      {A::kVga, 0x06, false},
      {A::kVga, 0x0D, true},      {A::kVga, 0x0E, true},       {A::kVga, 0x10, true},
      {A::kVga, 0x11, true},      {A::kVga, 0x12, true},       {A::kVga, 0x13, false},
      {A::kEgaColor, 0x10, true}, {A::kEgaColor, 0x03, false}, {A::kEgaMono, 0x0F, true},
      {A::kEgaMono, 0x07, false}, {A::kMcga, 0x11, false},     {A::kMcga, 0x13, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AdapterName(c.adapter) + " mode " + HexByte(c.mode));
    VideoMachine pc(c.adapter);
    pc.SetMode(c.mode);
    EXPECT_EQ(pc.m.memory().KindAt(kPlanesAt) == PageKind::kDevice, c.planes);
    EXPECT_EQ(pc.m.video().PlanesMapped(), c.planes);
    // Text memory stays plain in every mode.
    EXPECT_EQ(pc.m.memory().KindAt(LinearAddress(0xB8000)) == PageKind::kDevice, false);
  }
}

TEST(VideoPlanes, CpuWritesReachThePlanesTheMapMaskEnables) {
  VideoMachine pc(A::kVga);
  pc.SetMode(0x12);
  Memory& mem = pc.m.memory();
  Sequencer(pc, sequencer::kMapMask, 0x06);
  mem.WriteByte(kPlanesAt + 0x10, 0x81);
  Sequencer(pc, sequencer::kMapMask, 0x0F);
  const VideoAdapter& video = pc.m.video();
  EXPECT_EQ(video.PlaneByte(0, 0x10), 0x00);
  EXPECT_EQ(video.PlaneByte(1, 0x10), 0x81);
  EXPECT_EQ(video.PlaneByte(2, 0x10), 0x81);
  EXPECT_EQ(video.PlaneByte(3, 0x10), 0x00);
  Graphics(pc, graphics::kReadMapSelect, 2);
  EXPECT_EQ(mem.ReadByte(kPlanesAt + 0x10), 0x81);
  Graphics(pc, graphics::kReadMapSelect, 3);
  EXPECT_EQ(mem.ReadByte(kPlanesAt + 0x10), 0x00);
}

// The classic screen-to-screen copy: write mode 1 and REP MOVSB move all four planes a byte
// at a time, each read loading the latches that the next write stores.
TEST(VideoPlanes, RepMovsbInWriteModeOneCopiesEveryPlane) {
  VideoMachine pc(A::kVga);
  pc.SetMode(0x12);
  Memory& mem = pc.m.memory();
  for (uint8_t p = 0; p < 4; ++p) {
    Sequencer(pc, sequencer::kMapMask, static_cast<uint8_t>(1 << p));
    for (uint8_t i = 0; i < 80; ++i) mem.WriteByte(kPlanesAt + i, static_cast<uint8_t>(p * 80 + i));
  }
  Sequencer(pc, sequencer::kMapMask, 0x0F);
  RunProgram(pc, {
                     0xBA, 0xCE, 0x03,  // MOV DX,3CEh
                     0xB8, 0x05, 0x01,  // MOV AX,0105h: write mode 1
                     0xEF,              // OUT DX,AX
                     0xB8, 0x00, 0xA0,  // MOV AX,A000h
                     0x8E, 0xD8,        // MOV DS,AX
                     0x8E, 0xC0,        // MOV ES,AX
                     0x31, 0xF6,        // XOR SI,SI
                     0xBF, 0x20, 0x03,  // MOV DI,800: line 10
                     0xB9, 0x50, 0x00,  // MOV CX,80
                     0xFC,              // CLD
                     0xF3, 0xA4,        // REP MOVSB
                     0xB8, 0x05, 0x00,  // MOV AX,0005h: write mode 0
                     0xEF,              // OUT DX,AX
                     0xCF,              // IRET
                 });
  const VideoAdapter& video = pc.m.video();
  for (int p = 0; p < 4; ++p) {
    for (uint32_t i = 0; i < 80; ++i) {
      ASSERT_EQ(video.PlaneByte(p, 800 + i), static_cast<uint8_t>(p * 80 + i)) << "plane " << p << " byte " << i;
    }
  }
}

TEST(VideoPlanes, RepStoswWritesEachByteThroughTheRegisters) {
  VideoMachine pc(A::kEgaColor);
  pc.SetMode(0x10);
  Graphics(pc, graphics::kMode, 2);        // each byte a colour
  Graphics(pc, graphics::kBitMask, 0xF0);  // the left four dots only
  RunProgram(pc, {
                     0xB8, 0x00, 0xA0,  // MOV AX,A000h
                     0x8E, 0xC0,        // MOV ES,AX
                     0x31, 0xFF,        // XOR DI,DI
                     0xB8, 0x0C, 0x03,  // MOV AX,030Ch: colour 12, then colour 3
                     0xB9, 0x08, 0x00,  // MOV CX,8 (16 bytes)
                     0xFC,              // CLD
                     0xF3, 0xAB,        // REP STOSW
                     0xCF,              // IRET
                 });
  const VideoAdapter& video = pc.m.video();
  for (uint32_t i = 0; i < 16; ++i) {
    const uint8_t color = (i % 2 == 0) ? 0x0C : 0x03;
    for (int p = 0; p < 4; ++p) {
      EXPECT_EQ(video.PlaneByte(p, i), ((color >> p) & 1) ? 0xF0 : 0x00)
          << "byte " << i << " plane " << p;
    }
  }
  EXPECT_EQ(video.PlaneByte(0, 16), 0x00);
}

TEST(VideoPlanes, TheChainedModeShowsTheSameMemoryUnchained) {
  VideoMachine pc(A::kVga);
  pc.SetMode(0x13);
  Memory& mem = pc.m.memory();
  const VideoAdapter& video = pc.m.video();
  // Chained: plain memory, one byte a dot, and the planes see dot n at plane n % 4, n / 4.
  EXPECT_NE(mem.PlainRam(kPlanesAt.value(), 0x10000), nullptr);
  const uint32_t dot = 7 * 320 + 13;
  mem.WriteByte(kPlanesAt + dot, 0x2A);
  EXPECT_EQ(video.PlaneByte(dot % 4, dot / 4), 0x2A);

  // Chain-4 off: the same dot where an unchained program looks for it.
  Sequencer(pc, sequencer::kMemoryMode, sequencer::kExtendedMemory | sequencer::kSequential);
  EXPECT_EQ(mem.KindAt(kPlanesAt), PageKind::kDevice);
  Graphics(pc, graphics::kReadMapSelect, dot % 4);
  EXPECT_EQ(mem.ReadByte(kPlanesAt + dot / 4), 0x2A);
  // Four dots in one write, then chained again: the linear view has them.
  Sequencer(pc, sequencer::kMapMask, 0x0F);
  mem.WriteByte(kPlanesAt + 100, 0x55);
  Sequencer(pc, sequencer::kMemoryMode,
            sequencer::kExtendedMemory | sequencer::kSequential | sequencer::kChain4);
  EXPECT_NE(mem.PlainRam(kPlanesAt.value(), 0x10000), nullptr);
  for (uint32_t n = 400; n < 404; ++n) EXPECT_EQ(mem.ReadByte(kPlanesAt + n), 0x55) << n;
  EXPECT_EQ(mem.ReadByte(kPlanesAt + dot), 0x2A);
}

// A mode set from the planar modes back to text gives A0000h back as it was.
TEST(VideoPlanes, LeavingAPlanarModeGivesThePagesBack) {
  VideoMachine pc(A::kVga);
  pc.SetMode(0x12);
  pc.SetMode(0x03);
  Memory& mem = pc.m.memory();
  EXPECT_EQ(mem.KindAt(kPlanesAt), PageKind::kRam);
  EXPECT_EQ(mem.KindAt(LinearAddress(0xB0000)), PageKind::kVideo);
  // The 128 KiB map takes both windows, and gives both back.
  Graphics(pc, graphics::kMiscellaneous, graphics::kGraphicsMode);
  EXPECT_EQ(mem.KindAt(LinearAddress(0xBF000)), PageKind::kDevice);
  Graphics(pc, graphics::kMiscellaneous, 0x0E);
  EXPECT_EQ(mem.KindAt(LinearAddress(0xBF000)), PageKind::kVideo);
  EXPECT_EQ(mem.KindAt(kPlanesAt), PageKind::kRam);
}

}  // namespace
}  // namespace pc::testing
