/*
 * Routes accesses to the 1 MiB space by the kind of the 4 KiB page they land on: the byte array, a
 * device, a repeated fill word or the open bus. Block and far-pointer accesses charge the clock,
 * pokes and peeks do not. A video page filled whole exists only as its word in fill_words_, so
 * code about to change single bytes calls StoreFilled first. Changes of the page layout raise
 * layout_generation_, which tells the holder of a MappedSegment pointer to ask again.
 */
#include "pc/memory.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace pc {

namespace {

// Stores `length` bytes of the repeated word from `out` on, `phase` naming the word's byte
// that comes first: two bytes, then the bytes so far copied after themselves.
void FillHost(uint8_t* out, uint32_t length, uint16_t word, uint32_t phase) {
  const std::array<uint8_t, 2> pattern{static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)};
  if (length == 0) return;
  out[0] = pattern[phase & 1];
  if (length > 1) out[1] = pattern[(phase + 1) & 1];
  // The filled part doubles each round and stays even, so the word keeps its phase, and source and
  // target never overlap. For 7 bytes: 2 set by hand, then copies of 2 and 3.
  for (uint32_t filled = 2; filled < length; filled *= 2) {
    std::memcpy(out + filled, out, std::min(filled, length - filled));
  }
}

// Copies the bytes from linear address a on into out, page by page: a page `direct` says is
// read from the array is one copy from `bytes`; any other goes byte by byte through `slow`,
// in order (so that a device sees every read).
template <typename IsDirect, typename SlowRead>
void CopyPages(uint32_t a, std::span<uint8_t> out, const uint8_t* bytes, IsDirect direct,
               SlowRead slow) {
  constexpr uint32_t kPageBytes = Memory::kPageSize;
  size_t done = 0;
  while (done < out.size()) {
    // A run ends at the page's end, as the next page may be of another kind: 5 bytes from 0x1FFE
    // go as 2, then 3 from 0x2000.
    const uint32_t run = static_cast<uint32_t>(
        std::min<size_t>(kPageBytes - (a & (kPageBytes - 1)), out.size() - done));
    if (direct(a)) {
      std::memcpy(out.data() + done, bytes + a, run);
    } else {
      for (uint32_t i = 0; i < run; ++i) out[done + i] = slow(a + i);
    }
    done += run;
    a = (a + run) & kAddressMask;
  }
}

}  // namespace

Memory::Memory(VirtualClock& clock) : clock_(clock) {
  kinds_.fill(PageKind::kRam);
}

void Memory::SetKind(LinearAddress begin, uint32_t length, PageKind kind) {
  if (length == 0) return;
  const uint32_t first = begin.value() >> kPageShift;
  // A range past the top is cut off here, not wrapped. Begin 0x1800 with length 0x1000 ends at
  // 0x27FF and so changes pages 1 and 2 whole.
  const uint32_t last =
      std::min<uint32_t>((begin.value() + length - 1) >> kPageShift, kPageCount - 1);
  for (uint32_t page = first; page <= last; ++page) {
    // Must precede the new kind, since StoreFilled acts only on a page still marked kVideoFilled.
    StoreFilled(page);  // the bytes stay what they were under the new kind
    kinds_[page] = kind;
  }
  ++layout_generation_;
}

// Phase 0 fits because a page starts at an even address, where the word's low byte belongs. The
// observer is not called: it heard of the write when the fill was made. The generation rises
// because the page can be read from the array again.
void Memory::StoreFilled(uint32_t page) {
  if (kinds_[page] != PageKind::kVideoFilled) return;
  FillHost(bytes_ + (page << kPageShift), kPageSize, fill_words_[page], 0);
  kinds_[page] = PageKind::kVideo;
  ++layout_generation_;
}

void Memory::StoreFilled(uint32_t a, uint32_t length) {
  for (uint32_t done = 0; done < length;) {
    StoreFilled(a >> kPageShift);
    const uint32_t run = std::min(kPageSize - (a & (kPageSize - 1)), length - done);
    done += run;
    a = (a + run) & kAddressMask;
  }
}

// Segment 0xF000 is the last that fits below 1 MiB. A base inside a page touches 17 pages, not 16.
// A filled video page also gives null, as the array does not hold its bytes yet.
const uint8_t* Memory::MappedSegment(uint16_t segment) const {
  constexpr uint32_t kSegmentSpan = 0x10000;
  const uint32_t base = uint32_t{segment} << 4;
  if (base + kSegmentSpan > kAddressSpaceSize) return nullptr;
  for (uint32_t page = base >> kPageShift; page <= (base + kSegmentSpan - 1) >> kPageShift;
       ++page) {
    if (!Direct(kinds_[page])) return nullptr;
  }
  return bytes_ + base;
}

