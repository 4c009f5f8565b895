/*
 * Runs QVIEW by EXEC on an emulated PC and judges it from outside: by its exit code, the bytes in
 * video memory, the text and cursor it leaves, its DOS calls and the interrupt vectors. A test
 * first writes files and sets up the screen, then calls Run and compares the result with what it
 * prepared. Where DOS calls matter, WatchDos has to be in place before Run, because CallsOf only
 * filters what the watch recorded. Tests that need a fresh machine for each case build a QviewPc
 * inside the loop.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "pc/dos/dos_data_layout.h"
#include "tests/qview/qview_fixture.h"

namespace pc::qview {
namespace {

using testing::Bytes;
using testing::PatternImage;
using testing::QviewPc;

constexpr uint16_t kColour = 0xB800;
constexpr uint16_t kMono = 0xB000;
// 80 columns by 25 rows, two bytes a cell. A page takes 4096 bytes, so an image ends 96 bytes
// before page 1.
constexpr uint32_t kImage = 4000;
constexpr uint32_t kPage1 = 0x1000;  // of an 80 x 25 colour text mode
// Function 4Dh gives the way of ending in the high byte and the exit code in the low byte.
constexpr uint16_t kNormalExit = 0x0000;

// Compares memory from the start of the segment, not the displayed screen, so it holds whichever
// page or mode is showing.
bool ShowsImage(QviewPc& q, uint16_t segment, const snapshot::SnapshotImage& image) {
  return q.VideoBytes(segment, 0, kImage) == Bytes(image);
}

TEST(Qview, TurnsItsArgumentIntoTheFileNameAsQuillDoes) {
  QviewPc q;
  // The file each rule would pick holds an image of its own.
  q.WriteImage("SHOT.KVR", PatternImage(1));
  q.WriteImage("SNAP.KVR", PatternImage(2));  // where a cut at the first "." would lead
  q.WriteImage("SNAP.DIR/SHOT.KVR", PatternImage(3));
  q.WriteImage("A.KVR", PatternImage(4));
  q.WriteImage("SUB/SHOT.KVR", PatternImage(5));
  const struct {
    const char* tail;
    // The path exactly as DOS receives it: the letters keep their case, only the extension is
    // replaced or added.
    const char* opened;
    uint16_t exit_code;
    uint8_t shown;  // seed of the image on the screen, 0 for none
  } kCases[] = {
      {" SHOT", "SHOT.KVR", 0, 1},
      {" SHOT.TXT", "SHOT.KVR", 0, 1},
      {" SHOT.", "SHOT.KVR", 0, 1},
      {" shot.txt", "shot.KVR", 0, 1},
      {" A.B.C", "A.B.KVR", kMessageExitCode, 0},  // no valid DOS name: not A.KVR
      {" C:\\SNAP.DIR\\SHOT", "C:\\SNAP.DIR\\SHOT.KVR", 0, 3},
      {" ..\\SHOT", "..\\SHOT.KVR", 0, 1},  // ".." stops at the root
      {" SUB\\SHOT.KVR extra args", "SUB\\SHOT.KVR", 0, 5},
      {"\tSHOT\t", "SHOT.KVR", 0, 1},
  };
  // The reference is to the fixture's own record, so clearing it for each case also empties what
  // CallsOf looks through.
  std::vector<testing::DosCallSeen>& calls = q.WatchDos();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.tail);
    calls.clear();
    // Several cases in a row expect the same image; without new bytes here, the one left by the
    // case before would pass.
    q.FillVideo(kColour, kImage, 0x55);
    EXPECT_EQ(q.Run(c.tail), c.exit_code);
    const std::vector<testing::DosCallSeen> opens = q.CallsOf(dos::fn::kOpen);
    // One open only: QVIEW tries no second name. The assertion also guards opens[0] below.
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].path, c.opened);
    EXPECT_EQ(opens[0].al, 0) << "opened for reading only";
    if (c.shown != 0) {
      EXPECT_TRUE(ShowsImage(q, kColour, PatternImage(c.shown)));
    }
  }
}

TEST(Qview, ReadsOneRecordOf4000BytesAndNeedsExactlyThatMany) {
  const std::regex report("Runtime error 100 at [0-9A-F]{4}:[0-9A-F]{4}\\.");
  const struct {
    size_t size;
    // A file that is too short ends with the number of the run-time error as the exit code.
    uint16_t exit_code;
  } kCases[] = {{0, 100}, {1, 100}, {3999, 100}, {4000, 0}, {4001, 0}, {9000, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.size);
    QviewPc q;
    std::vector<uint8_t> file(c.size);
    for (size_t i = 0; i < c.size; ++i) file[i] = static_cast<uint8_t>(i * 7 + 3);
    q.WriteHostFile("SHOT.KVR", file);
    q.FillVideo(kColour, 2 * kPage1, 0x21);
    // Row 20 is where the report has to appear; the check of the failed cases below relies on it.
    q.SetCursor(0, 20, 0);
    const std::vector<uint8_t> before = q.VideoBytes(kColour, 0, 2 * kPage1);
    std::vector<testing::DosCallSeen>& calls = q.WatchDos();
    EXPECT_EQ(q.Run(" SHOT"), c.exit_code);
    const std::vector<testing::DosCallSeen> reads = q.CallsOf(dos::fn::kRead);
    ASSERT_FALSE(reads.empty());
    // The full 4000 bytes are asked for whatever the file's size. Only the last read is looked at.
    EXPECT_EQ(reads.back().cx, kImage);
    std::vector<uint8_t> after = q.VideoBytes(kColour, 0, 2 * kPage1);
    if (c.exit_code == 0) {
      EXPECT_EQ(std::vector<uint8_t>(after.begin(), after.begin() + kImage),
                std::vector<uint8_t>(file.begin(), file.begin() + kImage));
      // The rest of both pages, bytes 4000 to 8191, is as before, so the 9000-byte file does not
      // spill past the image.
      EXPECT_TRUE(std::equal(after.begin() + kImage, after.end(), before.begin() + kImage));
    } else {
      // Only the report's line changed; the image was never copied.
      EXPECT_TRUE(std::regex_search(q.Row(20), report)) << q.Row(20);
      constexpr size_t kRow = 160;
      for (size_t i = 0; i < after.size(); ++i) {
        // Rows 20 and 21 are bytes 3200 to 3519; the report and the line after it are left out of
        // the comparison.
        if (i / kRow == 20 || i / kRow == 21) continue;
        if (after[i] != before[i]) {
          ADD_FAILURE() << "video byte " << i << " changed";
          // One failure is enough; an image copied by mistake would otherwise report thousands of
          // bytes.
          break;
        }
      }
    }
    (void)calls;
  }
}

TEST(Qview, MessagesForAMissingNameFileOrFolder) {
  const struct {
    const char* tail;
    std::string_view message;
  } kCases[] = {
      {"", kNoFileMessage},
      {"    ", kNoFileMessage},
      {" \t \x01 ", kNoFileMessage},
      {" NOSUCH", kBadFileMessage},
      {" NODIR\\SHOT", kBadFileMessage},
      {" X:\\SHOT", kBadFileMessage},  // no such drive
      {" SUB", kBadFileMessage},       // SUB.KVR is a folder
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.tail);
    QviewPc q;
    // Opening a folder as a file fails, so this name exists and still gives the message for a bad
    // file.
    std::filesystem::create_directories(q.folder() / "SUB.KVR");
    q.SetCursor(0, 3, 0);
    EXPECT_EQ(q.Run(c.tail), kMessageExitCode);
    EXPECT_EQ(q.Row(3), c.message);
    // The message ends with a new line: from row 3, column 0 the cursor goes to row 4, column 0.
    EXPECT_EQ(q.Cursor(), std::make_pair(4, 0));
  }
}

TEST(Qview, AReadOnlyFileOrDriveIsShown) {
  {
    QviewPc q;
    q.WriteImage("SHOT.KVR", PatternImage(7));
    // Opening this file for writing as well would fail in DOS, so the case passes only with a
    // read-only open.
    ASSERT_EQ(chmod((q.folder() / "SHOT.KVR").c_str(), 0444), 0);
    // DOS sees the read-only attribute.
    q.pc().PutPath("C:\\SHOT.KVR");
    ASSERT_FALSE(q.pc().Int21(0x4300).carry());
    ASSERT_TRUE(q.pc().r().cx & dos::attr::kReadOnly);
    EXPECT_EQ(q.Run(" SHOT"), 0);
    EXPECT_TRUE(ShowsImage(q, kColour, PatternImage(7)));
  }
  {
    QviewPc q(MachineConfig{}, /*read_only_drive=*/true);
    // Written straight to the host folder, past DOS, so the read-only drive does not stop it.
    q.WriteImage("SHOT.KVR", PatternImage(8));
    EXPECT_EQ(q.Run(" SHOT"), 0);
    EXPECT_TRUE(ShowsImage(q, kColour, PatternImage(8)));
  }
}

