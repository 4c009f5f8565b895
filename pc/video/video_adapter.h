// The display adapters: MDA, CGA, EGA (colour or monochrome monitor), VGA and MCGA. Each
// answers its own ports: the CRT controller (index and data at 3B4h/3B5h or 3D4h/3D5h),
// the mode control and colour select registers of the MDA/CGA/MCGA, the attribute
// controller, sequencer, graphics controller and miscellaneous output of the EGA/VGA, and
// the status port (3BAh or 3DAh) whose retrace bits follow the virtual clock at the
// adapter's scan rates. While the EGA's or VGA's graphics controller maps its bit planes
// at A0000h (and the VGA is not chained four ways, as in its 256-colour mode), the CPU's
// accesses there go through the planes; otherwise that memory is plain RAM. The video BIOS programs
// it through those ports (the VGA and MCGA their colour table too), and tells it the parts of a
// mode that the model does not take from registers (text or graphics, the character grid, the
// memory window).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "pc/clock.h"
#include "pc/displayed_picture.h"
#include "pc/displayed_screen.h"
#include "pc/memory.h"
#include "pc/video/planar_memory.h"

namespace pc {

enum class AdapterType : uint8_t { kMda, kCga, kEgaColor, kEgaMono, kVga, kMcga };

std::string AdapterName(AdapterType type);

// Where the adapters' memory answers the CPU.
namespace video_memory {
inline constexpr uint16_t kGraphicsSegment = 0xA000;
inline constexpr uint16_t kMonoTextSegment = 0xB000;
inline constexpr uint16_t kColorTextSegment = 0xB800;
}  // namespace video_memory

namespace video_port {
inline constexpr uint16_t kMonoCrtcIndex = 0x3B4;
inline constexpr uint16_t kMonoCrtcData = 0x3B5;
inline constexpr uint16_t kMonoModeControl = 0x3B8;
inline constexpr uint16_t kMonoStatus = 0x3BA;
inline constexpr uint16_t kColorCrtcIndex = 0x3D4;
inline constexpr uint16_t kColorCrtcData = 0x3D5;
inline constexpr uint16_t kColorModeControl = 0x3D8;
inline constexpr uint16_t kColorSelect = 0x3D9;
inline constexpr uint16_t kColorStatus = 0x3DA;
inline constexpr uint16_t kAttributeController = 0x3C0;  // index and data, by flip-flop
inline constexpr uint16_t kAttributeRead = 0x3C1;        // VGA: reads the data
inline constexpr uint16_t kMiscOutput = 0x3C2;           // writes; reads input status 0
inline constexpr uint16_t kSequencerIndex = 0x3C4;
inline constexpr uint16_t kSequencerData = 0x3C5;
inline constexpr uint16_t kFeatureRead = 0x3CA;  // VGA; graphics position 2 on the EGA
inline constexpr uint16_t kMiscRead = 0x3CC;     // VGA; graphics position 1 on the EGA
inline constexpr uint16_t kGraphicsIndex = 0x3CE;
inline constexpr uint16_t kGraphicsData = 0x3CF;
// The VGA's and MCGA's colour table (DAC).
inline constexpr uint16_t kDacMask = 0x3C6;
inline constexpr uint16_t kDacReadIndex = 0x3C7;  // reads the DAC's state
inline constexpr uint16_t kDacWriteIndex = 0x3C8;
inline constexpr uint16_t kDacData = 0x3C9;  // red, green, blue in turn
inline constexpr uint16_t kFirst = 0x3B0;
inline constexpr uint16_t kLast = 0x3DF;
// From a CRT controller base (0040h:0063h) to its neighbours.
inline constexpr uint16_t kDataFromBase = 1;
inline constexpr uint16_t kModeControlFromBase = 4;
inline constexpr uint16_t kColorSelectFromBase = 5;
inline constexpr uint16_t kStatusFromBase = 6;
}  // namespace video_port

namespace crtc {
inline constexpr int kHorizontalDisplayed = 0x01;
inline constexpr int kVerticalDisplayed = 0x06;
inline constexpr int kMaxScanLine = 0x09;
inline constexpr int kCursorStart = 0x0A;
inline constexpr int kCursorEnd = 0x0B;
inline constexpr int kStartAddressHigh = 0x0C;
inline constexpr int kStartAddressLow = 0x0D;
inline constexpr int kCursorLocationHigh = 0x0E;
inline constexpr int kCursorLocationLow = 0x0F;
inline constexpr int kVerticalDisplayEnd = 0x12;  // EGA/VGA
inline constexpr int kUnderlineLocation = 0x14;   // EGA/VGA
inline constexpr int kRegisterCount = 0x19;
inline constexpr uint8_t kCursorDisable = 0x20;   // start-line bit that hides the cursor
inline constexpr uint8_t kCursorModeMask = 0x60;  // 6845: 01b in bits 6-5 is "no cursor"
inline constexpr uint8_t kLineMask = 0x1F;
}  // namespace crtc

// The CGA-compatible mode control register (3D8h, 3B8h on the MDA).
namespace mode_control {
inline constexpr uint8_t kHighResText = 0x01;  // 80 columns
inline constexpr uint8_t kGraphics = 0x02;
inline constexpr uint8_t kBlackWhite = 0x04;
inline constexpr uint8_t kVideoEnable = 0x08;
inline constexpr uint8_t kHighResGraphics = 0x10;  // 640 dots
inline constexpr uint8_t kBlink = 0x20;            // attribute bit 7 blinks
}  // namespace mode_control

// The EGA/VGA attribute controller.
namespace attribute {
inline constexpr uint8_t kPaletteAddressSource = 0x20;  // index bit: the screen shows again
inline constexpr uint8_t kIndexMask = 0x1F;
inline constexpr uint8_t kModeRegister = 0x10;
inline constexpr uint8_t kOverscan = 0x11;
inline constexpr int kRegisterCount = 0x15;
inline constexpr uint8_t kModeGraphics = 0x01;
inline constexpr uint8_t kModeMonochrome = 0x02;
inline constexpr uint8_t kModeLineGraphics = 0x04;  // 9th dot of C0h..DFh repeats the 8th
inline constexpr uint8_t kModeBlink = 0x08;
}  // namespace attribute

namespace status_bit {
inline constexpr uint8_t kDisplayInactive = 0x01;  // horizontal or vertical retrace
inline constexpr uint8_t kVerticalRetrace = 0x08;
}  // namespace status_bit

// The parts of a mode that the video BIOS sets and the model does not derive from ports.
struct HardwareMode {
  uint8_t bios_mode = 3;
  bool text = true;
  int cols = 80;
  int rows = 25;
  int char_height = 16;
  int scan_lines = 400;  // displayed lines, which a font load divides into rows
  uint16_t segment = video_memory::kColorTextSegment;  // where the CRT controller's address 0 lies
  bool blink_enabled = true;