uint8_t Memory::BusReadSlow(uint32_t a) const {
  const PageKind kind = kinds_[a >> kPageShift];
  if (kind == PageKind::kVideoFilled) return FilledByte(a);
  if (kind == PageKind::kDevice && device_ != nullptr) {
    return device_->DeviceRead(LinearAddress(a));
  }
  return kOpenBus;
}

// Differs from BusReadSlow only in asking DevicePeek, so that inspection leaves the device's state
// alone.
uint8_t Memory::PeekSlow(uint32_t a) const {
  const PageKind kind = kinds_[a >> kPageShift];
  if (kind == PageKind::kVideoFilled) return FilledByte(a);
  if (kind == PageKind::kDevice && device_ != nullptr) {
    return device_->DevicePeek(LinearAddress(a));
  }
  return kOpenBus;
}

void Memory::NoteVideoWrite(uint32_t linear, uint32_t length) {
  if (video_observer_ != nullptr) video_observer_->OnVideoWrite(LinearAddress(linear), length);
}

uint8_t* Memory::PlainRam(uint32_t a, uint32_t length) {
  // Length 0 is refused first, as a + length - 1 would wrap below zero at address 0. A range over
  // the top gives null because one pointer cannot follow the wrap.
  if (length == 0 || a + length > kAddressSpaceSize) return nullptr;
  for (uint32_t page = a >> kPageShift; page <= (a + length - 1) >> kPageShift; ++page) {
    if (kinds_[page] != PageKind::kRam) return nullptr;
  }
  return bytes_ + a;
}

const uint8_t* Memory::PlainReadable(uint32_t a, uint32_t length) const {
  if (length == 0 || a + length > kAddressSpaceSize) return nullptr;
  for (uint32_t page = a >> kPageShift; page <= (a + length - 1) >> kPageShift; ++page) {
    if (kinds_[page] != PageKind::kRam && kinds_[page] != PageKind::kRom) return nullptr;
  }
  return bytes_ + a;
}

// Neither checks the page's kind nor tells the video observer. Without storing the fill first, the
// new byte would stay hidden behind the fill word and be lost when the page is stored.
void Memory::Poke(LinearAddress address, uint8_t value) {
  StoreFilled(address.value() >> kPageShift);
  bytes_[address.value()] = value;
}

void Memory::PokeWord(LinearAddress address, uint16_t value) {
  Poke(address, static_cast<uint8_t>(value));
  Poke(address + 1, static_cast<uint8_t>(value >> 8));
}

void Memory::PokeBlock(LinearAddress address, std::span<const uint8_t> in) {
  // One lap of the address space already covers every page, so a longer input needs no more.
  StoreFilled(address.value(),
              static_cast<uint32_t>(std::min<size_t>(in.size(), kAddressSpaceSize)));
  uint32_t a = address.value();
  size_t done = 0;
  // A plain copy up to the top of the address space, the rest from address 0 on.
  while (done < in.size()) {
    const uint32_t run =
        static_cast<uint32_t>(std::min<size_t>(kAddressSpaceSize - a, in.size() - done));
    std::copy_n(in.data() + done, run, bytes_ + a);
    done += run;
    a = (a + run) & kAddressMask;
  }
}

void Memory::PokeZeros(LinearAddress address, uint32_t length) {
  uint32_t a = address.value();
  uint32_t left = std::min(length, kAddressSpaceSize);
  // A page left as filled would go on reading its word after the array was zeroed.
  StoreFilled(a, left);
  while (left != 0) {
    const uint32_t run = std::min(kAddressSpaceSize - a, left);
    pages_.Zero(a, a + run);
    left -= run;
    a = (a + run) & kAddressMask;
  }
}

void Memory::PeekBlock(LinearAddress address, std::span<uint8_t> out) const {
  CopyPages(
      address.value(), out, bytes_, [this](uint32_t a) { return Direct(kinds_[a >> kPageShift]); },
      [this](uint32_t a) { return PeekSlow(a); });
}

void Memory::WriteByteSlow(LinearAddress address, uint8_t value) {
  // The charge comes before the write, so a device or observer reading the clock finds this byte's
  // time included.
  clock_.Advance(cost::kMemoryByte);
  BusWriteSlow(address.value(), value);
}

void Memory::BusWriteSlow(uint32_t a, uint8_t value) {
  const uint32_t page = a >> kPageShift;
  // Turns a filled page back into kVideo; otherwise the Writable test below would drop the byte.
  StoreFilled(page);
  if (kinds_[page] == PageKind::kDevice) {
    if (device_ != nullptr) device_->DeviceWrite(LinearAddress(a), value);
    return;
  }
  if (!Writable(page)) return;
  bytes_[a] = value;
  // Told after the store, so an observer that looks at memory finds the new byte.
  if (kinds_[page] == PageKind::kVideo) NoteVideoWrite(a, 1);
}