TEST(Qview, TheMessageTakesTheAttributeUnderTheCursorAndScrollsAtTheBottom) {
  QviewPc q;
  q.FillVideo(kColour, kImage, 0);
  // The cell under the cursor: blinking yellow on blue; the message comes without blink.
  q.m().memory().Poke(LinearAddress(kColour * 16u + (24 * 80 + 5) * 2 + 1), 0x9E);
  q.SetCursor(0, 24, 5);
  // Kept to prove the scroll: this text has to be on row 22 afterwards.
  const std::string row23 = q.Row(23);
  EXPECT_EQ(q.Run(""), kMessageExitCode);
  const DisplayedScreen s = q.m().Screen();
  EXPECT_EQ(q.Row(22), row23);  // everything moved up one line
  const std::string message(kNoFileMessage);
  // Written on row 24 from column 5, then carried up to row 23 by the scroll of its own new line.
  EXPECT_EQ(s.RowBytes(23).substr(5, message.size()), message);
  // 9Eh without the blink bit 80h is 1Eh.
  for (size_t i = 0; i < message.size(); ++i) EXPECT_EQ(s.Attr(23, 5 + static_cast<int>(i)), 0x1E);
  // The line that scrolled in is blank over its full width and takes the same attribute as the
  // message.
  for (int col = 0; col < 80; ++col) {
    EXPECT_EQ(s.Char(24, col), ' ');
    EXPECT_EQ(s.Attr(24, col), 0x1E);
  }
  EXPECT_EQ(q.Cursor(), std::make_pair(24, 0));
}

