// A headless PC that shows snapshots: VGA, DOS with the host folders as drives and QVIEW
// on Z:. Its only other program, a small runner that DOS starts in place of a shell,
// carries out the host's list: for each command tail it sets the video mode (which clears
// the screen and homes the cursor), runs QVIEW through DOS's EXEC and asks DOS for the
// exit code; then the host looks at the displayed screen while the PC stands still, so
// the image is whatever the real program put there. One PC shows any number of files.
// The PC runs on the caller's thread, start to end, and is switched off after the list.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "pc/displayed_screen.h"
#include "pc/dos/dos_config.h"
#include "pc/video/video_adapter.h"

namespace pc::qview {

class SessionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct SessionConfig {
  AdapterType adapter = AdapterType::kVga;
  uint8_t video_mode = 3;  // set before every run
  std::vector<dos::DriveConfig> drives;
};

struct QviewRun {
  uint8_t exit_code = 0;
  DisplayedScreen screen;  // as displayed when QVIEW had ended
  // The rows with text on them, trailing blanks removed, as code page 437 bytes: what a
  // refused run wrote (the screen was clear before it).
  std::vector<std::string> Lines() const;
};

// Called after each run with the tail's index; it must not throw.
using RunObserver = std::function<void(size_t index, const QviewRun& run)>;

// Boots a PC, runs QVIEW once for each command tail (its argument with a leading blank)
// in order and returns the number of runs that ended. Throws SessionError when the PC
// faults or a run does not finish; the runs before it have been seen by then.
size_t RunQviewSession(const SessionConfig& config, std::span<const std::string> tails,
                       const RunObserver& observe);

}  // namespace pc::qview
