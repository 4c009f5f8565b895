// QUILL, the resident screen-snapshot program: loaded once from the DOS prompt it stays
// resident, and each Ctrl-Tab (when the TSR manager finds it safe to interrupt whatever
// runs) pops up a framed window, asks for a file name and saves the 80 x 25 text page on
// display as a 4000-byte .KVR file, then puts the screen and cursor back as they were.
#pragma once

#include <cstdint>

#include "pc/dos/dos_program.h"

namespace pc::quill {

// QUILL.COM on the built-in drive.
dos::ProgramInfo QuillProgram();

// The program's constants, for whoever checks what it shows.
inline constexpr char kModuleId[] = "QUILL";
inline constexpr uint16_t kHotkey = 0x040F;  // Ctrl-Tab: scan code 0Fh, shift mask 04h
inline constexpr char kBannerLine1[] = "Quill: Korvane Memory Resident Video Snap Shot Program";
inline constexpr char kBannerLine2[] = "Copyright (C) Korvane. Snapshots are saved as .KVR files.";
inline constexpr char kLoaded[] = "Quill loaded. Press Ctrl-Tab to activate";
inline constexpr char kAfterSideKick[] = "%% Quill Error %% Can not load after SideKick";
inline constexpr char kAlreadyInstalled[] = "%% Quill Error %% Quill already installed";
inline constexpr char kUnableToInstall[] = "%% Quill Error %% Unable to install module";

// The popup's texts and colours.
inline constexpr char kPopupTitle[] = "Quill Korvane Video Snap Shot";
inline constexpr char kNamePrompt[] = "FILENAME: ";
inline constexpr char kSnapshotExtension[] = "KVR";
inline constexpr char kOverwriteQuestion[] = "File Already Exists - Overwrite?";
inline constexpr char kUnableToOpen[] = "Unable to open file - Press a Key";
inline constexpr uint8_t kBell = 0x07;

inline constexpr uint16_t kStackBytes = 4096;

}  // namespace pc::quill
