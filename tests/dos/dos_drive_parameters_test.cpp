// What programs read of a drive's layout: the drive parameter blocks of functions 1Fh and
// 32h in each version's layout, the generic IOCTL for block devices (440Dh, and 4411h
// asking about it) and for handles (440Ch), and what each version lacks of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "pc/dos/dos.h"
#include "pc/dos/dos_data_layout.h"
#include "tests/support/dos_machine.h"
#include "tests/support/test_names.h"

namespace pc::dos {
namespace {

using pc::testing::DosMachine;
using pc::testing::HostDrive;
using pc::testing::TempFolder;

constexpr uint64_t kOneMb = 1024 * 1024;

// Drive C: on a host folder whose size is its quota (so that its layout is known), D: the
// same but not ready.
struct Drives {
  explicit Drives(DosVersion version, uint64_t quota = kOneMb) {
    DosConfig config;
    config.version = version;
    DriveConfig c = HostDrive('C', folder.path());
    c.quota_bytes = quota;
    DriveConfig d = HostDrive('D', absent.path());
    d.not_ready = true;
    config.drives = {c, d};
    pc = std::make_unique<DosMachine>(config);
  }
  TempFolder folder{"dpb"};
  TempFolder absent{"dpb_absent"};
  std::unique_ptr<DosMachine> pc;
};

uint16_t Word(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

// The figures of a block, read at the offsets each version has them.
struct DpbCase {
  const char* name;
  DosVersion version;
  uint64_t quota;
  uint8_t cluster_mask, cluster_shift;
  uint16_t fat_sectors;  // as the block holds it (a byte before 4.00)
  uint16_t dir_sector, data_sector, highest_cluster;
};

class DriveParameterBlock : public ::testing::TestWithParam<DpbCase> {};

TEST_P(DriveParameterBlock, DescribesTheDriveAsItsFreeSpaceFiguresDo) {
  const DpbCase& c = GetParam();
  Drives drives(c.version, c.quota);
  DosMachine& d = *drives.pc;
  Registers& r = d.r();
  r.dx = 3;  // C:
  ASSERT_EQ(d.Int21(0x3200).al(), 0x00);
  const std::vector<uint8_t> b = d.Peek(FarPtr(r.ds, r.bx), 0x60);
  EXPECT_EQ(b[0x00], 2) << "drive C:";
  EXPECT_EQ(Word(b, 0x02), 512);
  EXPECT_EQ(b[0x04], c.cluster_mask);
  EXPECT_EQ(b[0x05], c.cluster_shift);
  EXPECT_EQ(Word(b, 0x06), 1) << "reserved sectors";
  EXPECT_EQ(b[0x08], 2) << "FATs";
  EXPECT_EQ(Word(b, 0x09), 512) << "root directory entries";
  EXPECT_EQ(Word(b, 0x0B), c.data_sector);
  EXPECT_EQ(Word(b, 0x0D), c.highest_cluster);
  const bool wide = MajorVersion(c.version) >= 4;
  const size_t shift = wide ? 1 : 0;
  EXPECT_EQ(wide ? Word(b, 0x0F) : b[0x0F], c.fat_sectors);
  EXPECT_EQ(Word(b, 0x10 + shift), c.dir_sector);
  EXPECT_EQ(FarPtr(Word(b, 0x14 + shift), Word(b, 0x12 + shift)), d.dos().device_header_address());
  EXPECT_EQ(b[0x16 + shift], 0xF8) << "media: fixed disk";
  EXPECT_EQ(b[0x17 + shift], 0x00) << "accessed";
  if (MajorVersion(c.version) >= 3) {
    r.dx = 3;
    d.Int21(0x3600);
    // Free clusters as 36h counts them, within the clusters a 16-bit FAT can have.
    EXPECT_EQ(Word(b, 0x1E + shift), std::min<uint16_t>(r.bx, c.highest_cluster - 1));
    EXPECT_EQ(b[0x04] + 1, r.ax) << "sectors per cluster as 36h has them";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Dos, DriveParameterBlock,
    ::testing::Values(
        // 1 MB: 2048 clusters of one sector, a 12-bit FAT of 7 sectors.
        DpbCase{"OneMegabyte622", DosVersion::k6_22, kOneMb, 0, 0, 7, 15, 47, 2049},
        DpbCase{"OneMegabyte330", DosVersion::k3_30, kOneMb, 0, 0, 7, 15, 47, 2049},
        DpbCase{"OneMegabyte211", DosVersion::k2_11, kOneMb, 0, 0, 7, 15, 47, 2049},
        // 64 MB: 32768 clusters of four sectors, a 16-bit FAT of 129 sectors.
        DpbCase{"SixtyFourMegabytes401", DosVersion::k4_01, 64 * kOneMb, 3, 2, 129, 259, 291,
                32769},
        // Just under 32 MB in 512-byte clusters: a FAT of 256 sectors, which only the word
        // of 4.00 holds; 3.30's byte says 255.
        DpbCase{"LargestFat401", DosVersion::k4_01, 65535u * 512, 0, 0, 256, 513, 545, 65525},
        DpbCase{"LargestFat330", DosVersion::k3_30, 65535u * 512, 0, 0, 255, 513, 545, 65525}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DriveParameterBlocks, OneForEachDriveChainedFromTheListOfLists) {
  Drives drives(DosVersion::k6_22);
  DosMachine& d = *drives.pc;
  Registers& r = d.r();
  d.Int21(0x5200);
  FarPtr at = d.mem().ReadFarPtr(FarPtr(r.es, r.bx));
  std::string letters;
  for (int i = 0; i < 27 && at != FarPtr(0xFFFF, 0xFFFF); ++i) {
    letters.push_back(static_cast<char>('A' + d.mem().ReadByte(at)));
    EXPECT_EQ(d.mem().ReadByte(at + 0x18), 0xFF) << "not read before a program asks";
    at = d.mem().ReadFarPtr(at + 0x19);
  }
  EXPECT_EQ(letters, "CDZ");

  // 1Fh: the current drive's block, the same place 32h gives.
  d.r().dx = 0;
  d.Int21(0x3200);
  const FarPtr current(r.ds, r.bx);
  ASSERT_EQ(d.Int21(0x1F00).al(), 0x00);
  EXPECT_EQ(FarPtr(r.ds, r.bx), current);
  EXPECT_EQ(d.mem().ReadByte(current), 2);
}

TEST(DriveParameterBlocks, NoBlockForADriveThatIsNotThereOrNotReady) {
  Drives drives(DosVersion::k6_22);
  DosMachine& d = *drives.pc;
  int raised = 0;
  d.Hook(0x24, "fails", [&](Machine& m) {
    ++raised;
    m.regs().set_al(3);
  });
  for (uint8_t dl : {uint8_t{2}, uint8_t{11}, uint8_t{27}, uint8_t{0xFF}}) {
    d.r().dx = dl;
    EXPECT_EQ(d.Int21(0x3200).al(), 0xFF) << int(dl);
  }
  EXPECT_EQ(raised, 0);
  d.r().dx = 4;  // D:, not ready: INT 24h, then no block
  EXPECT_EQ(d.Int21(0x3200).al(), 0xFF);
  EXPECT_EQ(raised, 1);
}

TEST(DriveParameterBlocks, UnderDos2TheBlockHoldsTheCurrentDirectory) {
  Drives drives(DosVersion::k2_11);
  DosMachine& d = *drives.pc;
  std::filesystem::create_directories(drives.folder.path() / "GAMES");
  d.PutPath("C:\\GAMES");
  ASSERT_FALSE(d.Int21(0x3B00).carry());
  d.r().dx = 3;
  d.Int21(0x3200);
  const FarPtr block(d.r().ds, d.r().bx);
  EXPECT_EQ(d.ReadString(block + 0x1E), "GAMES");
  EXPECT_EQ(d.mem().ReadWord(block + 0x1C), 0xFFFF) << "not the root";
}

// 440Dh with category 08h: what it serves, per version, and how it refuses the rest.
struct BlockIoctlCase {
  const char* name;
  DosVersion version;
  uint8_t drive;   // BL: 0 the current one
  uint16_t cx;     // category and minor code
  uint16_t error;  // 0: served
};

class GenericBlockIoctl : public ::testing::TestWithParam<BlockIoctlCase> {};

TEST_P(GenericBlockIoctl, ServesWhatTheVersionHasAndRefusesTheRest) {
  const BlockIoctlCase& c = GetParam();
  Drives drives(c.version);
  DosMachine& d = *drives.pc;
  Registers& r = d.r();
  const FarPtr block = d.Scratch(0x200);
  r.bx = c.drive;
  r.cx = c.cx;
  r.ds = block.segment();
  r.dx = block.offset();
  d.Int21(0x440D);
  EXPECT_EQ(r.carry(), c.error != 0);
  if (c.error != 0) {
    EXPECT_EQ(r.ax, c.error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Dos, GenericBlockIoctl,
    ::testing::Values(BlockIoctlCase{"GetParameters330", DosVersion::k3_30, 3, 0x0860, 0},
                      BlockIoctlCase{"GetParametersCurrent", DosVersion::k6_22, 0, 0x0860, 0},
                      BlockIoctlCase{"AbsentIn300", DosVersion::k3_00, 3, 0x0860, 0x01},
                      BlockIoctlCase{"MediaId401", DosVersion::k4_01, 3, 0x0866, 0},
                      BlockIoctlCase{"NoMediaIdIn330", DosVersion::k3_30, 3, 0x0866, 0x01},
                      BlockIoctlCase{"SenseMedia622", DosVersion::k6_22, 3, 0x0868, 0},
                      BlockIoctlCase{"NoSenseIn401", DosVersion::k4_01, 3, 0x0868, 0x01},
                      BlockIoctlCase{"FormatTrack", DosVersion::k6_22, 3, 0x0842, 0x01},
                      BlockIoctlCase{"ReadTrack", DosVersion::k6_22, 3, 0x0861, 0x01},
                      BlockIoctlCase{"AccessFlag", DosVersion::k6_22, 3, 0x0867, 0x01},
                      BlockIoctlCase{"OtherCategory", DosVersion::k6_22, 3, 0x4860, 0x01},
                      BlockIoctlCase{"NoSuchDrive", DosVersion::k6_22, 11, 0x0860, 0x0F},
                      BlockIoctlCase{"NotReady", DosVersion::k6_22, 4, 0x0860, 0x53},
                      BlockIoctlCase{"SetMediaIdNotReady", DosVersion::k6_22, 4, 0x0846, 0x53}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GenericBlockIoctl, DeviceParametersShowAFixedDiskWithTheDrivesLayout) {
  Drives drives(DosVersion::k6_22);
  DosMachine& d = *drives.pc;
  Registers& r = d.r();
  const FarPtr block = d.PutBytes(std::string(0x40, '\xAA'), 0x200);
  r.bx = 3;
  r.cx = 0x0860;
  r.ds = block.segment();
  r.dx = block.offset();
  ASSERT_FALSE(d.Int21(0x440D).carry());
  const std::vector<uint8_t> p = d.Peek(block, 0x40);
  EXPECT_EQ(p[0x00], 0xAA) << "the special-functions byte is the caller's";
  EXPECT_EQ(p[0x01], 0x05) << "fixed disk";
  EXPECT_EQ(Word(p, 0x02), 0x0001) << "not removable";
  EXPECT_EQ(Word(p, 0x04), 1) << "cylinders";
  // The BPB at 07h: the same figures as the drive parameter block.
  EXPECT_EQ(Word(p, 0x07), 512);
  EXPECT_EQ(p[0x09], 1);
  EXPECT_EQ(Word(p, 0x0A), 1);
  EXPECT_EQ(p[0x0C], 2);
  EXPECT_EQ(Word(p, 0x0D), 512);
  EXPECT_EQ(Word(p, 0x0F), 47 + 2048) << "total sectors";
  EXPECT_EQ(p[0x11], 0xF8);
  EXPECT_EQ(Word(p, 0x12), 7) << "sectors per FAT";
  EXPECT_EQ(Word(p, 0x14), 63);
  EXPECT_EQ(Word(p, 0x16), 255);
  EXPECT_EQ(Word(p, 0x18), 63) << "hidden sectors";
  EXPECT_EQ(Word(p, 0x1C), 0) << "no large sector count";
  EXPECT_EQ(p[0x26], 0xAA) << "nothing written past the BPB";
}

TEST(GenericBlockIoctl, MediaIdReadsTheLabelAndKeepsWhatIsSet) {
  Drives drives(DosVersion::k6_22);
  DosMachine& d = *drives.pc;
  Registers& r = d.r();
  const FarPtr block = d.Scratch(0x200);
  auto call = [&](uint16_t cx) {
    r.bx = 3;
    r.cx = cx;
    r.ds = block.segment();
    r.dx = block.offset();
    return d.Int21(0x440D).carry();
  };
  ASSERT_FALSE(call(0x0866));
  std::vector<uint8_t> id = d.Peek(block, 0x19);
  EXPECT_EQ(std::string(id.begin() + 0x06, id.begin() + 0x11), "DRIVE_C    ");
  EXPECT_EQ(std::string(id.begin() + 0x11, id.begin() + 0x19), "FAT12   ");
  d.PutBytes(std::string("\0\0\x78\x56\x34\x12SNAPSHOTS  FAT16   ", 0x19), 0x200);
  ASSERT_FALSE(call(0x0846));
  d.PutBytes(std::string(0x19, '\0'), 0x200);
  ASSERT_FALSE(call(0x0866));
  id = d.Peek(block, 0x19);
  EXPECT_EQ(d.mem().ReadFarPtr(block + 2).ToDword(), 0x12345678u);
  EXPECT_EQ(std::string(id.begin() + 0x06, id.begin() + 0x11), "SNAPSHOTS  ");
  // The built-in drive cannot be written.
  r.bx = 26;
  r.cx = 0x0846;
  EXPECT_TRUE(d.Int21(0x440D).carry());
}

TEST(GenericBlockIoctl, QueryTellsWhichCodesAreServedFromDos5On) {
  for (const DosVersion v : {DosVersion::k5_00, DosVersion::k4_01}) {
    Drives drives(v);
    DosMachine& d = *drives.pc;
    Registers& r = d.r();
    for (const auto& [cx, served] :
         {std::pair{0x0860, true}, {0x0866, true}, {0x0868, true}, {0x0842, false}}) {
      r.bx = 3;
      r.cx = static_cast<uint16_t>(cx);
      d.Int21(0x4411);
      const bool expect = v == DosVersion::k5_00 && served;
      EXPECT_EQ(r.carry(), !expect) << VersionName(v) << " " << HexWord(r.cx);
    }
  }
}

// 440Ch: CON has no code-page driver, PRN no printer driver; a bad handle is named first.
TEST(GenericHandleIoctl, RefusedForEveryHandleAsWithoutADriver) {
  for (const auto& [version, bx, error] : {std::tuple{DosVersion::k3_30, 1, 0x01},
                                           {DosVersion::k6_22, 4, 0x01},
                                           {DosVersion::k6_22, 30, 0x06},
                                           {DosVersion::k3_00, 30, 0x01}}) {
    Drives drives(version);
    DosMachine& d = *drives.pc;
    d.r().bx = static_cast<uint16_t>(bx);
    d.r().cx = 0x036A;  // CON: query the selected code page
    Registers& r = d.Int21(0x440C);
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(r.ax, error) << VersionName(version) << " handle " << bx;
  }
}

}  // namespace
}  // namespace pc::dos
