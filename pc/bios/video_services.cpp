#include "pc/bios/video_services.h"

#include "pc/bios/bios_data_area.h"
#include "pc/machine.h"

namespace pc {

void VideoServices::Install(CodeArea& code) {
  const FarPtr call = code.Bind("INT 10h video", [this](Machine&) { VideoCall(); });
  m_.memory().WriteFarPtr(FarPtr(0, vec::kVideo * 4), call);
}

void VideoServices::InitialModeSet() {
  const bool mono = m_.config().adapter == AdapterType::kMda ||
                    m_.config().adapter == AdapterType::kEgaMono;
  SetMode(mono ? 7 : 3);
}

void VideoServices::SetMode(uint8_t mode) {
  HardwareMode hw;
  hw.bios_mode = mode;
  hw.segment = mode == 7 ? 0xB000 : 0xB800;
  m_.video().SetHardwareMode(hw);
  m_.memory().WriteByte(bda::At(bda::kVideoMode), mode);
  m_.memory().WriteWord(bda::At(bda::kColumns), 80);
}

void VideoServices::VideoCall() {}

}  // namespace pc
