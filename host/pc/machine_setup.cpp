#include "host/pc/machine_setup.h"

#include "drive_z/drive_z.h"
#include "host/pc/status_line.h"
#include "pc/dos/dos_boot.h"

namespace pc::host {

dos::DosConfig BuildDosConfig(const PcOptions& options) {
  dos::DosConfig config;
  config.version = options.dos;
  config.drives = options.drives;
  drive_z::AddTo(config);
  return config;
}

MachineConfig BuildMachineConfig(const PcOptions& options) {
  MachineConfig config;
  config.adapter = options.adapter;
  config.rom = options.rom;
  config.boot = dos::MakeDosBoot(BuildDosConfig(options));
  return config;
}

std::vector<std::string> DriveDescriptions(const std::vector<dos::DriveConfig>& drives) {
  std::vector<std::string> out;
  for (const auto& d : drives) {
    std::string text = std::string(1, d.letter) + ": " + ShortPath(d.folder.string());
    if (d.read_only) text += " (read only)";
    if (d.not_ready) text += " (not ready)";
    if (d.write_protected) text += " (write protected)";
    if (d.quota_bytes) text += " (quota " + std::to_string(d.quota_bytes) + " bytes)";
    out.push_back(std::move(text));
  }
  return out;
}

}  // namespace pc::host
