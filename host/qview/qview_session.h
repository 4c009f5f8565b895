// A headless PC that shows snapshots: VGA, DOS with the host folders as drives and QVIEW
// on Z:, booted once. Its only other program, a small runner DOS starts in place of a
// shell, waits for the host: for each request it sets the video mode (which clears the
// screen and homes the cursor), runs QVIEW with the command tail through DOS's EXEC and
// asks DOS for the exit code. The host then reads the displayed screen, so the image is
// whatever the real program put there; a PC shows any number of files in turn.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "pc/bios/video_adapter.h"
#include "pc/displayed_screen.h"
#include "pc/dos/dos_config.h"

namespace pc {
class Driver;
}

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

struct SessionRequest;

class QviewSession {
 public:
  explicit QviewSession(SessionConfig config);
  ~QviewSession();
  QviewSession(const QviewSession&) = delete;
  QviewSession& operator=(const QviewSession&) = delete;

  // Runs QVIEW with this command tail (its argument, with a leading blank). Throws
  // SessionError when the PC faults or does not finish.
  QviewRun Run(std::string_view tail);

 private:
  std::shared_ptr<SessionRequest> request_;
  std::unique_ptr<Driver> driver_;
};

}  // namespace pc::qview
