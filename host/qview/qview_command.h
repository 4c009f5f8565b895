// The `qview` command: shows snapshot files by running QVIEW on a headless PC, then
// prints or exports the screen it left.
//
//   qview [options] FILE...
//     (default)      ANSI colours and code page 437 glyphs when standard output is a
//                    terminal, plain UTF-8 text otherwise
//     --ansi         ANSI colours in any case
//     --text         plain UTF-8: the screen's lines, trailing blanks removed
//     --png PATH     an image of what the adapter shows: 720 x 400 on a VGA (9 x 16
//                    cells), 720 x 350 on an MDA (9 x 14), 640 x 200 on a CGA (8 x 8)
//     --html PATH    a self-contained page
//                    (with one FILE, PATH is the output file; with several, a folder
//                    that receives NAME.png or NAME.html for each)
//     --ice          attribute bit 7 is a bright background instead of blinking
//     --font FILE    a PSF1 or PSF2 font for --png
//     --cell DOTS    8 or 9 dots per character cell for --png (default: the adapter's)
//     --mode N       the video mode set before QVIEW runs (default 3, 7 on an MDA)
//     --adapter KIND vga (default), ega, ega-mono, cga, mcga or mda
//
// Exit status: 0 when every file was shown, 1 when a snapshot was refused (QVIEW's
// message or run-time error is shown on standard error) or an output could not be
// written, 2 for bad usage (including a font that cannot be read).
#pragma once

#include <ostream>
#include <span>
#include <string>

namespace pc::qview {

namespace exit_status {
inline constexpr int kShown = 0;
inline constexpr int kRefused = 1;
inline constexpr int kUsage = 2;
}  // namespace exit_status

struct CommandEnvironment {
  std::ostream& out;
  std::ostream& err;
  bool out_is_terminal = false;
};

// `args` without the program name.
int RunQviewCommand(std::span<const std::string> args, CommandEnvironment env);

}  // namespace pc::qview
