// The picture a graphics mode shows, read from video memory and the adapter's registers
// the way the adapter's display pipeline reads them: the dots at the CRT controller's
// start address, the CGA's colour select register, the EGA/VGA attribute controller's
// palette and the VGA's and MCGA's colour table.
#pragma once

#include <optional>

#include "pc/displayed_picture.h"
#include "pc/memory.h"
#include "pc/video/video_adapter.h"

namespace pc {

// The picture, or nothing in a text mode (and on an adapter or mode with no dots to read).
std::optional<DisplayedPicture> DecodePicture(const VideoAdapter& adapter, const Memory& memory);

// What the monitors make of the adapters' colour numbers.
namespace monitor {
// A CGA-compatible colour monitor, IRGB (colour 6 is brown).
Rgb24 CgaColour(uint8_t irgb);
// An enhanced colour display on 350 lines: rgbRGB, the lower bits at two thirds.
Rgb24 EgaColour(uint8_t rgbrgb);
// A 6-bit colour table component as 8 bits.
uint8_t DacLevel(uint8_t six_bits);
}  // namespace monitor

}  // namespace pc
