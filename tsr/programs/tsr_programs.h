// The programs on the built-in drive that are built on the TSR manager.
#pragma once

#include <cstdint>

namespace pc::dos {
class ProgramRegistry;
}

namespace pc::tsr {

// MODLIST.COM (lists the registered modules) and POPDEMO.COM (a resident popup on Alt-P).
void RegisterTsrPrograms(dos::ProgramRegistry& registry);

// POPDEMO's constants, for whoever checks what it shows.
namespace popdemo {
inline constexpr char kModuleId[] = "POPDEMO";
inline constexpr uint16_t kHotkey = 0x0819;  // Alt-P: scan code 19h, mask 08h
inline constexpr char kLoaded[] = "POPDEMO loaded. Press Alt-P to activate";
inline constexpr char kAlreadyInstalled[] = "POPDEMO already installed";
inline constexpr char kAfterSideKick[] = "POPDEMO can not load after SideKick";
inline constexpr char kUnableToInstall[] = "POPDEMO unable to install";
}  // namespace popdemo

}  // namespace pc::tsr
