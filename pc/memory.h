// The 1 MiB real-mode address space. Every access is bounded to the space (addresses wrap
// at 1 MiB) and charged to the virtual clock. Pages are RAM, ROM (reads give the ROM's
// bytes, writes are ignored), video RAM watched by an adapter, unmapped (reads give FFh),
// or answered by a device (the EGA's and VGA's bit planes behind their registers).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "pc/address.h"
#include "pc/clock.h"
#include "pc/zeroed_pages.h"

namespace pc {

// Kinds whose bytes are read straight from the array come first: one compare against
// kUnmapped sends every other read to the slow path.
// kVideoFilled is the memory's own: a video page that a fill left holding one repeated
// word, not yet stored in the array (KindAt reports it as kVideo). Its pages cost no host
// memory until a write or a poke lands on them.
enum class PageKind : uint8_t { kRam, kRom, kVideo, kUnmapped, kDevice, kVideoFilled };

// Answers every CPU access to the pages of kind kDevice. Read may change the device (the
// EGA's latches load on every read); Peek is the inspection that changes nothing.
class PageDevice {
 public:
  virtual ~PageDevice() = default;
  virtual uint8_t DeviceRead(LinearAddress address) = 0;
  virtual void DeviceWrite(LinearAddress address, uint8_t value) = 0;
  virtual uint8_t DevicePeek(LinearAddress address) const = 0;
};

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
  PageKind KindAt(LinearAddress address) const {
    const PageKind kind = kinds_[address.value() >> kPageShift];
    return kind == PageKind::kVideoFilled ? PageKind::kVideo : kind;
  }
  void SetVideoObserver(VideoWriteObserver* observer) { video_observer_ = observer; }
  // The device behind every kDevice page; a kDevice page without one is unmapped.
  void SetPageDevice(PageDevice* device) { device_ = device; }

  // CPU accesses: charged to the clock, ROM and unmapped pages behave as on the bus. The
  // byte and word accesses are inline: every emulated instruction makes several.
  uint8_t ReadByte(LinearAddress address) {
    clock_.Advance(cost::kMemoryByte);
    return BusRead(address.value());
  }
  uint16_t ReadWord(LinearAddress address) {
    clock_.Advance(2 * cost::kMemoryByte);
    uint16_t value;
    if (BusReadWord(address.value(), value)) return value;
    return static_cast<uint16_t>(BusRead(address.value()) | (BusRead((address + 1).value()) << 8));
  }
  void WriteByte(LinearAddress address, uint8_t value) {
    const uint32_t a = address.value();
    if (kinds_[a >> kPageShift] == PageKind::kRam) {
      clock_.Advance(cost::kMemoryByte);
      bytes_[a] = value;
      return;
    }
    WriteByteSlow(address, value);
  }
  void WriteWord(LinearAddress address, uint16_t value) {
    const uint32_t a = address.value();
    // Both bytes in one plain RAM page: nobody watches between the two byte writes, so one
    // charge for both leaves the clock as two byte writes would.
    if (!LastInPage(a) && kinds_[a >> kPageShift] == PageKind::kRam) {
      clock_.Advance(2 * cost::kMemoryByte);
      bytes_[a] = static_cast<uint8_t>(value);
      bytes_[a + 1] = static_cast<uint8_t>(value >> 8);
      return;
    }
    WriteByteSlow(address, static_cast<uint8_t>(value));
    WriteByte(address + 1, static_cast<uint8_t>(value >> 8));
  }
  void ReadBlock(LinearAddress address, std::span<uint8_t> out);
  void WriteBlock(LinearAddress address, std::span<const uint8_t> in);
  // Writes `length` bytes as WriteBlock would, the word repeated from `address` on (its low
  // byte first): a BIOS clearing video memory.
  void FillBlock(LinearAddress address, uint32_t length, uint16_t word);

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
  // what is stored (unmapped pages read FFh, a device's pages what its Peek shows), Poke
  // writes even into ROM (on a device's page it writes the array the device hides: a
  // device's own state is set through the device).
  uint8_t Peek(LinearAddress address) const {
    const uint32_t a = address.value();
    return Direct(kinds_[a >> kPageShift]) ? bytes_[a] : PeekSlow(a);
  }
  uint16_t PeekWord(LinearAddress address) const {
    const uint32_t a = address.value();
    // Both bytes in one page read from the array: read them directly.
    if (!LastInPage(a) && Direct(kinds_[a >> kPageShift])) {
      return static_cast<uint16_t>(bytes_[a] | (bytes_[a + 1] << 8));
    }
    return static_cast<uint16_t>(Peek(address) | (Peek(address + 1) << 8));
  }
  // The CPU's own bus cycles on a linear address below 1 MiB: not charged here (an
  // instruction's clock count covers its bus cycles), page kinds honoured as above.
  // Const for the CPU's sake: a device page's read goes to the device, which may change.
  uint8_t BusRead(uint32_t a) const {
    return Direct(kinds_[a >> kPageShift]) ? bytes_[a] : BusReadSlow(a);
  }
  // A word inside one page read from the array, or nothing (then the caller reads byte by
  // byte).
  bool BusReadWord(uint32_t a, uint16_t& value) const {
    if (LastInPage(a) || !Direct(kinds_[a >> kPageShift])) return false;
    value = static_cast<uint16_t>(bytes_[a] | (bytes_[a + 1] << 8));
    return true;
  }
  void BusWrite(uint32_t a, uint8_t value) {
    if (kinds_[a >> kPageShift] == PageKind::kRam) {
      bytes_[a] = value;
      return;
    }
    BusWriteSlow(a, value);
  }
  bool BusWriteWord(uint32_t a, uint16_t value) {
    if (LastInPage(a) || kinds_[a >> kPageShift] != PageKind::kRam) return false;
    bytes_[a] = static_cast<uint8_t>(value);
    bytes_[a + 1] = static_cast<uint8_t>(value >> 8);
    return true;
  }

