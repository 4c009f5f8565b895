// The `pc` command's exit statuses.
#pragma once

namespace pc::host::exit_status {
inline constexpr int kOk = 0;
inline constexpr int kWaitFailed = 1;    // a wait-for missed (or typed keys were never taken)
inline constexpr int kUsage = 2;         // bad options or a bad script line
inline constexpr int kMachineFault = 3;  // the simulated PC hit a machine fault
}  // namespace pc::host::exit_status