void Memory::ReadBlock(LinearAddress address, std::span<uint8_t> out) {
  // The whole block is charged up front: a device sees the same clock for each byte of it.
  clock_.Advance(cost::kMemoryByte * out.size());
  CopyPages(
      address.value(), out, bytes_, [this](uint32_t a) { return Direct(kinds_[a >> kPageShift]); },
      [this](uint32_t a) { return BusReadSlow(a); });
}

void Memory::WriteBlock(LinearAddress address, std::span<const uint8_t> in) {
  clock_.Advance(cost::kMemoryByte * in.size());
  uint32_t a = address.value();
  size_t done = 0;
  // Page by page, so that a run inside one RAM page is a plain copy.
  while (done < in.size()) {
    const uint32_t page = a >> kPageShift;
    const uint32_t room = kPageSize - (a & (kPageSize - 1));
    const uint32_t run = static_cast<uint32_t>(std::min<size_t>(room, in.size() - done));
    StoreFilled(page);
    if (kinds_[page] == PageKind::kDevice) {
      for (uint32_t i = 0; i < run; ++i) BusWriteSlow(a + i, in[done + i]);
    } else if (Writable(page)) {
      std::copy_n(in.data() + done, run, bytes_ + a);
      // One call per page run, not per byte.
      if (kinds_[page] == PageKind::kVideo) NoteVideoWrite(a, run);
    }
    done += run;
    a = (a + run) & kAddressMask;
  }
}

void Memory::FillBlock(LinearAddress address, uint32_t length, uint16_t word) {
  clock_.Advance(cost::kMemoryByte * length);
  uint32_t a = address.value();
  uint32_t done = 0;
  // Page by page as WriteBlock goes. A whole video page only notes its word: the adapter
  // is told of the write, the bytes are stored when something writes into the page.
  while (done < length) {
    const uint32_t page = a >> kPageShift;
    const uint32_t run = std::min(kPageSize - (a & (kPageSize - 1)), length - done);
    const uint32_t phase = done & 1;
    const PageKind kind = kinds_[page];
    if (kind == PageKind::kDevice) {
      const std::array<uint8_t, 2> pattern{static_cast<uint8_t>(word),
                                           static_cast<uint8_t>(word >> 8)};
      for (uint32_t i = 0; i < run; ++i) BusWriteSlow(a + i, pattern[(phase + i) & 1]);
    } else if ((kind == PageKind::kVideo || kind == PageKind::kVideoFilled) && run == kPageSize) {
      // The stored word counts from the page's even start, so an odd phase swaps its bytes.
      // Filling 0x1FFF bytes with 0x0720 from 0xB8001 reaches page 0xB9 after 0xFFF bytes; 07
      // comes next, and the page notes 0x2007.
      fill_words_[page] = phase == 0 ? word : static_cast<uint16_t>(word << 8 | word >> 8);
      if (kind != PageKind::kVideoFilled) {
        kinds_[page] = PageKind::kVideoFilled;
        ++layout_generation_;  // the CPU's view of its segment no longer reads the array
      }
      NoteVideoWrite(a, run);
    } else {
      StoreFilled(page);
      if (Writable(page)) {
        FillHost(bytes_ + a, run, word, phase);
        if (kinds_[page] == PageKind::kVideo) NoteVideoWrite(a, run);
      }
    }
    done += run;
    a = (a + run) & kAddressMask;
  }
}

FarPtr Memory::ReadFarPtr(FarPtr p) {
  // Charges all four bytes at once, since the peeks below charge nothing.
  clock_.Advance(4 * cost::kMemoryByte);
  const uint16_t offset = PeekWord(p.Linear());
  const uint16_t segment = PeekWord((p + 2).Linear());
  return FarPtr(segment, offset);
}

void Memory::WriteFarPtr(FarPtr p, FarPtr value) {
  WriteWord(p, value.offset());
  WriteWord(p + 2, value.segment());
}

void Memory::ReadBlock(FarPtr p, std::span<uint8_t> out) {
  // A block ending exactly at the segment's end still goes in one piece: 16 bytes at offset 0xFFF0
  // do, while a 17th would come from offset 0 and sends the block byte by byte.
  if (static_cast<uint32_t>(p.offset()) + out.size() <= 0x10000) {
    ReadBlock(p.Linear(), out);
    return;
  }
  for (size_t i = 0; i < out.size(); ++i) out[i] = ReadByte(p + static_cast<uint16_t>(i));
}

void Memory::WriteBlock(FarPtr p, std::span<const uint8_t> in) {
  if (static_cast<uint32_t>(p.offset()) + in.size() <= 0x10000) {
    WriteBlock(p.Linear(), in);
    return;
  }
  for (size_t i = 0; i < in.size(); ++i) WriteByte(p + static_cast<uint16_t>(i), in[i]);
}

std::vector<uint8_t> Memory::ReadBytes(FarPtr p, uint32_t count) {
  std::vector<uint8_t> out(count);
  ReadBlock(p, out);
  return out;
}

}  // namespace pc
