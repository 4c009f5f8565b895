#include <gtest/gtest.h>

#include <string>

#include "host/pc/status_line.h"
#include "host/pc/terminal_frame.h"

namespace pc::host {
namespace {

constexpr uint16_t kBlankCell = 0x0720;

DisplayedScreen TextScreen(int cols = 80, int rows = 25) {
  DisplayedScreen s;
  s.cols = cols;
  s.rows = rows;
  s.cells.assign(static_cast<size_t>(cols * rows), kBlankCell);
  const std::string hello = "Hello";
  for (size_t i = 0; i < hello.size(); ++i) {
    s.cells[i] = static_cast<uint16_t>(0x0700 | static_cast<uint8_t>(hello[i]));
  }
  return s;
}

StatusInfo Status() {
  StatusInfo st;
  st.adapter = "VGA";
  st.bios_mode = 3;
  st.drives = {"C: ~/pc/c"};
  return st;
}

bool Has(const std::string& out, const std::string& part) {
  return out.find(part) != std::string::npos;
}

struct PlaceCase {
  int screen_cols, screen_rows, term_cols, term_rows;
  StatusPlace place;
};

const PlaceCase kPlaces[] = {
    {80, 25, 80, 26, StatusPlace::kBelow}, {80, 25, 80, 25, StatusPlace::kNone},
    {80, 25, 97, 25, StatusPlace::kRight}, {80, 25, 96, 25, StatusPlace::kNone},
    {80, 25, 79, 40, StatusPlace::kNone},  {40, 25, 80, 25, StatusPlace::kRight},
    {80, 50, 80, 51, StatusPlace::kBelow}, {80, 50, 120, 40, StatusPlace::kNone},
};

TEST(TerminalFrame, TheStatusGoesBelowOrRightOfTheScreenWhereThereIsRoom) {
  for (const auto& c : kPlaces) {
    EXPECT_EQ(StatusPlaceFor(TextScreen(c.screen_cols, c.screen_rows), {c.term_cols, c.term_rows}),
              c.place)
        << c.screen_cols << "x" << c.screen_rows << " in " << c.term_cols << "x" << c.term_rows;
  }
}

TEST(TerminalFrame, DrawsTheScreenAndStatusThenOnlyWhatChanges) {
  TerminalFrame frame({80, 26});
  const DisplayedScreen screen = TextScreen();
  const std::string first = frame.Draw(screen, Status());
  EXPECT_TRUE(Has(first, "Hello"));
  // The status row under the screen, drawn with the cursor saved and put back.
  const size_t status = first.find("\x1b[26H");
  ASSERT_NE(status, std::string::npos) << first;
  EXPECT_TRUE(Has(first.substr(status), "VGA mode 03h"));
  EXPECT_TRUE(Has(first.substr(status), "C: ~/pc/c"));
  EXPECT_TRUE(Has(first.substr(status), "Ctrl-] q: quit"));
  EXPECT_LT(first.rfind("\x1b"
                        "7"),
            status);
  EXPECT_GT(first.rfind("\x1b"
                        "8"),
            status);

  EXPECT_EQ(frame.Draw(screen, Status()), "");

  StatusInfo sounding = Status();
  sounding.sounding = true;
  const std::string mark = frame.Draw(screen, sounding);
  EXPECT_TRUE(Has(mark, "\xE2\x99\xAA"));
  EXPECT_FALSE(Has(mark, "Hello"));
  EXPECT_FALSE(Has(mark, "\x1b[2J"));
}

TEST(TerminalFrame, AFullRedrawOfTheScreenBringsTheStatusBack) {
  TerminalFrame frame({80, 26});
  DisplayedScreen screen = TextScreen();
  frame.Draw(screen, Status());
  // A mode change makes the renderer clear the terminal.
  screen.bios_mode = 1;
  screen.cols = 40;
  screen.cells.assign(40 * 25, kBlankCell);
  StatusInfo st = Status();
  st.bios_mode = 1;
  const std::string out = frame.Draw(screen, st);
  EXPECT_TRUE(Has(out, "\x1b[2J"));
  EXPECT_TRUE(Has(out, "mode 01h"));
}

TEST(TerminalFrame, ATerminalTooSmallGetsANoteInsteadOfAGarbledScreen) {
  TerminalFrame frame({70, 20});
  const DisplayedScreen screen = TextScreen();
  const std::string note = frame.Draw(screen, Status());
  EXPECT_TRUE(Has(note, "70x20"));
  EXPECT_TRUE(Has(note, "80x25"));
  EXPECT_TRUE(Has(note, "\x1b[?25l"));  // no PC cursor standing in the note
  EXPECT_FALSE(Has(note, "Hello"));
  EXPECT_EQ(frame.Draw(screen, Status()), "");

  frame.Resize({100, 30});
  const std::string full = frame.Draw(screen, Status());
  EXPECT_TRUE(Has(full, "\x1b[2J"));
  EXPECT_TRUE(Has(full, "Hello"));
  EXPECT_TRUE(Has(full, "VGA mode 03h"));
}

TEST(TerminalFrame, AGraphicsModeShowsItsNoteInATerminalOfAnySize) {
  DisplayedScreen graphics = TextScreen(80, 30);  // mode 12h: 640x480 in 8x16 cells
  graphics.text_mode = false;
  graphics.bios_mode = 0x12;
  TerminalFrame frame({90, 27});
  StatusInfo st = Status();
  st.bios_mode = 0x12;
  const std::string out = frame.Draw(graphics, st);
  EXPECT_FALSE(Has(out, "This terminal is")) << out;
  EXPECT_TRUE(Has(out, "graphics mode 12h")) << out;
  const size_t status = out.find("\x1b[2H");
  ASSERT_NE(status, std::string::npos) << out;
  EXPECT_TRUE(Has(out.substr(status), "VGA mode 12h"));
}

// Mode 13h's picture on a 80x24 terminal: 61x23 cells at 4:3, the status on row 24.
TEST(TerminalFrame, AGraphicsPictureLeavesTheRowBelowToTheStatus) {
  DisplayedScreen graphics = TextScreen(40, 25);
  graphics.text_mode = false;
  graphics.bios_mode = 0x13;
  DisplayedPicture picture;
  picture.width = 320;
  picture.height = 200;
  picture.pixels.assign(320 * 200, 1);
  picture.colours[1] = Rgb24{0xFF, 0x00, 0x00};
  EXPECT_EQ(StatusPlaceFor(graphics, {80, 24}, true), StatusPlace::kBelow);
  EXPECT_TRUE(FitsScreen(graphics, {20, 3}, true));
  TerminalFrame frame({80, 24}, {render::ColourDepth::kTrueColour});
  StatusInfo st = Status();
  st.bios_mode = 0x13;
  const std::string out = frame.Draw(graphics, st, &picture);
  EXPECT_FALSE(Has(out, "graphics mode 13h")) << out;
  EXPECT_TRUE(Has(out, "48;2;255;0;0m"));
  EXPECT_FALSE(Has(out, "\x1b[1;62H")) << "the picture is 61 columns wide";
  const size_t status = out.find("\x1b[24H");
  ASSERT_NE(status, std::string::npos) << out;
  EXPECT_TRUE(Has(out.substr(status), "VGA mode 13h"));
  EXPECT_EQ(frame.Draw(graphics, st, &picture), "");
  // Back to text: the terminal is cleared and the text drawn whole.
  const std::string text = frame.Draw(TextScreen(80, 20), Status());
  EXPECT_TRUE(Has(text, "\x1b[2J"));
  EXPECT_TRUE(Has(text, "Hello"));
  EXPECT_TRUE(Has(frame.Draw(graphics, st, &picture), "\x1b[2J"));
}

TEST(TerminalFrame, TheStatusColumnFillsTheSpareColumnsToTheRight) {
  TerminalFrame frame({100, 25});
  const std::string out = frame.Draw(TextScreen(), Status());
  const size_t column = out.find("\x1b[1;82H");
  ASSERT_NE(column, std::string::npos) << out;
  EXPECT_TRUE(Has(out.substr(column), "VGA mode 03h"));
  // Nothing is written past the terminal's last column.
  EXPECT_FALSE(Has(out, "\x1b[1;101H"));
}

TEST(StatusLine, ShowsTheRowsAndTheDisplayedPage) {
  StatusInfo st = Status();
  st.rows = 50;
  st.page = 3;
  EXPECT_TRUE(Has(StatusLine(st), "VGA mode 03h, 50 rows, page 3")) << StatusLine(st);
  const std::vector<std::string> column = StatusColumn(st);
  ASSERT_GE(column.size(), 2u);
  EXPECT_EQ(column[1], "50 rows, page 3");
  EXPECT_LE(TextColumns(column[1]), kMinStatusColumns);
  // Asking for the keys lists them, as the prefix does while it waits.
  EXPECT_TRUE(Has(StatusLine(st), "Ctrl-] ?: keys"));
  st.keys_asked = true;
  EXPECT_TRUE(Has(StatusLine(st), "b: Ctrl-Break  q: quit")) << StatusLine(st);
  EXPECT_TRUE(Has(StatusColumn(st).back(), "q: quit"));
}

// An 80 x 25 terminal for an 80 x 25 screen: no room for the status, so a note stands on
// the screen's last row, at its right end, with the cursor saved around it.
TEST(TerminalFrame, WithoutRoomForTheStatusANoteShowsTheKeysAndFades) {
  TerminalFrame frame({80, 25});
  DisplayedScreen screen = TextScreen();
  const std::string_view note = "Ctrl-] q: quit, Ctrl-] ?: keys";
  StatusInfo st = Status();
  st.start_note = Fade::kFull;
  const std::string first = frame.Draw(screen, st);
  const std::string at = "[25;" + std::to_string(80 - note.size() + 1) + "H";
  const size_t placed = first.find(at);
  ASSERT_NE(placed, std::string::npos) << first;
  EXPECT_TRUE(Has(first.substr(placed), "[0;7m" + std::string(note)));
  EXPECT_LT(first.rfind(""
                        "7"),
            placed);
  EXPECT_GT(first.rfind(""
                        "8"),
            placed);
  EXPECT_EQ(frame.Draw(screen, st), "");

  // The screen's cells drawn over it: the note goes on top again.
  screen.cells[24 * 80 + 79] = 0x0741;
  const std::string changed = frame.Draw(screen, st);
  EXPECT_GT(changed.rfind(std::string(note)), changed.find('A')) << changed;

  st.start_note = Fade::kDim;
  const std::string dim = frame.Draw(screen, st);
  EXPECT_TRUE(Has(dim, "[0;2m" + std::string(note))) << dim;

  // Gone: the row is the screen's again, drawn whole.
  st.start_note = Fade::kGone;
  const std::string gone = frame.Draw(screen, st);
  EXPECT_FALSE(Has(gone, "Ctrl-]")) << gone;
  EXPECT_TRUE(Has(gone, "[25H")) << gone;
  EXPECT_TRUE(Has(gone, "A")) << gone;
  EXPECT_EQ(frame.Draw(screen, st), "");

  // The prefix waiting, or a key it does not know, lists the keys there.
  for (const bool armed : {true, false}) {
    StatusInfo keys = Status();
    keys.prefix_armed = armed;
    keys.keys_asked = !armed;
    const std::string listed = frame.Draw(screen, keys);
    EXPECT_TRUE(Has(listed, "b: Ctrl-Break  q: quit")) << listed;
    EXPECT_FALSE(Has(frame.Draw(screen, Status()), "Ctrl-]"));
  }
}

// Where the status has a place, the start note is not drawn and does not redraw it.
TEST(TerminalFrame, TheStartNoteIsOnlyForTerminalsWithoutTheStatus) {
  TerminalFrame frame({80, 26});
  const DisplayedScreen screen = TextScreen();
  StatusInfo st = Status();
  st.start_note = Fade::kFull;
  frame.Draw(screen, st);
  st.start_note = Fade::kDim;
  EXPECT_EQ(frame.Draw(screen, st), "");
  st.start_note = Fade::kGone;
  EXPECT_EQ(frame.Draw(screen, st), "");
}

TEST(StatusLine, FitsTextToAWidthInColumnsNotBytes) {
  EXPECT_EQ(FitToColumns("ab", 4), "ab  ");
  EXPECT_EQ(FitToColumns("abcdef", 3), "abc");
  EXPECT_EQ(FitToColumns("\xE2\x99\xAA\xE2\x99\xAA"
                         "x",
                         2),
            "\xE2\x99\xAA\xE2\x99\xAA");
  EXPECT_EQ(FitToColumns("", 0), "");
}

}  // namespace
}  // namespace pc::host
