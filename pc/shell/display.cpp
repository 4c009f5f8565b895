/*
 * Queries and sets the display through BIOS interrupts and the BIOS data area, using the caller's
 * DosClient. DetectDisplay tries the newest query first and falls back to older ones; its result
 * is what DisplayName and DisplayHasMode work from. ReadVideoState takes a snapshot, so it must be
 * read again after SetVideoMode. The functions that take the client leave its registers changed.
 */
#include "pc/shell/display.h"

#include <algorithm>
#include <array>

#include "pc/bios/bios_data_area.h"
#include "pc/bios/video_services.h"
#include "pc/memory.h"

namespace pc::shell {

namespace {

constexpr uint8_t kCombinationAnswered = 0x1A;
constexpr uint8_t kEgaInformation = 0x10;
constexpr uint8_t kEgaMonoMonitor = 1;
constexpr uint16_t kEquipmentVideoMask = 0x0030;
constexpr uint16_t kEquipmentMono = 0x0030;
constexpr uint8_t kKeepMemoryBit = 0x80;
constexpr uint16_t kMonoSegment = 0xB000;
constexpr uint16_t kColorSegment = 0xB800;
constexpr int kDefaultRows = 25;

// Display combination codes.
namespace dcc {
constexpr uint8_t kMda = 0x01;
constexpr uint8_t kCga = 0x02;
constexpr uint8_t kEgaColor = 0x04;
constexpr uint8_t kEgaMono = 0x05;
constexpr uint8_t kVgaMono = 0x07;
constexpr uint8_t kVgaColor = 0x08;
constexpr uint8_t kMcgaFirst = 0x0A;
constexpr uint8_t kMcgaLast = 0x0C;
}  // namespace dcc

// modes is padded with zeros up to 16 entries, and 00h is itself a valid mode, so only the first
// count entries may be searched.
struct ModeList {
  DisplayKind kind;
  std::array<uint8_t, 16> modes;
  size_t count;
};

constexpr std::array<ModeList, 6> kModes{{
    {DisplayKind::kMonochrome, {0x07}, 1},
    {DisplayKind::kCga, {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06}, 7},
    {DisplayKind::kMcga, {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x11, 0x13}, 9},
    {DisplayKind::kEgaColor, {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x0D, 0x0E, 0x10}, 10},
    {DisplayKind::kEgaMono, {0x07, 0x0F}, 2},
    {DisplayKind::kVga,
     {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13},
     15},
}};

}  // namespace

DisplayKind DetectDisplay(DosClient& dos) {
  Registers& r = dos.r();
  r.ax = static_cast<uint16_t>(video_function::kDisplayCombination << 8);  // 1A00h: read
  r.bx = 0;
  dos.Int(vec::kVideo);
  // A BIOS that knows the function puts 1Ah in AL, which went in as 0. A code not listed here
  // falls through to the older queries.
  if (r.al() == kCombinationAnswered) {
    const uint8_t code = r.bl();
    if (code == dcc::kMda) return DisplayKind::kMonochrome;
    if (code == dcc::kCga) return DisplayKind::kCga;
    if (code == dcc::kEgaColor) return DisplayKind::kEgaColor;
    if (code == dcc::kEgaMono) return DisplayKind::kEgaMono;
    if (code == dcc::kVgaMono || code == dcc::kVgaColor) return DisplayKind::kVga;
    if (code >= dcc::kMcgaFirst && code <= dcc::kMcgaLast) return DisplayKind::kMcga;
  }
  r.set_ah(video_function::kAlternateSelect);
  r.set_bl(kEgaInformation);
  dos.Int(vec::kVideo);
  // An EGA BIOS replaces BL with its memory size, 0 to 3, so a BL still at 10h means there is no
  // EGA.
  if (r.bl() != kEgaInformation) {
    return r.bh() == kEgaMonoMonitor ? DisplayKind::kEgaMono : DisplayKind::kEgaColor;
  }
  const uint16_t equipment = dos.Int(vec::kEquipment).ax;
  // Both bits set mean a monochrome adapter; any other value is taken as CGA.
  return (equipment & kEquipmentVideoMask) == kEquipmentMono ? DisplayKind::kMonochrome
                                                             : DisplayKind::kCga;
}

std::string_view DisplayName(DisplayKind kind) {
  switch (kind) {
    case DisplayKind::kMonochrome:
      return "monochrome";
    case DisplayKind::kCga:
      return "CGA";
    case DisplayKind::kMcga:
      return "MCGA";
    case DisplayKind::kEgaColor:
    case DisplayKind::kEgaMono:
      return "EGA";
    case DisplayKind::kVga:
      return "VGA";
  }
  return "unknown";
}

bool DisplayHasMode(DisplayKind kind, uint8_t mode) {
  for (const ModeList& list : kModes) {
    if (list.kind != kind) continue;
    return std::find(list.modes.begin(), list.modes.begin() + list.count, mode) !=
           list.modes.begin() + list.count;
  }
  return false;
}

bool IsTextMode(uint8_t mode) {
  // Modes 0 to 3 and 7 pass; 4 to 6 and those above 7 do not.
  return mode <= kColorTextMode || mode == kMonoTextMode;
}

uint16_t VideoState::TextSegment() const {
  if (mode == kMonoTextMode) return kMonoSegment;
  // page_offset is in bytes and a segment step is 16 bytes: a page at offset 1000h gives B800h +
  // 100h = B900h.
  return static_cast<uint16_t>(kColorSegment + page_offset / 16);
}

VideoState ReadVideoState(DosClient& dos) {
  Registers& r = dos.r();
  r.set_ah(video_function::kGetMode);
  dos.Int(vec::kVideo);
  VideoState s;
  // Bit 7 only records that the mode was set without clearing memory; left in, it would make 83h
  // differ from mode 3.
  s.mode = r.al() & static_cast<uint8_t>(~kKeepMemoryBit);
  s.cols = r.ah();
  s.page = r.bh();
  Memory& mem = dos.memory();
  const uint8_t rows_field = mem.ReadByte(bda::At(bda::kRowsMinusOne));
  // The field holds the rows less one, so 24 gives 25 and 49 gives 50; zero is taken as no count
  // stored.
  s.rows = rows_field == 0 ? kDefaultRows : rows_field + 1;
  s.page_offset = mem.ReadWord(bda::At(bda::kPageOffset));
  s.page_bytes = mem.ReadWord(bda::At(bda::kPageSize));
  return s;
}

void SetVideoMode(DosClient& dos, uint8_t mode) {
  dos.r().ax = static_cast<uint16_t>((video_function::kSetMode << 8) | mode);
  dos.Int(vec::kVideo);
}

void SetCursor(DosClient& dos, uint8_t page, uint8_t row, uint8_t col) {
  Registers& r = dos.r();
  r.set_ah(video_function::kSetCursorPosition);
  r.set_bh(page);
  r.set_dh(row);
  r.set_dl(col);
  dos.Int(vec::kVideo);
}

std::pair<uint16_t, uint16_t> GetCursor(DosClient& dos, uint8_t page) {
  Registers& r = dos.r();
  r.set_ah(video_function::kGetCursor);
  r.set_bh(page);
  dos.Int(vec::kVideo);
  return {r.dx, r.cx};
}

void SetCursorShape(DosClient& dos, uint16_t shape) {
  Registers& r = dos.r();
  r.set_ah(video_function::kSetCursorShape);
  r.cx = shape;
  dos.Int(vec::kVideo);
}

}  // namespace pc::shell
