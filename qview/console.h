// QVIEW's console: its start-up (a text mode, the video mode and the attribute noted, its
// own Ctrl-Break handler) and the text device through which its messages reach the
// screen. The device writes at the cursor of the active page in the attribute that was
// under the cursor at start-up, moves the cursor on and scrolls at the bottom line; it
// does not go through DOS, so the messages cannot be redirected.
#pragma once

#include <cstdint>

#include "pc/address.h"
#include "pc/runtime/exit_procedure.h"
#include "qview/video_calls.h"

namespace pc::runtime {
class Runtime;
class TextFile;
}  // namespace pc::runtime

namespace pc::qview {

// Added to the mode number when the screen has more than 25 rows.
inline constexpr uint16_t kTallScreenFlag = 0x0100;

class Console {
 public:
  // Switches a graphics mode to 80 x 25 colour text, notes the mode and the attribute,
  // points INT 1Bh at the console's handler (put back by an exit procedure) and binds
  // the run time's Output to the console device.
  Console(runtime::Runtime& rt, VideoCalls& video);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // The BIOS mode at start-up (after any switch), plus kTallScreenFlag for 43 or 50 rows.
  uint16_t video_mode() const { return video_mode_; }
  uint8_t text_attr() const { return attr_; }

 private:
  void OnCtrlBreak();
  void RestoreCtrlBreak();
  uint16_t OpenDevice(runtime::TextFile& f);
  uint16_t WriteOut(runtime::TextFile& f);
  void Put(uint8_t ch);
  void LineFeed();

  runtime::Runtime& rt_;
  VideoCalls& video_;
  uint16_t video_mode_ = 0;
  uint8_t attr_ = 0;
  uint8_t page_ = 0;
  uint8_t last_row_ = 0;
  uint8_t last_col_ = 0;
  CursorPlace cursor_;
  bool break_pending_ = false;
  FarPtr saved_ctrl_break_;
  runtime::ExitProcedure exit_;
};

}  // namespace pc::qview
