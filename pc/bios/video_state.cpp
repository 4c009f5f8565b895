/*
 * Turns the BIOS data area into a VideoState and gives the video services their shared access to
 * cursor words and adapter registers. Read starts from the adapter type and the stored mode
 * number, looks up the mode's table entry, then fills in geometry from memory or from that entry,
 * depending on the adapter. The result is a snapshot, so later changes to the data area don't show
 * in it. Cursor positions are read and written in the data area directly, and register writes go
 * out through the CPU's ports.
 */
#include "pc/bios/video_state.h"

#include "pc/bios/bios_data_area.h"
#include "pc/machine.h"

namespace pc::video {

namespace {
// Works as a mask only while kMaxPages is a power of two.
constexpr uint8_t kPageMask = kMaxPages - 1;
constexpr uint16_t kCursorWordSize = 2;
}  // namespace

bool HasRowsField(AdapterType adapter) {
  return adapter != AdapterType::kMda && adapter != AdapterType::kCga;
}

bool HasEgaInfo(AdapterType adapter) {
  return adapter == AdapterType::kEgaColor || adapter == AdapterType::kEgaMono ||
         adapter == AdapterType::kVga;
}

// Flags with both line bits set fall into the default with 01b, so they give 400 lines too.
uint16_t VgaTextScanLines(uint8_t flags) {
  switch (flags & vga_flags::kLinesMask) {
    case vga_flags::k200Lines:
      return kScanLines200;
    case 0:
      return kScanLines350;
    default:
      return kScanLines400;
  }
}

VideoState VideoState::Read(Machine& m) {
  Memory& mem = m.memory();
  VideoState s;
  s.adapter = m.video().type();
  s.mode = mem.ReadByte(bda::At(bda::kVideoMode));
  s.info = FindMode(s.adapter, s.mode);
  s.cols = mem.ReadWord(bda::At(bda::kColumns));
  s.page_length = mem.ReadWord(bda::At(bda::kPageSize));
  s.page_offset = mem.ReadWord(bda::At(bda::kPageOffset));
  s.active_page = mem.ReadByte(bda::At(bda::kActivePage));
  s.crtc_base = mem.ReadWord(bda::At(bda::kCrtcBase));
  // Without these fields the mode's table entry supplies both values; if the mode is unknown as
  // well, the struct's defaults of 25 rows and height 8 stay.
  if (HasRowsField(s.adapter)) {
    s.rows = mem.ReadByte(bda::At(bda::kRowsMinusOne)) + 1;
    s.char_height = mem.ReadWord(bda::At(bda::kCharHeight));
  } else if (s.info != nullptr) {
    s.rows = s.info->rows;
    s.char_height = s.info->char_height;
  }
  return s;
}

// An unknown mode counts as one page, so callers never get zero from that case.
uint8_t VideoState::pages() const {
  if (info == nullptr) return 1;
  return info->text() ? TextPages(adapter, page_length) : info->graphics_pages;
}

uint16_t ReadCursorPosition(Machine& m, uint8_t page) {
  // The mask wraps a page number that is too large back into the table, so the access can't run
  // past the cursor words.
  const auto offset =
      static_cast<uint16_t>(bda::kCursorPositions + (page & kPageMask) * kCursorWordSize);
  return m.memory().ReadWord(bda::At(offset));
}

void WriteCursorPosition(Machine& m, uint8_t page, uint16_t position) {
  const auto offset =
      static_cast<uint16_t>(bda::kCursorPositions + (page & kPageMask) * kCursorWordSize);
  m.memory().WriteWord(bda::At(offset), position);
}

void WriteCrtc(Machine& m, uint16_t base, int index, uint8_t value) {
  Cpu& cpu = m.cpu();
  cpu.Out(base, static_cast<uint8_t>(index));
  cpu.Out(static_cast<uint16_t>(base + video_port::kDataFromBase), value);
}

// A value of 1234h puts 12h in high_index and 34h in the register after it.
void WriteCrtcPair(Machine& m, uint16_t base, int high_index, uint16_t value) {
  WriteCrtc(m, base, high_index, static_cast<uint8_t>(value >> 8));
  WriteCrtc(m, base, high_index + 1, static_cast<uint8_t>(value));
}

void WriteSequencer(Machine& m, uint8_t index, uint8_t value) {
  Cpu& cpu = m.cpu();
  cpu.Out(video_port::kSequencerIndex, index);
  cpu.Out(video_port::kSequencerData, value);
}

void WriteGraphics(Machine& m, uint8_t index, uint8_t value) {
  Cpu& cpu = m.cpu();
  cpu.Out(video_port::kGraphicsIndex, index);
  cpu.Out(video_port::kGraphicsData, value);
}

}  // namespace pc::video
