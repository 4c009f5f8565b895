// What programs read of a drive's layout: the drive parameter blocks of functions 1Fh and
// 32h, and the generic IOCTL for block devices (440Dh, with 4411h asking what it serves).
// A drive on a host folder has no sectors; it shows as a fixed disk laid out as FORMAT
// would lay out the size that function 36h reports (FAT16, or FAT12 when small), so that
// the figures agree with each other wherever a program reads them.
#include <algorithm>
#include <array>
#include <string>

#include "pc/dos/dos.h"
#include "pc/dos/dos_data_layout.h"
#include "pc/dos/dos_internal.h"
#include "pc/dos/fs_find.h"

namespace pc::dos {

namespace {

constexpr uint8_t kDpbValid = 0x00;
constexpr uint8_t kDpbInvalidDrive = 0xFF;
constexpr uint16_t kReservedSectors = 1;
constexpr uint8_t kFats = 2;
constexpr uint16_t kRootEntries = 512;
constexpr uint16_t kDirEntryBytes = 32;
constexpr uint32_t kMaxFat12Clusters = 0x0FF4;
constexpr uint32_t kMaxFat16Clusters = 0xFFF4;
constexpr uint8_t kMaxFatSectorsByte = 0xFF;
constexpr uint16_t kUnknownCluster = 0xFFFF;
constexpr uint16_t kFirstDataCluster = 2;
// A fixed disk as the BIOS of an AT with a translating controller shows one.
constexpr uint16_t kSectorsPerTrack = 63;
constexpr uint16_t kHeads = 255;
constexpr uint32_t kHiddenSectors = kSectorsPerTrack;  // the partition starts on track 1
constexpr uint16_t kMaxCylinders = 1024;

// 440Dh: the category of disks and its minor codes, and the device parameter block.
constexpr uint8_t kDiskCategory = 0x08;
constexpr uint8_t kSetMediaId = 0x46;
constexpr uint8_t kGetDeviceParameters = 0x60;
constexpr uint8_t kGetMediaId = 0x66;
constexpr uint8_t kSenseMediaType = 0x68;
constexpr uint8_t kFixedDiskType = 0x05;
constexpr uint16_t kNonRemovable = 0x0001;
namespace device_params {
constexpr uint16_t kDeviceType = 0x01;
constexpr uint16_t kAttributes = 0x02;  // word
constexpr uint16_t kCylinders = 0x04;   // word
constexpr uint16_t kMediaType = 0x06;
constexpr uint16_t kBpb = 0x07;
}  // namespace device_params
namespace bpb {
constexpr uint16_t kBytesPerSector = 0x00;
constexpr uint16_t kSectorsPerCluster = 0x02;
constexpr uint16_t kReservedSectors = 0x03;
constexpr uint16_t kFats = 0x05;
constexpr uint16_t kRootEntries = 0x06;
constexpr uint16_t kTotalSectors = 0x08;  // 0 when the dword at 15h holds the count
constexpr uint16_t kMedia = 0x0A;
constexpr uint16_t kFatSectors = 0x0B;
constexpr uint16_t kSectorsPerTrack = 0x0D;
constexpr uint16_t kHeads = 0x0F;
constexpr uint16_t kHiddenSectors = 0x11;
constexpr uint16_t kLargeTotalSectors = 0x15;
constexpr uint16_t kSize = 0x1F;
}  // namespace bpb
// The media ID block of 4466h/4446h: info level, serial number, label, file system type.
namespace media_id {
constexpr uint16_t kSerial = 0x02;
constexpr uint16_t kLabel = 0x06;
constexpr uint16_t kFileSystem = 0x11;
}  // namespace media_id
// 440Dh 68h: whether the medium is the drive's default, and its type.
constexpr uint8_t kDefaultMedium = 0x01;
constexpr uint8_t kBuiltinDriveIndex = 'Z' - 'A';
constexpr size_t kLabelNameLength = 8;  // then three of extension

struct DriveGeometry {
  uint16_t bytes_per_sector = 512;
  uint8_t sectors_per_cluster = 1;
  uint8_t cluster_shift = 0;
  uint16_t clusters = 0;
  uint16_t free_clusters = 0;
  uint16_t fat_sectors = 0;
  uint16_t first_dir_sector = 0;
  uint16_t first_data_sector = 0;
  uint32_t total_sectors = 0;
  bool fat16 = false;
};

DriveGeometry GeometryOf(const FileSystem::DiskFree& f) {
  DriveGeometry g;
  g.bytes_per_sector = std::max<uint16_t>(f.bytes_per_sector, kDirEntryBytes);
  g.sectors_per_cluster = static_cast<uint8_t>(std::clamp<uint16_t>(f.sectors_per_cluster, 1, 128));
  while ((2u << g.cluster_shift) <= g.sectors_per_cluster) ++g.cluster_shift;
  g.clusters = static_cast<uint16_t>(std::min<uint32_t>(f.total_clusters, kMaxFat16Clusters));
  g.free_clusters = std::min(f.free_clusters, g.clusters);
  g.fat16 = g.clusters > kMaxFat12Clusters;
  const uint32_t fat_bytes = g.fat16 ? (uint32_t{g.clusters} + kFirstDataCluster) * 2
                                     : ((uint32_t{g.clusters} + kFirstDataCluster) * 3 + 1) / 2;
  g.fat_sectors = static_cast<uint16_t>((fat_bytes + g.bytes_per_sector - 1) / g.bytes_per_sector);
  g.first_dir_sector = static_cast<uint16_t>(kReservedSectors + kFats * g.fat_sectors);
  g.first_data_sector = static_cast<uint16_t>(g.first_dir_sector +
                                              kRootEntries * kDirEntryBytes / g.bytes_per_sector);
  g.total_sectors = g.first_data_sector + uint32_t{g.clusters} * g.sectors_per_cluster;
  return g;
}

FarPtr DpbOf(uint8_t drive) {
  return FarPtr(layout::kDosSegment,
                static_cast<uint16_t>(layout::kDpbTable + drive * layout::kDpbSlot));
}

}  // namespace

std::optional<FileSystem::DiskFree> Dos::DriveLayout(uint8_t drive) {
  if (!files_->DriveExists(drive)) return std::nullopt;
  bool ignored = false;
  FileSystem::DiskFree free{};
  const FsStatus s = WithCriticalErrors(
      [&] {
        const auto got = files_->FreeSpace(drive);
        free = got.value;
        return got.status;
      },
      ignored);
  if (!s.ok() || ignored) {
    SetLastError(s.ok() ? error::kInvalidDrive : s.error);
    return std::nullopt;
  }
  return free;
}

// The chain of blocks, one for each drive there is, linked in letter order; the list of
// lists leads to the first. Their figures are filled in when a program asks for a block
// (until then each is marked not yet read, as after a disk reset).
void Dos::InstallDriveParameterBlocks() {
  Memory& mem = m_.memory();
  const uint16_t shift = version_at_least(4, 0) ? 1 : 0;
  FarPtr previous_next(layout::kDosSegment, layout::kListOfLists + list_of_lists::kFirstDpb);
  for (uint8_t drive = 0; drive < layout::kDriveUnits; ++drive) {
    if (!files_->DriveExists(drive)) continue;
    const FarPtr block = DpbOf(drive);
    mem.WriteFarPtr(previous_next, block);
    mem.WriteByte(block + dpb::kDrive, drive);
    mem.WriteByte(block + dpb::kUnit, drive);
    mem.WriteFarPtr(block + static_cast<uint16_t>(dpb::kDevice + shift), device_header_address());
    mem.WriteByte(block + static_cast<uint16_t>(dpb::kMedia + shift), layout::kFixedDiskMedia);
    mem.WriteByte(block + static_cast<uint16_t>(dpb::kAccessed + shift), dpb::kNotAccessed);
    previous_next = block + static_cast<uint16_t>(dpb::kNext + shift);
  }
  mem.WriteFarPtr(previous_next, FarPtr(layout::kDeviceNextNone, layout::kDeviceNextNone));
}

void Dos::ServeDriveParameterBlock(DosCall& c) {
  Registers& r = c.r;
  const uint8_t drive = c.function == fn::kDefaultDpb || r.dl() == 0
                            ? files_->current_drive()
                            : static_cast<uint8_t>(r.dl() - 1);
  const auto layout = drive < layout::kDriveUnits ? DriveLayout(drive) : std::nullopt;
  if (!layout) {
    r.set_al(kDpbInvalidDrive);
    return;
  }
  const DriveGeometry g = GeometryOf(*layout);
  Memory& mem = m_.memory();
  const FarPtr block = DpbOf(drive);
  const bool wide = version_at_least(4, 0);
  const uint16_t shift = wide ? 1 : 0;
  auto at = [&](uint16_t offset) { return block + static_cast<uint16_t>(offset + shift); };
  mem.WriteWord(block + dpb::kBytesPerSector, g.bytes_per_sector);
  mem.WriteByte(block + dpb::kClusterMask, static_cast<uint8_t>(g.sectors_per_cluster - 1));
  mem.WriteByte(block + dpb::kClusterShift, g.cluster_shift);
  mem.WriteWord(block + dpb::kReservedSectors, kReservedSectors);
  mem.WriteByte(block + dpb::kFats, kFats);
  mem.WriteWord(block + dpb::kRootEntries, kRootEntries);
  mem.WriteWord(block + dpb::kFirstDataSector, g.first_data_sector);
  mem.WriteWord(block + dpb::kHighestCluster, static_cast<uint16_t>(g.clusters + 1));
  if (wide) {
    mem.WriteWord(block + dpb::kFatSectors, g.fat_sectors);
  } else {
    // A byte: no drive a DOS before 4.00 could see needed more.
    mem.WriteByte(block + dpb::kFatSectors,
                  static_cast<uint8_t>(std::min<uint16_t>(g.fat_sectors, kMaxFatSectorsByte)));
  }
  mem.WriteWord(at(dpb::kFirstDirSector), g.first_dir_sector);
  mem.WriteByte(at(dpb::kAccessed), 0);
  if (!version_at_least(3, 0)) {
    std::string dir = files_->CurrentDirectory(drive).value;
    dir.resize(std::min<size_t>(dir.size(), dpb::kCurrentDirSize - 1));
    mem.WriteWord(block + dpb::kCurrentDirCluster, dir.empty() ? 0 : kUnknownCluster);
    std::array<uint8_t, dpb::kCurrentDirSize> text{};
    std::copy(dir.begin(), dir.end(), text.begin());
    mem.WriteBlock(block + dpb::kCurrentDir, text);
  } else {
    mem.WriteWord(at(dpb::kNextFreeCluster), kFirstDataCluster);
    mem.WriteWord(at(dpb::kFreeClusters), g.free_clusters);
  }
  r.set_al(kDpbValid);
  r.ds = block.segment();
  r.bx = block.offset();
}

bool Dos::ServesBlockIoctl(uint8_t category, uint8_t minor) const {
  if (category != kDiskCategory) return false;
  switch (minor) {
    case kGetDeviceParameters:
      return true;
    case kSetMediaId:
    case kGetMediaId:
      return version_at_least(4, 0);
    case kSenseMediaType:
      return version_at_least(5, 0);
    default:
      return false;
  }
}

// 440Dh. The minor codes that change or read the medium track by track (formatting,
// reading and writing tracks, the access flag) are not served: a drive whose driver has no
// such support answers them as an invalid function, and so do these drives.
void Dos::ServeGenericBlockIoctl(DosCall& c) {
  Registers& r = c.r;
  const uint8_t drive = r.bl() == 0 ? files_->current_drive() : static_cast<uint8_t>(r.bl() - 1);
  if (drive >= layout::kDriveUnits || !files_->DriveExists(drive)) {
    return Fail(c, error::kInvalidDrive);
  }
  const uint8_t minor = r.cl();
  if (!ServesBlockIoctl(r.ch(), minor)) return Fail(c, error::kInvalidFunction);
  Memory& mem = m_.memory();
  const FarPtr block(r.ds, r.dx);
  const auto layout = DriveLayout(drive);
  if (!layout) return Fail(c, last_error_.code);
  const DriveGeometry g = GeometryOf(*layout);
  switch (minor) {
    case kSetMediaId: {
      if (drive == kBuiltinDriveIndex) return Fail(c, error::kWriteProtect);
      MediaId id;
      id.serial = mem.ReadFarPtr(block + media_id::kSerial).ToDword();
      mem.ReadBlock(block + media_id::kLabel, id.label);
      mem.ReadBlock(block + media_id::kFileSystem, id.file_system);
      media_ids_[drive] = id;  // for the session: there is no boot sector to write
      break;
    }
    case kGetDeviceParameters: {
      std::array<uint8_t, device_params::kBpb + bpb::kSize> p{};
      mem.ReadBlock(block, std::span(p.data(), 1));  // the special-functions byte stays
      auto word = [&](uint16_t at, uint16_t v) {
        p[at] = static_cast<uint8_t>(v);
        p[at + 1] = static_cast<uint8_t>(v >> 8);
      };
      auto dword = [&](uint16_t at, uint32_t v) {
        word(at, static_cast<uint16_t>(v));
        word(static_cast<uint16_t>(at + 2), static_cast<uint16_t>(v >> 16));
      };
      const uint32_t all_sectors = g.total_sectors + kHiddenSectors;
      p[device_params::kDeviceType] = kFixedDiskType;
      word(device_params::kAttributes, kNonRemovable);
      word(device_params::kCylinders,
           static_cast<uint16_t>(std::min<uint32_t>(
               (all_sectors + kHeads * kSectorsPerTrack - 1) / (kHeads * kSectorsPerTrack),
               kMaxCylinders)));
      p[device_params::kMediaType] = 0;
      const uint16_t b = device_params::kBpb;
      word(b + bpb::kBytesPerSector, g.bytes_per_sector);
      p[b + bpb::kSectorsPerCluster] = g.sectors_per_cluster;
      word(b + bpb::kReservedSectors, kReservedSectors);
      p[b + bpb::kFats] = kFats;
      word(b + bpb::kRootEntries, kRootEntries);
      const bool large = g.total_sectors > 0xFFFF;
      word(b + bpb::kTotalSectors, large ? 0 : static_cast<uint16_t>(g.total_sectors));
      p[b + bpb::kMedia] = layout::kFixedDiskMedia;
      word(b + bpb::kFatSectors, g.fat_sectors);
      word(b + bpb::kSectorsPerTrack, kSectorsPerTrack);
      word(b + bpb::kHeads, kHeads);
      dword(b + bpb::kHiddenSectors, kHiddenSectors);
      dword(b + bpb::kLargeTotalSectors, large ? g.total_sectors : 0);
      mem.WriteBlock(block, p);
      break;
    }
    case kGetMediaId: {
      const MediaId id = MediaIdOf(drive, g.fat16);
      mem.WriteWord(block, 0);
      mem.WriteFarPtr(block + media_id::kSerial, FarPtr::FromDword(id.serial));
      mem.WriteBlock(block + media_id::kLabel, id.label);
      mem.WriteBlock(block + media_id::kFileSystem, id.file_system);
      break;
    }
    case kSenseMediaType: {
      const std::array<uint8_t, 2> sense{kDefaultMedium, kFixedDiskType};
      mem.WriteBlock(block, sense);
      break;
    }
  }
  c.carry = false;
}

// 4411h (5.00 on): whether 440Dh serves a category and minor code.
void Dos::ServeBlockIoctlQuery(DosCall& c) {
  Registers& r = c.r;
  const uint8_t drive = r.bl() == 0 ? files_->current_drive() : static_cast<uint8_t>(r.bl() - 1);
  if (drive >= layout::kDriveUnits || !files_->DriveExists(drive)) {
    return Fail(c, error::kInvalidDrive);
  }
  if (!ServesBlockIoctl(r.ch(), r.cl())) return Fail(c, error::kInvalidFunction);
  r.ax = 0;
  c.carry = false;
}

// A drive's serial number, label and file system type: what 4446h set, else a serial made
// from the drive letter and the volume label a search for it finds.
Dos::MediaId Dos::MediaIdOf(uint8_t drive, bool fat16) {
  if (const auto set = media_ids_.find(drive); set != media_ids_.end()) return set->second;
  MediaId id;
  const uint32_t letter = static_cast<uint32_t>('A' + drive);
  id.serial = 0x19940000u | (letter << 8) | letter;
  std::string label = "NO NAME";
  const std::string pattern = std::string(1, static_cast<char>(letter)) + ":\\*.*";
  if (const auto found = files_->FindFirst(pattern, attr::kVolume); found.ok()) {
    // "NAME.EXT" back to the eleven characters of the label.
    std::string name;
    for (size_t i = 0; i < find_record::kNameBytes; ++i) {
      const uint8_t ch = found.value[find_record::kName + i];
      if (ch == 0) break;
      name.push_back(static_cast<char>(ch));
    }
    const size_t dot = name.find('.');
    label = name.substr(0, dot);
    if (dot != std::string::npos) {
      label.resize(kLabelNameLength, ' ');
      label += name.substr(dot + 1);
    }
  }
  id.label.fill(' ');
  std::copy_n(label.begin(), std::min(label.size(), id.label.size()), id.label.begin());
  const std::string type = fat16 ? "FAT16   " : "FAT12   ";
  std::copy(type.begin(), type.end(), id.file_system.begin());
  return id;
}

}  // namespace pc::dos
