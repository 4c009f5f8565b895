/*
 * Answers the CPU's port and memory accesses for each adapter type and turns the resulting
 * registers into the text screen a viewer sees. In and Out first ask Decodes, then offer a port to
 * the DAC, the planar registers and the attribute controller, or treat it as a CRT controller
 * port. Writes to the registers that place the planes end in Remap, which switches the graphics
 * window between plain memory and device pages. Beam position and retrace are not stored but
 * worked out from the clock. Displayed reads the cells from memory through the current mode and
 * start address.
 */
#include "pc/video/video_adapter.h"

#include <algorithm>
#include <array>
#include <span>

namespace pc {

namespace {

// The displayed screen is read a run of cells at a time.
constexpr size_t kCellRun = 256;
// Each text cell is a character byte followed by an attribute byte.
constexpr size_t kCellRunBytes = 2 * kCellRun;

// A raster: dot clock as a ratio to the timer's clock, and the frame's geometry.
struct Raster {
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

// The raster depends on the adapter type alone, not on the current mode; the MCGA takes the
// default and shares the VGA's.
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

constexpr uint8_t kMonoTextMode = 0x07;
constexpr uint8_t kMonoGraphicsMode = 0x0F;
constexpr uint16_t kMonoPortsFirst = 0x3B0;
constexpr uint16_t kMonoPortsLast = 0x3BF;
constexpr uint16_t kEgaPortsFirst = 0x3C0;
constexpr uint16_t kEgaPortsLast = 0x3CF;
constexpr uint16_t kColorPortsFirst = 0x3D0;
constexpr uint16_t kColorPortsLast = 0x3DF;
constexpr uint8_t kOpenBus = 0xFF;
constexpr uint16_t kPortLowMask = 0x0F;
// The 6845 answers its index at every even port of 0..7 and its data at every odd one.
constexpr uint16_t kCrtcPortsEnd = 0x08;
// The mono and colour port ranges are told apart in Decodes, so the handlers compare only the low
// four bits and one set of constants serves both.
constexpr uint16_t kModeControlLow = video_port::kColorModeControl & kPortLowMask;
constexpr uint16_t kColorSelectLow = video_port::kColorSelect & kPortLowMask;
constexpr uint16_t kStatusLow = video_port::kColorStatus & kPortLowMask;
constexpr uint8_t kCrtcIndexMask = 0x1F;
constexpr uint32_t kMdaMemory = 4 * 1024;
constexpr uint32_t kCgaMemory = 16 * 1024;
constexpr uint32_t kTextWindow = 32 * 1024;
constexpr uint32_t kPlanarBase = uint32_t{video_memory::kGraphicsSegment} << 4;
constexpr uint32_t kPlanarWindow64K = 64 * 1024;
constexpr uint32_t kPlanarWindow128K = 128 * 1024;
// Snow comes from CPU and CRTC contention in 80-column text with the picture on.
constexpr uint8_t kSnowModeMask =
    mode_control::kHighResText | mode_control::kGraphics | mode_control::kVideoEnable;
// Under the mask the graphics bit has to be clear while the other two are set.
constexpr uint8_t kSnowMode = mode_control::kHighResText | mode_control::kVideoEnable;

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
  // The monochrome adapters start in mode 7: 25 rows of 14 lines make the 350 scan lines. Other
  // types keep the default mode.
  if (type == AdapterType::kMda || type == AdapterType::kEgaMono) {
    constexpr int kMonoScanLines = 350;
    mode_ = HardwareMode{
        kMonoTextMode, true, 80, 25, 14, kMonoScanLines, video_memory::kMonoTextSegment, true};
  }
}

// Tells which port range the CRT controller answers at. It is fixed for every type but the VGA,
// which moves to the mono ports in modes 07h and 0Fh, so a mode change can move its registers.
bool VideoAdapter::HasColorCrtc() const {
  switch (type_) {
    case AdapterType::kMda:
    case AdapterType::kEgaMono:
      return false;
    case AdapterType::kVga:
      return mode_.bios_mode != kMonoTextMode && mode_.bios_mode != kMonoGraphicsMode;
    default:
      return true;
  }
}

// The size at which Displayed wraps the cell address, not all the memory of the card: the planes
// of an EGA or VGA are not counted.
uint32_t VideoAdapter::MemorySize() const {
  switch (type_) {
    case AdapterType::kMda:
      return kMdaMemory;
    case AdapterType::kCga:
      return kCgaMemory;
    default:
      return kTextWindow;
  }
}

// With addressing disabled no port answers at all: reads give FFh and writes are dropped.
// Otherwise just one of the mono and colour ranges is live, besides 3C0h-3CFh on the adapters that
// have it.
bool VideoAdapter::Decodes(uint16_t port) const {
  if (!addressing_enabled_) return false;
  if (port >= kEgaPortsFirst && port <= kEgaPortsLast) {
    return IsEgaOrBetter() || type_ == AdapterType::kMcga;
  }
  const bool mono_port = port >= kMonoPortsFirst && port <= kMonoPortsLast;
  const bool color_port = port >= kColorPortsFirst && port <= kColorPortsLast;
  return HasColorCrtc() ? color_port : mono_port;
}

// What the model still lacks of the EGA/VGA ports: input status 0 (a read of the
// miscellaneous output port), feature control and the EGA's graphics position registers.
bool VideoAdapter::HasUnmodelledPort(uint16_t port) const {
  return IsEgaOrBetter() && (port == video_port::kMiscOutput || port == video_port::kFeatureRead ||
                             port == video_port::kMiscRead);
}

// Reports the port to the callback, if one is set, and gives the open bus value; Out calls it for
// the report and ignores the result.
uint8_t VideoAdapter::Unmodelled(uint16_t port) {
  if (unmodelled_ && HasUnmodelledPort(port)) unmodelled_(port);
  return kOpenBus;
}

// An empty result means that the port is not one of the DAC's, so In goes on to the next group of
// registers.
std::optional<uint8_t> VideoAdapter::ReadDac(uint16_t port) {
  constexpr uint8_t kDacStateReading = 0x03;
  switch (port) {
    case video_port::kDacMask:
      return dac_.mask;
    case video_port::kDacReadIndex:
      return dac_.reading ? kDacStateReading : uint8_t{0};
    case video_port::kDacWriteIndex:
      return dac_.write_index;
    case video_port::kDacData: {
      const uint8_t value = dac_.colors[dac_.read_index][dac_.component];
      // A colour is read as three bytes, red, green and blue, and the index moves on after the
      // third. Reading six bytes from index 5 gives colours 5 and 6 and leaves the index at 7.
      if (++dac_.component == 3) {
        dac_.component = 0;
        ++dac_.read_index;
      }
      return value;
    }
    default:
      return std::nullopt;
  }
}

bool VideoAdapter::WriteDac(uint16_t port, uint8_t value) {
  constexpr uint8_t kComponentMask = 0x3F;
  switch (port) {
    case video_port::kDacMask:
      dac_.mask = value;
      return true;
    case video_port::kDacReadIndex:
      dac_.read_index = value;
      // Reads and writes share the component counter, so setting either index starts again at red;
      // a colour left half done does not shift the next one.
      dac_.component = 0;
      dac_.reading = true;
      return true;
    case video_port::kDacWriteIndex:
      dac_.write_index = value;
      dac_.component = 0;
      dac_.reading = false;
      return true;
    case video_port::kDacData:
      // Only six bits of a component are kept: FFh is stored as 3Fh. Each byte takes effect at
      // once, without waiting for the whole colour.
      dac_.colors[dac_.write_index][dac_.component] = value & kComponentMask;
      if (++dac_.component == 3) {
        dac_.component = 0;
        ++dac_.write_index;
      }
      return true;
    default:
      return false;
  }
}

// The order of the groups matters: a handler that returns a value ends the search, even when that
// value is the open bus, and Unmodelled is reached only when none of them claims the port.
uint8_t VideoAdapter::In(uint16_t port) {
  if (!Decodes(port)) return kOpenBus;
  if (port >= kEgaPortsFirst && port <= kEgaPortsLast) {
    if (HasDac()) {
      if (const auto value = ReadDac(port)) return *value;
    }
    if (HasPlanes()) {
      if (const auto value = ReadPlanarPort(port)) return *value;
    }
    // Only the VGA reads its attribute controller back.
    if (type_ == AdapterType::kVga && port == video_port::kAttributeController) {
      return attribute_index_;
    }
    if (type_ == AdapterType::kVga && port == video_port::kAttributeRead) {
      const uint8_t index = attribute_index_ & attribute::kIndexMask;
      return index < attribute::kRegisterCount ? attribute_[index] : kOpenBus;
    }
    return Unmodelled(port);
  }
  const uint16_t low = port & kPortLowMask;
  if (low == kStatusLow) {
    // Reading the status port makes the next attribute controller write an index. Programs rely on
    // this to get the index and data writes in step.
    attribute_flip_flop_ = false;
    return Status();
  }
  if (low < kCrtcPortsEnd) {
    if ((low & 1) == 0) return crtc_index_;
    // An index of 0 to 1Fh can be selected, but those past the register file read FFh here and are
    // ignored by Out.
    return crtc_index_ < crtc::kRegisterCount ? crtc_[crtc_index_] : kOpenBus;
  }
  return kOpenBus;  // mode control and colour select are write-only
}

// As in In, the first group that claims the port ends the call. The DAC and planar handlers return
// true when they have taken the write, and false passes it on.
void VideoAdapter::Out(uint16_t port, uint8_t value) {
  if (!Decodes(port)) return;
  if (port >= kEgaPortsFirst && port <= kEgaPortsLast) {
    if (HasDac() && WriteDac(port, value)) return;
    if (HasPlanes() && WritePlanarPort(port, value)) return;
    if (port == video_port::kAttributeController && IsEgaOrBetter()) {
      WriteAttribute(value);
    } else {
      Unmodelled(port);
    }
    return;
  }
  const uint16_t low = port & kPortLowMask;
  if (low < kCrtcPortsEnd) {
    if ((low & 1) == 0) {
      crtc_index_ = value & kCrtcIndexMask;
    } else if (crtc_index_ < crtc::kRegisterCount) {
      crtc_[crtc_index_] = value;
    }
    return;
  }
  // The mode control answers in the mono range as well, while the colour select needs the colour
  // range.
  if (low == kModeControlLow && HasModeControl()) {
    WriteModeControl(value);
  } else if (low == kColorSelectLow && HasColorCrtc() && HasModeControl()) {
    color_select_ = value;
  }
}

// The open bus and an empty result differ: FFh counts as an answer and stops In, while an empty
// result lets it go on. On the EGA the miscellaneous read therefore ends in Unmodelled, but the
// sequencer and graphics ports do not.
std::optional<uint8_t> VideoAdapter::ReadPlanarPort(uint16_t port) const {
  const bool vga = type_ == AdapterType::kVga;
  switch (port) {
    // The EGA's registers are write-only: its data bus floats on a read.
    case video_port::kSequencerIndex:
      return vga ? sequencer_index_ : kOpenBus;
    case video_port::kSequencerData:
      return vga ? planes_.sequencer(sequencer_index_) : kOpenBus;
    case video_port::kGraphicsIndex:
      return vga ? graphics_index_ : kOpenBus;
    case video_port::kGraphicsData:
      return vga ? planes_.graphics(graphics_index_) : kOpenBus;
    case video_port::kMiscRead:
      if (vga) return misc_output_;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

bool VideoAdapter::WritePlanarPort(uint16_t port, uint8_t value) {
  switch (port) {
    case video_port::kMiscOutput:
      misc_output_ = value;
      return true;
    case video_port::kSequencerIndex:
      sequencer_index_ = value;
      return true;
    case video_port::kSequencerData:
      // Only the VGA chains four planes; the EGA has no such bit.
      if (sequencer_index_ == sequencer::kMemoryMode && type_ != AdapterType::kVga) {
        value &= static_cast<uint8_t>(~sequencer::kChain4);
      }
      planes_.set_sequencer(sequencer_index_, value);
      // Memory mode holds the chain-4 bit and the graphics miscellaneous register holds the
      // graphics bit and memory map. These decide where the planes appear, so only these two
      // registers call for a Remap, and only after the new value is stored.
      if (sequencer_index_ == sequencer::kMemoryMode) Remap();
      return true;
    case video_port::kGraphicsIndex:
      graphics_index_ = value;
      return true;
    case video_port::kGraphicsData:
      planes_.set_graphics(graphics_index_, value);
      if (graphics_index_ == graphics::kMiscellaneous) Remap();
      return true;
    default:
      return false;
  }
}

// True when the VGA shows the planes as one run of bytes at A0000h, as in mode 13h. That view is
// kept in plain memory, so CPU accesses need not pass through the planar logic.
bool VideoAdapter::ChainedView() const {
  return type_ == AdapterType::kVga && planes_.graphics_mode() && planes_.chain4() &&
         (planes_.memory_map() == graphics::kMapA000 ||
          planes_.memory_map() == graphics::kMapA000Of128K);
}

// Bytes from A0000h on that have to be device pages: 128K for map 0, 64K for map 1, and 0 where
// plain memory serves, as in text modes and the chained view.
uint32_t VideoAdapter::PlanarWindow() const {
  if (!HasPlanes() || !planes_.graphics_mode() || ChainedView()) return 0;
  switch (planes_.memory_map()) {
    case graphics::kMapA000Of128K:
      return kPlanarWindow128K;
    case graphics::kMapA000:
      return kPlanarWindow64K;
    default:
      return 0;  // the CGA-compatible modes at B800h keep plain memory
  }
}

bool VideoAdapter::PlanesMapped() const {
  // The page kind in memory is what counts here, not mapped_window_, so a window whose pages were
  // given another kind elsewhere is taken as unmapped.
  return memory_.KindAt(LinearAddress(kPlanarBase)) == PageKind::kDevice;
}

// The chained picture and the planes are one memory seen two ways: dot n of the chained
// view is plane n % 4, byte n / 4. Moving between the views carries the picture across.
void VideoAdapter::Remap() {
  // Here `want` is the window the registers now ask for and `have` the one in place. With both
  // equal, nothing is copied or mapped and only chained_ is brought up to date.
  const uint32_t want = PlanarWindow();
  const uint32_t have = PlanesMapped() ? mapped_window_ : 0;
  const bool chained = ChainedView();
  if (want != have) {
    const LinearAddress base(kPlanarBase);
    // Leaving the chained view: plain memory goes into the planes before the pages become device
    // pages, since from then on accesses there go to the planes. The byte at A0005h lands in plane
    // 1, offset 1.
    if (have == 0 && chained_) {
      for (uint32_t a = 0; a < kPlanarWindow64K; ++a) {
        planes_.SetPlaneByte(static_cast<int>(a % PlanarMemory::kPlaneCount),
                             a / PlanarMemory::kPlaneCount, memory_.Peek(base + a));
      }
    }
    // The old window is undone before the new one is set up. Going from 128K to 64K without this
    // would record kDevice as the kind to put back, and the pages could never return to plain
    // memory.
    for (uint32_t page = 0; page < have / Memory::kPageSize; ++page) {
      memory_.SetKind(base + page * Memory::kPageSize, Memory::kPageSize, replaced_kinds_[page]);
    }
    for (uint32_t page = 0; page < want / Memory::kPageSize; ++page) {
      const LinearAddress at = base + page * Memory::kPageSize;
      replaced_kinds_[page] = memory_.KindAt(at);
      memory_.SetKind(at, Memory::kPageSize, PageKind::kDevice);
    }
    // Entering the chained view from mapped planes is the reverse copy. It has to follow the loop
    // that gives the pages their old kinds, so that the bytes go to the memory underneath.
    if (want == 0 && chained) {
      for (uint32_t a = 0; a < kPlanarWindow64K; ++a) {
        memory_.Poke(base + a, planes_.PlaneByte(static_cast<int>(a % PlanarMemory::kPlaneCount),
                                                 a / PlanarMemory::kPlaneCount));
      }
    }
    mapped_window_ = want;
  }
  // Kept for the next call, which can no longer tell from the changed registers whether the
  // picture was in plain memory.
  chained_ = chained;
}

// Gives a plane's byte wherever it currently lives. In the chained view plane 1, offset 2 is the
// byte at A0009h; offsets from 4000h on lie past the 64K window and come from the planes
// themselves. A plane number outside 0 to 3 gives FFh.
uint8_t VideoAdapter::PlaneByte(int plane, uint32_t offset) const {
  if (plane < 0 || plane >= PlanarMemory::kPlaneCount) return kOpenBus;
  offset %= PlanarMemory::kPlaneSize;
  const uint32_t chained_at = offset * PlanarMemory::kPlaneCount + static_cast<uint32_t>(plane);
  if (ChainedView() && !PlanesMapped() && chained_at < kPlanarWindow64K) {
    return memory_.Peek(LinearAddress(kPlanarBase + chained_at));
  }
  return planes_.PlaneByte(plane, offset);
}

// A CPU read through the mapped window has a side effect: it loads the latches that later writes
// use. DevicePeek is the way to look without disturbing them.
uint8_t VideoAdapter::DeviceRead(LinearAddress address) {
  return planes_.Read(address.value() - kPlanarBase);
}

void VideoAdapter::DeviceWrite(LinearAddress address, uint8_t value) {
  planes_.Write(address.value() - kPlanarBase, value);
}

uint8_t VideoAdapter::DevicePeek(LinearAddress address) const {
  return planes_.Peek(address.value() - kPlanarBase);
}

void VideoAdapter::WriteModeControl(uint8_t value) {
  mode_control_ = value;
  // The mode control and the attribute mode register both set the same blink flag, which Displayed
  // passes on.
  mode_.blink_enabled = (value & mode_control::kBlink) != 0;
}

// One port takes index and data in turn, and the flip-flop tells which is due. Writing 12h and
// then 0Fh, with the flip-flop clear, puts 0Fh in register 12h and leaves the port ready for an
// index again.
void VideoAdapter::WriteAttribute(uint8_t value) {
  if (!attribute_flip_flop_) {
    // The palette address source bit is kept beside the index so that the VGA can read it back; it
    // is masked off before the index selects a register.
    attribute_index_ = value & (attribute::kIndexMask | attribute::kPaletteAddressSource);
  } else {
    const uint8_t index = attribute_index_ & attribute::kIndexMask;
    if (index < attribute::kRegisterCount) attribute_[index] = value;
    if (index == attribute::kModeRegister) {
      mode_.blink_enabled = (value & attribute::kModeBlink) != 0;
    }
  }
  attribute_flip_flop_ = !attribute_flip_flop_;
}

// Stores the description of the mode only. Registers, page kinds and memory stay as they are,
// though on a VGA the live CRT controller port range may change with the mode number.
void VideoAdapter::SetHardwareMode(const HardwareMode& mode) {
  mode_ = mode;
}

// Collects registers, latches and DAC, but not the contents of the planes or of video memory, nor
// how the window is mapped. RestoreState works the mapping out again from the registers.
AdapterState VideoAdapter::SaveState() const {
  AdapterState s;
  s.mode = mode_;
  s.crtc = crtc_;
  s.crtc_index = crtc_index_;
  s.attribute = attribute_;
  s.attribute_index = attribute_index_;
  s.attribute_flip_flop = attribute_flip_flop_;
  s.mode_control = mode_control_;
  s.color_select = color_select_;
  s.misc_output = misc_output_;
  s.sequencer_index = sequencer_index_;
  s.graphics_index = graphics_index_;
  for (uint8_t i = 0; i < sequencer::kRegisterCount; ++i) s.sequencer[i] = planes_.sequencer(i);
  for (uint8_t i = 0; i < graphics::kRegisterCount; ++i) s.graphics[i] = planes_.graphics(i);
  for (int p = 0; p < PlanarMemory::kPlaneCount; ++p) {
    s.latches[static_cast<size_t>(p)] = planes_.latch(p);
  }
  s.video_off = video_off_;
  s.addressing_enabled = addressing_enabled_;
  s.dac = dac_;
  return s;
}

// Applies the same limits as the port writes where a saved value could break them: the index
// registers are masked, and chain-4 is cleared on all but the VGA.
void VideoAdapter::RestoreState(const AdapterState& s) {
  constexpr uint8_t kComponents = 3;
  mode_ = s.mode;
  crtc_ = s.crtc;
  crtc_index_ = s.crtc_index & kCrtcIndexMask;
  attribute_ = s.attribute;
  attribute_index_ = s.attribute_index & (attribute::kIndexMask | attribute::kPaletteAddressSource);
  attribute_flip_flop_ = s.attribute_flip_flop;
  mode_control_ = s.mode_control;
  color_select_ = s.color_select;
  misc_output_ = s.misc_output;
  sequencer_index_ = s.sequencer_index;
  graphics_index_ = s.graphics_index;
  for (uint8_t i = 0; i < sequencer::kRegisterCount; ++i) {
    uint8_t value = s.sequencer[i];
    if (i == sequencer::kMemoryMode && type_ != AdapterType::kVga) {
      value &= static_cast<uint8_t>(~sequencer::kChain4);
    }
    planes_.set_sequencer(i, value);
  }
  for (uint8_t i = 0; i < graphics::kRegisterCount; ++i) planes_.set_graphics(i, s.graphics[i]);
  for (int p = 0; p < PlanarMemory::kPlaneCount; ++p) {
    planes_.set_latch(p, s.latches[static_cast<size_t>(p)]);
  }
  video_off_ = s.video_off;
  addressing_enabled_ = s.addressing_enabled;
  dac_ = s.dac;
  // The component indexes a colour's three bytes, so a saved value of 3 or more is brought back
  // into 0 to 2: 4 becomes 1.
  dac_.component = static_cast<uint8_t>(s.dac.component % kComponents);
  // Comes last because it reads the restored sequencer and graphics registers. It starts from the
  // mapping in force before the restore, which may mean copying the picture between the two views.
  if (HasPlanes()) Remap();
}

// Either the adapter's own switch or the VGA's clocking mode bit blanks the picture; the clocking
// mode bit is ignored on the other types.
bool VideoAdapter::screen_off() const {
  return video_off_ || (type_ == AdapterType::kVga &&
                        (planes_.sequencer(sequencer::kClockingMode) & sequencer::kScreenOff) != 0);
}

// The unit depends on the mode; in text it counts cells, so Displayed doubles it to get bytes.
uint16_t VideoAdapter::start_address() const {
  return static_cast<uint16_t>((crtc_[crtc::kStartAddressHigh] << 8) |
                               crtc_[crtc::kStartAddressLow]);
}

uint16_t VideoAdapter::cursor_address() const {
  return static_cast<uint16_t>((crtc_[crtc::kCursorLocationHigh] << 8) |
                               crtc_[crtc::kCursorLocationLow]);
}

bool VideoAdapter::InDisplay() const {
  return InDisplayAt(clock_.now());
}

bool VideoAdapter::InDisplayAt(PitTicks when) const {
  const Raster& r = RasterFor(type_);
  const uint64_t dot = when * r.dots_num / r.dots_den;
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
  // This bit is set in horizontal blanking as well as between frames, while the retrace bit covers
  // only the sync lines, 224 to 239 on the CGA. A program that waits on either bit sees it change
  // as the clock moves on.
  if (!InDisplay()) status |= status_bit::kDisplayInactive;
  if (line >= r.vsync_first && line < r.vsync_first + r.vsync_lines) {
    status |= status_bit::kVerticalRetrace;
  }
  return status;
}

void VideoAdapter::OnVideoWrite(LinearAddress, uint32_t length) {
  if (type_ != AdapterType::kCga || (mode_control_ & kSnowModeMask) != kSnowMode) return;
  // The memory charges a run's time before storing it: its bytes went out one bus cycle
  // apart, the last one now.
  const PitTicks now = clock_.now();
  for (uint32_t i = 0; i < length; ++i) {
    // Byte i of a run is dated back by one memory cycle for each byte after it: in a run of 4 the
    // first is 3 cycles old and the last is now. The limit to `now` keeps the unsigned time from
    // wrapping below zero near the start of the clock.
    const PitTicks when = now - std::min<PitTicks>(now, (length - 1 - i) * cost::kMemoryByte);
    if (InDisplayAt(when)) ++snow_writes_;
  }
}

bool VideoAdapter::CursorHidden(uint8_t start_register) const {
  // The 6845 of the MDA and CGA reads bits 6-5 as a cursor mode, of which only 01b turns
  // the cursor off (10b and 11b blink it); the later controllers have a plain off bit.
  if (type_ == AdapterType::kMda || type_ == AdapterType::kCga) {
    return (start_register & crtc::kCursorModeMask) == crtc::kCursorDisable;
  }
  return (start_register & crtc::kCursorDisable) != 0;
}

// A snapshot with its own copy of the cells. It reads memory by peeking, so taking it does not
// load latches or change the adapter.
DisplayedScreen VideoAdapter::Displayed() const {
  DisplayedScreen s;
  s.text_mode = mode_.text;
  if (screen_off()) {
    // Nothing reaches the display: every cell black, no cursor.
    s.bios_mode = mode_.bios_mode;
    s.cols = mode_.cols;
    s.rows = mode_.rows;
    s.char_height = mode_.char_height;
    s.monochrome = !HasColorCrtc();
    // The size stays that of the mode, so a viewer keeps its layout while the screen is off.
    s.cells.assign(static_cast<size_t>(s.cols * s.rows), 0);
    s.cursor_visible = false;
    return s;
  }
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
  // The CRT controller's address counter wraps inside the adapter's memory: the cells are
  // read in runs up to its end.
  uint32_t offset = (start * 2) % size;
  std::array<uint8_t, kCellRunBytes> bytes;
  for (size_t i = 0; i < s.cells.size();) {
    // A run stops at the end of the screen, the end of the memory or the buffer, whichever is
    // nearest. On the MDA with start address 2000, the first run is the 48 cells from byte 4000 to
    // 4095, and the next begins at byte 0.
    const size_t run = std::min({s.cells.size() - i, size_t{(size - offset) / 2}, kCellRun});
    memory_.PeekBlock(LinearAddress(base + offset), std::span(bytes).first(run * 2));
    for (size_t k = 0; k < run; ++k, ++i) {
      // The character is the low byte and the attribute the high one: 41h followed by 07h gives
      // 0741h.
      s.cells[i] = static_cast<uint16_t>(bytes[2 * k] | bytes[2 * k + 1] << 8);
    }
    offset = (offset + static_cast<uint32_t>(run * 2)) % size;
  }
  const uint8_t cursor_start = crtc_[crtc::kCursorStart];
  s.cursor_start = cursor_start & crtc::kLineMask;
  s.cursor_end = crtc_[crtc::kCursorEnd] & crtc::kLineMask;
  // The cursor register holds an address in video memory, not a place on the screen, so the start
  // address is taken off. The difference is signed: a cursor before the first cell comes out
  // negative and is not shown.
  const int cursor_cell = static_cast<int>(cursor_address()) - static_cast<int>(start);
  s.cursor_visible = !CursorHidden(cursor_start) && cursor_cell >= 0 &&
                     cursor_cell < s.cols * s.rows && s.text_mode;
  // Row and column are set even for a hidden cursor or one past the last row; the column check
  // keeps a mode without columns from dividing by zero.
  if (cursor_cell >= 0 && s.cols > 0) {
    s.cursor_row = cursor_cell / s.cols;
    s.cursor_col = cursor_cell % s.cols;
  }
  return s;
}

// One byte for each column, so positions in the string match screen columns and trailing blanks
// stay.
std::string DisplayedScreen::RowBytes(int row) const {
  std::string out;
  for (int c = 0; c < cols; ++c) out.push_back(static_cast<char>(Char(row, c)));
  return out;
}

// Searches each row on its own, so text that runs over from one row to the next is not found. An
// empty string is found on any screen with at least one row.
bool DisplayedScreen::Contains(const std::string& bytes) const {
  for (int r = 0; r < rows; ++r) {
    if (RowBytes(r).find(bytes) != std::string::npos) return true;
  }
  return false;
}

}  // namespace pc