TEST(Qview, TheTargetFollowsTheVideoMode) {
  const struct {
    const char* what;
    AdapterType adapter;
    // Zero leaves the adapter in its starting mode. A graphics mode, such as 12h or 6, has to end
    // up as text mode 3.
    uint16_t mode_ax;    // INT 10h before the run; 0 for none
    // 1112h loads the 8 x 8 font: 400 lines give 50 rows, 350 lines give 43.
    uint16_t font_ax;    // a character generator call after the mode set; 0 for none
    uint16_t segment;    // where the image must land
    uint8_t mode_after;  // as function 0Fh reports it afterwards
    bool tall;           // more than 25 rows
  } kCases[] = {
      {"colour 80", AdapterType::kVga, 0x0003, 0, kColour, 3, false},
      {"colour 80 grey", AdapterType::kVga, 0x0002, 0, kColour, 2, false},
      {"colour 40", AdapterType::kVga, 0x0001, 0, kColour, 1, false},
      {"VGA graphics", AdapterType::kVga, 0x0012, 0, kColour, 3, false},
      {"CGA graphics", AdapterType::kCga, 0x0006, 0, kColour, 3, false},
      {"MDA", AdapterType::kMda, 0, 0, kMono, 7, false},
      {"EGA mono", AdapterType::kEgaMono, 0x0007, 0, kMono, 7, false},
      {"VGA 50 lines", AdapterType::kVga, 0x0003, 0x1112, kColour, 3, true},
      // A monochrome screen keeps B000h with more rows too: nothing else is shown there.
      {"EGA mono 43 lines", AdapterType::kEgaMono, 0x0007, 0x1112, kMono, 7, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    MachineConfig machine;
    machine.adapter = c.adapter;
    QviewPc q(machine);
    q.WriteImage("SHOT.KVR", PatternImage(9));
    if (c.mode_ax != 0) q.Video(c.mode_ax);
    // Has to follow the mode set, which would load the mode's own font and row count again.
    if (c.font_ax != 0) q.Video(c.font_ax);
    // The segment that must not be written: an image in both places would otherwise go unnoticed.
    const uint16_t other = c.segment == kColour ? kMono : kColour;
    const std::vector<uint8_t> other_before = q.VideoBytes(other, 0, kImage);
    EXPECT_EQ(q.Run(" SHOT"), 0);
    // The BIOS keeps the row count less one: 24 for 25 rows, 49 for 50.
    EXPECT_EQ(q.m().memory().Peek(bda::At(bda::kRowsMinusOne).Linear()) > 24, c.tall);
    // Bit 7 only tells that the mode was set without clearing the screen, so it is masked off.
    EXPECT_EQ(q.Video(0x0F00).al() & 0x7F, c.mode_after);
    EXPECT_TRUE(ShowsImage(q, c.segment, PatternImage(9)));
    EXPECT_EQ(q.VideoBytes(other, 0, kImage), other_before);
  }
}

TEST(Qview, AVgaAt43RowsShowsTheImageInItsTopRows) {
  QviewPc q;
  q.WriteImage("SHOT.KVR", PatternImage(5));
  // The line count takes effect at the next mode set, so this comes first, then the mode, then the
  // font: 350 / 8 gives 43 rows.
  q.Video(0x1201, 0x0030);  // 350 lines
  q.Video(0x0003);
  q.Video(0x1112);
  q.FillVideo(kColour, 80 * 43 * 2, 3);
  // The 18 rows under the image: 43 less 25, bytes 4000 to 6879.
  const std::vector<uint8_t> below = q.VideoBytes(kColour, kImage, 80 * 18 * 2);
  EXPECT_EQ(q.Run(" SHOT"), 0);
  EXPECT_EQ(q.m().Screen().rows, 43);
  EXPECT_TRUE(ShowsImage(q, kColour, PatternImage(5)));
  EXPECT_EQ(q.VideoBytes(kColour, kImage, 80 * 18 * 2), below) << "rows 25 to 42 as they were";
}

TEST(Qview, WritesPageZeroWhilePageOneIsShownAndLeavesTheCursors) {
  QviewPc q;
  q.WriteImage("SHOT.KVR", PatternImage(10));
  q.FillVideo(kColour, 2 * kPage1, 0x33);
  q.SetCursor(0, 12, 34);
  q.SetCursor(1, 5, 6);
  q.Video(0x0501);  // show page 1
  const std::vector<uint8_t> page1 = q.VideoBytes(kColour, kPage1, kImage);
  // Taken with page 1 on display, so equal cells afterwards mean that the viewer saw no change.
  const DisplayedScreen shown_before = q.m().Screen();
  EXPECT_EQ(q.Run(" SHOT"), 0);
  EXPECT_TRUE(ShowsImage(q, kColour, PatternImage(10)));
  EXPECT_EQ(q.VideoBytes(kColour, kPage1, kImage), page1);
  EXPECT_EQ(q.m().Screen().cells, shown_before.cells);
  EXPECT_EQ(q.Video(0x0F00).bh(), 1);
  EXPECT_EQ(q.Cursor(0), std::make_pair(12, 34));
  EXPECT_EQ(q.Cursor(1), std::make_pair(5, 6));
}

TEST(Qview, TheCursorStaysWhereItWas) {
  QviewPc q;
  q.WriteImage("SHOT.KVR", PatternImage(11));
  q.SetCursor(0, 17, 42);
  // CX holds the first and last line of the cursor.
  const uint16_t shape = q.Video(0x0300).cx;
  EXPECT_EQ(q.Run(" SHOT"), 0);
  EXPECT_EQ(q.Cursor(), std::make_pair(17, 42));
  EXPECT_EQ(q.Video(0x0300).cx, shape);
}

TEST(Qview, EveryVectorIsBackAsFound) {
  const struct {
    // One tail for each way out: the image shown, no name, a missing file and a file that is too
    // short.
    const char* tail;
    uint16_t exit_code;
  } kCases[] = {{" SHOT", 0}, {"", kMessageExitCode}, {" NONE", kMessageExitCode}, {" SHORT", 100}};
  QviewPc q;
  q.WriteImage("SHOT.KVR", PatternImage(12));
  q.WriteHostFile("SHORT.KVR", std::vector<uint8_t>(10));
  // The watch replaces the INT 21h vector itself, so it is hooked before the vectors are first
  // saved.
  std::vector<testing::DosCallSeen>& calls = q.WatchDos();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.tail);
    const std::vector<uint8_t> before = q.Vectors();
    calls.clear();
    EXPECT_EQ(q.Run(c.tail), c.exit_code);
    // Ctrl-Break is QVIEW's while it runs, and given back.
    int ctrl_break_sets = 0;
    for (const testing::DosCallSeen& call : q.CallsOf(dos::fn::kSetVector)) {
      // For the set-vector function AL is the vector's number. Two sets are expected: one to take
      // it, one to give it back.
      ctrl_break_sets += call.al == vec::kCtrlBreak;
    }
    EXPECT_EQ(ctrl_break_sets, 2);
    const std::vector<uint8_t> after = q.Vectors();
    for (size_t v = 0; v < 256; ++v) {
      // DOS itself points INT 22h at the parent's return address on every EXEC.
      if (v == dos::dosvec::kTerminateAddress) continue;
      // Four bytes a vector: vector 1Bh starts at 6Ch.
      const size_t at = VectorAddress(static_cast<uint8_t>(v)).offset();
      EXPECT_TRUE(
          std::equal(after.begin() + at, after.begin() + at + kVectorSize, before.begin() + at))
          << "vector " << std::hex << v;
    }
  }
}

