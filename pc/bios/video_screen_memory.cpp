/*
 * Turns page, row, column and dot coordinates into offsets in the current mode's screen segment,
 * then reads, writes, copies or fills emulated memory there. The mode's table entry picks the
 * path: text, interleaved CGA lines, linear bytes, a single plane, or the 16-colour planes, which
 * go to the planar helpers. Scroll clips its window and walks it row by row and line by line, with
 * LineOffset giving both ends of each copy. On a CGA in 80-column text, polling of the status port
 * decides when these accesses may start.
 */
#include "pc/bios/video_screen_memory.h"

#include <algorithm>
#include <vector>

#include "pc/bios/bios_data_area.h"
#include "pc/fault.h"
#include "pc/machine.h"

namespace pc::video {

namespace {
// A frame lasts under 20000 timer ticks and each status read costs two; a wait that reads
// far longer means the status port no longer moves.
constexpr int kMaxStatusReads = 1 << 16;
constexpr uint16_t kCgaOddBank = 0x2000;  // odd scan lines of CGA-layout graphics
constexpr uint16_t kCgaBytesPerLine = 80;
constexpr int kDotsPerColumn = 8;
constexpr int kBitsPerByte = 8;
constexpr uint8_t kXorDot = 0x80;  // colour bit 7: combine the dot by exclusive or
}  // namespace

bool ScreenMemory::AvoidsSnow() const {
  return s_.adapter == AdapterType::kCga && s_.text() && s_.cols == 80;
}

// Polls through the CPU's port input, so emulated time passes and the bit can change. A frame
// takes under 10000 reads (20000 ticks at two each), so 65536 reads span more than six frames
// before the wait ends in a fault instead of hanging.
void ScreenMemory::WaitForStatus(uint8_t mask, bool set) {
  const auto port = static_cast<uint16_t>(s_.crtc_base + video_port::kStatusFromBase);
  Cpu& cpu = m_.cpu();
  for (int i = 0; i < kMaxStatusReads; ++i) {
    if (((cpu.In(port) & mask) != 0) == set) return;
  }
  Fault("video BIOS: status port " + HexWord(port) + " stuck while waiting for retrace at " +
        std::to_string(m_.now()) + " ticks");
}

// Lets the current retrace pass, then waits for the next one to begin: the access that
// follows falls well inside it.
void ScreenMemory::WaitForHorizontalRetrace() {
  WaitForStatus(status_bit::kDisplayInactive, false);
  WaitForStatus(status_bit::kDisplayInactive, true);
}

uint16_t ScreenMemory::ReadCell(uint8_t page, int row, int col) {
  if (AvoidsSnow()) WaitForHorizontalRetrace();
  return m_.memory().ReadWord(At(s_.CellOffset(page, row, col)));
}

void ScreenMemory::WriteCells(uint8_t page, int row, int col, uint8_t ch,
                              std::optional<uint8_t> attr, uint16_t count) {
  Memory& mem = m_.memory();
  uint16_t offset = s_.CellOffset(page, row, col);
  const bool careful = AvoidsSnow();
  for (uint16_t i = 0; i < count; ++i) {
    if (careful) WaitForHorizontalRetrace();
    if (attr) {
      // The word puts the character in the low byte and the attribute in the high one: 'A' in 07h
      // is 0741h.
      mem.WriteWord(At(offset), static_cast<uint16_t>((*attr << 8) | ch));
    } else {
      mem.WriteByte(At(offset), ch);
    }
    // A cell is two bytes even when only its character is written, so without an attribute the
    // colours on screen stay. The offset wraps within 64 KB.
    offset = static_cast<uint16_t>(offset + 2);
  }
}

bool ScreenMemory::SinglePlane() const {
  return s_.info != nullptr && s_.info->mode == kTwoColor480Mode;
}

// True also means s_.info is set, which DotByte relies on before it reads the mode's entry.
bool ScreenMemory::GraphicsRows() const {
  return s_.info != nullptr && (s_.info->layout == Layout::kCgaGraphics ||
                                s_.info->layout == Layout::kLinear || SinglePlane() || Planar());
}

// A graphics row is as tall as the characters: 0040h:0085h says so where it exists, and a
// graphics font (INT 10h 1121h..1124h) may change it.
int ScreenMemory::LinesPerRow() const {
  return s_.text() ? 1 : s_.char_height;
}

// Outside text modes s_.info must be set. The last case packs dots: two bits a dot give 8 * 2 / 8
// = 2 bytes a column.
uint16_t ScreenMemory::BytesPerColumn() const {
  if (s_.text()) return 2;
  if (s_.info->layout == Layout::kLinear) return kDotsPerColumn;
  if (Planar()) return 1;  // eight dots a byte in each plane
  return static_cast<uint16_t>(kDotsPerColumn * s_.info->bits_per_dot / kBitsPerByte);
}

uint16_t ScreenMemory::LineOffset(uint8_t page, int row, int line, int col) const {
  if (s_.text()) return s_.CellOffset(page, row, col);
  const int y = row * LinesPerRow() + line;
  const int x_byte = col * BytesPerColumn();
  if (Planar()) return static_cast<uint16_t>(s_.PageStart(page) + y * s_.cols + x_byte);
  if (s_.info->layout == Layout::kLinear || SinglePlane()) {
    // The stride follows from the columns: 40 columns of 8 bytes make a 320-byte line in a linear
    // mode. The page plays no part here or in the CGA layout.
    return static_cast<uint16_t>(y * s_.cols * BytesPerColumn() + x_byte);
  }
  return static_cast<uint16_t>((y & 1) * kCgaOddBank + (y >> 1) * kCgaBytesPerLine + x_byte);
}

void ScreenMemory::CopyLine(uint16_t from, uint16_t to, uint16_t bytes) {
  if (Planar()) {
    CopyPlanarLine(from, to, bytes);
    return;
  }
  Memory& mem = m_.memory();
  const std::vector<uint8_t> line = mem.ReadBytes(At(from), bytes);
  mem.WriteBlock(At(to), line);
}

void ScreenMemory::FillLine(uint16_t at, uint16_t bytes, uint8_t fill) {
  // The fill byte is not passed on: BeginPlanarScroll has already put the colour in the set/reset
  // register.
  if (Planar()) {
    FillPlanarLine(at, bytes);
    return;
  }
  std::vector<uint8_t> line(bytes, fill);
  if (s_.text()) {
    for (size_t i = 0; i + 1 < line.size(); i += 2) {
      line[i] = kBlank;
      line[i + 1] = fill;
    }
  }
  m_.memory().WriteBlock(At(at), line);
}

void ScreenMemory::Scroll(uint8_t page, Window w, int lines, ScrollDirection direction,
                          uint8_t fill) {
  if (!s_.text() && !GraphicsRows()) return;
  w.bottom = std::min(w.bottom, s_.rows - 1);
  w.right = std::min(w.right, static_cast<int>(s_.cols) - 1);
  // An empty window leaves here, before the picture is switched off or any plane register is
  // changed.
  if (w.top > w.bottom || w.left > w.right) return;
  const int height = w.bottom - w.top + 1;
  // With lines equal to the height, no row is kept and the loop below only fills.
  if (lines == 0 || lines > height) lines = height;
  const auto width = static_cast<uint16_t>((w.right - w.left + 1) * BytesPerColumn());

  Cpu& cpu = m_.cpu();
  const bool careful = AvoidsSnow();
  const auto mode_control_port =
      static_cast<uint16_t>(s_.crtc_base + video_port::kModeControlFromBase);
  if (careful) {
    WaitForStatus(status_bit::kVerticalRetrace, true);
    // Only the port gets the value with video off. The copy in the data area keeps the enable bit,
    // so the write after the loop can restore the mode from it.
    const uint8_t mc = m_.memory().ReadByte(bda::At(bda::kModeControl));
    cpu.Out(mode_control_port, static_cast<uint8_t>(mc & ~mode_control::kVideoEnable));
  }

  if (Planar()) BeginPlanarScroll(fill);
  const bool up = direction == ScrollDirection::kUp;
  // The walk starts at the edge the text moves towards, so a row is read before it is overwritten.
  // Scrolling rows 0..24 up by 3 copies 3..24 to 0..21, then fills 22..24; the opposite order
  // would copy rows already replaced.
  const int step = up ? 1 : -1;
  const int first = up ? w.top : w.bottom;
  const int kept = height - lines;
  for (int i = 0; i < height; ++i) {
    const int row = first + i * step;
    for (int line = 0; line < LinesPerRow(); ++line) {
      const uint16_t to = LineOffset(page, row, line, w.left);
      if (i < kept) {
        CopyLine(LineOffset(page, row + lines * step, line, w.left), to, width);
      } else {
        FillLine(to, width, fill);
      }
    }
  }

  if (careful) cpu.Out(mode_control_port, m_.memory().ReadByte(bda::At(bda::kModeControl)));
  if (Planar()) EndPlanarScroll();
}

std::optional<uint32_t> ScreenMemory::DotByte(int x, int y, int& shift, uint8_t& mask) const {
  const bool single_plane = SinglePlane();
  if (!GraphicsRows()) return std::nullopt;
  const int width = s_.cols * kDotsPerColumn;
  if (x < 0 || y < 0 || x >= width || y >= s_.info->scan_lines) return std::nullopt;
  const int bits = s_.info->bits_per_dot;
  if (s_.info->layout == Layout::kLinear) {
    shift = 0;
    mask = 0xFF;
    return static_cast<uint32_t>(y * width + x);
  }
  const int dots_per_byte = kBitsPerByte / bits;
  // The leftmost dot sits in the highest bits. At two bits a dot, x = 5 is dot 1 of byte 1, so the
  // shift is (4 - 1 - 1) * 2 = 4 and the mask, not yet shifted, is 3.
  shift = (dots_per_byte - 1 - x % dots_per_byte) * bits;
  mask = static_cast<uint8_t>((1 << bits) - 1);
  if (single_plane) return static_cast<uint32_t>((y * width + x) / dots_per_byte);
  return static_cast<uint32_t>((y & 1) * kCgaOddBank + (y >> 1) * kCgaBytesPerLine +
                               x / dots_per_byte);
}

bool ScreenMemory::WriteDot(int x, int y, uint8_t color, uint8_t page) {
  if (Planar()) {
    const std::optional<uint16_t> offset = PlanarDotByte(x, y, page);
    if (offset) WritePlanarDot(*offset, x, color);
    return offset.has_value();
  }
  int shift = 0;
  uint8_t mask = 0;
  const std::optional<uint32_t> offset = DotByte(x, y, shift, mask);
  if (!offset) return false;
  Memory& mem = m_.memory();
  const FarPtr at = At(static_cast<uint16_t>(*offset));
  // A whole byte is the colour here, so bit 7 belongs to it and does not ask for exclusive or.
  if (s_.info->layout == Layout::kLinear) {
    mem.WriteByte(at, color);
    return true;
  }
  const uint8_t old = mem.ReadByte(at);
  const auto bits = static_cast<uint8_t>((color & mask) << shift);
  // With shift 4, mask 3 and an old byte of FFh, colour 2 clears the dot's two bits and stores
  // EFh, while 82h flips them by 20h and stores DFh. The neighbouring dots keep their bits either
  // way.
  const uint8_t value = (color & kXorDot) ? static_cast<uint8_t>(old ^ bits)
                                          : static_cast<uint8_t>((old & ~(mask << shift)) | bits);
  mem.WriteByte(at, value);
  return true;
}

std::optional<uint8_t> ScreenMemory::ReadDot(int x, int y, uint8_t page) {
  if (Planar()) {
    const std::optional<uint16_t> offset = PlanarDotByte(x, y, page);
    if (!offset) return std::nullopt;
    return ReadPlanarDot(*offset, x);
  }
  int shift = 0;
  uint8_t mask = 0;
  const std::optional<uint32_t> offset = DotByte(x, y, shift, mask);
  if (!offset) return std::nullopt;
  const uint8_t byte = m_.memory().ReadByte(At(static_cast<uint16_t>(*offset)));
  return static_cast<uint8_t>((byte >> shift) & mask);
}

}  // namespace pc::video
