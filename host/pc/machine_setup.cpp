#include "host/pc/machine_setup.h"

#include <memory>

#include "host/pc/status_line.h"
#include "pc/dos/dos.h"

namespace pc::host {

dos::DosConfig BuildDosConfig(const PcOptions& options) {
  dos::DosConfig config;
  config.version = options.dos;
  config.drives = options.drives;
  return config;
}

MachineConfig BuildMachineConfig(const PcOptions& options) {
  MachineConfig config;
  config.adapter = options.adapter;
  config.rom = options.rom;
  const dos::DosConfig dos_config = BuildDosConfig(options);
  config.boot = [dos_config](Machine& m) {
    auto kernel = std::make_unique<dos::Dos>(m, dos_config);
    dos::Dos& dos = *kernel;
    m.set_operating_system(std::move(kernel));
    dos.Install();
    dos.CreateRootProcess();
    dos.Execute(dos_config.shell, "");
    dos.IdleForever();
  };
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
