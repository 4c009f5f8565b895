#include "pc/bios/parameter_tables.h"

#include <array>
#include <vector>

#include "pc/bios/video_cursor.h"
#include "pc/bios/video_modes.h"
#include "pc/fault.h"

namespace pc {

namespace {

constexpr int kCrtcRegisters = 16;
constexpr int kTableModes = 8;  // modes 0 to 7
// The first mode of each group of the 6845 sets, and of each regen length.
constexpr std::array<uint8_t, 4> kCrtcGroups{0x01, 0x03, 0x04, video::kMonoTextMode};
constexpr std::array<uint8_t, 4> kLengthGroups{0x00, 0x02, 0x04, 0x06};

// The controller's step rate and head unload time, its head load time with DMA; the
// motor stops 37 ticks after the last access; 512-byte sectors (code 2), 9 per track; the
// gap, data length, format gap and filler; head settle 15 ms, motor start 1/4 s.
constexpr std::array<uint8_t, 11> kDiskette360{0xDF, 0x02, 0x25, 0x02, 0x09, 0x2A,
                                               0xFF, 0x50, 0xF6, 0x0F, 0x02};

const video::ModeInfo& ModeOfTable(uint8_t mode) {
  const AdapterType adapter = mode == video::kMonoTextMode ? AdapterType::kMda : AdapterType::kCga;
  const video::ModeInfo* info = video::FindMode(adapter, mode);
  if (info == nullptr) Fault("the video parameter table names mode " + HexByte(mode) + "h");
  return *info;
}

}  // namespace

FarPtr PlaceVideoParameterTable(CodeArea& code) {
  std::vector<uint8_t> table;
  for (const uint8_t mode : kCrtcGroups) {
    const video::ModeInfo& info = ModeOfTable(mode);
    const video::TimingRegisters& timing = video::TimingFor(info);
    table.insert(table.end(), timing.begin(), timing.end());
    const uint16_t cursor = info.monochrome() ? video::kMonoCursor : video::kColorCursor;
    table.push_back(static_cast<uint8_t>(cursor >> 8));
    table.push_back(static_cast<uint8_t>(cursor));
    table.resize(table.size() + kCrtcRegisters - video::kTimingRegisterCount - 2, 0);
  }
  for (const uint8_t mode : kLengthGroups) {
    const uint16_t length = ModeOfTable(mode).page_length;
    table.push_back(static_cast<uint8_t>(length));
    table.push_back(static_cast<uint8_t>(length >> 8));
  }
  for (uint8_t mode = 0; mode < kTableModes; ++mode) table.push_back(ModeOfTable(mode).cols);
  for (uint8_t mode = 0; mode < kTableModes; ++mode) {
    table.push_back(ModeOfTable(mode).mode_control);
  }
  return code.Place(table);
}

FarPtr PlaceDisketteParameterTable(CodeArea& code) {
  return code.Place(kDiskette360);
}

}  // namespace pc
