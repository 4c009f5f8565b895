// QUILL's popup procedure: saves the displayed text page and the cursor, asks for a file
// name in a framed window, writes the page as a snapshot file when the screen is an
// 80-column text screen, puts screen and cursor back and tells the outcome by bells (one:
// written; two: the screen cannot be saved; none: cancelled or failed).
#pragma once

#include <cstdint>

#include "pc/address.h"
#include "pc/runtime/pstring.h"

namespace pc::runtime {
class Runtime;
}
namespace pc::screen {
class ScreenUnit;
}
namespace pc::windows {
class WindowUnit;
}
namespace pc::prompts {
class PromptUnit;
}
namespace pc::dosutil {
class FileTest;
}
namespace pc::tsr {
class TsrManager;
}

namespace pc::quill {

// The snapshot is the first 2000 cells of the displayed page.
inline constexpr uint16_t kSnapshotWords = 2000;
inline constexpr uint16_t kSnapshotBytes = kSnapshotWords * 2;
// The rows of the window unit's page that the popup's frame covers (rows 1 to 6), at most
// 80 columns wide.
inline constexpr uint16_t kFrameRows = 6;
inline constexpr uint16_t kFrameRowsWords = kFrameRows * 80;

class SnapshotPopup {
 public:
  SnapshotPopup(runtime::Runtime& runtime, screen::ScreenUnit& screen, windows::WindowUnit& windows,
                prompts::PromptUnit& prompts, dosutil::FileTest& file_test,
                tsr::TsrManager& manager);
  SnapshotPopup(const SnapshotPopup&) = delete;
  SnapshotPopup& operator=(const SnapshotPopup&) = delete;

  // The popup procedure; `register_block` is the interrupted program's saved registers,
  // which it leaves as they are.
  void TakeSnapshot(FarPtr register_block);

  // Resident data.
  FarPtr SavedScreen;  // 4000 bytes in the program's heap
  // When the page on display is not the one the window unit draws on, the frame lands on
  // that other page: its top rows and its cursor are kept here and put back as well.
  FarPtr SavedFrameRows;
  FarPtr HiddenPageRows;  // nil when the window unit draws on the displayed page
  uint16_t HiddenPageWords = 0;
  uint16_t HiddenPageCursor = 0;
  uint16_t SavedCursorPos = 0;
  uint16_t SavedCursorShape = 0;
  runtime::PString SnapshotName;
  uint8_t EscapeFlag = 0;

 private:
  void RestoreScreenAndCursor();
  void SaveHiddenPage();
  FarPtr HiddenPageCursorAt() const;
  // Creates, writes and closes the file; the bells tell how it went.
  void WriteSnapshotFile();
  void Bells(int count);

  runtime::Runtime& rt_;
  screen::ScreenUnit& screen_;
  windows::WindowUnit& windows_;
  prompts::PromptUnit& prompts_;
  dosutil::FileTest& file_test_;
  tsr::TsrManager& manager_;
};

}  // namespace pc::quill
