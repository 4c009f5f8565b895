// A DOS machine for the DOS utilities: drive C: on a good host folder and D: on one that
// can be made not ready or write-protected, under a chosen DOS version.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>

#include "pc/dos/dos_data_layout.h"
#include "pc/memory.h"
#include "tests/runtime/runtime_machine.h"

namespace pc::dosutil::testing {

struct DriveFaults {
  bool not_ready = false;
  bool write_protected = false;
};

class DosUtilMachine {
 public:
  explicit DosUtilMachine(dos::DosVersion version = dos::DosVersion::k6_22, DriveFaults faults = {})
      : m(Config(version, faults)) {}

  pc::testing::TempFolder c{"util_c"};
  pc::testing::TempFolder d{"util_d"};
  runtime::testing::RuntimeMachine m;

  void WriteHostFile(const pc::testing::TempFolder& folder, const char* name) {
    std::ofstream(folder.path() / name) << "contents";
  }

 private:
  dos::DosConfig Config(dos::DosVersion version, DriveFaults faults) {
    dos::DosConfig config = runtime::testing::WithDriveC(c, version);
    dos::DriveConfig drive = pc::testing::HostDrive('D', d.path());
    drive.not_ready = faults.not_ready;
    drive.write_protected = faults.write_protected;
    config.drives.push_back(drive);
    return config;
  }
};

// The job file table of a process: which handles are open.
inline std::array<uint8_t, 20> HandleTable(Memory& mem, uint16_t psp) {
  std::array<uint8_t, 20> table{};
  for (uint16_t i = 0; i < table.size(); ++i) {
    table[i] = mem.ReadByte(FarPtr(psp, static_cast<uint16_t>(dos::psp::kJobFileTable + i)));
  }
  return table;
}

}  // namespace pc::dosutil::testing
