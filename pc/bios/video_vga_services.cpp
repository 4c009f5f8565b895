// The INT 10h functions of the VGA and MCGA BIOS beyond the EGA's: reading the palette
// registers back (10h AL = 07h-09h), colour pages (13h, 1Ah), the colour table (DAC:
// 10h, 12h, 15h, 17h, 18h, 19h, 1Bh) and the functionality and state information (1Bh).
#include <array>

#include "pc/bios/bios_data_area.h"
#include "pc/bios/video_colors.h"
#include "pc/bios/video_services.h"
#include "pc/machine.h"

namespace pc {

using video::VideoState;

namespace {

// Function 10h, VGA and MCGA.
constexpr uint8_t kReadPaletteRegister = 0x07;
constexpr uint8_t kReadOverscan = 0x08;
constexpr uint8_t kReadAllPalette = 0x09;
constexpr uint8_t kSetColor = 0x10;
constexpr uint8_t kSetColorBlock = 0x12;
constexpr uint8_t kColorPage = 0x13;
constexpr uint8_t kReadColor = 0x15;
constexpr uint8_t kReadColorBlock = 0x17;
constexpr uint8_t kSetPelMask = 0x18;
constexpr uint8_t kReadPelMask = 0x19;
constexpr uint8_t kReadColorPage = 0x1A;
constexpr uint8_t kSumToGray = 0x1B;
constexpr uint8_t kPaletteRegisters = 16;
// A DAC component is six bits wide, so its values run from 0 to 63.
constexpr uint8_t kComponentMask = 0x3F;
// 13h: BL = 00h chooses the paging (BH 0: four pages of 64, 1: sixteen of 16), 01h a page.
constexpr uint8_t kSelectPaging = 0x00;
constexpr uint8_t kPagingSixteen = 0x80;  // attribute mode register bit 7
constexpr uint8_t kColorSelectRegister = 0x14;

// Function 1Bh.
constexpr uint8_t kStateAnswered = 0x1B;
constexpr uint16_t kStateSize = 64;

namespace state {
// Offsets into the caller's buffer, packed without alignment: the cursor words start at 0Bh and
// take 16 bytes, so the cursor shape follows directly at 1Bh.
constexpr uint16_t kFunctionality = 0x00;  // dword
constexpr uint16_t kMode = 0x04;
constexpr uint16_t kColumns = 0x05;  // word
constexpr uint16_t kPageLength = 0x07;
constexpr uint16_t kPageOffset = 0x09;
constexpr uint16_t kCursors = 0x0B;  // 8 words
constexpr uint16_t kCursorShape = 0x1B;
constexpr uint16_t kActivePage = 0x1D;
constexpr uint16_t kCrtcBase = 0x1E;
constexpr uint16_t kModeControl = 0x20;
constexpr uint16_t kPalette = 0x21;
constexpr uint16_t kRows = 0x22;
constexpr uint16_t kCharHeight = 0x23;
constexpr uint16_t kActiveDisplay = 0x25;
constexpr uint16_t kAlternateDisplay = 0x26;
constexpr uint16_t kColorCount = 0x27;
constexpr uint16_t kPages = 0x29;
constexpr uint16_t kScanLines = 0x2A;
constexpr uint16_t kFlags = 0x2D;
constexpr uint16_t kMemory = 0x31;
// Scan line codes.
constexpr uint8_t kLines200 = 0;
constexpr uint8_t kLines350 = 1;
constexpr uint8_t kLines400 = 2;
constexpr uint8_t kLines480 = 3;
// Flags.
constexpr uint8_t kGraySumming = 0x02;
constexpr uint8_t kMonoDisplay = 0x04;
constexpr uint8_t kNoDefaultPalette = 0x08;
constexpr uint8_t kCursorEmulation = 0x10;
constexpr uint8_t kBlinking = 0x20;
constexpr uint8_t kMemory256K = 0x03;
constexpr uint8_t kMemory64K = 0x00;
}  // namespace state

using video::vga_flags::kGraySumming;
using video::vga_flags::kMonoDisplay;
using video::vga_flags::kNoDefaultPalette;

// The static functionality table: modes 00h-07h and 0Dh-13h on the VGA, the MCGA's
// modes, the scan line counts, font blocks and the functions each BIOS has.
constexpr std::array<uint8_t, 16> kVgaFunctionality{0xFF, 0xE0, 0x0F, 0,    0, 0, 0, 0x07,
                                                    0x08, 0x02, 0xFF, 0x0E, 0, 0, 0, 0};
constexpr std::array<uint8_t, 16> kMcgaFunctionality{0x7F, 0x00, 0x0A, 0,    0, 0, 0, 0x04,
                                                     0x04, 0x01, 0x5E, 0x0C, 0, 0, 0, 0};

}  // namespace

// The attribute controller takes index and data through one port, switched by an internal
// flip-flop, and reading the input status register makes the next write an index. Selecting a
// register with the palette address source bit clear opens the palette registers to the CPU but
// blanks the display, so the method must end by setting that bit again.
uint8_t VideoServices::ReadAttributeRegister(uint8_t index) {
  Cpu& cpu = m_.cpu();
  // The status register sits at a different port on colour and monochrome CRT controllers, so the
  // base has to match the current one or the flip-flop isn't reset.
  const uint16_t base =
      m_.video().HasColorCrtc() ? video_port::kColorCrtcIndex : video_port::kMonoCrtcIndex;
  cpu.In(static_cast<uint16_t>(base + video_port::kStatusFromBase));
  cpu.Out(video_port::kAttributeController, index);
  const uint8_t value = cpu.In(video_port::kAttributeRead);
  // The index write left the flip-flop expecting data. Without this second reset, the next write
  // would be stored in the register just read instead of being taken as an index.
  cpu.In(static_cast<uint16_t>(base + video_port::kStatusFromBase));
  cpu.Out(video_port::kAttributeController, attribute::kPaletteAddressSource);
  return value;
}

// With summing on, all three components are replaced by one gray before they go out. The DAC
// expects red, green and blue in that order after its index, so the three data writes must stay
// together and in sequence.
void VideoServices::WriteColor(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  Cpu& cpu = m_.cpu();
  if (SumsToGray()) red = green = blue = video::GraySum({red, green, blue});
  cpu.Out(video_port::kDacWriteIndex, index);
  cpu.Out(video_port::kDacData, red & kComponentMask);
  cpu.Out(video_port::kDacData, green & kComponentMask);
  cpu.Out(video_port::kDacData, blue & kComponentMask);
}

bool VideoServices::SumsToGray() {
  return (m_.memory().ReadByte(bda::At(bda::kVgaFlags)) & kGraySumming) != 0;
}

// The DAC hands out red, green and blue on successive reads of one port. A braced list is
// evaluated left to right, which keeps the components in order; as function arguments the reads
// would have no fixed order.
std::array<uint8_t, 3> VideoServices::ReadColor(uint8_t index) {
  Cpu& cpu = m_.cpu();
  cpu.Out(video_port::kDacReadIndex, index);
  return {cpu.In(video_port::kDacData), cpu.In(video_port::kDacData), cpu.In(video_port::kDacData)};
}

// Returns without touching the table when the flags say mode sets leave colours alone. The summing
// flag is read once, before the loop, and applies to the whole load.
void VideoServices::LoadDefaultColors(const video::ModeInfo& info) {
  if (m_.memory().ReadByte(bda::At(bda::kVgaFlags)) & kNoDefaultPalette) return;
  const bool gray = SumsToGray();
  auto load = [&](int index, Rgb rgb) {
    if (gray) rgb.fill(video::GraySum(rgb));
    m_.video().set_dac_color(static_cast<uint8_t>(index), rgb);
  };
  // Straight into the table: the time this takes is part of what the mode set costs.
  // The MCGA has no palette registers: its text and CGA modes take the first 16 entries
  // of the 256-colour table directly, so every mode set loads it whole.
  if (info.layout == video::Layout::kLinear || m_.video().type() == AdapterType::kMcga) {
    const auto& table = video::Default256Colors();
    for (int i = 0; i < kDacEntries; ++i) load(i, table[static_cast<size_t>(i)]);
  } else {
    // Fills only the first kEgaColors entries; those above keep what they held before the mode
    // set.
    for (int i = 0; i < video::kEgaColors; ++i) load(i, video::EgaColor(static_cast<uint8_t>(i)));
  }
}

// True means the subfunction belongs to this adapter, even if its arguments led to no change;
// false means the adapter lacks it. On the MCGA the attribute register, colour page and mask cases
// return false before touching a port or register, while the colour table cases work on both
// adapters.
bool VideoServices::VgaPaletteFunction() {
  Registers& r = m_.regs();
  Memory& mem = m_.memory();
  const bool vga = m_.video().type() == AdapterType::kVga;
  switch (r.al()) {
    case kReadPaletteRegister:
      if (!vga) return false;
      // A BL of 16 or more leaves BH as it was, yet the call still counts as handled.
      if (r.bl() < kPaletteRegisters) r.set_bh(ReadAttributeRegister(r.bl()));
      return true;
    case kReadOverscan:
      if (!vga) return false;
      r.set_bh(ReadAttributeRegister(attribute::kOverscan));
      return true;
    case kReadAllPalette: {
      if (!vga) return false;
      // The caller's buffer at ES:DX needs 17 bytes: the 16 palette registers in order, then the
      // overscan colour.
      FarPtr at(r.es, r.dx);
      for (uint8_t i = 0; i < kPaletteRegisters; ++i) {
        mem.WriteByte(at, ReadAttributeRegister(i));
        at = at + 1;
      }
      mem.WriteByte(at, ReadAttributeRegister(attribute::kOverscan));
      return true;
    }
    case kSetColor:
      WriteColor(static_cast<uint8_t>(r.bx), r.dh(), r.ch(), r.cl());
      return true;
    case kSetColorBlock: {
      FarPtr at(r.es, r.dx);
      // The cast to a byte wraps the entry number at 256: BX = 250 and CX = 10 write entries 250
      // to 255, then 0 to 3. CX = 0 writes nothing. The source holds three bytes an entry, in red,
      // green, blue order.
      for (uint16_t i = 0; i < r.cx; ++i) {
        const uint8_t red = mem.ReadByte(at);
        const uint8_t green = mem.ReadByte(at + 1);
        const uint8_t blue = mem.ReadByte(at + 2);
        WriteColor(static_cast<uint8_t>(r.bx + i), red, green, blue);
        at = at + 3;
      }
      return true;
    }
    case kReadColor: {
      // The whole colour is read before any register changes; red returns in DH, green in CH and
      // blue in CL, the same registers kSetColor takes them from.
      const auto c = ReadColor(static_cast<uint8_t>(r.bx));
      r.set_dh(c[0]);
      r.set_ch(c[1]);
      r.set_cl(c[2]);
      return true;
    }
    case kReadColorBlock: {
      FarPtr at(r.es, r.dx);
      // Stores three bytes an entry in the layout kSetColorBlock reads, so a block saved here can
      // be passed back to it. Entry numbers wrap in the same way.
      for (uint16_t i = 0; i < r.cx; ++i) {
        for (uint8_t v : ReadColor(static_cast<uint8_t>(r.bx + i))) {
          mem.WriteByte(at, v);
          at = at + 1;
        }
      }
      return true;
    }
    case kSetPelMask:
      if (!vga) return false;
      m_.cpu().Out(video_port::kDacMask, r.bl());
      return true;
    case kReadPelMask:
      if (!vga) return false;
      r.set_bl(m_.cpu().In(video_port::kDacMask));
      return true;
    case kColorPage: {
      if (!vga) return false;
      // Both branches need the current mode register: one changes bit 7 and must keep the other
      // bits, the other needs bit 7 to know how wide a page number is.
      const uint8_t mode = ReadAttributeRegister(attribute::kModeRegister);
      if (r.bl() == kSelectPaging) {
        WriteAttributeRegister(
            attribute::kModeRegister,
            static_cast<uint8_t>(r.bh() ? mode | kPagingSixteen : mode & ~kPagingSixteen));
      } else {
        // Four pages of 64 take bits 3-2 of the colour select register, sixteen of 16 bits 3-0.
        const uint8_t page = mode & kPagingSixteen ? r.bh() & 0x0F : (r.bh() & 0x03) << 2;
        // With four pages, BH = 2 gives 2 << 2 = 8; with sixteen, BH = 0Ah is written as 0Ah.
        // Higher bits of BH are dropped, so page 5 of four becomes page 1.
        WriteAttributeRegister(kColorSelectRegister, page);
      }
      return true;
    }
    case kReadColorPage: {
      if (!vga) return false;
      const bool sixteen = ReadAttributeRegister(attribute::kModeRegister) & kPagingSixteen;
      const uint8_t select = ReadAttributeRegister(kColorSelectRegister);
      // Undoes the encoding of kColorPage: a select value of 8 comes back as page 2 with four
      // pages and as page 8 with sixteen.
      r.set_bl(sixteen ? 1 : 0);
      r.set_bh(static_cast<uint8_t>(sixteen ? select & 0x0F : (select >> 2) & 0x03));
      return true;
    }
    case kSumToGray:
      // Converts the colours already in the table, entry by entry and in place, whether or not the
      // summing flag is set. The original colours are lost unless the caller saved them.
      for (uint16_t i = 0; i < r.cx; ++i) {
        const auto index = static_cast<uint8_t>(r.bx + i);
        const uint8_t g = video::GraySum(ReadColor(index));
        WriteColor(index, g, g, g);
      }
      return true;
    default:
      return false;
  }
}

// Another adapter or a nonzero BX returns with the registers and the buffer untouched, and AL is
// set only after the buffer is filled. Most fields are copied from the data area as they stand;
// the VideoState supplies those that have to be worked out, such as rows, pages, colours and scan
// lines.
void VideoServices::StateInformation() {
  Registers& r = m_.regs();
  const AdapterType adapter = m_.video().type();
  if ((adapter != AdapterType::kVga && adapter != AdapterType::kMcga) || r.bx != 0) return;
  Memory& mem = m_.memory();
  const VideoState s = VideoState::Read(m_);
  const FarPtr at(r.es, r.di);
  // Clearing the whole buffer first makes the bytes that no later step fills, such as 2Bh and 2Ch,
  // read as zero instead of the caller's old data.
  for (uint16_t i = 0; i < kStateSize; ++i) mem.WriteByte(at + i, 0);
  auto byte = [&](uint16_t offset, uint8_t v) { mem.WriteByte(at + offset, v); };
  auto word = [&](uint16_t offset, uint16_t v) { mem.WriteWord(at + offset, v); };
  // The pointers are set by PlaceFunctionalityTables, which must have run before this call.
  mem.WriteFarPtr(at + state::kFunctionality,
                  adapter == AdapterType::kVga ? vga_functionality_ : mcga_functionality_);
  byte(state::kMode, mem.ReadByte(bda::At(bda::kVideoMode)));
  word(state::kColumns, mem.ReadWord(bda::At(bda::kColumns)));
  word(state::kPageLength, mem.ReadWord(bda::At(bda::kPageSize)));
  word(state::kPageOffset, mem.ReadWord(bda::At(bda::kPageOffset)));
  // Each page's word lands two bytes after the one before: page 3 goes to 0Bh + 6 = 11h.
  for (uint16_t p = 0; p < video::kMaxPages; ++p) {
    word(static_cast<uint16_t>(state::kCursors + 2 * p),
         mem.ReadWord(bda::At(static_cast<uint16_t>(bda::kCursorPositions + 2 * p))));
  }
  word(state::kCursorShape, mem.ReadWord(bda::At(bda::kCursorShape)));
  byte(state::kActivePage, mem.ReadByte(bda::At(bda::kActivePage)));
  word(state::kCrtcBase, mem.ReadWord(bda::At(bda::kCrtcBase)));
  byte(state::kModeControl, mem.ReadByte(bda::At(bda::kModeControl)));
  byte(state::kPalette, mem.ReadByte(bda::At(bda::kPalette)));
  // This is the full count, not the data area's rows minus one: a stored 24 is reported as 25.
  byte(state::kRows, static_cast<uint8_t>(s.rows));
  word(state::kCharHeight, static_cast<uint16_t>(s.char_height));
  byte(state::kActiveDisplay, active_display_);
  byte(state::kAlternateDisplay, alternate_display_);
  // These defaults stand for an unknown mode, and the 16 colours also for colour text modes.
  uint16_t colors = 16;
  uint8_t lines = state::kLines400;
  if (s.info != nullptr) {
    if (s.info->monochrome()) {
      colors = 0;
    } else if (!s.text()) {
      // Eight bits per dot give 1 << 8 = 256, which is why the field is a word; one bit gives 2.
      colors = static_cast<uint16_t>(1u << s.info->bits_per_dot);
    }
    switch (s.info->scan_lines) {
      case 200:
        lines = state::kLines200;
        break;
      case 350:
        lines = state::kLines350;
        break;
      case 480:
        lines = state::kLines480;
        break;
      default:
        break;
    }
    // Text and the CGA's graphics modes double their 200 lines to 400 on these adapters.
    if (s.text() || s.info->scan_lines == 200) {
      // Replaces the code chosen above, so a 200-line graphics mode reports code 2 and not 0. Text
      // keeps 350 if its table entry says so and otherwise reports 400.
      lines = s.info->scan_lines == 350 ? state::kLines350 : state::kLines400;
    }
  }
  word(state::kColorCount, colors);
  byte(state::kPages, s.pages());
  byte(state::kScanLines, lines);
  const uint8_t vga_flags = mem.ReadByte(bda::At(bda::kVgaFlags));
  uint8_t flags = 0;
  // The bits are tested one by one because the stored byte also holds bits that mean something
  // else here: 13h has summing, the active bit and the 400-line bit, but only summing, 02h, is
  // passed on.
  if (vga_flags & kGraySumming) flags |= state::kGraySumming;
  if (vga_flags & kMonoDisplay) flags |= state::kMonoDisplay;
  if (vga_flags & kNoDefaultPalette) flags |= state::kNoDefaultPalette;
  if (EmulatesCursor(s)) flags |= state::kCursorEmulation;
  if (mem.ReadByte(bda::At(bda::kModeControl)) & mode_control::kBlink) flags |= state::kBlinking;
  byte(state::kFlags, flags);
  byte(state::kMemory, adapter == AdapterType::kVga ? state::kMemory256K : state::kMemory64K);
  r.set_al(kStateAnswered);
}

// Both tables are placed whatever the adapter, and StateInformation picks one at each call. The
// far pointers it hands to programs refer to these copies, so they must stay in place and
// unchanged.
void VideoServices::PlaceFunctionalityTables(CodeArea& code) {
  vga_functionality_ = code.Place(kVgaFunctionality);
  mcga_functionality_ = code.Place(kMcgaFunctionality);
}

}  // namespace pc
