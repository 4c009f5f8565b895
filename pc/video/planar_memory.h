// The EGA's and VGA's display memory: four bit planes of 64 KiB behind the sequencer and
// the graphics controller. A CPU write goes to the planes the map mask enables, shaped by
// the write mode, set/reset, the data rotate and its logical function, and the bit mask;
// a CPU read loads the four latches and returns one plane (read mode 0) or the colour
// compare of all four (read mode 1). Offsets are the CPU's, counted from the start of the
// memory window the graphics controller maps.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "pc/zeroed_pages.h"

namespace pc {

namespace sequencer {
inline constexpr uint8_t kClockingMode = 0x01;
inline constexpr uint8_t kScreenOff = 0x20;  // VGA clocking mode bit: the picture goes black
inline constexpr uint8_t kMapMask = 0x02;
inline constexpr uint8_t kMemoryMode = 0x04;
inline constexpr uint8_t kRegisterCount = 0x05;
// Memory mode bits.
inline constexpr uint8_t kExtendedMemory = 0x02;  // more than 64 KiB on the card
inline constexpr uint8_t kSequential = 0x04;      // clear: even addresses planes 0/2, odd 1/3
inline constexpr uint8_t kChain4 = 0x08;          // VGA: address bits 0-1 pick the plane
}  // namespace sequencer

namespace graphics {
inline constexpr uint8_t kSetReset = 0x00;
inline constexpr uint8_t kEnableSetReset = 0x01;
inline constexpr uint8_t kColorCompare = 0x02;
inline constexpr uint8_t kDataRotate = 0x03;
inline constexpr uint8_t kReadMapSelect = 0x04;
inline constexpr uint8_t kMode = 0x05;
inline constexpr uint8_t kMiscellaneous = 0x06;
inline constexpr uint8_t kColorDontCare = 0x07;
inline constexpr uint8_t kBitMask = 0x08;
inline constexpr uint8_t kRegisterCount = 0x09;
// Data rotate: the count in bits 0-2, the function in bits 3-4.
inline constexpr uint8_t kRotateCountMask = 0x07;
inline constexpr uint8_t kFunctionShift = 3;
inline constexpr uint8_t kFunctionMask = 0x03;
inline constexpr uint8_t kFunctionNone = 0;
inline constexpr uint8_t kFunctionAnd = 1;
inline constexpr uint8_t kFunctionOr = 2;
inline constexpr uint8_t kFunctionXor = 3;
// Mode register.
inline constexpr uint8_t kWriteModeMask = 0x03;
inline constexpr uint8_t kReadMode1 = 0x08;  // colour compare
inline constexpr uint8_t kOddEven = 0x10;    // reads: address bit 0 picks plane 0/2 or 1/3
inline constexpr uint8_t kShift256 = 0x40;   // VGA: the 256-colour shift of mode 13h
// Miscellaneous register.
inline constexpr uint8_t kGraphicsMode = 0x01;
inline constexpr uint8_t kChainOddEven = 0x02;
inline constexpr uint8_t kMemoryMapShift = 2;
inline constexpr uint8_t kMemoryMapMask = 0x03;
inline constexpr uint8_t kMapA000Of128K = 0;  // A0000h-BFFFFh
inline constexpr uint8_t kMapA000 = 1;        // A0000h-AFFFFh
inline constexpr uint8_t kMapB000 = 2;        // B0000h-B7FFFh
inline constexpr uint8_t kMapB800 = 3;        // B8000h-BFFFFh
}  // namespace graphics

class PlanarMemory {
 public:
  static constexpr int kPlaneCount = 4;
  static constexpr uint32_t kPlaneSize = 64 * 1024;

  // A CPU read at an offset into the window: the latches load, the value follows the read
  // mode. Peek gives what a read-mode-0 read would, changing nothing.
  uint8_t Read(uint32_t offset);
  uint8_t Peek(uint32_t offset) const;
  void Write(uint32_t offset, uint8_t value);

  uint8_t PlaneByte(int plane, uint32_t offset) const {
    return pages_.data()[Index(plane, offset)];
  }
  void SetPlaneByte(int plane, uint32_t offset, uint8_t value) {
    pages_.data()[Index(plane, offset)] = value;
  }
  uint8_t latch(int plane) const { return latches_[static_cast<std::size_t>(plane)]; }
  // Latches a saved video state puts back.
  void set_latch(int plane, uint8_t value) { latches_[static_cast<std::size_t>(plane)] = value; }

  // Registers outside their files' range read FFh and take no writes.
  uint8_t sequencer(uint8_t index) const;
  void set_sequencer(uint8_t index, uint8_t value);
  uint8_t graphics(uint8_t index) const;
  void set_graphics(uint8_t index, uint8_t value);

  uint8_t memory_map() const {
    return (graphics_[graphics::kMiscellaneous] >> graphics::kMemoryMapShift) &
           graphics::kMemoryMapMask;
  }
  bool graphics_mode() const {
    return (graphics_[graphics::kMiscellaneous] & graphics::kGraphicsMode) != 0;
  }
  bool chain4() const { return (sequencer_[sequencer::kMemoryMode] & sequencer::kChain4) != 0; }

 private:
  // Where a CPU offset lands: the plane offset, and the planes it may reach.
  struct Target {
    uint32_t offset;
    uint8_t planes;  // one bit per plane
  };
  static std::size_t Index(int plane, uint32_t offset) {
    return static_cast<std::size_t>(plane) * kPlaneSize + offset % kPlaneSize;
  }
  Target WriteTarget(uint32_t offset) const;
  uint32_t PlaneOffset(uint32_t offset) const;
  int ReadPlane(uint32_t offset) const;
  uint8_t ColorCompare() const;
  uint8_t Combine(uint8_t data, uint8_t latch) const;

  // Plane by plane, in the system's zeroed pages: touched only when a mode uses the planes
  // (a PC that stays in text mode never does).
  ZeroedPages pages_{kPlaneCount * kPlaneSize};
  std::array<uint8_t, kPlaneCount> latches_{};
  // As for colour text: planes 0 and 1 written, odd/even addressing, memory at B8000h.
  std::array<uint8_t, sequencer::kRegisterCount> sequencer_{0x03, 0x00, 0x03, 0x00, 0x02};
  std::array<uint8_t, graphics::kRegisterCount> graphics_{0x00, 0x00, 0x00, 0x00, 0x00,
                                                          0x10, 0x0E, 0x00, 0xFF};
};

}  // namespace pc
