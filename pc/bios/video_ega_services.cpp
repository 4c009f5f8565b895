// The INT 10h functions that came with the EGA and its successors: palette registers and
// blinking (10h), character generator and fonts (11h), EGA information (12h BL = 10h) and
// the display combination code (1Ah, VGA and MCGA).
#include <algorithm>

#include "pc/bios/bios.h"
#include "pc/bios/bios_data_area.h"
#include "pc/bios/video_services.h"
#include "pc/machine.h"

namespace pc {

using video::VideoState;

namespace {

// Function 10h.
constexpr uint8_t kSetPaletteRegister = 0x00;
constexpr uint8_t kSetOverscan = 0x01;
constexpr uint8_t kSetAllPalette = 0x02;
constexpr uint8_t kToggleBlink = 0x03;
constexpr uint8_t kPaletteRegisters = 16;
constexpr uint8_t kBlinkOn = 0x01;
constexpr uint8_t kBlinkOff = 0x00;

// Function 11h.
constexpr uint8_t kLoadUserFont = 0x10;
constexpr uint8_t kLoad8x14 = 0x11;
constexpr uint8_t kLoad8x8 = 0x12;
constexpr uint8_t kLoad8x16 = 0x14;
constexpr uint8_t kGraphicsUpperHalf = 0x20;
constexpr uint8_t kGraphicsUserFont = 0x21;
constexpr uint8_t kGraphics8x14 = 0x22;
constexpr uint8_t kGraphics8x8 = 0x23;
constexpr uint8_t kGraphics8x16 = 0x24;
constexpr uint8_t kFontInformation = 0x30;
constexpr uint8_t kFontVector1F = 0x00;
constexpr uint8_t kFontVector43 = 0x01;
constexpr int kMaxCharHeight = 32;

// Graphics fonts: BL gives the rows, or 0 for DL's count.
constexpr uint8_t kRowsFromDl = 0x00;
constexpr uint8_t kRows14 = 0x01;
constexpr uint8_t kRows25 = 0x02;
constexpr uint8_t kRows43 = 0x03;

// Function 12h.
constexpr uint8_t kEgaInformation = 0x10;
constexpr uint8_t kAlternatePrintScreen = 0x20;
constexpr uint8_t kSelectScanLines = 0x30;
constexpr uint8_t kLines200 = 0x00;  // AL of BL = 30h
constexpr uint8_t kLines350 = 0x01;
constexpr uint8_t kLines400 = 0x02;
constexpr uint8_t kFunctionSupported = 0x12;
constexpr uint8_t kMemory256K = 0x03;
constexpr uint8_t kSwitchMask = 0x0F;
constexpr int kFeatureShift = 4;

// Function 1Ah.
constexpr uint8_t kReadCombination = 0x00;
constexpr uint8_t kWriteCombination = 0x01;
constexpr uint8_t kCombinationAnswered = 0x1A;

}  // namespace

// Index and value go through the same port, which takes them in turn. The status read must come
// first, or a program's half-finished write would make the index land as a value.
void VideoServices::WriteAttributeRegister(uint8_t index, uint8_t value) {
  Cpu& cpu = m_.cpu();
  const uint16_t base =
      m_.video().HasColorCrtc() ? video_port::kColorCrtcIndex : video_port::kMonoCrtcIndex;
  // Reading the status port sets the flip-flop to expect an index.
  cpu.In(static_cast<uint16_t>(base + video_port::kStatusFromBase));
  cpu.Out(video_port::kAttributeController, index);
  cpu.Out(video_port::kAttributeController, value);
  // The index above was sent with the palette address source bit clear, which gives the CPU the
  // palette but blanks the picture. This last index write sets the bit and turns the display back
  // on.
  cpu.Out(video_port::kAttributeController, attribute::kPaletteAddressSource);
}

// The BIOS data area's copy of the mode control byte is updated on every adapter; the hardware is
// then set through the attribute controller on the EGA and VGA, or through the mode control port
// otherwise.
void VideoServices::SetBlink(bool on) {
  Memory& mem = m_.memory();
  const VideoState s = VideoState::Read(m_);
  uint8_t control = mem.ReadByte(bda::At(bda::kModeControl));
  control = on ? static_cast<uint8_t>(control | mode_control::kBlink)
               : static_cast<uint8_t>(control & ~mode_control::kBlink);
  mem.WriteByte(bda::At(bda::kModeControl), control);
  if (m_.video().IsEgaOrBetter()) {
    if (s.info == nullptr) return;
    // The register's value is worked out from the mode and not read back, so only the blink bit
    // can differ from the mode's usual setting.
    uint8_t value = video::AttributeModeFor(s.adapter, *s.info);
    value = on ? static_cast<uint8_t>(value | attribute::kModeBlink)
               : static_cast<uint8_t>(value & ~attribute::kModeBlink);
    WriteAttributeRegister(attribute::kModeRegister, value);
  } else {
    m_.cpu().Out(static_cast<uint16_t>(s.crtc_base + video_port::kModeControlFromBase), control);
  }
}

// Blinking is settled first because it serves every adapter from the EGA on. The VGA and MCGA then
// try their own functions, and what those don't handle falls through to the palette registers,
// which need an EGA or better.
void VideoServices::PaletteFunction() {
  const Registers& r = m_.regs();
  const AdapterType adapter = m_.video().type();
  if (adapter == AdapterType::kMda || adapter == AdapterType::kCga) return;
  if (r.al() == kToggleBlink) {
    if (r.bl() == kBlinkOn || r.bl() == kBlinkOff) SetBlink(r.bl() == kBlinkOn);
    return;
  }
  if ((adapter == AdapterType::kVga || adapter == AdapterType::kMcga) && VgaPaletteFunction()) {
    return;
  }
  if (!m_.video().IsEgaOrBetter()) return;
  switch (r.al()) {
    case kSetPaletteRegister:
      // Indexes above 15 belong to the attribute controller's other registers, such as mode and
      // overscan, so they are ignored here.
      if (r.bl() < kPaletteRegisters) WriteAttributeRegister(r.bl(), r.bh());
      break;
    case kSetOverscan:
      WriteAttributeRegister(attribute::kOverscan, r.bh());
      break;
    case kSetAllPalette: {
      // ES:DX points at 17 bytes: palette registers 0 to 15, then the overscan colour, which the
      // pointer has reached when the loop ends.
      FarPtr at(r.es, r.dx);
      for (uint8_t i = 0; i < kPaletteRegisters; ++i) {
        WriteAttributeRegister(i, m_.memory().ReadByte(at));
        at = at + 1;
      }
      WriteAttributeRegister(attribute::kOverscan, m_.memory().ReadByte(at));
      break;
    }
    default:
      break;
  }
}

void VideoServices::CharacterGenerator() {
  Registers& r = m_.regs();
  const AdapterType adapter = m_.video().type();
  if (adapter == AdapterType::kMda || adapter == AdapterType::kCga) return;
  // This is answered before the EGA check so that the MCGA gets its font information too.
  if (r.al() == kFontInformation) {
    FontInformation();
    return;
  }
  // The MCGA's BIOS reports its fonts but keeps its one text geometry.
  if (!m_.video().IsEgaOrBetter()) return;
  const bool vga = adapter == AdapterType::kVga;
  Memory& mem = m_.memory();
  // Sets only the INT 43h vector and the BIOS data area, no CRTC registers. The vector is written
  // before BL is looked at, so an unknown BL or a zero DL still changes the font but keeps the old
  // rows and height.
  auto set_graphics_font = [&](FarPtr font, int char_height) {
    mem.WriteFarPtr(video::VectorSlot(vec::kEgaFont), font);
    int rows = 0;
    switch (r.bl()) {
      case kRowsFromDl:
        rows = r.dl();
        break;
      case kRows14:
        rows = 14;
        break;
      case kRows25:
        rows = 25;
        break;
      case kRows43:
        rows = 43;
        break;
      default:
        return;
    }
    // The field holds rows less one, so 25 rows are stored as 24, and 0 would wrap to 255.
    if (rows == 0) return;
    mem.WriteByte(bda::At(bda::kRowsMinusOne), static_cast<uint8_t>(rows - 1));
    mem.WriteWord(bda::At(bda::kCharHeight), static_cast<uint16_t>(char_height));
  };
  switch (r.al()) {
    case kLoadUserFont:
      // A height of 0 would divide by zero in SetCharacterHeight, and 32 is the most that the
      // CRTC's five-bit height field can express.
      if (r.bh() >= 1 && r.bh() <= kMaxCharHeight) SetCharacterHeight(r.bh());
      break;
    case kLoad8x14:
      SetCharacterHeight(video::kCell14);
      break;
    case kLoad8x8:
      SetCharacterHeight(video::kCell8);
      break;
    case kLoad8x16:
      if (vga) SetCharacterHeight(video::kCell16);
      break;
    case kGraphicsUpperHalf:
      mem.WriteFarPtr(video::VectorSlot(vec::kGraphicsChars), FarPtr(r.es, r.bp));
      break;
    case kGraphicsUserFont:
      set_graphics_font(FarPtr(r.es, r.bp), r.cx);
      break;
    case kGraphics8x14:
      // The table can be dereferenced without a test because the EGA and VGA font lists both hold
      // 8x14 and 8x8. Only the VGA's has 8x16, hence the check in that case.
      set_graphics_font(*fonts_.Table(video::FontTable::k8x14), video::kCell14);
      break;
    case kGraphics8x8:
      set_graphics_font(*fonts_.Table(video::FontTable::k8x8), video::kCell8);
      break;
    case kGraphics8x16:
      if (vga) set_graphics_font(*fonts_.Table(video::FontTable::k8x16), video::kCell16);
      break;
    default:
      // 00h..04h load glyphs into a font block without changing the geometry; the model
      // keeps no glyphs, so there is nothing to do.
      break;
  }
}

// Refits the text screen to a new cell height without a mode set. On 400 lines an 8-line cell
// gives 50 rows; on 350 lines it gives 43, with 6 lines left over. The data area, the CRTC and the
// hardware mode must all agree on the result, and graphics modes are left alone.
void VideoServices::SetCharacterHeight(int char_height) {
  const VideoState s = VideoState::Read(m_);
  if (!s.text()) return;
  Memory& mem = m_.memory();
  // The rows are what the lines of the current mode (200, 350 or 400 on a VGA) hold.
  const int rows = std::max(1, m_.video().hardware_mode().scan_lines / char_height);
  const uint16_t page_length = video::TextPageLength(s.cols, rows);
  mem.WriteByte(bda::At(bda::kRowsMinusOne), static_cast<uint8_t>(rows - 1));
  mem.WriteWord(bda::At(bda::kCharHeight), static_cast<uint16_t>(char_height));
  mem.WriteWord(bda::At(bda::kPageSize), page_length);

  // The register holds the number of the cell's last line, so a 16-line cell is written as 15.
  video::WriteCrtc(m_, s.crtc_base, crtc::kMaxScanLine, static_cast<uint8_t>(char_height - 1));
  video::WriteCrtc(
      m_, s.crtc_base, crtc::kUnderlineLocation,
      s.info->monochrome() ? static_cast<uint8_t>(char_height - 1) : video::kNoUnderline);
  // Only the rows and the height change in this copy. The scan lines stay, so a later call divides
  // the same line count again.
  HardwareMode hw = m_.video().hardware_mode();
  hw.rows = rows;
  hw.char_height = char_height;
  m_.video().SetHardwareMode(hw);

  // The active page moves with the new page length; one that no longer fits gives way to
  // page 0.
  uint8_t page = s.active_page;
  if (page >= video::TextPages(s.adapter, page_length)) page = 0;
  mem.WriteByte(bda::At(bda::kActivePage), page);
  mem.WriteWord(bda::At(bda::kPageOffset), static_cast<uint16_t>(page * page_length));
  // The state is read again because `s` predates the writes above and still has the old page
  // offset and height.
  const VideoState now = VideoState::Read(m_);
  // The data area counts the offset in bytes, the CRTC in character and attribute pairs: offset
  // 4096 becomes start address 2048.
  video::WriteCrtcPair(m_, now.crtc_base, crtc::kStartAddressHigh,
                       static_cast<uint16_t>(now.page_offset / 2));
  ProgramCursorShape(now, mem.ReadWord(bda::At(bda::kCursorShape)));
  ProgramCursorLocation(now, video::ReadCursorPosition(m_, page));
}

// ES:BP changes only when the selector names a table that this adapter has; for 8x14 on the MCGA
// it stays as the caller left it. CX and DL are filled in either way, with DL one less than the
// number of rows.
void VideoServices::FontInformation() {
  Registers& r = m_.regs();
  Memory& mem = m_.memory();
  std::optional<FarPtr> table;
  if (r.bh() == kFontVector1F) {
    table = mem.ReadFarPtr(video::VectorSlot(vec::kGraphicsChars));
  } else if (r.bh() == kFontVector43) {
    table = mem.ReadFarPtr(video::VectorSlot(vec::kEgaFont));
  } else if (r.bh() >= video::kFirstRomFontSelector && r.bh() <= video::kLastRomFontSelector) {
    table = fonts_.Table(static_cast<video::FontTable>(r.bh()));
  }
  if (table) {
    r.es = table->segment();
    r.bp = table->offset();
  }
  r.cx = mem.ReadWord(bda::At(bda::kCharHeight));
  r.set_dl(mem.ReadByte(bda::At(bda::kRowsMinusOne)));
}

void VideoServices::AlternateSelect() {
  Registers& r = m_.regs();
  if (r.bl() == kSelectScanLines) {
    SelectScanLines();
    return;
  }
  // This comes before the EGA check, so the MCGA reaches it as well.
  if (VgaAlternateSelect()) return;
  if (!m_.video().IsEgaOrBetter()) return;
  if (r.bl() == kAlternatePrintScreen) {
    // The one print-screen service already prints the rows the mode has.
    m_.memory().WriteFarPtr(VectorAddress(vec::kPrintScreen), BiosOf(m_).print_screen());
    return;
  }
  if (r.bl() != kEgaInformation) return;
  Memory& mem = m_.memory();
  // The answer follows the CRTC address of the current mode, not the adapter's type.
  const bool mono = mem.ReadWord(bda::At(bda::kCrtcBase)) == video_port::kMonoCrtcIndex;
  const uint8_t switches = mem.ReadByte(bda::At(bda::kEgaSwitches));
  r.set_bh(mono ? 1 : 0);
  r.set_bl(kMemory256K);
  // The switch byte holds two halves: F9h gives 0Fh in CH for the feature bits and 09h in CL for
  // the switches.
  r.set_ch(static_cast<uint8_t>(switches >> kFeatureShift));
  r.set_cl(switches & kSwitchMask);
}

// BL = 30h: the scan lines of the text modes set from now on, kept in 0040h:0089h. Only
// the VGA has the choice; AL = 12h tells the caller it was made.
void VideoServices::SelectScanLines() {
  Registers& r = m_.regs();
  if (m_.video().type() != AdapterType::kVga) return;
  uint8_t lines = 0;
  switch (r.al()) {
    case kLines200:
      lines = video::vga_flags::k200Lines;
      break;
    case kLines350:
      // 350 lines has no flag of its own; it is the state with both the 200 and 400 line bits
      // clear.
      lines = 0;
      break;
    case kLines400:
      lines = video::vga_flags::k400Lines;
      break;
    default:
      return;
  }
  Memory& mem = m_.memory();
  // Only the line bits are cleared, so the other VGA flags survive the choice.
  const uint8_t flags = ReadyVgaFlags() & static_cast<uint8_t>(~video::vga_flags::kLinesMask);
  mem.WriteByte(bda::At(bda::kVgaFlags), static_cast<uint8_t>(flags | lines));
  r.set_al(kFunctionSupported);
}

// A write just stores BL and BH for later reads to return, and touches no hardware. AL becomes 1Ah
// only when the call was handled, which is how a caller detects the function.
void VideoServices::DisplayCombination() {
  Registers& r = m_.regs();
  const AdapterType adapter = m_.video().type();
  if (adapter != AdapterType::kVga && adapter != AdapterType::kMcga) return;
  if (r.al() == kReadCombination) {
    r.set_bl(active_display_);
    r.set_bh(alternate_display_);
    r.set_al(kCombinationAnswered);
  } else if (r.al() == kWriteCombination) {
    active_display_ = r.bl();
    alternate_display_ = r.bh();
    r.set_al(kCombinationAnswered);
  }
}

}  // namespace pc
