/*
 * Keeps a constant table of modes for each adapter type and turns a chosen entry into the values a
 * mode set writes. FindMode picks the entry, VgaTextModeOn adapts a VGA text mode to the wanted
 * number of lines, and TimingFor, PlaneSetupFor and AttributeModeFor then derive register values
 * from the resulting ModeInfo. TextPages and TextPageLength do the page arithmetic for text grids.
 * Nothing here touches the machine or keeps changing state, so the functions can be called in any
 * order.
 */
#include "pc/bios/video_modes.h"

#include <algorithm>
#include <span>

namespace pc::video {

namespace {

// Page lengths are in bytes. The text ones equal what TextPageLength gives for 25 rows: 40 x 25 x
// 2 = 2000 becomes 0800h (2048), and 80 x 25 x 2 = 4000 becomes 1000h (4096).
constexpr uint16_t kPage40 = 0x0800;
constexpr uint16_t kPage80 = 0x1000;
constexpr uint16_t kPageCgaGraphics = 0x4000;
// Planar pages count the bytes of one plane, eight dots to a byte: 320 x 200 / 8 = 8000 fits in
// 2000h (8192), 640 x 350 / 8 = 28000 fits in 8000h (32768).
constexpr uint16_t kPage320x200x16 = 0x2000;
constexpr uint16_t kPage640x200x16 = 0x4000;
constexpr uint16_t kPage640x350 = 0x8000;
constexpr uint16_t kPage640x480 = 0xA000;
// One byte per dot: 320 x 200 = 64000 = FA00h, with no padding.
constexpr uint16_t kPage320x200x256 = 0xFA00;

constexpr uint8_t kPaletteNormal = 0x30;
constexpr uint8_t kPaletteHighRes = 0x3F;  // 640-dot graphics: white on black

constexpr uint16_t k200Lines = kScanLines200;
constexpr uint16_t k350Lines = kScanLines350;
constexpr uint16_t k400Lines = kScanLines400;
constexpr uint16_t k480Lines = 480;

constexpr uint16_t kBlockSize = 0x100;

using L = Layout;

// Mode control bytes of the CGA's modes (the MDA's mode 7 takes the 80-column one).
namespace mc = mode_control;
// The Bw bytes differ from their colour partners by the black-and-white bit alone, which is how
// modes 0 and 2 differ from 1 and 3.
constexpr uint8_t kMc40Bw = mc::kBlink | mc::kVideoEnable | mc::kBlackWhite;
constexpr uint8_t kMc40 = mc::kBlink | mc::kVideoEnable;
constexpr uint8_t kMc80Bw = kMc40Bw | mc::kHighResText;
constexpr uint8_t kMc80 = kMc40 | mc::kHighResText;
constexpr uint8_t kMc320 = mc::kBlink | mc::kVideoEnable | mc::kGraphics;
constexpr uint8_t kMc320Bw = kMc320 | mc::kBlackWhite;
// Unlike the other mode control bytes here, this one leaves the blink bit clear.
constexpr uint8_t kMc640 =
    mc::kHighResGraphics | mc::kVideoEnable | mc::kBlackWhite | mc::kGraphics;

// The modes of the CGA, which the later adapters keep (with taller cells in text).
constexpr ModeInfo Text40(uint8_t mode, uint8_t mc, uint8_t cell, uint16_t lines) {
  // The values are positional and must follow the field order of ModeInfo. The zeros are
  // graphics_pages and bits_per_dot, which text modes do not use; their page count comes from
  // TextPages.
  return {mode,    L::kText, 40,    25, cell,           kColorTextSegment,
          kPage40, 0,        lines, mc, kPaletteNormal, 0};
}
constexpr ModeInfo Text80(uint8_t mode, uint8_t mc, uint8_t cell, uint16_t lines) {
  return {mode,    L::kText, 80,    25, cell,           kColorTextSegment,
          kPage80, 0,        lines, mc, kPaletteNormal, 0};
}
// The cell height and line count must agree over the 25 rows: 25 x 14 = 350, 25 x 16 = 400.
constexpr ModeInfo Mono(uint8_t cell, uint16_t lines) {
  return {kMonoTextMode, L::kText, 80,    25,    cell,           kMonoTextSegment,
          kPage80,       0,        lines, kMc80, kPaletteNormal, 0};
}

// Forty columns of 8 dots make 320 dots. At 2 bits per dot a picture takes 320 x 200 / 4 = 16000
// bytes, so one page fills the 16K of CGA memory.
constexpr ModeInfo kCga4{
    4,      L::kCgaGraphics, 40, 25, kCell8, kColorTextSegment, kPageCgaGraphics, 1, k200Lines,
    kMc320, kPaletteNormal,  2};
constexpr ModeInfo kCga5{
    5,        L::kCgaGraphics, 40, 25, kCell8, kColorTextSegment, kPageCgaGraphics, 1, k200Lines,
    kMc320Bw, kPaletteNormal,  2};
// Twice the dots of mode 4 at half the bits, so the picture again takes 16000 bytes. The single
// bit per dot is what PlaneSetupFor tests to tell this mode from 4 and 5.
constexpr ModeInfo kCga6{
    6,      L::kCgaGraphics, 80, 25, kCell8, kColorTextSegment, kPageCgaGraphics, 1, k200Lines,
    kMc640, kPaletteHighRes, 1};

// The page count is the 64K window divided by the page length: 10000h / 2000h = 8 here, 4 for mode
// 0Eh and 2 for 0Fh and 10h. The two zeros after the line count are the CGA mode control and
// palette bytes, which FillDataArea stores as they stand.
constexpr ModeInfo kEgaD{0x0D, L::kPlanar, 40, 25, kCell8, kGraphicsSegment, kPage320x200x16,
                         8,    k200Lines,  0,  0,  4};
constexpr ModeInfo kEgaE{0x0E, L::kPlanar, 80, 25, kCell8, kGraphicsSegment, kPage640x200x16,
                         4,    k200Lines,  0,  0,  4};
constexpr ModeInfo kEgaF{0x0F,         L::kPlanar, 80,        25, kCell14, kGraphicsSegment,
                         kPage640x350, 2,          k350Lines, 0,  0,       1};
constexpr ModeInfo kEga10{0x10,         L::kPlanar, 80,        25, kCell14, kGraphicsSegment,
                          kPage640x350, 2,          k350Lines, 0,  0,       4};
// Thirty rows of 16 lines make the 480 lines, and a page of A000h bytes leaves no room for a
// second one in 64K.
constexpr ModeInfo kVga11{0x11,         L::kPlanar, 80,        30, kCell16, kGraphicsSegment,
                          kPage640x480, 1,          k480Lines, 0,  0,       1};
constexpr ModeInfo kVga12{0x12,         L::kPlanar, 80,        30, kCell16, kGraphicsSegment,
                          kPage640x480, 1,          k480Lines, 0,  0,       4};
constexpr ModeInfo kVga13{0x13, L::kLinear, 40, 25, kCell8, kGraphicsSegment, kPage320x200x256,
                          1,    k200Lines,  0,  0,  8};

// SetMode replaces any requested mode by mode 7 on this adapter, so its lookup finds this entry.
constexpr ModeInfo kMdaModes[] = {Mono(kCell14, k350Lines)};

constexpr ModeInfo kCgaModes[] = {Text40(0, kMc40Bw, kCell8, k200Lines),
                                  Text40(1, kMc40, kCell8, k200Lines),
                                  Text80(2, kMc80Bw, kCell8, k200Lines),
                                  Text80(3, kMc80, kCell8, k200Lines),
                                  kCga4,
                                  kCga5,
                                  kCga6};

// The EGA with an enhanced colour display shows text in 8x14 cells on 350 lines.
constexpr ModeInfo kEgaColorModes[] = {Text40(0, kMc40Bw, kCell14, k350Lines),
                                       Text40(1, kMc40, kCell14, k350Lines),
                                       Text80(2, kMc80Bw, kCell14, k350Lines),
                                       Text80(3, kMc80, kCell14, k350Lines),
                                       kCga4,
                                       kCga5,
                                       kCga6,
                                       kEgaD,
                                       kEgaE,
                                       kEga10};

constexpr ModeInfo kEgaMonoModes[] = {Mono(kCell14, k350Lines), kEgaF};

// The VGA and MCGA show text in 16-line cells on 400 lines.
constexpr ModeInfo kVgaModes[] = {Text40(0, kMc40Bw, kCell16, k400Lines),
                                  Text40(1, kMc40, kCell16, k400Lines),
                                  Text80(2, kMc80Bw, kCell16, k400Lines),
                                  Text80(3, kMc80, kCell16, k400Lines),
                                  kCga4,
                                  kCga5,
                                  kCga6,
                                  Mono(kCell16, k400Lines),
                                  kEgaD,
                                  kEgaE,
                                  kEgaF,
                                  kEga10,
                                  kVga11,
                                  kVga12,
                                  kVga13};

// Of the modes above 6, only 11h and 13h are offered; a request for another one makes FindMode
// return nullptr and SetMode leaves the screen as it was.
constexpr ModeInfo kMcgaModes[] = {Text40(0, kMc40Bw, kCell16, k400Lines),
                                   Text40(1, kMc40, kCell16, k400Lines),
                                   Text80(2, kMc80Bw, kCell16, k400Lines),
                                   Text80(3, kMc80, kCell16, k400Lines),
                                   kCga4,
                                   kCga5,
                                   kCga6,
                                   kVga11,
                                   kVga13};

std::span<const ModeInfo> ModesOf(AdapterType adapter) {
  switch (adapter) {
    case AdapterType::kMda:
      return kMdaModes;
    case AdapterType::kCga:
      return kCgaModes;
    case AdapterType::kEgaColor:
      return kEgaColorModes;
    case AdapterType::kEgaMono:
      return kEgaMonoModes;
    case AdapterType::kVga:
      return kVgaModes;
    case AdapterType::kMcga:
      return kMcgaModes;
  }
  // An adapter value outside the cases gets an empty list, so FindMode finds no mode for it.
  return {};
}

// Entries are indexed by 6845 register number. Register 01h is the displayed columns (28h = 40,
// 50h = 80), 06h the displayed rows (19h = 25) and 09h the cell height less one (07h for 8 lines).
constexpr TimingRegisters kTiming40{0x38, 0x28, 0x2D, 0x0A, 0x1F, 0x06, 0x19, 0x1C, 0x02, 0x07};
constexpr TimingRegisters kTiming80{0x71, 0x50, 0x5A, 0x0A, 0x1F, 0x06, 0x19, 0x1C, 0x02, 0x07};
// Graphics shows 64h = 100 rows of two lines each, 200 in all, which matches the two interleaved
// banks. The 6845 fetches two bytes per character, so 40 characters cover the 80 bytes of a line
// in both the 320-dot and the 640-dot modes.
constexpr TimingRegisters kTimingGraphics{0x38, 0x28, 0x2D, 0x0A, 0x7F,
                                          0x06, 0x64, 0x70, 0x02, 0x01};
// 0Dh means 14-line cells, and 25 rows of them give the 350 lines.
constexpr TimingRegisters kTimingMono{0x61, 0x50, 0x52, 0x0F, 0x19, 0x06, 0x19, 0x19, 0x02, 0x0D};

constexpr uint8_t kAttributeMode256 = 0x40;  // eight bits of colour per dot

}  // namespace

// The whole byte is compared, so the caller must strip the keep-memory bit first: SetMode turns
// 93h into 13h. The pointer refers to a constant table and stays valid for the life of the
// program.
const ModeInfo* FindMode(AdapterType adapter, uint8_t mode) {
  for (const ModeInfo& info : ModesOf(adapter)) {
    if (info.mode == mode) return &info;
  }
  return nullptr;
}

// Works on a copy, so the table entry keeps its 400-line form for the next mode set. The row count
// is left alone, as the cell height changes in step with the lines: 200 / 8 and 350 / 14 are both
// 25.
ModeInfo VgaTextModeOn(const ModeInfo& mode, uint16_t scan_lines) {
  ModeInfo shown = mode;
  // Must come before the line count is stored and the cell chosen, so that mode 7 asked for on 200
  // lines ends up with 350 lines and 14-line cells together.
  if (mode.monochrome() && scan_lines == k200Lines) scan_lines = k350Lines;
  shown.scan_lines = scan_lines;
  switch (scan_lines) {
    case k200Lines:
      shown.char_height = kCell8;
      break;
    case k350Lines:
      shown.char_height = kCell14;
      break;
    // Takes 400 lines, and gives any other count a 16-line cell too.
    default:
      shown.char_height = kCell16;
  }
  return shown;
}

uint8_t TextPages(AdapterType adapter, uint16_t page_length) {
  // Guards the division below; a page length of zero counts as a single page.
  if (page_length == 0) return 1;
  uint32_t window = 0;
  switch (adapter) {
    case AdapterType::kMda:
      window = 4 * 1024;
      break;
    case AdapterType::kCga:
      window = 16 * 1024;
      break;
    default:
      window = 32 * 1024;
  }
  // A CGA has 16K / 0800h = 8 pages of 40 columns and 16K / 1000h = 4 of 80. On a 32K window 40
  // columns would give 16, cut to the 8 cursor positions the data area holds; a page longer than
  // the window would give 0, raised to 1.
  return static_cast<uint8_t>(std::clamp<uint32_t>(window / page_length, 1, kMaxPages));
}

uint16_t TextPageLength(int cols, int rows) {
  const uint32_t bytes = static_cast<uint32_t>(cols * rows * 2);
  // Adding one less than a block before dividing rounds up, yet leaves exact multiples alone: 80 x
  // 50 x 2 = 8000 gives 8255 / 256 = 32 blocks, or 8192 bytes.
  return static_cast<uint16_t>((bytes + kBlockSize - 1) / kBlockSize * kBlockSize);
}

const TimingRegisters& TimingFor(const ModeInfo& mode) {
  // Tested first because mode 7 is also an 80-column text mode and would otherwise get the colour
  // timing.
  if (mode.monochrome()) return kTimingMono;
  if (!mode.text()) return kTimingGraphics;
  return mode.cols == 40 ? kTiming40 : kTiming80;
}

// The braces fill PlaneSetup in field order: map mask, memory mode, graphics mode, miscellaneous.
// ProgramPlanes writes the four values to the sequencer and graphics controller.
PlaneSetup PlaneSetupFor(const ModeInfo& mode) {
  using namespace graphics;
  using sequencer::kChain4;
  using sequencer::kExtendedMemory;
  using sequencer::kSequential;
  constexpr uint8_t kTextPlanes = 0x03;  // characters in plane 0, attributes in plane 1
  constexpr uint8_t kAllPlanes = 0x0F;
  constexpr uint8_t kCgaShift = 0x20;  // two-bit dots packed as the CGA packs them
  constexpr auto Map = [](uint8_t map) { return static_cast<uint8_t>(map << kMemoryMapShift); };
  switch (mode.layout) {
    case Layout::kText:
      // Odd/even addressing sends even bytes to plane 0 and odd ones to plane 1, so a program sees
      // character and attribute side by side. The sequencer and both graphics registers have to
      // agree on it, hence the missing kSequential and the two odd/even bits.
      return {kTextPlanes, kExtendedMemory, kOddEven,
              static_cast<uint8_t>(Map(mode.monochrome() ? kMapB000 : kMapB800) | kChainOddEven)};
    case Layout::kCgaGraphics:
      // Mode 6 needs no pairing of planes: one bit per dot lies in plane 0 alone, addressed
      // sequentially.
      if (mode.bits_per_dot == 1) {
        return {0x01, kExtendedMemory | kSequential, 0x00,
                static_cast<uint8_t>(Map(kMapB800) | kGraphicsMode)};
      }
      return {kTextPlanes, kExtendedMemory, kOddEven | kCgaShift,
              static_cast<uint8_t>(Map(kMapB800) | kChainOddEven | kGraphicsMode)};
    case Layout::kPlanar:
      return {kAllPlanes, kExtendedMemory | kSequential, 0x00,
              static_cast<uint8_t>(Map(kMapA000) | kGraphicsMode)};
    case Layout::kLinear:
      // Chaining uses the low two address bits to pick the plane, so all four must be open in the
      // map mask for each dot to be writable.
      return {kAllPlanes, kExtendedMemory | kSequential | kChain4, kShift256,
              static_cast<uint8_t>(Map(kMapA000) | kGraphicsMode)};
  }
  return {};
}

uint8_t AttributeModeFor(AdapterType adapter, const ModeInfo& mode) {
  // Must precede the general graphics test, which the 256-colour mode would also pass, losing its
  // eight-bit flag.
  if (mode.layout == Layout::kLinear) return attribute::kModeGraphics | kAttributeMode256;
  if (!mode.text()) return attribute::kModeGraphics;
  uint8_t value = attribute::kModeBlink;
  // The monochrome mode repeats the eighth dot on any adapter; colour text does so on the VGA
  // alone, so EGA colour text ends up with just the blink bit.
  if (mode.monochrome()) value |= attribute::kModeMonochrome | attribute::kModeLineGraphics;
  // The VGA's 9-dot text cells repeat the line-drawing characters' eighth dot.
  if (adapter == AdapterType::kVga) value |= attribute::kModeLineGraphics;
  return value;
}

}  // namespace pc::video
