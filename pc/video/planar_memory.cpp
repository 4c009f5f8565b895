/*
 * Moves CPU bytes into and out of four bit planes under the control of the sequencer and graphics
 * registers. The memory mode turns a window offset into a plane offset, with a set of planes for a
 * write or one plane for a read. Read fills the latches, and a later Write takes from them the
 * bits that the bit mask holds back, so a read of the same offset has to come first where old dots
 * are to survive.
 */
#include "pc/video/planar_memory.h"

namespace pc {

namespace {

constexpr uint8_t kAllPlanes = 0x0F;
constexpr uint8_t kEvenPlanes = 0x05;  // planes 0 and 2
constexpr uint8_t kOddPlanes = 0x0A;   // planes 1 and 3
constexpr uint8_t kPlaneSelectMask = 0x03;
constexpr uint8_t kChainPlaneShift = 2;
constexpr uint8_t kReadMapHighPlane = 0x02;  // odd/even reads keep bit 1 of the map select

// Spreads one plane's bit of a colour number over eight dots: 05h gives FFh for planes 0 and 2,
// and 00h for planes 1 and 3.
uint8_t Expand(uint8_t bits, int plane) {
  return ((bits >> plane) & 1) != 0 ? uint8_t{0xFF} : uint8_t{0x00};
}

uint8_t RotateRight(uint8_t value, int count) {
  if (count == 0) return value;
  return static_cast<uint8_t>((value >> count) | (value << (8 - count)));
}

}  // namespace

uint8_t PlanarMemory::sequencer(uint8_t index) const {
  return index < sequencer_.size() ? sequencer_[index] : uint8_t{0xFF};
}

void PlanarMemory::set_sequencer(uint8_t index, uint8_t value) {
  if (index < sequencer_.size()) sequencer_[index] = value;
}

uint8_t PlanarMemory::graphics(uint8_t index) const {
  return index < graphics_.size() ? graphics_[index] : uint8_t{0xFF};
}

void PlanarMemory::set_graphics(uint8_t index, uint8_t value) {
  if (index < graphics_.size()) graphics_[index] = value;
}

// Four chained offsets share one plane offset: 4 to 7 all give 1.
uint32_t PlanarMemory::PlaneOffset(uint32_t offset) const {
  return (chain4() ? offset >> kChainPlaneShift : offset) % kPlaneSize;
}

// Chain-4 outranks odd/even, and the map mask then filters either choice. Chained offset 6 picks
// plane 2 (04h), so a map mask of 03h leaves no plane to write.
PlanarMemory::Target PlanarMemory::WriteTarget(uint32_t offset) const {
  uint8_t planes = kAllPlanes;
  if (chain4()) {
    planes = static_cast<uint8_t>(1u << (offset & kPlaneSelectMask));
  } else if ((sequencer_[sequencer::kMemoryMode] & sequencer::kSequential) == 0) {
    planes = (offset & 1) != 0 ? kOddPlanes : kEvenPlanes;
  }
  return Target{PlaneOffset(offset),
                static_cast<uint8_t>(planes & sequencer_[sequencer::kMapMask] & kAllPlanes)};
}

int PlanarMemory::ReadPlane(uint32_t offset) const {
  if (chain4()) return static_cast<int>(offset & kPlaneSelectMask);
  const uint8_t map = graphics_[graphics::kReadMapSelect] & kPlaneSelectMask;
  if ((graphics_[graphics::kMode] & graphics::kOddEven) != 0) {
    // Address bit 0 replaces the low bit of the map select: map 2 with an odd offset reads plane
    // 3.
    return (map & kReadMapHighPlane) | static_cast<int>(offset & 1);
  }
  return map;
}

uint8_t PlanarMemory::ColorCompare() const {
  const uint8_t compare = graphics_[graphics::kColorCompare];
  const uint8_t care = graphics_[graphics::kColorDontCare];
  // A result bit stays 1 where the dot equals the compare colour in each plane that counts; with
  // no plane counting, the result is FFh.
  uint8_t match = 0xFF;
  for (int p = 0; p < kPlaneCount; ++p) {
    if (((care >> p) & 1) == 0) continue;
    match &= static_cast<uint8_t>(~(latches_[static_cast<std::size_t>(p)] ^ Expand(compare, p)));
  }
  return match;
}

uint8_t PlanarMemory::Combine(uint8_t data, uint8_t latch) const {
  const int function =
      (graphics_[graphics::kDataRotate] >> graphics::kFunctionShift) & graphics::kFunctionMask;
  switch (function) {
    case graphics::kFunctionAnd:
      return data & latch;
    case graphics::kFunctionOr:
      return data | latch;
    case graphics::kFunctionXor:
      return data ^ latch;
    default:
      return data;
  }
}

uint8_t PlanarMemory::Read(uint32_t offset) {
  const uint32_t at = PlaneOffset(offset);
  for (int p = 0; p < kPlaneCount; ++p) {
    // All four latches load whatever the read mode returns, because write mode 1 and the bit mask
    // need every plane's old byte.
    latches_[static_cast<std::size_t>(p)] = pages_.data()[Index(p, at)];
  }
  if ((graphics_[graphics::kMode] & graphics::kReadMode1) != 0) return ColorCompare();
  return latches_[static_cast<std::size_t>(ReadPlane(offset))];
}

uint8_t PlanarMemory::Peek(uint32_t offset) const {
  return pages_.data()[Index(ReadPlane(offset), PlaneOffset(offset))];
}

void PlanarMemory::Write(uint32_t offset, uint8_t value) {
  const Target t = WriteTarget(offset);
  if (t.planes == 0) return;
  const int write_mode = graphics_[graphics::kMode] & graphics::kWriteModeMask;
  if (write_mode == 1) {
    // The latches go back as they were read; the bit mask and functions take no part.
    for (int p = 0; p < kPlaneCount; ++p) {
      if (((t.planes >> p) & 1) != 0) {
        pages_.data()[Index(p, t.offset)] = latches_[static_cast<std::size_t>(p)];
      }
    }
    return;
  }
  const uint8_t set_reset = graphics_[graphics::kSetReset];
  const uint8_t enable_set_reset = graphics_[graphics::kEnableSetReset];
  const uint8_t rotated =
      RotateRight(value, graphics_[graphics::kDataRotate] & graphics::kRotateCountMask);
  uint8_t bit_mask = graphics_[graphics::kBitMask];
  // In write mode 3 the CPU byte only narrows the bit mask; the colour comes from set/reset,
  // whether or not it is enabled for the plane.
  if (write_mode == 3) bit_mask &= rotated;
  for (int p = 0; p < kPlaneCount; ++p) {
    if (((t.planes >> p) & 1) == 0) continue;
    uint8_t data = rotated;
    if (write_mode == 2) {
      // Write mode 2 takes the unrotated CPU byte as a colour number, one bit for each plane.
      data = Expand(value, p);
    } else if (write_mode == 3 || ((enable_set_reset >> p) & 1) != 0) {
      data = Expand(set_reset, p);
    }
    const uint8_t latch = latches_[static_cast<std::size_t>(p)];
    data = Combine(data, latch);
    // Bits outside the mask come from the latch, not from the plane: data FFh, mask F0h and latch
    // 0Ah store FAh.
    pages_.data()[Index(p, t.offset)] =
        static_cast<uint8_t>((data & bit_mask) | (latch & ~bit_mask));
  }
}

}  // namespace pc
