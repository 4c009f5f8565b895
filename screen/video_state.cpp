// What the unit knows of the display: mode, columns, page, where the page lies, the
// adapter and the rows, read through INT 10h and the BIOS data area; attribute mapping
// for the monochrome and black-and-white modes; the attribute operations.
#include "pc/bios/video_state.h"

#include "pc/bios/bios_data_area.h"
#include "pc/bios/video_modes.h"
#include "pc/bios/video_services.h"
#include "pc/machine.h"
#include "screen/screen_calls.h"
#include "screen/screen_unit.h"

namespace pc::screen {

namespace {
constexpr uint16_t kParagraphShift = 4;
constexpr uint8_t kBlackAndWhite40 = 0x00;
constexpr uint8_t kBlackAndWhite80 = 0x02;
constexpr uint8_t kNibble = 0x0F;
constexpr uint8_t kBackgroundBits = 0x07;
constexpr uint8_t kBlinkBit = 0x80;
constexpr uint8_t kReverseBack = 0x07;
constexpr uint8_t kDimMask = 0x77;
constexpr uint8_t kBrightBit = 0x08;
constexpr uint8_t kKeepBackground = 0x70;
constexpr uint8_t kKeepForeground = 0x8F;
constexpr uint8_t kHighColorBits = 0xF0;
constexpr int kBackShift = 4;

// Display combination codes (INT 10h 1A00h, BL) to adapter kinds; -1: try the EGA test.
constexpr int kNoKind = -1;
// Indexed by the display code itself, so the entries must stay in code order; codes 0, 3 and 9
// lead to no kind.
constexpr int kKindOfDisplayCode[video_call::kHighestDisplayCode + 1] = {
    kNoKind,    AdapterMono, AdapterCGA, kNoKind,     AdapterEGA,  AdapterEGA, AdapterPGA,
    AdapterVGA, AdapterVGA,  kNoKind,    AdapterMCGA, AdapterMCGA, AdapterMCGA};
}  // namespace

uint8_t ScreenUnit::ReadVideoMode() {
  Registers in;
  in.set_ah(video_function::kGetMode);
  const Registers out = Bios(vec::kVideo, in);
  const uint8_t mode = out.al() & video_call::kBiosModeMask;
  // Replaces only the bits under kModeByteMask; the rest of VideoMode outlives this call, and
  // DetectAdapter recomputes kSmallFontBit.
  VideoMode = static_cast<uint16_t>((VideoMode & ~kModeByteMask) | mode);
  ScreenCols = static_cast<uint16_t>((ScreenCols & ~kModeByteMask) | out.ah());
  DisplayPage = out.bh();
  TextModeActive = 1;
  if (mode == video::kMonoTextMode) {
    VideoSeg = video::kMonoTextSegment;
  } else {
    const uint16_t page_offset = mem_.ReadWord(bda::At(bda::kPageOffset));
    // The BIOS keeps the page start in bytes, while a segment counts 16-byte paragraphs: a page at
    // offset 1000h adds 100h to the segment.
    VideoSeg = static_cast<uint16_t>(video::kColorTextSegment + (page_offset >> kParagraphShift));
    if (mode > video_call::kLastTextMode) TextModeActive = 0;
  }
  ShadowBufferInUse = 0;
  if (DetectShadowBuffer == 1) {
    Registers ask;
    ask.set_ah(video_function::kShadowBuffer);
    ask.es = VideoSeg;
    ask.di = 0;
    const Registers answer = Bios(vec::kVideo, ask);
    // ES goes in as the current segment and comes back unchanged when nothing answers, so only a
    // different value counts as a shadow buffer.
    if (answer.es != VideoSeg) {
      VideoSeg = answer.es;
      ShadowBufferInUse = 1;
    }
  }
  return mode;
}

// Settles the adapter by a forced choice, then the display combination call, then the EGA query,
// and last the mode, which ReadVideoMode must have stored. Rows and font bit get their 25-line
// defaults first, so the early returns leave them defined.
void ScreenUnit::DetectAdapter() {
  LastScreenRow = kRows25Last;
  VideoMode = static_cast<uint16_t>(VideoMode & ~kSmallFontBit);
  const bool mono_mode = (VideoMode & kModeByteMask) == video::kMonoTextMode;
  const uint8_t by_mode = mono_mode ? AdapterMono : AdapterCGA;

  // A value above AdapterVGA asks for detection. A forced kind up to AdapterCGA still lets the
  // mode choose between monochrome and CGA.
  if (ForcedAdapter <= AdapterVGA) {
    AdapterKind = ForcedAdapter <= AdapterCGA ? by_mode : ForcedAdapter;
    return;
  }

  bool identified = false;
  Registers combination;
  combination.ax = video_call::kReadDisplayCombination;
  const Registers dcc = Bios(vec::kVideo, combination);
  // The range test has to precede the table lookup, because BL comes straight from the BIOS.
  if (dcc.al() == video_call::kDisplayCombinationAnswered &&
      dcc.bl() <= video_call::kHighestDisplayCode && kKindOfDisplayCode[dcc.bl()] != kNoKind) {
    AdapterKind = static_cast<uint8_t>(kKindOfDisplayCode[dcc.bl()]);
    identified = true;
  }

  if (!identified) {
    Registers ega;
    ega.set_ah(video_function::kAlternateSelect);
    ega.bx = video_call::kEgaInformationQuery;
    // A BIOS without this query leaves CX as it was, so the preset value coming back means no EGA.
    ega.cx = video_call::kNoAnswer;
    const Registers info = Bios(vec::kVideo, ega);
    const bool is_ega =
        info.cx != video_call::kNoAnswer && info.bh() <= video_call::kEgaMonoMonitor;
    // An EGA drives the active display only when its monitor matches the mode.
    if (is_ega && (info.bh() == video_call::kEgaMonoMonitor) == mono_mode) {
      AdapterKind = AdapterEGA;
      identified = true;
    }
  }

  if (!identified) {
    AdapterKind = by_mode;
    return;
  }
  // Read only for adapters identified above: the row byte in the BIOS data area came with the EGA.
  const uint8_t last_row = mem_.ReadByte(bda::At(bda::kRowsMinusOne));
  LastScreenRow = last_row;
  if (last_row == kRows43Last || last_row == kRows50Last) {
    VideoMode = static_cast<uint16_t>(VideoMode | kSmallFontBit);
  }
}

// NoSnowMachine must be set before this runs, because AvoidSnow is derived from it.
void ScreenUnit::RefreshVideoState() {
  ReadVideoMode();
  DetectAdapter();
  AvoidSnow = (NoSnowMachine == 0 && AdapterKind == AdapterCGA) ? 1 : 0;
  ConsoleWindow.Left = 0;
  ConsoleWindow.Top = 0;
  // Window edges count from 0 and are inclusive: 80 columns give Right = 79.
  ConsoleWindow.Right = static_cast<uint8_t>(ScreenCols - 1);
  ConsoleWindow.Bottom = static_cast<uint8_t>(LastScreenRow);
}

void ScreenUnit::SetVideoMode(uint16_t Mode) {
  const FarPtr info = bda::At(bda::kEgaInfo);
  // SelectSmallFont may have left cursor emulation off for 8-line characters; the new mode starts
  // with it on.
  mem_.WriteByte(info, mem_.ReadByte(info) & ~video::ega_info::kCursorEmulationOff);
  Registers in;
  in.set_ah(video_function::kSetMode);
  in.set_al(static_cast<uint8_t>(Mode));
  Bios(vec::kVideo, in);
  // Has to follow the mode set, which loads the mode's default font and would undo this one.
  if (Mode & kSmallFontBit) SelectSmallFont(true);
  ReadVideoMode();
  DetectAdapter();
  ConsoleWindow.Left = 0;
  ConsoleWindow.Top = 0;
  ConsoleWindow.Right = static_cast<uint8_t>(ScreenCols - 1);
  ConsoleWindow.Bottom = static_cast<uint8_t>(LastScreenRow);
  // The attribute the mode set left on screen becomes the one SetNormalText returns to.
  const uint8_t attr = ReadAttrUnderCursor();
  CurrentAttr = attr;
  StartAttr = attr;
}

uint8_t ScreenUnit::CurrentVideoMode() {
  return ReadVideoMode();
}

// Goes by the BIOS row count, not by an earlier SelectSmallFont call, so a font loaded by another
// program is noticed too.
bool ScreenUnit::SmallFontActive() {
  ReadVideoMode();
  DetectAdapter();
  return (VideoMode & kSmallFontBit) != 0;
}

void ScreenUnit::SelectSmallFont(bool On) {
  DetectAdapter();
  if (AdapterKind < AdapterEGA) return;
  Registers font;
  font.ax =
      On ? video_call::kLoad8x8Font
         : (AdapterKind == AdapterEGA ? video_call::kLoad8x14Font : video_call::kLoad8x16Font);
  font.set_bl(video_call::kFontBlock0);
  Bios(vec::kVideo, font);

  const FarPtr info = bda::At(bda::kEgaInfo);
  const uint8_t bits = mem_.ReadByte(info);
  // Written before the cursor shape is set: with emulation on, an EGA or VGA BIOS may rescale the
  // cursor lines it is given.
  mem_.WriteByte(info, On ? (bits | video::ega_info::kCursorEmulationOff)
                          : (bits & ~video::ega_info::kCursorEmulationOff));
  const uint8_t start =
      On ? cursor_lines::kSmallUnderlineStart : cursor_lines::kNormalUnderlineStart;
  const uint8_t end = On ? cursor_lines::kSmallUnderlineEnd : cursor_lines::kNormalUnderlineEnd;
  if ((VideoMode & kModeByteMask) != video::kMonoTextMode) SetCursorShape(start, end);
  // Loading a font changes the BIOS row count, so LastScreenRow and the font bit are worked out
  // again.
  DetectAdapter();
}

void ScreenUnit::SetDisplayPage(uint8_t Page) {
  Registers in;
  in.set_ah(video_function::kSelectPage);
  in.set_al(Page);
  Bios(vec::kVideo, in);
  // Selecting a page moves the page offset in the BIOS data area, and VideoSeg has to follow it.
  ReadVideoMode();
}

uint8_t ScreenUnit::MapAttr(uint8_t Attr) const {
  if (MapMonoColors == 0) return Attr;
  uint8_t fore = Attr & kNibble;
  uint8_t back = static_cast<uint8_t>(Attr >> kBackShift);
  const uint8_t mode = static_cast<uint8_t>(VideoMode & kModeByteMask);
  if (mode == kBlackAndWhite40 || mode == kBlackAndWhite80 || mode == video::kMonoTextMode) {
    fore = MonoColorMap[fore];
    back = MonoColorMap[back];
  }
  if (mode == video::kMonoTextMode) {
    back &= kBackgroundBits;
    // Monochrome keeps just normal, reverse and hidden. After the colour map, foreground 7 on 1
    // becomes 07h, 0 on 1 becomes 70h, and 0 on 0 stays 00h.
    if (fore != 0 || back != 0) {
      if (fore == 0 || back == kReverseBack) {
        fore = 0;
        back = kReverseBack;
      } else if (back != 0) {
        back = 0;
      }
    }
    // Blink was masked out of the background above, so it is taken from the original Attr: reverse
    // 70h becomes F0h.
    if (Attr & kBlinkBit) back |= kBlinkBit >> kBackShift;
  }
  return static_cast<uint8_t>((back << kBackShift) | fore);
}

void ScreenUnit::SetDimText() {
  // Clears blink along with brightness: 9Eh becomes 16h.
  CurrentAttr = CurrentAttr & kDimMask;
}

void ScreenUnit::SetBrightText() {
  CurrentAttr = CurrentAttr | kBrightBit;
}

void ScreenUnit::SetNormalText() {
  CurrentAttr = StartAttr;
}

void ScreenUnit::SetForeColor(uint8_t Color) {
  // A colour above 0Fh asks for blinking: 1Eh turns into 8Eh, which over attribute 17h gives 9Eh.
  // A plain colour clears blink.
  if (Color & kHighColorBits) Color = (Color & kNibble) | kBlinkBit;
  CurrentAttr = (CurrentAttr & kKeepBackground) | Color;
}

void ScreenUnit::SetBackColor(uint8_t Color) {
  // Blink and foreground stay, and the colour is cut to three bits: 0Ch over 07h gives 47h.
  CurrentAttr = static_cast<uint8_t>((CurrentAttr & kKeepForeground) |
                                     ((Color & kBackgroundBits) << kBackShift));
}

// All six parameters have the same type, so the compiler won't notice swapped arguments; the order
// runs from Vertical to TopLeft.
void ScreenUnit::SetBoxChars(uint8_t Vertical, uint8_t Horizontal, uint8_t BottomRight,
                             uint8_t TopRight, uint8_t BottomLeft, uint8_t TopLeft) {
  BoxChars[box::kTopLeft] = TopLeft;
  BoxChars[box::kBottomLeft] = BottomLeft;
  BoxChars[box::kTopRight] = TopRight;
  BoxChars[box::kBottomRight] = BottomRight;
  BoxChars[box::kHorizontal] = Horizontal;
  BoxChars[box::kVertical] = Vertical;
}

}  // namespace pc::screen
