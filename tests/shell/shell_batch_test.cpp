// Batch files: echo, parameters, IF, GOTO, SHIFT, CALL and chaining, PAUSE, and the exit
// code of a program seen by IF ERRORLEVEL.
#include <gtest/gtest.h>

#include "pc/dos/dos_data_layout.h"
#include "tests/shell/shell_fixture.h"

namespace pc::shell {
namespace {

using testing::DosMachine;
using testing::ShellDos;
using testing::WriteHostFile;

// EXITWITH n ends with exit code n.
void AddExitWith(ShellDos& s) {
  // The digits of the command tail are gathered into one number and any other character is
  // skipped, so the space typed after the name does no harm. A tail without digits gives exit code
  // 0.
  s.AddProgram("EXITWITH.COM", [](dos::Process& p) {
    int code = 0;
    for (char c : p.tail()) {
      if (c >= '0' && c <= '9') code = code * 10 + (c - '0');
    }
    // AH 4Ch is the DOS call that ends a program and AL carries its exit code, so EXITWITH 3 puts
    // 4C03h in AX. The code has to stay within 0 to 255: a larger one would set bits in AH and ask
    // for another function.
    p.r().ax = static_cast<uint16_t>(0x4C00 | code);
    p.Int(dos::dosvec::kDos);
  });
}

TEST(ShellBatch, EchoOnShowsEachLineAfterThePrompt) {
  ShellDos s;
  const std::string out = s.RunBatch("SHOW.BAT",
                                     "echo one\r\n"
                                     "@echo two\r\n"
                                     "rem not shown by itself\r\n"
                                     "echo off\r\n"
                                     "echo three\r\n"
                                     "echo\r\n"
                                     "echo on\r\n"
                                     "ver");
  // A line is shown or hidden by the echo state in force when it is read. So "echo off" still
  // appears, while "echo on" does not. The last line has no line end and must run all the same.
  EXPECT_EQ(out,
            "\r\nC:\\>echo one\r\none\r\n"
            "two\r\n"
            "\r\nC:\\>rem not shown by itself\r\n"
            "\r\nC:\\>echo off\r\n"
            "three\r\n"
            "ECHO is off\r\n"
            "\r\nC:\\>ver\r\n\r\nDOS Version 6.22\r\n"
            "Quill PC: a simulated IBM PC with a CGA display and 640K of memory\r\n");
}

TEST(ShellBatch, ParametersShiftAndVariables) {
  ShellDos s;
  // SHIFT moves %0 too: after it, %0 is alpha, %1 is beta and %2 is empty. A doubled percent sign
  // stands for a single one, so 100%% prints as 100%.
  const std::string out = s.RunBatch("ARGS.BAT",
                                     "@echo off\r\n"
                                     "echo %0 [%1] [%2] [%3]\r\n"
                                     "shift\r\n"
                                     "echo %0 [%1] [%2]\r\n"
                                     "set WHO=you\r\n"
                                     "echo hello %WHO%, 100%%\r\n",
                                     "alpha beta");
  EXPECT_EQ(out, "ARGS.BAT [alpha] [beta] []\r\nalpha [beta] []\r\nhello you, 100%\r\n");
}

TEST(ShellBatch, IfErrorlevelSeesTheExitCodeOfTheLastProgram) {
  ShellDos s;
  AddExitWith(s);
  // IF ERRORLEVEL n holds when the exit code is n or more. With code 3 the tests for 3 and 1
  // succeed and the one for 4 fails. The ECHO lines in between must not disturb the code, and
  // EXITWITH 0 must replace the 3.
  const std::string out = s.RunBatch("LEVEL.BAT",
                                     "@echo off\r\n"
                                     "exitwith 3\r\n"
                                     "if errorlevel 4 echo at least 4\r\n"
                                     "if errorlevel 3 echo at least 3\r\n"
                                     "if errorlevel 1 echo at least 1\r\n"
                                     "if not errorlevel 4 echo below 4\r\n"
                                     "if not errorlevel 3 echo below 3\r\n"
                                     "exitwith 0\r\n"
                                     "if errorlevel 1 echo still set\r\n"
                                     "if errorlevel 0 echo zero is always reached\r\n");
  EXPECT_EQ(out, "at least 3\r\nat least 1\r\nbelow 4\r\nzero is always reached\r\n");
}

TEST(ShellBatch, IfExistAndStringComparison) {
  ShellDos s;
  WriteHostFile(s.c() / "HERE.TXT", "x");
  // The x on both sides of x%2==x keeps the left side from being empty when there is no second
  // parameter. The last two lines lack their operand: both report a syntax error, so the first of
  // them does not end the batch.
  const std::string out = s.RunBatch("COND.BAT",
                                     "@echo off\r\n"
                                     "if exist here.txt echo here\r\n"
                                     "if exist *.txt echo some text\r\n"
                                     "if exist gone.txt echo gone\r\n"
                                     "if not exist gone.txt echo not gone\r\n"
                                     "if %1==yes echo said yes\r\n"
                                     "if not %1==no echo did not say no\r\n"
                                     "if x%2==x echo no second\r\n"
                                     "if errorlevel\r\n"
                                     "if exist\r\n",
                                     "yes");
  EXPECT_EQ(out,
            "here\r\nsome text\r\nnot gone\r\nsaid yes\r\ndid not say no\r\nno second\r\n"
            "Syntax error\r\nSyntax error\r\n");
}

TEST(ShellBatch, GotoJumpsToLabelsAndLoops) {
  ShellDos s;
  AddExitWith(s);
  // Three passes print a, b and c; after the third SHIFT the test reads x==x and the loop ends.
  // Labels match in any case, a colon after GOTO is accepted, and words after the label name are
  // ignored. An unknown label ends the batch, so "never" is not printed.
  const std::string out = s.RunBatch("LOOP.BAT",
                                     "@echo off\r\n"
                                     "goto start\r\n"
                                     "echo skipped\r\n"
                                     ":start\r\n"
                                     "echo at %1\r\n"
                                     "shift\r\n"
                                     "if not x%1==x goto START\r\n"
                                     "goto :End of it\r\n"
                                     "echo skipped too\r\n"
                                     ":end\r\n"
                                     "echo done\r\n"
                                     "goto nowhere\r\n"
                                     "echo never\r\n",
                                     "a b c");
  EXPECT_EQ(out, "at a\r\nat b\r\nat c\r\ndone\r\nLabel not found\r\n");
}

TEST(ShellBatch, CallReturnsAndAPlainNameChains) {
  ShellDos s;
  WriteHostFile(s.c() / "INNER.BAT", "@echo inner %1\r\n");
  // With CALL, control comes back to the line after it. The same name without CALL hands the batch
  // over for good, so the last line of OUTER.BAT must not show up in the output.
  const std::string out = s.RunBatch("OUTER.BAT",
                                     "@echo off\r\n"
                                     "call inner first\r\n"
                                     "echo back in outer\r\n"
                                     "inner second\r\n"
                                     "echo not reached: chaining ends the first file\r\n");
  EXPECT_EQ(out, "inner first\r\nback in outer\r\ninner second\r\n");
}

TEST(ShellBatch, PauseWaitsForAKey) {
  ShellDos s;
  DosMachine::Keys& keys = s.dos().ScriptKeyboard();
  // The word has scan code 3Bh and character 0, which a program reads as 0 and then 3Bh. The first
  // PAUSE must take both bytes; if it left the 3Bh behind, the second PAUSE would end on that
  // instead of on the space.
  s.dos().Key(0x3B00);  // F1: an extended key is read as its two bytes
  s.dos().Type(" ");
  const std::string out = s.RunBatch("WAIT.BAT", "@pause\r\n@pause\r\n@echo after\r\n");
  EXPECT_EQ(out, "Press any key to continue . . .\r\nPress any key to continue . . .\r\nafter\r\n");
  EXPECT_EQ(keys.reads, 2);
}

TEST(ShellBatch, AMissingBatchFileEndsTheBatch) {
  ShellDos s;
  // DEL takes away the file being run, so the shell finds nothing when it goes back for the next
  // line. It reports that and stops, and "gone" is not printed.
  const std::string out = s.RunBatch("SELF.BAT", "@echo off\r\ndel self.bat\r\necho gone\r\n");
  EXPECT_EQ(out, "Batch file missing\r\n");
}

}  // namespace
}  // namespace pc::shell
