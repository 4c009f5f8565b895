// INT 10h function 00h: a mode set programs the adapter, fills the BIOS data area, clears
// video memory (unless AL bit 7 asks to keep it) and puts the cursor home on page 0.
#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "pc/bios/bios_data_area.h"
#include "pc/bios/video_cursor.h"
#include "pc/bios/video_palette.h"
#include "pc/bios/video_services.h"
#include "pc/machine.h"

namespace pc {

using video::ModeInfo;
using video::VideoState;

namespace {

constexpr uint8_t kKeepMemory = 0x80;  // AL bit 7 on a mode set
constexpr uint8_t kMonoGraphicsMode = 0x0F;
constexpr uint16_t kBlankCell = 0x0720;
constexpr uint32_t kCgaGraphicsMemory = 16 * 1024;
constexpr uint32_t kGraphicsWindow = 64 * 1024;

// The equipment word's initial video bits.
constexpr uint16_t kEquipmentVideoMask = 0x0030;
constexpr uint16_t kEquipmentVideoMono = 0x0030;
constexpr uint16_t kEquipmentVideoColor80 = 0x0020;

// 0040h:0087h, 0088h, 0089h.
constexpr uint8_t kSwitchesEnhancedColor = 0x09;  // enhanced colour display, 350 lines
constexpr uint8_t kSwitchesMono = 0x0B;           // monochrome display primary

bool UsesMonoCrtc(const ModeInfo& info) {
  return info.monochrome() || info.mode == kMonoGraphicsMode;
}

}  // namespace

void VideoServices::InitialModeSet() {
  const AdapterType adapter = m_.config().adapter;
  const bool mono = adapter == AdapterType::kMda || adapter == AdapterType::kEgaMono ||
                    (adapter == AdapterType::kVga && m_.config().vga_mono_display);
  SetMode(mono ? video::kMonoTextMode : video::kColor80TextMode);
}

void VideoServices::SetMode(uint8_t al) {
  const AdapterType adapter = m_.video().type();
  const bool keep_memory = (al & kKeepMemory) != 0;
  uint8_t mode = al & static_cast<uint8_t>(~kKeepMemory);
  // The monochrome adapter's BIOS sets its one mode whatever is asked for.
  if (adapter == AdapterType::kMda) mode = video::kMonoTextMode;
  const ModeInfo* found = video::FindMode(adapter, mode);
  if (found == nullptr) return;
  // A VGA shows text on the lines the last INT 10h 12h BL = 30h chose.
  ModeInfo chosen = *found;
  if (adapter == AdapterType::kVga && found->text()) {
    const uint8_t flags = ReadyVgaFlags();
    chosen = video::VgaTextModeOn(*found, video::VgaTextScanLines(flags));
  }
  const ModeInfo* info = &chosen;
  const uint16_t base =
      UsesMonoCrtc(*info) ? video_port::kMonoCrtcIndex : video_port::kColorCrtcIndex;

  ProgramAdapter(*info, base);
  FillDataArea(*info, base, keep_memory);
  if (adapter == AdapterType::kVga || adapter == AdapterType::kMcga) LoadDefaultColors(*info);
  if (!keep_memory) ClearMemory(*info);

  const VideoState s = VideoState::Read(m_);
  ProgramCursorShape(s, m_.memory().ReadWord(bda::At(bda::kCursorShape)));
  video::WriteCrtcPair(m_, base, crtc::kCursorLocationHigh, 0);
  video::WriteCrtcPair(m_, base, crtc::kStartAddressHigh, 0);
  if (m_.video().HasModeControl()) {
    m_.cpu().Out(static_cast<uint16_t>(base + video_port::kModeControlFromBase),
                 info->mode_control);
  }
  if (!info->text()) {
    if (const auto font = fonts_.ForHeight(info->char_height)) {
      m_.memory().WriteFarPtr(video::VectorSlot(vec::kEgaFont), *font);
    }
  }
}

// The flags byte, set up on the first mode set after power-on (VGA active, 400 lines, a
// monochrome display summing to grays); later mode sets keep what programs chose in it.
uint8_t VideoServices::ReadyVgaFlags() {
  Memory& mem = m_.memory();
  uint8_t flags = mem.ReadByte(bda::At(bda::kVgaFlags));
  if ((flags & video::vga_flags::kActive) == 0) {
    flags = video::vga_flags::kActive | video::vga_flags::k400Lines;
    if (m_.config().vga_mono_display) {
      flags |= video::vga_flags::kMonoDisplay | video::vga_flags::kGraySumming;
    }
    mem.WriteByte(bda::At(bda::kVgaFlags), flags);
  }
  return flags;
}

void VideoServices::ProgramAdapter(const ModeInfo& info, uint16_t base) {
  VideoAdapter& adapter = m_.video();
  Cpu& cpu = m_.cpu();
  // The picture stays off while the mode changes and memory is cleared.
  if (adapter.HasModeControl()) {
    cpu.Out(static_cast<uint16_t>(base + video_port::kModeControlFromBase),
            static_cast<uint8_t>(info.mode_control & ~mode_control::kVideoEnable));
  }
  HardwareMode hw;
  hw.bios_mode = info.mode;
  hw.text = info.text();
  hw.cols = info.cols;
  hw.rows = info.rows;
  hw.char_height = info.char_height;
  hw.scan_lines = info.scan_lines;
  hw.segment = info.segment;
  hw.blink_enabled = true;
  adapter.SetHardwareMode(hw);

  if (adapter.type() == AdapterType::kMda || adapter.type() == AdapterType::kCga) {
    const video::TimingRegisters& timing = video::TimingFor(info);
    for (int i = 0; i < video::kTimingRegisterCount; ++i) {
      video::WriteCrtc(m_, base, i, timing[static_cast<size_t>(i)]);
    }
  } else {
    video::WriteCrtc(m_, base, crtc::kHorizontalDisplayed, static_cast<uint8_t>(info.cols - 1));
    video::WriteCrtc(m_, base, crtc::kMaxScanLine, static_cast<uint8_t>(info.char_height - 1));
    video::WriteCrtc(m_, base, crtc::kVerticalDisplayEnd,
                     static_cast<uint8_t>(info.scan_lines - 1));
    video::WriteCrtc(
        m_, base, crtc::kUnderlineLocation,
        info.monochrome() ? static_cast<uint8_t>(info.char_height - 1) : video::kNoUnderline);
  }
  if (adapter.IsEgaOrBetter()) {
    WriteAttributeRegister(attribute::kModeRegister, video::AttributeModeFor(adapter.type(), info));
    // The VGA's BIOS leaves the palette to the program while 12h BL = 31h says so.
    const bool keep_palette =
        adapter.type() == AdapterType::kVga &&
        (m_.memory().ReadByte(bda::At(bda::kVgaFlags)) & video::vga_flags::kNoDefaultPalette);
    if (!keep_palette) {
      const video::PaletteRegisters palette = video::DefaultPalette(adapter.type(), info);
      for (int i = 0; i < video::kPaletteRegisterCount; ++i) {
        WriteAttributeRegister(static_cast<uint8_t>(i), palette[static_cast<size_t>(i)]);
      }
      WriteAttributeRegister(attribute::kOverscan, 0);
    }
    WriteAttributeRegister(video::kColourPlaneEnableRegister, video::ColourPlanesFor(info));
    ProgramPlanes(info);
  }
  if (adapter.HasModeControl() && adapter.HasColorCrtc()) {
    cpu.Out(static_cast<uint16_t>(base + video_port::kColorSelectFromBase), info.palette);
  }
}

// The memory mode goes first: leaving the chained 256-colour mode carries its picture into
// the planes while the graphics controller still maps them.
void VideoServices::ProgramPlanes(const ModeInfo& info) {
  const video::PlaneSetup setup = video::PlaneSetupFor(info);
  video::WriteSequencer(m_, sequencer::kMemoryMode, setup.memory_mode);
  video::WriteSequencer(m_, sequencer::kMapMask, setup.map_mask);
  constexpr uint8_t kAllPlanes = 0x0F;
  constexpr uint8_t kOpenMask = 0xFF;
  const std::array<uint8_t, graphics::kRegisterCount> values{
      0x00,       0x00,     0x00, 0x00, 0x00, setup.graphics_mode, setup.miscellaneous,
      kAllPlanes, kOpenMask};
  for (uint8_t index = 0; index < graphics::kRegisterCount; ++index) {
    video::WriteGraphics(m_, index, values[index]);
  }
}

void VideoServices::FillDataArea(const ModeInfo& info, uint16_t base, bool keep_memory) {
  Memory& mem = m_.memory();
  const AdapterType adapter = m_.video().type();
  const bool mono = base == video_port::kMonoCrtcIndex;
  mem.WriteByte(bda::At(bda::kVideoMode), info.mode);
  mem.WriteWord(bda::At(bda::kColumns), info.cols);
  mem.WriteWord(bda::At(bda::kPageSize), info.page_length);
  mem.WriteWord(bda::At(bda::kPageOffset), 0);
  for (uint8_t page = 0; page < video::kMaxPages; ++page) video::WriteCursorPosition(m_, page, 0);
  mem.WriteWord(bda::At(bda::kCursorShape),
                info.monochrome() ? video::kMonoCursor : video::kColorCursor);
  mem.WriteByte(bda::At(bda::kActivePage), 0);
  mem.WriteWord(bda::At(bda::kCrtcBase), base);
  mem.WriteByte(bda::At(bda::kModeControl), info.mode_control);
  mem.WriteByte(bda::At(bda::kPalette), info.palette);

  // The equipment word says which display is in use; a colour one keeps its 40/80 setting.
  uint16_t equipment = mem.ReadWord(bda::At(bda::kEquipment));
  const uint16_t video_bits = equipment & kEquipmentVideoMask;
  if (mono) {
    equipment = static_cast<uint16_t>((equipment & ~kEquipmentVideoMask) | kEquipmentVideoMono);
  } else if (video_bits == kEquipmentVideoMono) {
    equipment = static_cast<uint16_t>((equipment & ~kEquipmentVideoMask) | kEquipmentVideoColor80);
  }
  mem.WriteWord(bda::At(bda::kEquipment), equipment);

  if (video::HasRowsField(adapter)) {
    mem.WriteByte(bda::At(bda::kRowsMinusOne), static_cast<uint8_t>(info.rows - 1));
    mem.WriteWord(bda::At(bda::kCharHeight), info.char_height);
  }
  if (video::HasEgaInfo(adapter)) {
    // The cursor emulation choice is the program's and outlives mode sets.
    uint8_t ega_info = mem.ReadByte(bda::At(bda::kEgaInfo)) & video::ega_info::kCursorEmulationOff;
    ega_info |= video::ega_info::kMemory256K;
    if (mono) ega_info |= video::ega_info::kMonochrome;
    if (keep_memory) ega_info |= video::ega_info::kKeepMemory;
    mem.WriteByte(bda::At(bda::kEgaInfo), ega_info);
    mem.WriteByte(bda::At(bda::kEgaSwitches),
                  adapter == AdapterType::kEgaMono ? kSwitchesMono : kSwitchesEnhancedColor);
    if (adapter == AdapterType::kVga) ReadyVgaFlags();
  }
}

void VideoServices::ClearMemory(const ModeInfo& info) {
  Memory& mem = m_.memory();
  const FarPtr start(info.segment, 0);
  switch (info.layout) {
    case video::Layout::kText: {
      // Blank cells; an odd last byte (no adapter has one) is cleared.
      const uint32_t size = m_.video().MemorySize();
      const uint32_t whole_cells = size & ~uint32_t{1};
      mem.FillBlock(start.Linear(), whole_cells, kBlankCell);
      mem.FillBlock(start.Linear() + whole_cells, size - whole_cells, 0);
      break;
    }
    case video::Layout::kCgaGraphics:
      mem.FillBlock(start.Linear(), kCgaGraphicsMemory, 0);
      break;
    case video::Layout::kPlanar:
    case video::Layout::kLinear:
      mem.FillBlock(start.Linear(), kGraphicsWindow, 0);
      break;
  }
}

}  // namespace pc
