#include "pc/memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "pc/address.h"
#include "pc/zeroed_pages.h"

namespace pc {
namespace {

TEST(FarPtr, LinearAddressAndNormalisation) {
  struct Case {
    FarPtr p;
    uint32_t linear;
    FarPtr normalized;
  };
  const Case cases[] = {
      {FarPtr(0x0040, 0x0049), 0x00449, FarPtr(0x0044, 0x0009)},
      {FarPtr(0xB800, 0x0000), 0xB8000, FarPtr(0xB800, 0x0000)},
      {FarPtr(0x1234, 0x5678), 0x179B8, FarPtr(0x179B, 0x0008)},
      // Above 1 MiB the 8086 wraps to the bottom of memory.
      {FarPtr(0xFFFF, 0x0010), 0x00000, FarPtr(0x0000, 0x0000)},
      {FarPtr(0xFFFF, 0xFFFF), 0x0FFEF, FarPtr(0x0FFE, 0x000F)},
      {FarPtr(0xFFFE, 0x000A), 0xFFFEA, FarPtr(0xFFFE, 0x000A)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.p.ToString());
    EXPECT_EQ(c.p.Linear().value(), c.linear);
    EXPECT_EQ(c.p.Normalized(), c.normalized);
    EXPECT_EQ(c.p.Normalized().Linear(), c.p.Linear());
  }
  EXPECT_TRUE(FarPtr().IsNil());
  EXPECT_EQ(FarPtr::FromDword(0xF000E987).ToString(), "F000:E987");
  EXPECT_EQ(FarPtr(0xF000, 0xE987).ToDword(), 0xF000E987u);
  // Offset arithmetic stays inside the segment.
  EXPECT_EQ(FarPtr(0x1000, 0xFFFF) + 2, FarPtr(0x1000, 0x0001));
}

TEST(LinearAddress, EveryValueLiesInsideTheSpace) {
  EXPECT_EQ(LinearAddress(0x100000).value(), 0u);
  EXPECT_EQ(LinearAddress(0xFFFFFFFF).value(), 0xFFFFFu);
  EXPECT_EQ((LinearAddress(0xFFFFF) + 1).value(), 0u);
}

class MemoryTest : public ::testing::Test {
 protected:
  VirtualClock clock;
  Memory mem{clock};
};

TEST_F(MemoryTest, WordsAndBlocksWrapAtOneMegabyte) {
  mem.WriteWord(LinearAddress(0xFFFFF), 0xBEEF);
  EXPECT_EQ(mem.Peek(LinearAddress(0xFFFFF)), 0xEF);
  EXPECT_EQ(mem.Peek(LinearAddress(0x00000)), 0xBE);
  EXPECT_EQ(mem.ReadWord(LinearAddress(0xFFFFF)), 0xBEEF);

  const std::array<uint8_t, 4> bytes{1, 2, 3, 4};
  mem.WriteBlock(LinearAddress(0xFFFFE), bytes);
  std::array<uint8_t, 4> back{};
  mem.ReadBlock(LinearAddress(0xFFFFE), back);
  EXPECT_EQ(back, bytes);
  EXPECT_EQ(mem.Peek(LinearAddress(0x00001)), 4);

  // Poked into ROM across the top: the bytes land there and at the bottom alike.
  mem.SetKind(LinearAddress(0xF0000), 0x10000, PageKind::kRom);
  const std::array<uint8_t, 3> poked{5, 6, 7};
  mem.PokeBlock(LinearAddress(0xFFFFF), poked);
  std::array<uint8_t, 3> peeked{};
  mem.PeekBlock(LinearAddress(0xFFFFF), peeked);
  EXPECT_EQ(peeked, poked);
  EXPECT_EQ(mem.Peek(LinearAddress(0x00001)), 7);
}

TEST_F(MemoryTest, FarBlocksWrapInsideTheirSegment) {
  const std::array<uint8_t, 3> bytes{7, 8, 9};
  mem.WriteBlock(FarPtr(0x2000, 0xFFFF), bytes);
  EXPECT_EQ(mem.Peek(LinearAddress(0x2FFFF)), 7);
  EXPECT_EQ(mem.Peek(LinearAddress(0x20000)), 8);
  EXPECT_EQ(mem.Peek(LinearAddress(0x20001)), 9);
}

TEST_F(MemoryTest, RomKeepsItsBytesAndUnmappedReadsOpenBus) {
  mem.SetKind(LinearAddress(0xF0000), 0x10000, PageKind::kRom);
  mem.SetKind(LinearAddress(0xA0000), 0x10000, PageKind::kUnmapped);
  mem.Poke(LinearAddress(0xFFFFE), 0xFC);
  mem.WriteByte(LinearAddress(0xFFFFE), 0x00);
  mem.WriteWord(FarPtr(0xF000, 0x1000), 0x1234);
  const std::array<uint8_t, 2> bytes{5, 6};
  mem.WriteBlock(LinearAddress(0xEFFFF), bytes);  // straddles RAM and ROM
  EXPECT_EQ(mem.ReadByte(LinearAddress(0xFFFFE)), 0xFC);
  EXPECT_EQ(mem.ReadWord(FarPtr(0xF000, 0x1000)), 0x0000);
  EXPECT_EQ(mem.Peek(LinearAddress(0xEFFFF)), 5);
  EXPECT_EQ(mem.Peek(LinearAddress(0xF0000)), 0);

  mem.WriteByte(LinearAddress(0xA1234), 0x55);
  EXPECT_EQ(mem.ReadByte(LinearAddress(0xA1234)), 0xFF);
}

TEST_F(MemoryTest, AccessesCostVirtualTime) {
  const PitTicks before = clock.now();
  mem.ReadByte(LinearAddress(0));
  mem.WriteWord(LinearAddress(0), 1);
  std::array<uint8_t, 100> block{};
  mem.WriteBlock(LinearAddress(0x1000), block);
  EXPECT_EQ(clock.now() - before, cost::kMemoryByte * (1 + 2 + 100));
  // Inspection by the host is free.
  mem.Peek(LinearAddress(0));
  mem.Poke(LinearAddress(0), 0);
  EXPECT_EQ(clock.now() - before, cost::kMemoryByte * 103);
}

class CountingObserver : public VideoWriteObserver {
 public:
  void OnVideoWrite(LinearAddress begin, uint32_t length) override {
    first = begin.value();
    total += length;
  }
  uint32_t first = 0;
  uint32_t total = 0;
};

TEST_F(MemoryTest, VideoPagesReportWrites) {
  CountingObserver observer;
  mem.SetKind(LinearAddress(0xB8000), 0x4000, PageKind::kVideo);
  mem.SetVideoObserver(&observer);
  std::array<uint8_t, 4000> screen{};
  mem.WriteBlock(LinearAddress(0xB8000), screen);
  mem.WriteByte(LinearAddress(0x1000), 1);  // RAM: not reported
  EXPECT_EQ(observer.first, 0xB8000u);
  EXPECT_EQ(observer.total, 4000u);
}

// Answers with the low byte of the address plus the number of reads so far, and logs each
// access by its offset from A0000h, so a test sees every access that reached it, in order.
class LoggingDevice : public PageDevice {
 public:
  uint8_t DeviceRead(LinearAddress address) override {
    log.push_back("r" + Offset(address));
    return static_cast<uint8_t>(address.value() + reads++);
  }
  void DeviceWrite(LinearAddress address, uint8_t value) override {
    log.push_back("w" + Offset(address) + "=" + std::to_string(value));
  }
  uint8_t DevicePeek(LinearAddress address) const override {
    return static_cast<uint8_t>(address.value());
  }
  static std::string Offset(LinearAddress address) {
    return std::to_string(address.value() - 0xA0000);
  }
  std::vector<std::string> log;
  int reads = 0;
};

TEST_F(MemoryTest, DevicePagesSendEveryAccessToTheDevice) {
  LoggingDevice device;
  mem.SetKind(LinearAddress(0xA0000), 0x2000, PageKind::kDevice);
  mem.SetPageDevice(&device);
  mem.WriteByte(LinearAddress(0xA0010), 0x11);
  mem.WriteWord(LinearAddress(0xA0FFF), 0x3322);  // across the two device pages
  const std::array<uint8_t, 2> block{0x44, 0x55};
  mem.WriteBlock(LinearAddress(0x9FFFF), block);  // the RAM byte stays RAM
  mem.BusWrite(0xA0020, 0x66);
  EXPECT_EQ(mem.ReadByte(LinearAddress(0xA0030)), 0x30);
  EXPECT_EQ(mem.ReadWord(LinearAddress(0xA0040)), 0x4341);  // two reads, low byte first
  std::array<uint8_t, 2> back{};
  mem.ReadBlock(LinearAddress(0xA0050), back);
  EXPECT_EQ(back, (std::array<uint8_t, 2>{0x53, 0x55}));
  EXPECT_EQ(mem.BusRead(0xA0060), 0x65);
  uint16_t word = 0;
  EXPECT_FALSE(mem.BusReadWord(0xA0060, word));
  EXPECT_FALSE(mem.BusWriteWord(0xA0060, word));
  const std::vector<std::string> expected{"w16=17",  "w4095=34", "w4096=51", "w0=85",
                                          "w32=102", "r48",      "r64",      "r65",
                                          "r80",     "r81",      "r96"};
  EXPECT_EQ(device.log, expected);
  EXPECT_EQ(mem.Peek(LinearAddress(0x9FFFF)), 0x44);
  // Inspection asks the device's side-effect-free view and is not logged.
  EXPECT_EQ(mem.Peek(LinearAddress(0xA0123)), 0x23);
  EXPECT_EQ(mem.PeekWord(LinearAddress(0xA0124)), 0x2524);
  mem.SetKind(LinearAddress(0xA2000), 0x1000, PageKind::kUnmapped);
  std::array<uint8_t, 4> seen{};
  mem.PeekBlock(LinearAddress(0x9FFFF), std::span(seen).first(2));  // RAM, then the device
  mem.PeekBlock(LinearAddress(0xA1FFF), std::span(seen).last(2));   // the device, unmapped
  EXPECT_EQ(seen, (std::array<uint8_t, 4>{0x44, 0x00, 0xFF, 0xFF}));
  // The CPU's host-memory shortcuts never cover device pages.
  EXPECT_EQ(mem.PlainRam(0x9F000, 0x2000), nullptr);
  EXPECT_EQ(mem.PlainReadable(0x9F000, 0x2000), nullptr);
  EXPECT_EQ(mem.MappedSegment(0x9800), nullptr);
  EXPECT_NE(mem.MappedSegment(0x8000), nullptr);
}

TEST_F(MemoryTest, PokedZerosClearPartAndWholePagesAlike) {
  // Dirty bytes from the middle of one page to the middle of the third, in ROM and RAM.
  mem.SetKind(LinearAddress(0xC0000), 0x8000, PageKind::kRom);
  for (const uint32_t base : {0x20000u, 0xC0000u}) {
    SCOPED_TRACE(base);
    mem.PokeBlock(LinearAddress(base), std::vector<uint8_t>(0x3000, 0xA5));
    mem.PokeZeros(LinearAddress(base + 0x0800), 0x2000);
    std::vector<uint8_t> back(0x3000);
    mem.PeekBlock(LinearAddress(base), back);
    for (uint32_t i = 0; i < back.size(); ++i) {
      const bool cleared = i >= 0x0800 && i < 0x2800;
      ASSERT_EQ(back[i], cleared ? 0 : 0xA5) << "offset " << i;
    }
  }
  // A cleared page takes writes again.
  mem.WriteWord(LinearAddress(0x21000), 0x1234);
  EXPECT_EQ(mem.PeekWord(LinearAddress(0x21000)), 0x1234);
  // Across the top of the address space.
  mem.PokeWord(LinearAddress(0xFFFFF), 0x7777);
  mem.PokeZeros(LinearAddress(0xFFFFF), 2);
  EXPECT_EQ(mem.PeekWord(LinearAddress(0xFFFFF)), 0);
}

TEST_F(MemoryTest, FillRepeatsTheWordAsBlockWritesWould) {
  LoggingDevice device;
  CountingObserver observer;
  mem.SetPageDevice(&device);
  mem.SetVideoObserver(&observer);
  mem.SetKind(LinearAddress(0xA0000), 0x1000, PageKind::kDevice);
  mem.SetKind(LinearAddress(0xB8000), 0x2000, PageKind::kVideo);
  mem.SetKind(LinearAddress(0xC0000), 0x1000, PageKind::kRom);

  // From an odd address: the low byte first, then the pattern runs on across pages.
  const PitTicks before = clock.now();
  mem.FillBlock(LinearAddress(0xB7FFF), 0x2003, 0x0720);
  EXPECT_EQ(clock.now() - before, cost::kMemoryByte * 0x2003);
  EXPECT_EQ(mem.Peek(LinearAddress(0xB7FFE)), 0);
  for (const uint32_t a : {0xB7FFFu, 0xB8001u, 0xB8FFFu, 0xB9FFFu}) {
    EXPECT_EQ(mem.Peek(LinearAddress(a)), 0x20) << std::hex << a;
    EXPECT_EQ(mem.Peek(LinearAddress(a + 1)), 0x07) << std::hex << a;
  }
  EXPECT_EQ(mem.PeekWord(LinearAddress(0xBA001)), 0x0020);
  EXPECT_EQ(observer.first, 0xB9000u);
  EXPECT_EQ(observer.total, 0x2000u) << "every video byte, in page runs";

  // ROM keeps its bytes; a device sees each byte; a fill of one byte is its low byte.
  mem.Poke(LinearAddress(0xC0010), 0x99);
  mem.FillBlock(LinearAddress(0xC0000), 0x20, 0);
  EXPECT_EQ(mem.Peek(LinearAddress(0xC0010)), 0x99);
  mem.FillBlock(LinearAddress(0xA0001), 3, 0x0201);
  EXPECT_EQ(device.log, (std::vector<std::string>{"w1=1", "w2=2", "w3=1"}));
  mem.FillBlock(LinearAddress(0x30000), 1, 0x5566);
  EXPECT_EQ(mem.PeekWord(LinearAddress(0x30000)), 0x0066);
}

TEST_F(MemoryTest, FilledVideoPagesReadTheirWordThroughEveryPathUntilWritten) {
  CountingObserver observer;
  mem.SetVideoObserver(&observer);
  mem.SetKind(LinearAddress(0xB8000), 0x8000, PageKind::kVideo);
  mem.PokeBlock(LinearAddress(0xB8000), std::vector<uint8_t>(0x8000, 0x99));  // old contents
  ASSERT_NE(mem.MappedSegment(0xB800), nullptr);
  const uint32_t layout = mem.layout_generation();
  mem.FillBlock(LinearAddress(0xB8000), 0x8000, 0x0720);
  EXPECT_EQ(observer.total, 0x8000u);
  EXPECT_EQ(mem.KindAt(LinearAddress(0xB9000)), PageKind::kVideo);
  // The CPU's fetches from host memory must not see the array under a filled page.
  EXPECT_NE(mem.layout_generation(), layout);
  EXPECT_EQ(mem.MappedSegment(0xB800), nullptr);

  // Every kind of read sees the word, low byte first.
  EXPECT_EQ(mem.Peek(LinearAddress(0xB9000)), 0x20);
  EXPECT_EQ(mem.PeekWord(LinearAddress(0xB9FFF)), 0x2007) << "across two pages";
  EXPECT_EQ(mem.ReadByte(LinearAddress(0xB9001)), 0x07);
  EXPECT_EQ(mem.ReadWord(FarPtr(0xB800, 0x1002)), 0x0720);
  EXPECT_EQ(mem.BusRead(0xBFFFF), 0x07);
  std::array<uint8_t, 4> block{};
  mem.PeekBlock(LinearAddress(0xBAFFE), block);
  EXPECT_EQ(block, (std::array<uint8_t, 4>{0x20, 0x07, 0x20, 0x07}));
  mem.ReadBlock(LinearAddress(0xBB001), block);
  EXPECT_EQ(block, (std::array<uint8_t, 4>{0x07, 0x20, 0x07, 0x20}));

  // Every kind of write keeps the rest of its page filled.
  mem.WriteByte(LinearAddress(0xB9010), 'A');
  mem.WriteWord(LinearAddress(0xBA010), 0x1E42);
  mem.BusWrite(0xBB010, 'C');
  mem.Poke(LinearAddress(0xBC010), 'D');
  const std::array<uint8_t, 2> e{'E', 0x4F};
  mem.WriteBlock(LinearAddress(0xBD010), e);
  mem.PokeBlock(LinearAddress(0xBE010), e);
  mem.PokeZeros(LinearAddress(0xBF010), 2);
  const std::array<std::pair<uint32_t, uint16_t>, 7> written{{{0xB9010, 0x0741},
                                                              {0xBA010, 0x1E42},
                                                              {0xBB010, 0x0743},
                                                              {0xBC010, 0x0744},
                                                              {0xBD010, 0x4F45},
                                                              {0xBE010, 0x4F45},
                                                              {0xBF010, 0x0000}}};
  for (const auto& [at, word] : written) {
    SCOPED_TRACE(at);
    EXPECT_EQ(mem.PeekWord(LinearAddress(at)), word);
    EXPECT_EQ(mem.PeekWord(LinearAddress(at - 0x10)), 0x0720);
    EXPECT_EQ(mem.PeekWord(LinearAddress(at + 0xFEE)), 0x0720);
  }

  // A fill from an odd address, then a change of kind: the bytes stay.
  mem.FillBlock(LinearAddress(0xB8FFF), 0x1002, 0x1F30);
  EXPECT_EQ(mem.PeekWord(LinearAddress(0xB8FFE)), 0x3020);
  EXPECT_EQ(mem.PeekWord(LinearAddress(0xB9000)), 0x301F);
  EXPECT_EQ(mem.Peek(LinearAddress(0xBA001)), 0x07);
  mem.SetKind(LinearAddress(0xB8000), 0x8000, PageKind::kRam);
  EXPECT_EQ(mem.PeekWord(LinearAddress(0xB9800)), 0x301F);
  EXPECT_EQ(mem.PeekWord(LinearAddress(0xBB800)), 0x0720);
  ASSERT_NE(mem.PlainRam(0xB8000, 0x8000), nullptr);
  EXPECT_EQ(mem.PlainRam(0xB8000, 0x8000)[0x7FFE], 0x20);
}

TEST(ZeroedPages, ABlockHandedBackComesOutZeroAgain) {
  constexpr size_t kSize = 16 * 4096 + 100;  // a part page at the end
  const uint8_t* first = nullptr;
  {
    ZeroedPages block(kSize);
    first = block.data();
    // Pages written whole, in part, only read, and never touched.
    std::memset(block.data(), 0xA5, 4096);
    block.data()[5 * 4096 + 7] = 1;
    block.data()[kSize - 1] = 2;
    volatile uint8_t read = block.data()[9 * 4096];
    (void)read;
  }
  ZeroedPages again(kSize);
  EXPECT_EQ(again.data(), first) << "the block kept for the next one";
  EXPECT_EQ(std::count(again.data(), again.data() + kSize, 0), static_cast<std::ptrdiff_t>(kSize));
  ZeroedPages other(kSize);
  EXPECT_NE(other.data(), again.data());
  EXPECT_EQ(std::count(other.data(), other.data() + kSize, 0), static_cast<std::ptrdiff_t>(kSize));
}

}  // namespace
}  // namespace pc