  bool operator==(const HardwareMode&) const = default;
};

using Rgb = std::array<uint8_t, 3>;  // a colour table entry: red, green, blue, 6 bits each
inline constexpr int kDacEntries = 256;

// The colour table and the state of its ports: which index the next read or write of the
// data port takes, and how far into an entry's three components it is.
struct DacState {
  std::array<Rgb, kDacEntries> colors{};
  uint8_t mask = 0xFF;
  uint8_t read_index = 0;
  uint8_t write_index = 0;
  uint8_t component = 0;  // 0..2: red, green or blue comes next
  bool reading = false;   // the last index written was the read index

  bool operator==(const DacState&) const = default;
};

// Everything in the adapter that programs set, as the video BIOS saves it and puts it back.
struct AdapterState {
  HardwareMode mode;
  std::array<uint8_t, crtc::kRegisterCount> crtc{};
  uint8_t crtc_index = 0;
  std::array<uint8_t, attribute::kRegisterCount> attribute{};
  uint8_t attribute_index = 0;
  bool attribute_flip_flop = false;  // false: the next write to 3C0h is an index
  uint8_t mode_control = 0;
  uint8_t color_select = 0;
  uint8_t misc_output = 0;
  uint8_t sequencer_index = 0;
  std::array<uint8_t, sequencer::kRegisterCount> sequencer{};
  uint8_t graphics_index = 0;
  std::array<uint8_t, graphics::kRegisterCount> graphics{};
  std::array<uint8_t, PlanarMemory::kPlaneCount> latches{};
  bool video_off = false;  // switched off for another display (INT 10h 12h BL = 35h)
  bool addressing_enabled = true;
  DacState dac;

  bool operator==(const AdapterState&) const = default;
};

class VideoAdapter : public VideoWriteObserver, public PageDevice {
 public:
  VideoAdapter(AdapterType type, const VirtualClock& clock, Memory& memory);

  AdapterType type() const { return type_; }
  bool HasColorCrtc() const;  // answers at 3D4h (else 3B4h) in the current mode
  bool IsEgaOrBetter() const {
    return type_ == AdapterType::kEgaColor || type_ == AdapterType::kEgaMono ||
           type_ == AdapterType::kVga;
  }
  // The CGA-style mode control register exists (MDA, CGA, MCGA).
  bool HasModeControl() const { return !IsEgaOrBetter(); }
  // Bytes of the text memory window the CRT controller addresses, from its segment.
  uint32_t MemorySize() const;

  // Ports 3B0h..3DFh; ports the adapter does not decode read FFh.
  uint8_t In(uint16_t port);
  void Out(uint16_t port, uint8_t value);
  bool Decodes(uint16_t port) const;
  // Told of an access to a port the real adapter has and this model lacks (the EGA's and
  // VGA's input status 0, feature control and the EGA's graphics position registers); the
  // access reads FFh and writes nothing.
  void SetUnmodelledPortListener(std::function<void(uint16_t port)> listener) {
    unmodelled_ = std::move(listener);
  }

  void SetHardwareMode(const HardwareMode& mode);
  const HardwareMode& hardware_mode() const { return mode_; }

