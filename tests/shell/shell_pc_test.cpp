// The shell on a whole PC: booted to its prompt, typed at on the keyboard, watched on the
// screen and in DOS's flags.
#include <gtest/gtest.h>

#include "pc/dos/dos_data_layout.h"
#include "tests/shell/shell_fixture.h"

namespace pc::shell {
namespace {

using testing::PcSetup;
using testing::ShellPc;
using testing::WriteHostFile;

namespace fs = std::filesystem;

// Boots a whole PC, types at its prompt and judges the shell by the screen text, the host folder
// behind a drive and DOS's own flags. Command types a line and expects the prompt back, while
// Start stops as soon as its condition holds, so that a program or question is left waiting for
// the next key. WaitForPrompt then closes such a pending step. No PC is shared between tests, but
// within one test the screen keeps its old text, so a repeated wait for the same words needs a CLS
// first.
TEST(ShellPc, BootsToThePromptWaitingInsideDos) {
  ShellPc pc;
  ASSERT_TRUE(pc.Boot());
  const DisplayedScreen s = pc.driver().Screen();
  EXPECT_EQ(s.RowBytes(0).substr(0, 5), "C:\\> ");
  EXPECT_EQ(s.cursor_row, 0);
  // The prompt "C:\>" fills columns 0 to 3, so typing starts in column 4.
  EXPECT_EQ(s.cursor_col, 4);
  EXPECT_EQ(pc.dos().in_dos(), 1) << "the prompt reads its line through function 0Ah";
  EXPECT_EQ(pc.dos().calls_in_progress(), 1u);

  WriteHostFile(pc.c() / "HELLO.TXT", "hello from the host\r\n");
  ASSERT_TRUE(pc.Command("type hello.txt"));
  const std::string text = pc.Text();
  // The file's own line end closes its text; the empty line after it comes before the new prompt.
  EXPECT_NE(text.find("C:\\>type hello.txt\nhello from the host\n\nC:\\>"), std::string::npos)
      << text;
  ASSERT_TRUE(pc.Command("md games"));
  ASSERT_TRUE(pc.Command("cd games"));
  EXPECT_TRUE(fs::is_directory(pc.c() / "GAMES"));
  EXPECT_NE(pc.Text().find("C:\\GAMES>"), std::string::npos) << pc.Text();
  ASSERT_TRUE(pc.Command(""));
  ASSERT_TRUE(pc.Command("exit"));  // the first shell stays
  ASSERT_TRUE(pc.Command("cls"));
  // The prompt is alone on the top row and still names GAMES, so neither EXIT nor CLS moved the
  // shell out of its directory. The nine characters of "C:\GAMES>" and the line end make ten.
  EXPECT_EQ(pc.Text().substr(0, 10), "C:\\GAMES>\n");
}

TEST(ShellPc, RunsAutoexecAtBoot) {
  PcSetup setup;
  // Echo is on for the first line, so the command itself shows above its output. The @ hides the
  // ECHO OFF line, and the two lines after it show just their results.
  setup.autoexec = "echo first\r\n@echo off\r\necho Autoexec ran\r\nmd made\r\n";
  ShellPc pc(setup);
  ASSERT_TRUE(pc.Boot());
  const std::string text = pc.Text();
  EXPECT_NE(text.find("C:\\>echo first\nfirst\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Autoexec ran\n"), std::string::npos) << text;
  EXPECT_TRUE(fs::is_directory(pc.c() / "MADE"));
  // Echo is back on at the prompt after the batch file.
  ASSERT_TRUE(pc.Command("rem"));
  EXPECT_NE(pc.Text().find("C:\\>rem\n\nC:\\>"), std::string::npos) << pc.Text();
}

// Ctrl-C drops the unfinished line and puts the new prompt directly below it, without an empty
// line. VER afterwards shows that the dropped characters do not end up in front of the next
// command.
TEST(ShellPc, CtrlCAtThePromptGivesANewPrompt) {
  ShellPc pc;
  ASSERT_TRUE(pc.Boot());
  pc.Type("half typed");
  pc.driver().Tap("ctrl+c");
  ASSERT_TRUE(pc.WaitForPrompt());
  EXPECT_NE(pc.Text().find("C:\\>half typed^C\nC:\\>"), std::string::npos) << pc.Text();
  ASSERT_TRUE(pc.Command("ver"));
  EXPECT_NE(pc.Text().find("DOS Version 6.22"), std::string::npos);
}

// Ctrl-C during PAUSE brings up the question. N goes on with the line after PAUSE, so "second
// part" appears; Y leaves the batch file, so it does not.
TEST(ShellPc, CtrlCInABatchFileAsksWhetherToEndIt) {
  ShellPc pc;
  WriteHostFile(pc.c() / "TWO.BAT", "@echo off\r\npause\r\necho second part\r\n");
  ASSERT_TRUE(pc.Boot());
  ASSERT_TRUE(
      pc.Start("two", [](Machine& m) { return m.Screen().Contains("Press any key to continue"); }));
  pc.driver().Tap("ctrl+c");
  ASSERT_TRUE(pc.driver().RunUntil(
      [](Machine& m) { return m.Screen().Contains("Terminate batch job (Y/N)?"); },
      ShellPc::kCommandLimit));
  pc.Type("n");
  ASSERT_TRUE(pc.WaitForPrompt());
  EXPECT_NE(pc.Text().find("second part"), std::string::npos) << pc.Text();

  // Without clearing the screen, the first round's texts would satisfy both waits at once, and its
  // "second part" would break the last check.
  ASSERT_TRUE(pc.Command("cls"));
  ASSERT_TRUE(
      pc.Start("two", [](Machine& m) { return m.Screen().Contains("Press any key to continue"); }));
  pc.driver().Tap("ctrl+break");
  ASSERT_TRUE(pc.driver().RunUntil(
      [](Machine& m) { return m.Screen().Contains("Terminate batch job (Y/N)?"); },
      ShellPc::kCommandLimit));
  pc.Type("y");
  ASSERT_TRUE(pc.WaitForPrompt());
  EXPECT_EQ(pc.Text().find("second part"), std::string::npos) << pc.Text();
}

TEST(ShellPc, CtrlCEndsTheProgramThatIsRunning) {
  ShellPc pc;
  bool returned = false;
  // The flag is set behind the interrupt, so it stays false if DOS ends the program from within
  // the call.
  pc.programs().AddFunction("WAITKEY.COM", [&](dos::Process& p) {
    p.r().ax = 0x0100;  // read a key with echo, Ctrl-C checked
    p.Int(dos::dosvec::kDos);
    returned = true;
  });
  ASSERT_TRUE(pc.Boot());
  // Taken while the shell waits at its prompt. Another current PSP then means that the program has
  // been started, which is what Start waits for below.
  const uint16_t shell = pc.dos().current_psp();
  ASSERT_TRUE(pc.Start("waitkey", [&](Machine&) { return pc.dos().current_psp() != shell; }));
  pc.driver().Tap("ctrl+c");
  ASSERT_TRUE(pc.WaitForPrompt());
  EXPECT_FALSE(returned);
  EXPECT_NE(pc.Text().find("C:\\>waitkey\n^C\n\nC:\\>"), std::string::npos) << pc.Text();
  ASSERT_TRUE(pc.Command("echo still here"));
  EXPECT_NE(pc.Text().find("still here"), std::string::npos);
}

TEST(ShellPc, CriticalErrorPromptOnADriveThatIsNotReady) {
  PcSetup setup;
  setup.drives.d_not_ready = true;
  ShellPc pc(setup);
  WriteHostFile(pc.d() / "ON_D.TXT", "d");
  ASSERT_TRUE(pc.Boot());
  // Looks at the whole screen, so an answered question that is still shown counts too; hence the
  // CLS before the later rounds.
  auto asks = [](Machine& m) { return m.Screen().Contains("Abort, Retry, Fail?"); };

  ASSERT_TRUE(pc.Start("dir d:", asks));
  EXPECT_NE(pc.Text().find("Not ready reading drive D\nAbort, Retry, Fail?"), std::string::npos)
      << pc.Text();
  // The flag is up while the question waits for its key and must be down again once Fail has
  // brought the prompt back.
  EXPECT_EQ(pc.dos().critical_error_flag(), 1);
  pc.Type("f");
  ASSERT_TRUE(pc.WaitForPrompt());
  EXPECT_NE(pc.Text().find("Abort, Retry, Fail?f\nFail on INT 24\n"), std::string::npos)
      << pc.Text();
  EXPECT_EQ(pc.dos().critical_error_flag(), 0);

  ASSERT_TRUE(pc.Command("cls"));
  ASSERT_TRUE(pc.Start("dir d:", asks));
  pc.Type("a");
  ASSERT_TRUE(pc.WaitForPrompt());
  // Abort gives up the whole command: no failure message from DIR and no listing either.
  EXPECT_EQ(pc.Text().find("Fail on INT 24"), std::string::npos) << pc.Text();
  EXPECT_EQ(pc.Text().find("Directory of"), std::string::npos) << pc.Text();

  // The disk goes in, and Retry finds it.
  ASSERT_TRUE(pc.Command("cls"));
  ASSERT_TRUE(pc.Start("dir d:", asks));
  // The drive is set up anew while the question is still open, so Retry repeats the same access
  // and the DIR already under way goes on to list the disk.
  dos::DriveConfig ready = testing::HostDrive('D', pc.d());
  ASSERT_TRUE(pc.dos().files().Reconfigure(ready));
  pc.Type("r");
  ASSERT_TRUE(pc.WaitForPrompt());
  EXPECT_NE(pc.Text().find("Directory of D:\\"), std::string::npos) << pc.Text();
  EXPECT_NE(pc.Text().find("ON_D     TXT"), std::string::npos) << pc.Text();
}

TEST(ShellPc, ASecondShellEndsWithExit) {
  ShellPc pc;
  ASSERT_TRUE(pc.Boot());
  const uint16_t first = pc.dos().current_psp();
  ASSERT_TRUE(pc.Command("command"));
  // The current PSP tells which shell is at the prompt: a new one after COMMAND, the first one
  // again after EXIT.
  const uint16_t second = pc.dos().current_psp();
  EXPECT_NE(second, first);
  ASSERT_TRUE(pc.Command("set inner=1"));
  ASSERT_TRUE(pc.Command("exit"));
  EXPECT_EQ(pc.dos().current_psp(), first);
  ASSERT_TRUE(pc.Command("set"));
  // The typed "set inner=1" may still be on the screen, but in small letters; the capitals would
  // come from a SET listing.
  EXPECT_EQ(pc.Text().find("INNER=1"), std::string::npos) << "the second shell's own environment";
  // With /C the second shell runs one command and ends by itself, so the first PSP is current
  // again without an EXIT.
  ASSERT_TRUE(pc.Command("command /c ver"));
  EXPECT_EQ(pc.dos().current_psp(), first);
  EXPECT_NE(pc.Text().find("DOS Version 6.22"), std::string::npos);
}

TEST(ShellPc, WorksOnEachDosVersion) {
  const struct {
    dos::DosVersion version;
    const char* shown;
  } kCases[] = {
      {dos::DosVersion::k2_11, "DOS Version 2.11"}, {dos::DosVersion::k3_00, "DOS Version 3.00"},
      {dos::DosVersion::k3_30, "DOS Version 3.30"}, {dos::DosVersion::k4_01, "DOS Version 4.01"},
      {dos::DosVersion::k5_00, "DOS Version 5.00"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.shown);
    PcSetup setup;
    setup.version = c.version;
    ShellPc pc(setup);
    // ECHO OFF matters here: an echoed IF line would put the word "failed" on the screen even when
    // MODE succeeds.
    WriteHostFile(pc.c() / "GO.BAT",
                  "@echo off\r\nmode co40\r\nif errorlevel 1 echo failed\r\nver\r\n");
    ASSERT_TRUE(pc.Boot());
    EXPECT_EQ(pc.dos().in_dos(), 1);
    ASSERT_TRUE(pc.Command("go"));
    EXPECT_NE(pc.Text().find(c.shown), std::string::npos) << pc.Text();
    EXPECT_EQ(pc.Text().find("failed"), std::string::npos) << pc.Text();
    // Mode 01h is 40-column colour text, so MODE ran and its mode outlasted the batch file.
    EXPECT_EQ(pc.Bda(bda::kVideoMode), 0x01);
  }
}

}  // namespace
}  // namespace pc::shell
