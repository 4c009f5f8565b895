// The video BIOS in the EGA's and VGA's 16-colour modes: dots and scrolling through the
// sequencer's and graphics controller's registers, left as a mode set leaves them (write
// mode 0, no set/reset or function, read map 0, bit mask open) when each call is done.
#include "pc/bios/video_screen_memory.h"
#include "pc/machine.h"

namespace pc::video {

namespace {
constexpr int kDotsPerByte = 8;
constexpr uint8_t kLeftmostDot = 0x80;
constexpr uint8_t kColorMask = 0x0F;
constexpr uint8_t kXorDot = 0x80;  // colour bit 7: combine the dot by exclusive or
constexpr uint8_t kAllPlanes = 0x0F;
constexpr uint8_t kOpenMask = 0xFF;
constexpr uint8_t kWriteMode0 = 0;
constexpr uint8_t kWriteMode1 = 1;
constexpr uint8_t kWriteMode2 = 2;
constexpr uint8_t kXorFunction = graphics::kFunctionXor << graphics::kFunctionShift;
}  // namespace

bool ScreenMemory::Planar() const {
  return s_.info != nullptr && s_.info->layout == Layout::kPlanar && !SinglePlane() &&
         m_.video().IsEgaOrBetter();
}

std::optional<uint16_t> ScreenMemory::PlanarDotByte(int x, int y, uint8_t page) const {
  const int width = s_.cols * kDotsPerByte;
  if (x < 0 || y < 0 || x >= width || y >= s_.info->scan_lines || page >= s_.pages()) {
    return std::nullopt;
  }
  return static_cast<uint16_t>(s_.PageStart(page) + y * s_.cols + x / kDotsPerByte);
}

// Write mode 2 sends the colour's bits to the four planes; the bit mask keeps every dot of
// the byte but this one at what the read just latched.
void ScreenMemory::WritePlanarDot(uint16_t offset, int x, uint8_t color) {
  Memory& mem = m_.memory();
  const bool xors = (color & kXorDot) != 0;
  WriteGraphics(m_, graphics::kBitMask, static_cast<uint8_t>(kLeftmostDot >> (x % kDotsPerByte)));
  WriteGraphics(m_, graphics::kMode, kWriteMode2);
  if (xors) WriteGraphics(m_, graphics::kDataRotate, kXorFunction);
  mem.ReadByte(At(offset));
  mem.WriteByte(At(offset), color & kColorMask);
  if (xors) WriteGraphics(m_, graphics::kDataRotate, 0);
  WriteGraphics(m_, graphics::kMode, kWriteMode0);
  WriteGraphics(m_, graphics::kBitMask, kOpenMask);
}

uint8_t ScreenMemory::ReadPlanarDot(uint16_t offset, int x) {
  Memory& mem = m_.memory();
  const int shift = kDotsPerByte - 1 - x % kDotsPerByte;
  uint8_t color = 0;
  for (int plane = PlanarMemory::kPlaneCount - 1; plane >= 0; --plane) {
    WriteGraphics(m_, graphics::kReadMapSelect, static_cast<uint8_t>(plane));
    color = static_cast<uint8_t>((color << 1) | ((mem.ReadByte(At(offset)) >> shift) & 1));
  }
  return color;
}

// Set/reset gives every plane the fill colour's bit, whatever byte is written.
void ScreenMemory::BeginPlanarScroll(uint8_t fill) {
  WriteSequencer(m_, sequencer::kMapMask, kAllPlanes);
  WriteGraphics(m_, graphics::kSetReset, fill & kColorMask);
  WriteGraphics(m_, graphics::kEnableSetReset, kAllPlanes);
}

void ScreenMemory::EndPlanarScroll() {
  WriteGraphics(m_, graphics::kMode, kWriteMode0);
  WriteGraphics(m_, graphics::kEnableSetReset, 0);
  WriteGraphics(m_, graphics::kSetReset, 0);
}

// Byte by byte: each read latches the four planes' bytes that the write of write mode 1
// then stores.
void ScreenMemory::CopyPlanarLine(uint16_t from, uint16_t to, uint16_t bytes) {
  Memory& mem = m_.memory();
  WriteGraphics(m_, graphics::kMode, kWriteMode1);
  for (uint16_t i = 0; i < bytes; ++i) {
    mem.ReadByte(At(static_cast<uint16_t>(from + i)));
    mem.WriteByte(At(static_cast<uint16_t>(to + i)), 0);
  }
}

void ScreenMemory::FillPlanarLine(uint16_t at, uint16_t bytes) {
  Memory& mem = m_.memory();
  WriteGraphics(m_, graphics::kMode, kWriteMode0);
  for (uint16_t i = 0; i < bytes; ++i) mem.WriteByte(At(static_cast<uint16_t>(at + i)), 0);
}

}  // namespace pc::video
