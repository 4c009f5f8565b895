/*
 * Emulates the display adapter as a program sees it, through port reads and writes, a status
 * register derived from the clock, and a snapshot of the text on screen. Port writes fill the CRTC
 * registers and the mode and colour latches, while the BIOS mode arrives separately through
 * SetHardwareMode. No beam position is stored: each status read works it out from the current tick
 * and the adapter type's raster. Displayed combines the mode, the CRTC's start and cursor
 * addresses and video memory into the cells that would be visible.
 */
#include "pc/bios/video_adapter.h"

namespace pc {

namespace {

// A raster: dot clock as a ratio to the timer's clock, and the frame's geometry.
struct Raster {
  // A fraction keeps the conversion from ticks to dots in whole numbers. For the CGA a frame is
  // 912 * 262 = 238944 dots, which at 12 dots a tick is 19912 ticks.
  uint64_t dots_num;  // dots per timer tick = dots_num / dots_den
  uint64_t dots_den;
  uint64_t dots_per_line;
  uint64_t lines;
  uint64_t display_dots;
  uint64_t display_lines;
  uint64_t vsync_first;
  uint64_t vsync_lines;
};

// CGA: 14.31818 MHz, exactly 12 dots per timer tick; 912 x 262, 640 x 200 shown, 59.92 Hz.
constexpr Raster kCgaRaster{12, 1, 912, 262, 640, 200, 224, 16};
// MDA: 16.257 MHz; 882 x 370, 720 x 350 shown, 50 Hz.
constexpr Raster kMdaRaster{16257000, 1193182, 882, 370, 720, 350, 354, 16};
// EGA: 16.257 MHz in 350-line modes; 912 x 366, 640 x 350 shown.
constexpr Raster kEgaRaster{16257000, 1193182, 912, 366, 640, 350, 354, 2};
// VGA and MCGA text: 28.322 MHz; 900 x 449, 720 x 400 shown, 70 Hz.
constexpr Raster kVgaRaster{28322000, 1193182, 900, 449, 720, 400, 412, 2};

// The raster depends on the adapter alone, so changing the mode does not change the frame timing.
const Raster& RasterFor(AdapterType type) {
  switch (type) {
    case AdapterType::kMda:
      return kMdaRaster;
    case AdapterType::kCga:
      return kCgaRaster;
    case AdapterType::kEgaColor:
    case AdapterType::kEgaMono:
      return kEgaRaster;
    default:
      return kVgaRaster;
  }
}

constexpr uint8_t kCgaBlinkBit = 0x20;  // mode control register bit 5
constexpr uint16_t kMonoSegment = 0xB000;
constexpr uint16_t kColorSegment = 0xB800;
constexpr uint8_t kIndexMask = 0x1F;

}  // namespace

std::string AdapterName(AdapterType type) {
  switch (type) {
    case AdapterType::kMda:
      return "MDA";
    case AdapterType::kCga:
      return "CGA";
    case AdapterType::kEgaColor:
      return "EGA";
    case AdapterType::kEgaMono:
      return "EGA mono";
    case AdapterType::kVga:
      return "VGA";
    case AdapterType::kMcga:
      return "MCGA";
  }
  return "?";
}

VideoAdapter::VideoAdapter(AdapterType type, const VirtualClock& clock, Memory& memory)
    : type_(type), clock_(clock), memory_(memory) {
  // The monochrome types begin in mode 7 at segment B000h; the others keep the member's own
  // initial value.
  if (type == AdapterType::kMda || type == AdapterType::kEgaMono) {
    mode_ = HardwareMode{7, true, 80, 25, 14, kMonoSegment, true};
  }
}

bool VideoAdapter::HasColorCrtc() const {
  switch (type_) {
    case AdapterType::kMda:
    case AdapterType::kEgaMono:
      return false;
    case AdapterType::kVga:
      // A VGA moves its CRTC between the colour and monochrome port ranges with the mode, so the
      // answer can change after SetHardwareMode.
      return mode_.bios_mode != 7;
    default:
      return true;
  }
}

uint32_t VideoAdapter::MemorySize() const {
  switch (type_) {
    case AdapterType::kMda:
      return 4 * 1024;
    case AdapterType::kCga:
    case AdapterType::kMcga:
      return 16 * 1024;
    default:
      return 32 * 1024;
  }
}

bool VideoAdapter::Decodes(uint16_t port) const {
  const bool mono_port = port >= 0x3B0 && port <= 0x3BF;
  const bool color_port = port >= 0x3D0 && port <= 0x3DF;
  const bool ega_port = port >= 0x3C0 && port <= 0x3CF;
  if (ega_port) return IsEgaOrBetter() || type_ == AdapterType::kMcga;
  // Just one of the two CRTC ranges answers at a time; in the other, reads give FFh and writes are
  // dropped.
  return HasColorCrtc() ? color_port : mono_port;
}

uint8_t VideoAdapter::In(uint16_t port) {
  if (!Decodes(port)) return 0xFF;
  const uint16_t low = port & 0x0F;
  if (low == (video_port::kColorStatus & 0x0F)) {
    // Reading the status has this side effect: the next attribute controller write finds the
    // flip-flop in its cleared state.
    attribute_flip_flop_ = false;
    return Status();
  }
  if (low == (video_port::kColorCrtcData & 0x0F) || low == 0x01 || low == 0x03 || low == 0x07) {
    // The index keeps five bits and can point past the last register; such reads give FFh, and Out
    // ignores such writes.
    return crtc_index_ < crtc::kRegisterCount ? crtc_[crtc_index_] : 0xFF;
  }
  if (low == (video_port::kColorCrtcIndex & 0x0F)) return crtc_index_;
  return 0xFF;
}

void VideoAdapter::Out(uint16_t port, uint8_t value) {
  if (!Decodes(port)) return;
  if (port == video_port::kAttributeController) {
    // The value itself is dropped; a write here just switches the flip-flop between its two
    // states.
    attribute_flip_flop_ = !attribute_flip_flop_;
    return;
  }
  const uint16_t low = port & 0x0F;
  // The 6845 answers its index at every even port of 0..7 and its data at every odd one.
  if (low < 8) {
    if ((low & 1) == 0) {
      crtc_index_ = value & kIndexMask;
    } else if (crtc_index_ < crtc::kRegisterCount) {
      crtc_[crtc_index_] = value;
    }
    return;
  }
  if (low == (video_port::kColorModeControl & 0x0F)) {
    mode_control_ = value;
    // On the other adapters this register leaves blinking as SetHardwareMode set it.
    if (type_ == AdapterType::kCga || type_ == AdapterType::kMda) {
      mode_.blink_enabled = (value & kCgaBlinkBit) != 0;
    }
    return;
  }
  if (low == (video_port::kColorSelect & 0x0F)) color_select_ = value;
}

// Replaces the whole mode, blink setting included, but leaves the CRTC registers and the mode
// control latch as they were.
void VideoAdapter::SetHardwareMode(const HardwareMode& mode) { mode_ = mode; }

uint16_t VideoAdapter::start_address() const {
  return static_cast<uint16_t>((crtc_[crtc::kStartAddressHigh] << 8) |
                               crtc_[crtc::kStartAddressLow]);
}

uint16_t VideoAdapter::cursor_address() const {
  return static_cast<uint16_t>((crtc_[crtc::kCursorLocationHigh] << 8) |
                               crtc_[crtc::kCursorLocationLow]);
}

bool VideoAdapter::InDisplay() const {
  const Raster& r = RasterFor(type_);
  // Dots since tick 0; the remainder by the frame's size gives the place in the current frame, and
  // dividing that by the line length gives line and column.
  const uint64_t dot = clock_.now() * r.dots_num / r.dots_den;
  const uint64_t in_frame = dot % (r.dots_per_line * r.lines);
  const uint64_t line = in_frame / r.dots_per_line;
  const uint64_t column = in_frame % r.dots_per_line;
  return line < r.display_lines && column < r.display_dots;
}

uint8_t VideoAdapter::Status() const {
  const Raster& r = RasterFor(type_);
  const uint64_t dot = clock_.now() * r.dots_num / r.dots_den;
  const uint64_t line = (dot % (r.dots_per_line * r.lines)) / r.dots_per_line;
  uint8_t status = 0;
  if (!InDisplay()) status |= status_bit::kDisplayInactive;
  if (line >= r.vsync_first && line < r.vsync_first + r.vsync_lines) {
    status |= status_bit::kVerticalRetrace;
  }
  return status;
}

void VideoAdapter::OnVideoWrite(LinearAddress, uint32_t length) {
  // The whole length counts or none of it, judged by the beam's position at the moment of the
  // call.
  if (type_ == AdapterType::kCga && mode_.text && InDisplay()) snow_writes_ += length;
}

DisplayedScreen VideoAdapter::Displayed() const {
  DisplayedScreen s;
  s.text_mode = mode_.text;
  s.bios_mode = mode_.bios_mode;
  s.cols = mode_.cols;
  s.rows = mode_.rows;
  s.char_height = mode_.char_height;
  s.monochrome = !HasColorCrtc();
  s.blink_enabled = mode_.blink_enabled;
  const uint32_t size = MemorySize();
  const uint32_t base = FarPtr(mode_.segment, 0).Linear().value();
  const uint32_t start = start_address();
  s.cells.resize(static_cast<size_t>(s.cols * s.rows));
  // The start address counts two-byte cells, hence the doubling. With 16 KB and a start of 8190,
  // cell 2 gives 16384, which wraps to offset 0.
  for (size_t i = 0; i < s.cells.size(); ++i) {
    // The CRT controller's address counter wraps inside the adapter's memory.
    const uint32_t offset = ((start + i) * 2) % size;
    s.cells[i] = memory_.PeekWord(LinearAddress(base + offset));
  }
  const uint8_t cursor_start = crtc_[crtc::kCursorStart];
  s.cursor_start = cursor_start & 0x1F;
  s.cursor_end = crtc_[crtc::kCursorEnd] & 0x1F;
  // Signed, because the cursor may lie before the start address after scrolling. With a start of
  // 2000 and the cursor at 2085, cell 85 is row 1, column 5 on 80 columns.
  const int cursor_cell = static_cast<int>(cursor_address()) - static_cast<int>(start);
  s.cursor_visible = (cursor_start & crtc::kCursorDisable) == 0 && cursor_cell >= 0 &&
                     cursor_cell < s.cols * s.rows && s.text_mode;
  // The position is also filled in for a hidden cursor or one below the last row, so callers need
  // to check cursor_visible first.
  if (cursor_cell >= 0 && s.cols > 0) {
    s.cursor_row = cursor_cell / s.cols;
    s.cursor_col = cursor_cell % s.cols;
  }
  return s;
}

std::string DisplayedScreen::RowBytes(int row) const {
  std::string out;
  for (int c = 0; c < cols; ++c) out.push_back(static_cast<char>(Char(row, c)));
  return out;
}

// Searches each row by itself, so text that runs on from one row to the next is not found.
bool DisplayedScreen::Contains(const std::string& bytes) const {
  for (int r = 0; r < rows; ++r) {
    if (RowBytes(r).find(bytes) != std::string::npos) return true;
  }
  return false;
}

}  // namespace pc
