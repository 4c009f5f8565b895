/*
 * Serves INT 10h: Install puts fonts and tables into emulated memory and points the interrupt
 * vector at a callback, and VideoCall then picks a handler by AH. Arguments and results travel in
 * the emulated registers. The mode, page, cursor and palette state is kept in the BIOS data area,
 * which handlers read through VideoState, so a handler that changes it must read it again before
 * relying on the new values. ScreenMemory and GraphicsText do the drawing, and CRTC writes keep
 * the displayed page and cursor in step with the stored state.
 */
#include "pc/bios/video_services.h"

#include "pc/bios/bios.h"
#include "pc/bios/bios_data_area.h"
#include "pc/bios/rom_font_glyphs.h"
#include "pc/bios/video_cursor.h"
#include "pc/bios/video_graphics_text.h"
#include "pc/bios/video_palette.h"
#include "pc/machine.h"

namespace pc {

using video::GraphicsText;
using video::ScreenMemory;
using video::VideoState;

namespace {

constexpr uint8_t kBell = 0x07;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kCarriageReturn = 0x0D;

// Function 0Bh.
constexpr uint8_t kPaletteSetBackground = 0x00;
constexpr uint8_t kPaletteSetColors = 0x01;
constexpr uint8_t kBackgroundMask = 0x1F;
constexpr uint8_t kColorSetBit = 0x20;

// Function 13h: AL bit 0 leaves the cursor after the string, bit 1 says the string holds
// character and attribute pairs.
constexpr uint8_t kStringMovesCursor = 0x01;
constexpr uint8_t kStringHasAttributes = 0x02;
// Both flag bits together, 1 + 2; WriteString ignores a larger AL.
constexpr uint8_t kStringModeLimit = 0x03;

}  // namespace

void VideoServices::Install(CodeArea& code) {
  Memory& mem = m_.memory();
  const AdapterType adapter = m_.video().type();
  fonts_ = video::FontRom::Install(mem, adapter);
  // The system ROM's own characters 00h..7Fh for the CGA's graphics modes.
  mem.PokeBlock(rom::kGraphicsFont.Linear(),
                std::span(video::kRomGlyphs8x8).first(video::kGraphicsUpperChars * video::kCell8));
  // Without an 8x8 table both font vectors stay as they are. Where that table exists, its upper
  // half must exist too, since it is dereferenced unchecked.
  if (const auto font = fonts_.Table(video::FontTable::k8x8)) {
    mem.WriteFarPtr(video::VectorSlot(vec::kEgaFont), *font);
    mem.WriteFarPtr(video::VectorSlot(vec::kGraphicsChars),
                    *fonts_.Table(video::FontTable::k8x8Upper));
  }
  PlaceFunctionalityTables(code);
  // On other adapters the field keeps the value it already has.
  if (adapter == AdapterType::kVga) active_display_ = video::kDisplayCodeVgaColor;
  if (adapter == AdapterType::kMcga) active_display_ = video::kDisplayCodeMcgaColor;
  // The callback holds this object's address, so the object must outlive the bound code.
  const FarPtr call = code.Bind("INT 10h video", [this](Machine&) { VideoCall(); });
  mem.WriteFarPtr(video::VectorSlot(vec::kVideo), call);
}

void VideoServices::VideoCall() {
  namespace fn = video_function;
  // A live reference: what a handler stores here is what the calling program gets back.
  Registers& r = m_.regs();
  // The video BIOS lets interrupts in while it works (a bell lasts a quarter second).
  m_.cpu().Sti();
  switch (r.ah()) {
    case fn::kSetMode:
      SetMode(r.al());
      break;
    case fn::kSetCursorShape:
      SetCursorShape(r.cx);
      break;
    case fn::kSetCursorPosition:
      SetCursorPosition(r.bh(), r.dx);
      break;
    case fn::kGetCursor:
      // Gives back the shape as the program set it, not the scan lines that cursor emulation may
      // have put in the CRTC.
      r.cx = m_.memory().ReadWord(bda::At(bda::kCursorShape));
      r.dx = video::ReadCursorPosition(m_, r.bh());
      break;
    case fn::kLightPen:
      r.set_ah(0);  // no light pen has triggered
      break;
    case fn::kSelectPage:
      SelectPage(r.al());
      break;
    case fn::kScrollUp:
      Scroll(video::ScrollDirection::kUp);
      break;
    case fn::kScrollDown:
      Scroll(video::ScrollDirection::kDown);
      break;
    case fn::kReadCharAttr: {
      const VideoState s = VideoState::Read(m_);
      const uint8_t page = GraphicsPage(s, r.bh());
      const uint16_t pos = video::ReadCursorPosition(m_, page);
      if (!s.text()) {
        // Graphics cells have no attribute to report, so only AL changes.
        r.set_al(GraphicsText(m_, s).Read(page, video::PositionRow(pos), video::PositionCol(pos)));
        break;
      }
      // The cell word fits AX as it is: character in AL, attribute in AH.
      r.ax = ScreenMemory(m_, s).ReadCell(page, video::PositionRow(pos), video::PositionCol(pos));
      break;
    }
    case fn::kWriteCharAttr:
    case fn::kWriteChar: {
      const VideoState s = VideoState::Read(m_);
      const uint8_t page = GraphicsPage(s, r.bh());
      const uint16_t pos = video::ReadCursorPosition(m_, page);
      if (!s.text()) {
        // Both functions take BL as the colour in graphics.
        GraphicsText(m_, s).Write(page, video::PositionRow(pos), video::PositionCol(pos), r.al(),
                                  r.bl(), r.cx);
        break;
      }
      // The character-only function passes no attribute, so the cells keep their colours. Neither
      // function moves the cursor, even when CX covers many cells.
      const std::optional<uint8_t> attr =
          r.ah() == fn::kWriteCharAttr ? std::optional<uint8_t>(r.bl()) : std::nullopt;
      ScreenMemory(m_, s).WriteCells(page, video::PositionRow(pos), video::PositionCol(pos), r.al(),
                                     attr, r.cx);
      break;
    }
    case fn::kSetColorPalette:
      SetColorPalette();
      break;
    case fn::kWriteDot: {
      const VideoState s = VideoState::Read(m_);
      // The result is dropped: a dot off the screen, or in a mode without dots, changes nothing
      // and the caller is not told.
      ScreenMemory(m_, s).WriteDot(r.cx, r.dx, r.al(), r.bh());
      break;
    }
    case fn::kReadDot: {
      const VideoState s = VideoState::Read(m_);
      // Where there is no dot to read, AL keeps the value it came in with.
      if (const auto dot = ScreenMemory(m_, s).ReadDot(r.cx, r.dx, r.bh())) r.set_al(*dot);
      break;
    }
    case fn::kTeletype:
      Teletype();
      break;
    case fn::kGetMode:
      GetMode();
      break;
    case fn::kPalette:
      PaletteFunction();
      break;
    case fn::kCharacterGenerator:
      CharacterGenerator();
      break;
    case fn::kAlternateSelect:
      AlternateSelect();
      break;
    case fn::kWriteString:
      WriteString();
      break;
    case fn::kDisplayCombination:
      DisplayCombination();
      break;
    case fn::kStateInformation:
      StateInformation();
      break;
    case fn::kShadowBuffer:
      // Without a multitasker ES:DI comes back unchanged, which leaves the program with the buffer
      // address it passed in.
      if (m_.config().multitasker) {
        r.es = m_.config().shadow_segment;
        r.di = 0;
      }
      break;
    default:
      break;  // not a function of this BIOS: registers come back as they went in
  }
}

bool VideoServices::EmulatesCursor(const VideoState& s) {
  if (!s.text()) return false;
  if (s.adapter == AdapterType::kMcga) return true;
  if (!video::HasEgaInfo(s.adapter)) return false;
  // The bit turns emulation off, so a clear bit means the shape is converted. Adapters without
  // this byte returned false above, apart from the MCGA, which converts in every text mode.
  return (m_.memory().ReadByte(bda::At(bda::kEgaInfo)) & video::ega_info::kCursorEmulationOff) == 0;
}

void VideoServices::ProgramCursorShape(const VideoState& s, uint16_t shape) {
  const uint16_t lines =
      EmulatesCursor(s) ? video::EmulatedCursorShape(shape, s.char_height) : shape;
  // The shape's high byte is the start line and its low byte the end line: 0607h programs 6 and 7.
  video::WriteCrtc(m_, s.crtc_base, crtc::kCursorStart, static_cast<uint8_t>(lines >> 8));
  video::WriteCrtc(m_, s.crtc_base, crtc::kCursorEnd, static_cast<uint8_t>(lines));
}

void VideoServices::SetCursorShape(uint16_t shape) {
  // The unconverted shape is stored, so reading the cursor back returns what was set.
  m_.memory().WriteWord(bda::At(bda::kCursorShape), shape);
  ProgramCursorShape(VideoState::Read(m_), shape);
}

void VideoServices::ProgramCursorLocation(const VideoState& s, uint16_t position) {
  if (!s.text()) return;
  // The page offset counts bytes but the CRTC counts two-byte cells. With a page at byte 4096 and
  // 80 columns, row 2, column 5 is 2048 + 160 + 5 = 2213.
  const auto address = static_cast<uint16_t>(
      s.page_offset / 2 + video::PositionRow(position) * s.cols + video::PositionCol(position));
  video::WriteCrtcPair(m_, s.crtc_base, crtc::kCursorLocationHigh, address);
}

void VideoServices::SetCursorPosition(uint8_t page, uint16_t position) {
  video::WriteCursorPosition(m_, page, position);
  const VideoState s = VideoState::Read(m_);
  // Each page keeps its own stored position, but there is one hardware cursor, so it moves only
  // for the page on display.
  if (page == s.active_page) ProgramCursorLocation(s, position);
}

void VideoServices::SelectPage(uint8_t page) {
  const VideoState before = VideoState::Read(m_);
  if (before.info == nullptr || page >= before.pages()) return;
  Memory& mem = m_.memory();
  const uint16_t offset = before.PageStart(page);
  mem.WriteWord(bda::At(bda::kPageOffset), offset);
  mem.WriteByte(bda::At(bda::kActivePage), page);
  // Text and CGA-layout memory is addressed in words, the EGA's planes in bytes.
  const bool words = before.info->layout == video::Layout::kText ||
                     before.info->layout == video::Layout::kCgaGraphics;
  // A text page at byte 4096 is programmed as 2048, while a planar page's byte offset goes in
  // unchanged.
  video::WriteCrtcPair(m_, before.crtc_base, crtc::kStartAddressHigh,
                       words ? static_cast<uint16_t>(offset / 2) : offset);
  // Read again because the cursor address is built from the page offset just stored; the earlier
  // state would place it in the old page.
  const VideoState s = VideoState::Read(m_);
  ProgramCursorLocation(s, video::ReadCursorPosition(m_, page));
}

void VideoServices::Scroll(video::ScrollDirection direction) {
  const Registers& r = m_.regs();
  const VideoState s = VideoState::Read(m_);
  if (s.info == nullptr) return;
  // CX holds the top left corner and DX the bottom right, row in the high byte. ScreenMemory clips
  // the lower and right edges, so a program may pass more than the screen holds.
  const video::Window window{r.ch(), r.cl(), r.dh(), r.dl()};
  ScreenMemory(m_, s).Scroll(s.active_page, window, r.al(), direction, r.bh());
}

uint8_t VideoServices::GraphicsPage(const VideoState& s, uint8_t page) const {
  if (s.text()) return page;
  // Graphics modes of one page draw there whatever BH says.
  return s.pages() > 1 ? page : uint8_t{0};
}

// Works on local copies of the row and column, which each character or control code adjusts, and
// stores them once at the end. A bell returns early and leaves the cursor alone.
void VideoServices::PutChar(const VideoState& s, uint8_t page, uint8_t ch,
                            std::optional<uint8_t> attr) {
  if (s.info == nullptr) return;
  page = GraphicsPage(s, page);
  ScreenMemory screen(m_, s);
  const uint16_t pos = video::ReadCursorPosition(m_, page);
  int row = video::PositionRow(pos);
  int col = video::PositionCol(pos);
  auto line_feed = [&] {
    // On the last row the text moves up instead of the cursor moving down, so the row stays the
    // same. The column is kept in both cases: a line feed does not return to the left edge.
    const int last_row = s.rows - 1;
    if (row != last_row) {
      ++row;
      return;
    }
    // The new line takes the attribute found at the cursor before the scroll.
    const uint8_t fill =
        s.text() ? static_cast<uint8_t>(screen.ReadCell(page, row, col) >> 8) : uint8_t{0};
    screen.Scroll(page, video::Window{0, 0, last_row, s.cols - 1}, 1, video::ScrollDirection::kUp,
                  fill);
  };
  switch (ch) {
    case kBell:
      BiosOf(m_).Beep();
      return;
    case kBackspace:
      // Stops at the left edge and erases nothing.
      if (col > 0) --col;
      break;
    case kCarriageReturn:
      col = 0;
      break;
    case kLineFeed:
      line_feed();
      break;
    default:
      if (s.text()) {
        screen.WriteCells(page, row, col, ch, attr, 1);
      } else {
        // The teletype draws in BL's colour, the string in its attribute.
        GraphicsText(m_, s).Write(page, row, col, ch, attr.value_or(m_.regs().bl()), 1);
      }
      // In 80 columns, a character drawn at column 79 makes this 80 and wraps. The column is
      // zeroed before the line feed, so if that scrolls, the new line's attribute comes from
      // column 0 of the last row, not from the character just written.
      if (++col >= s.cols) {
        col = 0;
        line_feed();
      }
  }
  SetCursorPosition(page, video::MakePosition(row, col));
}

void VideoServices::Teletype() {
  const VideoState s = VideoState::Read(m_);
  // BH is not consulted: output goes to the page on display. With no attribute, text keeps the
  // colours already in the cell.
  PutChar(s, s.active_page, m_.regs().al(), std::nullopt);
}

void VideoServices::WriteString() {
  // A copy, so the string's address, length and flags hold through the loop whatever happens to
  // the live registers.
  const Registers r = m_.regs();
  if (r.al() > kStringModeLimit) return;
  const VideoState s = VideoState::Read(m_);
  const uint8_t page = GraphicsPage(s, r.bh());
  // Must be read before the next line moves the page's cursor to the string's start.
  const uint16_t saved = video::ReadCursorPosition(m_, page);
  SetCursorPosition(page, r.dx);
  const bool pairs = (r.al() & kStringHasAttributes) != 0;
  FarPtr at(r.es, r.bp);
  // CX counts characters, not bytes: with pairs, a count of 10 reads 20 bytes.
  for (uint16_t i = 0; i < r.cx; ++i) {
    const uint8_t ch = m_.memory().ReadByte(at);
    at = at + 1;
    uint8_t attr = r.bl();
    if (pairs) {
      attr = m_.memory().ReadByte(at);
      at = at + 1;
    }
    // Control codes act here as in teletype output, and in a pair their attribute byte is still
    // consumed. PutChar reads the cursor anew each time, so one VideoState serves the whole
    // string.
    PutChar(s, page, ch, attr);
  }
  // The old coordinates come back as they were, even if the string scrolled the page.
  if ((r.al() & kStringMovesCursor) == 0) SetCursorPosition(page, saved);
}

void VideoServices::GetMode() {
  Registers& r = m_.regs();
  Memory& mem = m_.memory();
  uint8_t mode = mem.ReadByte(bda::At(bda::kVideoMode));
  if (video::HasEgaInfo(m_.video().type())) {
    // The mask lets through just the keep-memory bit, which is reported on top of the mode number.
    mode |= mem.ReadByte(bda::At(bda::kEgaInfo)) & video::ega_info::kKeepMemory;
  }
  r.set_al(mode);
  r.set_ah(mem.ReadByte(bda::At(bda::kColumns)));
  r.set_bh(mem.ReadByte(bda::At(bda::kActivePage)));
}

void VideoServices::SetColorPalette() {
  const Registers& r = m_.regs();
  const VideoState s = VideoState::Read(m_);
  // With the CRTC at any other base the call has no effect, not even on the stored palette.
  if (s.crtc_base != video_port::kColorCrtcIndex) return;
  Memory& mem = m_.memory();
  uint8_t palette = mem.ReadByte(bda::At(bda::kPalette));
  if (r.bh() == kPaletteSetBackground) {
    // Replaces the low five bits and keeps the rest: 30h with BL = 05h becomes 25h.
    palette = static_cast<uint8_t>((palette & ~kBackgroundMask) | (r.bl() & kBackgroundMask));
  } else if (r.bh() == kPaletteSetColors) {
    // Only bit 0 of BL counts: 25h with BL = 0 becomes 05h, and the background stays.
    palette = static_cast<uint8_t>((palette & ~kColorSetBit) | ((r.bl() & 1) ? kColorSetBit : 0));
  } else {
    return;
  }
  mem.WriteByte(bda::At(bda::kPalette), palette);
  if (m_.video().HasModeControl()) {
    // The colour select port takes the whole byte, which is why both subfunctions merge into the
    // stored value rather than write their part alone.
    m_.cpu().Out(static_cast<uint16_t>(s.crtc_base + video_port::kColorSelectFromBase), palette);
  } else if (s.info != nullptr && s.info->layout == video::Layout::kCgaGraphics) {
    // The EGA and VGA show the CGA's colours through their palette registers.
    const auto registers = video::CgaPaletteRegisters(s.adapter, *s.info, palette);
    // The position in the list is the number of the attribute register it loads. In modes of
    // another layout this branch is not reached, and only the stored byte changes.
    for (size_t i = 0; i < registers.size(); ++i) {
      WriteAttributeRegister(static_cast<uint8_t>(i), registers[i]);
    }
  }
}

}  // namespace pc
