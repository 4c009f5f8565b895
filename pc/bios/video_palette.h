// The EGA's and VGA's attribute controller palette as the BIOS loads it: the values a mode
// set puts in palette registers 00h-0Fh, and the CGA colour select byte (0040h:0066h) of
// the CGA-layout modes turned into palette registers for INT 10h 0Bh. An EGA driving a
// 200-line signal sends IRGB (bit 4 the intensity); on 350 lines, and on the VGA whose
// colour table holds the EGA's 64 colours, the values are rgbRGB.
#pragma once

#include <array>
#include <cstdint>

#include "pc/bios/video_modes.h"

namespace pc::video {

inline constexpr int kPaletteRegisterCount = 16;
inline constexpr int kColourPlaneEnableRegister = 0x12;
using PaletteRegisters = std::array<uint8_t, kPaletteRegisterCount>;

PaletteRegisters DefaultPalette(AdapterType adapter, const ModeInfo& mode);
// The colour plane enable register: the bits of a dot's value that reach the palette.
uint8_t ColourPlanesFor(const ModeInfo& mode);

// Registers 00h-03h for a CGA-layout mode showing the given colour select byte.
std::array<uint8_t, 4> CgaPaletteRegisters(AdapterType adapter, const ModeInfo& mode,
                                           uint8_t select);

}  // namespace pc::video
