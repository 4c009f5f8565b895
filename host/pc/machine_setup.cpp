/*
 * Builds the DOS and machine configurations from the parsed options and words the drives for the
 * status line. BuildMachineConfig makes its boot from BuildDosConfig's result and reads the host's
 * clock as it is called.
 */
#include "host/pc/machine_setup.h"

#include <algorithm>
#include <ctime>

#include "drive_z/drive_z.h"
#include "host/pc/status_line.h"
#include "pc/dos/dos_boot.h"

namespace pc::host {

namespace {

constexpr int kTmYearBase = 1900;

// The real-time clock starts at the host's local time, as an AT whose clock was set; the
// BIOS and DOS take their time and date from it.
std::optional<CalendarTime> HostLocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return std::nullopt;
  // tm_year counts from 1900 and tm_mon from 0, so 100 and 0 become 2000 and 1. tm_sec can be 60
  // in a leap second, which is held at 59.
  return CalendarTime{static_cast<uint16_t>(local.tm_year + kTmYearBase),
                      static_cast<uint8_t>(local.tm_mon + 1),
                      static_cast<uint8_t>(local.tm_mday),
                      static_cast<uint8_t>(local.tm_hour),
                      static_cast<uint8_t>(local.tm_min),
                      static_cast<uint8_t>(std::min(local.tm_sec, 59))};
}

}  // namespace

dos::DosConfig BuildDosConfig(const PcOptions& options) {
  dos::DosConfig config;
  config.version = options.dos;
  config.drives = options.drives;
  // Drives from the options end at Y:, so the built-in Z: cannot clash with them.
  drive_z::AddTo(config);
  return config;
}

MachineConfig BuildMachineConfig(const PcOptions& options) {
  MachineConfig config;
  config.adapter = options.adapter;
  config.rom = options.rom;
  config.cpu_hz = options.cpu_hz;
  config.trace_topics = options.trace_topics;
  config.clock_start = HostLocalTime();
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
    // A quota of 0 means none and adds no text.
    if (d.quota_bytes) text += " (quota " + std::to_string(d.quota_bytes) + " bytes)";
    out.push_back(std::move(text));
  }
  return out;
}

}  // namespace pc::host