TEST(Qview, DosErrorsOfTheReadAndTheCloseAreRunTimeErrors) {
  const struct {
    uint8_t function;
    uint16_t error;
    const char* report;
    bool shown;
  } kCases[] = {
      {dos::fn::kRead, dos::error::kAccessDenied, "Runtime error 005 at ", false},
      {dos::fn::kClose, dos::error::kInvalidHandle, "Runtime error 006 at ", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.report);
    QviewPc q;
    q.WriteImage("SHOT.KVR", PatternImage(13));
    // Far enough from the bottom that the report does not scroll the image, which would spoil the
    // comparison of the rows above.
    q.SetCursor(0, 22, 0);
    // Only handles from 5 up get the error, so DOS's standard handles keep working for the report.
    q.WatchDos(c.function, c.error);
    EXPECT_EQ(q.Run(" SHOT"), c.error);
    EXPECT_EQ(q.Row(22).substr(0, std::string(c.report).size()), c.report) << q.Row(22);
    // A read that failed copies nothing; a close that failed comes after the copy (the
    // report is then written over the image's row 22).
    const std::vector<uint8_t> image = Bytes(PatternImage(13));
    // Rows 0 to 21 only, 3520 bytes, since the report overwrites row 22.
    const std::vector<uint8_t> top = q.VideoBytes(kColour, 0, 22 * 160);
    EXPECT_EQ(top == std::vector<uint8_t>(image.begin(), image.begin() + 22 * 160), c.shown);
  }
}

