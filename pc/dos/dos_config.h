// How DOS is set up when the machine is built: the version it reports and behaves as, and
// the drives on host folders.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/clock.h"

namespace pc::dos {

class ProgramRegistry;

enum class DosVersion : uint8_t {
  k2_11,
  k3_00,       // InDOS at offset 019Ch, the critical-error byte just before it
  k3_00Other,  // a 3.00 build with InDOS elsewhere: the critical-error byte 01AAh before it
  k3_30,
  k4_01,
  k5_00,
  k6_22,
};

uint8_t MajorVersion(DosVersion v);
uint8_t MinorVersion(DosVersion v);
// "2.11", "3.00", "3.30", ...; the 3.00 variants both read "3.00".
std::string VersionName(DosVersion v);

struct DriveConfig {
  char letter = 'C';
  std::filesystem::path folder;  // the host folder the drive stands for
  bool read_only = false;        // files can be read but not written (access denied, error 5)
  bool not_ready = false;        // every access is a "drive not ready" critical error
  bool write_protected = false;  // every write is a "write protect" critical error
  uint64_t quota_bytes = 0;      // 0 = no limit; else writes past it are short (disk full)
};

// A calendar date and time of day, as DOS's clock starts from.
using DosDateTime = CalendarTime;

struct DosConfig {
  DosVersion version = DosVersion::k6_22;
  std::vector<DriveConfig> drives;  // host folder drives; Z: is always the built-in drive
  uint16_t files = 20;              // FILES=: entries in the system file table
  std::string shell = "Z:\\COMMAND.COM";
  std::string boot_drive = "C";
  // The programs on the built-in drive Z:, registered by the host before boot and shared
  // with the kernel; null means none.
  std::shared_ptr<ProgramRegistry> programs;
  // A date and time DOS sets at start-up, the real-time clock included; unset, DOS takes
  // the date from the real-time clock and the time from the tick count the BIOS set from
  // it. Virtual time advances it.
  std::optional<DosDateTime> start_time;
};

}  // namespace pc::dos
