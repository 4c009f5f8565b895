// QVIEW: shows a snapshot file again. Run from DOS with the snapshot's name, it reads the
// file's first 4000 bytes and copies them to offset 0 of text video memory (display page
// 0: B000h on a monochrome screen, B800h otherwise), then ends. The mode, the page shown,
// the cursor and the border stay as they were.
//
// Outcomes and exit codes:
//   no argument                      "QVIEW ERROR - No file specified"               1
//   the file cannot be opened         "QVIEW ERROR - Bad or missing specified file"  1
//   fewer than 4000 bytes, or a       run-time error report, error 100 or the DOS    100 / code
//     read the DOS refuses              error code
//   no memory for the 4000 bytes      run-time error 203                             203
//   closing fails                     run-time error with the DOS code               code
//   the image was shown               nothing                                        0
// Every check comes before the copy, so a failure never leaves the screen half written.
#pragma once

#include <string_view>

#include "pc/dos/dos_program.h"

namespace pc::qview {

inline constexpr std::string_view kProgramName = "QVIEW.EXE";
inline constexpr std::string_view kNoFileMessage = "QVIEW ERROR - No file specified";
inline constexpr std::string_view kBadFileMessage = "QVIEW ERROR - Bad or missing specified file";
inline constexpr uint8_t kMessageExitCode = 1;

// Lists QVIEW on the built-in drive.
void RegisterQview(dos::ProgramRegistry& registry);

}  // namespace pc::qview