TEST(Qview, NoMemoryForTheImageIsRunTimeError203) {
  QviewPc q;
  q.WriteImage("SHOT.KVR", PatternImage(14));
  q.SetCursor(0, 10, 0);
  // Leave QVIEW its load image, the minimum and 1 KiB more: less than the 4000 bytes.
  const dos::ProgramInfo* info = q.pc().programs().Find(kProgramName);
  ASSERT_NE(info, nullptr);
  // The additions are in paragraphs of 16 bytes: 40h and 20h come to 1536 bytes, still too few for
  // the image.
  const uint16_t leave =
      static_cast<uint16_t>(info->image_paragraphs() + info->min_paragraphs + 0x40 + 0x20);
  // No block can be this large, so the call fails and returns the size of the largest free one in
  // BX.
  q.pc().r().bx = 0xFFFF;
  const uint16_t largest = q.pc().Int21(0x4800).bx;
  // The extra paragraph is for the header of the block left over. With 9000h free and 200h to
  // leave, 8DFFh are taken.
  q.pc().r().bx = static_cast<uint16_t>(largest - leave - 1);
  ASSERT_FALSE(q.pc().Int21(0x4800).carry());
  EXPECT_EQ(q.Run(" SHOT"), 203);
  EXPECT_EQ(q.Row(10).substr(0, 21), "Runtime error 203 at ");
  EXPECT_FALSE(ShowsImage(q, kColour, PatternImage(14)));
}

TEST(Qview, CtrlBreakWhileItWritesEndsItWithCode255) {
  QviewPc q;
  q.SetCursor(0, 2, 0);
  // The BIOS's INT 1Bh, as for Ctrl-Break, just before QVIEW opens its file.
  q.WatchDos(0, 0, [](Machine& m, const testing::DosCallSeen& call) {
    if (call.function == dos::fn::kOpen) m.cpu().Interrupt(vec::kCtrlBreak);
  });
  const std::vector<uint8_t> before = q.Vectors();
  // The break does not cut the message short: the failed open is reported first, then ^C follows
  // on the next line and the code becomes 255.
  EXPECT_EQ(q.Run(" NOSUCH"), 255);
  EXPECT_EQ(q.Row(2), kBadFileMessage);
  EXPECT_EQ(q.Row(3), "^C");
  const uint16_t at = VectorAddress(vec::kCtrlBreak).offset();
  // This way out gives the vector back too.
  EXPECT_EQ(q.VideoBytes(0, at, kVectorSize),
            std::vector<uint8_t>(before.begin() + at, before.begin() + at + kVectorSize));
}

TEST(Qview, EndsNormallyAsFunction4DhReports) {
  QviewPc q;
  q.WriteImage("SHOT.KVR", PatternImage(15));
  EXPECT_EQ(q.Run(" SHOT"), kNormalExit);  // type 0 in AH, code 0 in AL
  // Ending with a message is still a normal end: the high byte stays 0 and only the code differs.
  EXPECT_EQ(q.Run(""), kNormalExit | kMessageExitCode);
}

}  // namespace
}  // namespace pc::qview
