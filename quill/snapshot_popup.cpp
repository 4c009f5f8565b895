#include "quill/snapshot_popup.h"

#include <algorithm>

#include "dosutil/file_names.h"
#include "dosutil/file_test.h"
#include "pc/bios/bios_data_area.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/runtime/record_file.h"
#include "pc/runtime/runtime.h"
#include "prompts/prompt_unit.h"
#include "quill/quill.h"
#include "screen/screen_unit.h"
#include "tsr/tsr_manager.h"
#include "windows/window_unit.h"

namespace pc::quill {

namespace {

// The popup window: a single-line frame from column 1, row 1 to column 46, row 6, yellow on
// black, and the name field inside it.
constexpr uint8_t kFrameLeft = 1, kFrameTop = 1, kFrameRight = 46, kFrameBottom = 6;
constexpr uint8_t kYellowOnBlack = 0x0E;
constexpr uint8_t kBlinkingYellowOnBlack = 0x8E;
constexpr uint8_t kFieldAttr = 0x49;  // light red on blue
constexpr uint8_t kPromptRow = 3, kPromptCol = 3, kNameLimit = 30;
constexpr uint8_t kMessageRow = 5, kMessageCol = 3;
constexpr uint8_t kBlank = 0x20;
// Single-line box characters.
constexpr uint8_t kBoxVertical = 0xB3, kBoxHorizontal = 0xC4, kBoxBottomRight = 0xD9,
                  kBoxTopRight = 0xBF, kBoxBottomLeft = 0xC0, kBoxTopLeft = 0xDA;
constexpr uint16_t kSnapshotColumns = 80;
constexpr uint8_t kDefaultAnswer = 'N';

// The run time's I/O checking off for a scope: errors land in the I/O result.
class IoCheckingOff {
 public:
  explicit IoCheckingOff(runtime::Runtime& rt) : rt_(rt), was_(rt.IoChecking) {
    rt.IoChecking = false;
  }
  ~IoCheckingOff() { rt_.IoChecking = was_; }
  IoCheckingOff(const IoCheckingOff&) = delete;
  IoCheckingOff& operator=(const IoCheckingOff&) = delete;

 private:
  runtime::Runtime& rt_;
  bool was_;
};

}  // namespace

SnapshotPopup::SnapshotPopup(runtime::Runtime& runtime, screen::ScreenUnit& screen,
                             windows::WindowUnit& windows, prompts::PromptUnit& prompts,
                             dosutil::FileTest& file_test, tsr::TsrManager& manager)
    : SavedScreen(runtime.GetMem(kSnapshotBytes)),
      SavedFrameRows(runtime.GetMem(kFrameRowsWords * 2)),
      rt_(runtime),
      screen_(screen),
      windows_(windows),
      prompts_(prompts),
      file_test_(file_test),
      manager_(manager) {}

void SnapshotPopup::TakeSnapshot(FarPtr /*register_block*/) {
  // The interrupted program may have changed mode or page since the last popup.
  screen_.RefreshVideoState();
  SnapshotName = runtime::PString();
  screen_.SaveCursor(SavedCursorPos, SavedCursorShape);
  screen_.CopyScreenWords(FarPtr(screen_.VideoSeg, 0), SavedScreen, kSnapshotWords);
  SaveHiddenPage();

  screen_.SetBoxChars(kBoxVertical, kBoxHorizontal, kBoxBottomRight, kBoxTopRight, kBoxBottomLeft,
                      kBoxTopLeft);
  windows_.DrawTitledFrame(kFrameLeft, kFrameTop, kFrameRight, kFrameBottom, kYellowOnBlack,
                           kYellowOnBlack, kPopupTitle);
  windows_.SetTextWindow(kFrameLeft + 1, kFrameTop + 1, kFrameRight - 1, kFrameBottom - 1);
  windows_.ClearTextWindow(kBlank);

  EscapeFlag = 0;
  prompts_.PromptLine(kNamePrompt, kPromptRow, kPromptCol, kNameLimit, kYellowOnBlack, kFieldAttr,
                      kFieldAttr, EscapeFlag, SnapshotName);
  // A name of blanks and control characters counts as a cancel.
  if (dosutil::StripEdges(SnapshotName).empty()) EscapeFlag = 1;
  SnapshotName = dosutil::ReplaceExtension(SnapshotName, kSnapshotExtension);

  if (EscapeFlag == 0 && (!file_test_.FileIsPresent(SnapshotName) ||
                          prompts_.AskYesNo(kOverwriteQuestion, kMessageRow, kMessageCol,
                                            kBlinkingYellowOnBlack, kDefaultAnswer))) {
    WriteSnapshotFile();
  }
  RestoreScreenAndCursor();
}

void SnapshotPopup::WriteSnapshotFile() {
  // A screen that is not an 80-column text screen cannot be saved. The file is left as it
  // is: creating it first would empty a snapshot the user agreed to replace.
  if (screen_.TextModeActive != 1 || screen_.ScreenCols != kSnapshotColumns) {
    manager_.PopupIoResult();
    RestoreScreenAndCursor();
    Bells(2);
    return;
  }
  // Failures are told by sound here, never a run-time error inside the interrupted program.
  const IoCheckingOff unchecked(rt_);
  runtime::RecordFile file(rt_, kSnapshotBytes);
  file.Assign(SnapshotName.view());
  file.Rewrite();
  if (manager_.PopupIoResult() != 0) {
    screen_.WriteStringAt(kUnableToOpen, kMessageRow, kMessageCol, kBlinkingYellowOnBlack);
    screen_.WaitForKey();
    return;
  }
  // The user sees the own screen again before DOS writes.
  RestoreScreenAndCursor();
  file.Write(SavedScreen, 1);
  file.Close();
  if (manager_.PopupIoResult() == 0) Bells(1);
}

void SnapshotPopup::RestoreScreenAndCursor() {
  screen_.RestoreCursor(SavedCursorPos, SavedCursorShape);
  screen_.CopyScreenWords(SavedScreen, FarPtr(screen_.VideoSeg, 0), kSnapshotWords);
  if (!HiddenPageRows.IsNil()) {
    screen_.CopyScreenWords(SavedFrameRows, HiddenPageRows, HiddenPageWords);
    rt_.machine().memory().WriteWord(HiddenPageCursorAt(), HiddenPageCursor);
  }
}

// The window unit describes the page that was on display when the program started; a
// program that shows another page since then would find the popup's frame and the moved
// cursor on the page it does not show.
void SnapshotPopup::SaveHiddenPage() {
  HiddenPageRows = FarPtr();
  const FarPtr window_page = windows_.Screens[0].Buffer;
  if (screen_.TextModeActive != 1 || window_page.IsNil() ||
      windows_.WindowPage == screen_.DisplayPage) {
    return;
  }
  HiddenPageRows = window_page;
  HiddenPageWords = static_cast<uint16_t>(
      kFrameRows * std::min<uint16_t>(windows_.Screens[0].Cols, kSnapshotColumns));
  HiddenPageCursor = rt_.machine().memory().ReadWord(HiddenPageCursorAt());
  screen_.CopyScreenWords(window_page, SavedFrameRows, HiddenPageWords);
}

FarPtr SnapshotPopup::HiddenPageCursorAt() const {
  return bda::At(static_cast<uint16_t>(bda::kCursorPositions + 2 * windows_.WindowPage));
}

void SnapshotPopup::Bells(int count) {
  for (int i = 0; i < count; ++i) rt_.Output.Write(static_cast<char>(kBell));
}

}  // namespace pc::quill
