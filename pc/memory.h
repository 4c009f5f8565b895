// The 1 MiB real-mode address space. Every access is bounded to the space (addresses wrap
// at 1 MiB) and charged to the virtual clock. Pages are RAM, ROM (reads give the ROM's
// bytes, writes are ignored), unmapped (reads give FFh) or video RAM watched by an adapter.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "pc/address.h"
#include "pc/clock.h"

namespace pc {

enum class PageKind : uint8_t { kRam, kRom, kUnmapped, kVideo };

// Told about CPU writes to video pages, so that an adapter can see snow or changes.
class VideoWriteObserver {
 public:
  virtual ~VideoWriteObserver() = default;
  virtual void OnVideoWrite(LinearAddress begin, uint32_t length) = 0;
};

class Memory {
 public:
  static constexpr uint32_t kPageShift = 12;
  static constexpr uint32_t kPageSize = 1u << kPageShift;
  static constexpr uint32_t kPageCount = kAddressSpaceSize / kPageSize;

  explicit Memory(VirtualClock& clock);

  // Page attributes; begin and length are rounded out to whole 4 KiB pages.
  void SetKind(LinearAddress begin, uint32_t length, PageKind kind);
  PageKind KindAt(LinearAddress address) const { return kinds_[address.value() >> kPageShift]; }
  void SetVideoObserver(VideoWriteObserver* observer) { video_observer_ = observer; }

  // CPU accesses: charged to the clock, ROM and unmapped pages behave as on the bus.
  uint8_t ReadByte(LinearAddress address);
  uint16_t ReadWord(LinearAddress address);
  void WriteByte(LinearAddress address, uint8_t value);
  void WriteWord(LinearAddress address, uint16_t value);
  void ReadBlock(LinearAddress address, std::span<uint8_t> out);
  void WriteBlock(LinearAddress address, std::span<const uint8_t> in);

  uint8_t ReadByte(FarPtr p) { return ReadByte(p.Linear()); }
  uint16_t ReadWord(FarPtr p) { return ReadWord(p.Linear()); }
  void WriteByte(FarPtr p, uint8_t v) { WriteByte(p.Linear(), v); }
  void WriteWord(FarPtr p, uint16_t v) { WriteWord(p.Linear(), v); }
  FarPtr ReadFarPtr(FarPtr p);
  void WriteFarPtr(FarPtr p, FarPtr value);
  // A block at a far address; the offset wraps inside the segment as string instructions do.
  void ReadBlock(FarPtr p, std::span<uint8_t> out);
  void WriteBlock(FarPtr p, std::span<const uint8_t> in);
  std::vector<uint8_t> ReadBytes(FarPtr p, uint32_t count);

  // Uncharged access for the machine's own set-up and for inspection by the host: Peek sees
  // what is stored (unmapped pages read FFh), Poke writes even into ROM.
  uint8_t Peek(LinearAddress address) const;
  uint16_t PeekWord(LinearAddress address) const;
  void Poke(LinearAddress address, uint8_t value);
  void PokeWord(LinearAddress address, uint16_t value);
  void PokeBlock(LinearAddress address, std::span<const uint8_t> in);
  void PeekBlock(LinearAddress address, std::span<uint8_t> out) const;

 private:
  bool Writable(uint32_t page) const {
    return kinds_[page] == PageKind::kRam || kinds_[page] == PageKind::kVideo;
  }
  void NoteVideoWrite(uint32_t linear, uint32_t length);

  VirtualClock& clock_;
  std::vector<uint8_t> bytes_;
  std::array<PageKind, kPageCount> kinds_{};
  VideoWriteObserver* video_observer_ = nullptr;
};

}  // namespace pc
