// INT 10h 12h BL = 31h..36h, the VGA's and MCGA's switches: default palette loading on
// mode sets, video addressing, gray summing, cursor emulation (VGA), display switching and
// the screen's refresh (VGA). AL = 00h turns a switch on, 01h off; AL = 12h on return says
// the BIOS has the function.
#include "pc/bios/bios_data_area.h"
#include "pc/bios/video_services.h"
#include "pc/machine.h"

namespace pc {

namespace {

constexpr uint8_t kDefaultPaletteLoading = 0x31;
constexpr uint8_t kVideoAddressing = 0x32;
constexpr uint8_t kSummingSelect = 0x33;
constexpr uint8_t kCursorEmulationSelect = 0x34;
constexpr uint8_t kDisplaySwitch = 0x35;
constexpr uint8_t kScreenRefresh = 0x36;
constexpr uint8_t kSwitchOn = 0x00;
constexpr uint8_t kSwitchOff = 0x01;
constexpr uint8_t kFunctionSupported = 0x12;

// 35h: AL = 00h turns the first adapter's video off, 01h the system board's on; 02h saves
// the active video's registers at ES:DX and turns it off, 03h puts them back and turns
// it on.
constexpr uint8_t kInitialVideoOff = 0x00;
constexpr uint8_t kInitialVideoOn = 0x01;
constexpr uint8_t kSwitchActiveOff = 0x02;
constexpr uint8_t kSwitchInactiveOn = 0x03;

}  // namespace

bool VideoServices::VgaAlternateSelect() {
  Registers& r = m_.regs();
  const AdapterType adapter = m_.video().type();
  const bool vga = adapter == AdapterType::kVga;
  if (!vga && adapter != AdapterType::kMcga) return false;
  const uint8_t bl = r.bl();
  if (bl < kDefaultPaletteLoading || bl > kScreenRefresh) return false;
  if ((bl == kCursorEmulationSelect || bl == kScreenRefresh) && !vga) return true;
  Memory& mem = m_.memory();
  const uint8_t al = r.al();
  auto set_bit = [&](uint16_t field, uint8_t bit, bool set) {
    const uint8_t value = mem.ReadByte(bda::At(field));
    mem.WriteByte(bda::At(field),
                  set ? static_cast<uint8_t>(value | bit) : static_cast<uint8_t>(value & ~bit));
  };
  auto video_on = [&](bool on) {
    m_.video().set_addressing_enabled(on);
    m_.video().set_video_off(!on);
  };
  if (bl == kDisplaySwitch) {
    const FarPtr save_area(r.es, r.dx);
    switch (al) {
      case kInitialVideoOff:
        video_on(false);
        break;
      case kInitialVideoOn:
        video_on(true);
        break;
      case kSwitchActiveOff:
        SaveHardwareState(save_area);
        video_on(false);
        break;
      case kSwitchInactiveOn:
        RestoreHardwareState(save_area);
        video_on(true);
        break;
      default:
        return true;
    }
    r.set_al(kFunctionSupported);
    return true;
  }
  if (al != kSwitchOn && al != kSwitchOff) return true;
  const bool on = al == kSwitchOn;
  switch (bl) {
    case kDefaultPaletteLoading:
      set_bit(bda::kVgaFlags, video::vga_flags::kNoDefaultPalette, !on);
      break;
    case kVideoAddressing:
      m_.video().set_addressing_enabled(on);
      break;
    case kSummingSelect:
      set_bit(bda::kVgaFlags, video::vga_flags::kGraySumming, on);
      break;
    case kCursorEmulationSelect:
      set_bit(bda::kEgaInfo, video::ega_info::kCursorEmulationOff, !on);
      break;
    case kScreenRefresh: {
      // The sequencer's clocking mode register holds the screen-off bit.
      Cpu& cpu = m_.cpu();
      cpu.Out(video_port::kSequencerIndex, sequencer::kClockingMode);
      const uint8_t clocking = cpu.In(video_port::kSequencerData);
      cpu.Out(video_port::kSequencerData,
              on ? static_cast<uint8_t>(clocking & ~sequencer::kScreenOff)
                 : static_cast<uint8_t>(clocking | sequencer::kScreenOff));
      break;
    }
    default:
      return false;
  }
  r.set_al(kFunctionSupported);
  return true;
}

}  // namespace pc