  uint8_t crtc_register(int index) const { return crtc_[static_cast<size_t>(index)]; }
  void set_crtc_register(int index, uint8_t value) { crtc_[static_cast<size_t>(index)] = value; }
  uint8_t attribute_register(int index) const { return attribute_[static_cast<size_t>(index)]; }
  // A colour table entry: red, green, blue, 6 bits each.
  Rgb dac_color(uint8_t index) const { return dac_.colors[index]; }
  void set_dac_color(uint8_t index, const Rgb& rgb) { dac_.colors[index] = rgb; }
  uint8_t dac_mask() const { return dac_.mask; }
  const DacState& dac() const { return dac_; }
  // The EGA's and VGA's display memory, four planes of 64 KiB, and its registers. A plane
  // byte is the picture's whichever way the CPU reaches it (in the VGA's chained 256-colour
  // mode, dot n is plane n % 4, byte n / 4).
  uint8_t PlaneByte(int plane, uint32_t offset) const;
  const PlanarMemory& planes() const { return planes_; }
  uint8_t misc_output() const { return misc_output_; }
  // True while the CPU reaches the planes at A0000h.
  bool PlanesMapped() const;
  uint8_t mode_control() const { return mode_control_; }
  uint8_t color_select() const { return color_select_; }
  uint16_t start_address() const;   // in character cells (words) for text modes
  uint16_t cursor_address() const;  // in character cells from video memory start

  // The picture is black while the registers and memory stay: the video is switched off
  // for another display, or the VGA's sequencer has its screen-off bit set.
  bool screen_off() const;
  void set_video_off(bool off) { video_off_ = off; }
  // With addressing off the adapter answers none of its ports (reads give FFh).
  bool addressing_enabled() const { return addressing_enabled_; }
  void set_addressing_enabled(bool on) { addressing_enabled_ = on; }

  AdapterState SaveState() const;
  void RestoreState(const AdapterState& state);

  uint8_t Status() const;
  bool InDisplay() const;  // the beam is drawing: a CGA write now makes snow

  DisplayedScreen Displayed() const;
  // The dots of a graphics mode and their colours; nothing in a text mode.
  std::optional<DisplayedPicture> Picture() const;

  // Bytes written to CGA memory while the beam drew an 80-column text screen (each would
  // make snow on a real CGA). Writes with the video disabled or in other modes make none.
  uint64_t snow_writes() const { return snow_writes_; }
  void OnVideoWrite(LinearAddress begin, uint32_t length) override;
  uint8_t DeviceRead(LinearAddress address) override;
  void DeviceWrite(LinearAddress address, uint8_t value) override;
  uint8_t DevicePeek(LinearAddress address) const override;

 private:
  bool InDisplayAt(PitTicks when) const;
  bool CursorHidden(uint8_t start_register) const;
  void WriteModeControl(uint8_t value);
  void WriteAttribute(uint8_t value);
  bool HasUnmodelledPort(uint16_t port) const;
  bool HasDac() const { return type_ == AdapterType::kVga || type_ == AdapterType::kMcga; }
  std::optional<uint8_t> ReadDac(uint16_t port);
  bool WriteDac(uint16_t port, uint8_t value);
  uint8_t Unmodelled(uint16_t port);
  bool HasPlanes() const { return IsEgaOrBetter(); }
  std::optional<uint8_t> ReadPlanarPort(uint16_t port) const;
  bool WritePlanarPort(uint16_t port, uint8_t value);
  // The window the planes should answer in now: 0 (plain memory), 64 or 128 KiB.
  uint32_t PlanarWindow() const;
  bool ChainedView() const;
  void Remap();

  AdapterType type_;
  const VirtualClock& clock_;
  Memory& memory_;
  HardwareMode mode_;
  std::array<uint8_t, crtc::kRegisterCount> crtc_{};
  uint8_t crtc_index_ = 0;
  uint8_t mode_control_ = 0;
  uint8_t color_select_ = 0;
  std::array<uint8_t, attribute::kRegisterCount> attribute_{};
  uint8_t attribute_index_ = 0;
  bool attribute_flip_flop_ = false;  // false: the next write to 3C0h is an index
  uint64_t snow_writes_ = 0;
  DacState dac_;
  bool video_off_ = false;
  bool addressing_enabled_ = true;
  std::function<void(uint16_t port)> unmodelled_;
  PlanarMemory planes_;
  uint8_t sequencer_index_ = 0;
  uint8_t graphics_index_ = 0;
  uint8_t misc_output_ = 0x67;  // colour CRTC ports, 28 MHz dots, RAM enabled
  // Memory at A0000h holds a chained 256-colour picture (the planes' bytes interleaved).
  bool chained_ = false;
  uint32_t mapped_window_ = 0;
  // The kinds of the pages the planes took over, given back when they leave.
  std::array<PageKind, 2 * 64 * 1024 / Memory::kPageSize> replaced_kinds_{};
};

}  // namespace pc