  // The bytes [a, a + length), below 1 MiB, as host memory for the CPU's repeated string
  // instructions: when every page is plain RAM (PlainRam), or RAM or ROM for bytes that
  // are only read (PlainReadable). Null otherwise: then each access goes through the bus.
  uint8_t* PlainRam(uint32_t a, uint32_t length);
  const uint8_t* PlainReadable(uint32_t a, uint32_t length) const;
  // The 64 KiB of a segment as host memory for the CPU's instruction fetches, when none of
  // it is unmapped or above 1 MiB; null otherwise. Valid while layout_generation() stays
  // the same: every SetKind changes it.
  const uint8_t* MappedSegment(uint16_t segment) const;
  uint32_t layout_generation() const { return layout_generation_; }

  void Poke(LinearAddress address, uint8_t value);
  void PokeWord(LinearAddress address, uint16_t value);
  void PokeBlock(LinearAddress address, std::span<const uint8_t> in);
  void PeekBlock(LinearAddress address, std::span<uint8_t> out) const;
  // Pokes zeros into [address, address + length): whole pages are handed back to the
  // system, so they read zero again and take no host memory until they are next touched.
  void PokeZeros(LinearAddress address, uint32_t length);

 private:
  static bool LastInPage(uint32_t linear) { return (linear & (kPageSize - 1)) == kPageSize - 1; }
  // The page's reads come from the byte array.
  static bool Direct(PageKind kind) { return kind < PageKind::kUnmapped; }
  uint8_t BusReadSlow(uint32_t a) const;
  uint8_t PeekSlow(uint32_t a) const;
  bool Writable(uint32_t page) const {
    return kinds_[page] == PageKind::kRam || kinds_[page] == PageKind::kVideo;
  }
  void NoteVideoWrite(uint32_t linear, uint32_t length);
  // A filled video page's byte, and the page stored in the array as a plain video page.
  uint8_t FilledByte(uint32_t a) const {
    const uint16_t word = fill_words_[a >> kPageShift];
    return static_cast<uint8_t>((a & 1) != 0 ? word >> 8 : word);
  }
  void StoreFilled(uint32_t page);
  void StoreFilled(uint32_t a, uint32_t length);
  // A byte write to a page that is not plain RAM (ROM, unmapped, watched video RAM or a
  // device's).
  void WriteByteSlow(LinearAddress address, uint8_t value);
  void BusWriteSlow(uint32_t a, uint8_t value);

  static constexpr uint8_t kOpenBus = 0xFF;

  VirtualClock& clock_;
  // Each of the PC's pages is one host page, touched only when the machine uses it (a
  // short-lived PC touches a small part of its megabyte).
  ZeroedPages pages_{kAddressSpaceSize};
  uint8_t* const bytes_ = pages_.data();
  std::array<PageKind, kPageCount> kinds_{};
  // The word each kVideoFilled page repeats, its low byte at the page's even addresses.
  std::array<uint16_t, kPageCount> fill_words_{};
  VideoWriteObserver* video_observer_ = nullptr;
  PageDevice* device_ = nullptr;
  uint32_t layout_generation_ = 0;
};

}  // namespace pc
