// The shell as DOS's critical-error handler: the message, the question for the DOS
// version, and what each answer does to the shell's own command and to a program it runs.
#include <gtest/gtest.h>

#include "pc/dos/dos_data_layout.h"
#include "tests/shell/shell_fixture.h"

namespace pc::shell {
namespace {

using testing::ReadHostFile;
using testing::ShellDos;
using testing::WriteHostFile;

// The fields are d_not_ready, then d_write_protected, and both act on D: alone, so batch files and
// sources on C: stay usable.
constexpr testing::DriveSetup kNotReady{true, false};
constexpr testing::DriveSetup kWriteProtected{false, true};

// Each case scripts the answer before the batch runs, because Run returns only once the shell has
// ended. The echoed "after" tells the outcomes apart: Fail ends just TYPE, while Abort ends the
// whole batch. In "x?9F" the first three keys leave no echo, and F is taken in upper case and
// shown as typed.
TEST(ShellCriticalError, FailGivesTheCommandItsErrorAndAbortEndsTheBatch) {
  const struct {
    const char* keys;
    const char* output;
  } kCases[] = {
      {"f", "\r\nNot ready reading drive D\r\nAbort, Retry, Fail?f\r\nFail on INT 24\r\nafter\r\n"},
      // Keys that are no answer are ignored.
      {"x?9F",
       "\r\nNot ready reading drive D\r\nAbort, Retry, Fail?F\r\nFail on INT 24\r\nafter\r\n"},
      {"a", "\r\nNot ready reading drive D\r\nAbort, Retry, Fail?a\r\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.keys);
    ShellDos s(kNotReady);
    s.dos().ScriptKeyboard();
    s.dos().Type(c.keys);
    EXPECT_EQ(s.RunBatch("T.BAT", "@type d:\\old.txt\r\n@echo after\r\n"), c.output);
    // Both must be back at zero after Abort too, where the failed DOS call never returns to TYPE.
    EXPECT_EQ(s.dos().dos().critical_error_flag(), 0);
    EXPECT_EQ(s.dos().dos().in_dos(), 0);
  }
}

// D: never becomes ready, so each r brings the same question again and the closing f is what ends
// DIR. The lone line break at the start appears once, so a retry repeats the disk access and not
// the command.
TEST(ShellCriticalError, RetryTriesAgain) {
  ShellDos s(kNotReady);
  s.dos().ScriptKeyboard();
  s.dos().Type("rrf");
  const std::string out = s.Run("DIR D:");
  EXPECT_EQ(out,
            "\r\n"
            "\r\nNot ready reading drive D\r\nAbort, Retry, Fail?r\r\n"
            "\r\nNot ready reading drive D\r\nAbort, Retry, Fail?r\r\n"
            "\r\nNot ready reading drive D\r\nAbort, Retry, Fail?f\r\n"
            "Fail on INT 24\r\n");
}

TEST(ShellCriticalError, WritingToAWriteProtectedDrive) {
  ShellDos s(kWriteProtected);
  WriteHostFile(s.c() / "A.TXT", "alpha");
  s.dos().ScriptKeyboard();
  s.dos().Type("f");
  EXPECT_EQ(s.Run("COPY A.TXT D:"),
            "\r\nWrite protect error writing drive D\r\nAbort, Retry, Fail?f\r\n"
            "Fail on INT 24\r\n        0 file(s) copied\r\n");
}

TEST(ShellCriticalError, DosTwoAsksAbortRetryIgnore) {
  ShellDos s(kNotReady, dos::DosVersion::k2_11);
  s.dos().ScriptKeyboard();
  s.dos().Type("fi");  // no Fail under 2.x; Ignore gives TYPE an empty file
  EXPECT_EQ(s.RunBatch("T.BAT", "@type d:\\old.txt\r\n@echo after\r\n"),
            "\r\nNot ready reading drive D\r\nAbort, Retry, Ignore?i\r\nafter\r\n");
  // The same shell setup serves again, with the keyboard still scripted and "fi" used up by the
  // first run.
  s.dos().Type("a");
  EXPECT_EQ(s.RunBatch("T.BAT", "@type d:\\old.txt\r\n@echo after\r\n"),
            "\r\nNot ready reading drive D\r\nAbort, Retry, Ignore?a\r\n");
}

// Unlike Abort in the shell's own TYPE, Abort here ends just the program, and the batch goes on to
// its next line.
TEST(ShellCriticalError, AbortEndsAProgramAndTheShellGoesOn) {
  ShellDos s(kNotReady);
  bool returned = false;
  uint16_t error = 0;
  s.AddProgram("OPEND.COM", [&](dos::Process& p) {
    const FarPtr name(p.psp(), 0x0080);
    const std::string path = "D:\\X.TXT";
    // The size plus one takes in the terminating zero that DOS needs: 8 characters make 9 bytes.
    p.memory().WriteBlock(
        name, std::span(reinterpret_cast<const uint8_t*>(path.c_str()), path.size() + 1));
    p.r().ds = name.segment();
    p.r().dx = name.offset();
    // AH=3Dh opens the file named at DS:DX, and AL=0 asks for reading.
    p.r().ax = 0x3D00;
    error = p.Int(dos::dosvec::kDos).ax;
    returned = true;
  });
  s.dos().ScriptKeyboard();
  s.dos().Type("a");
  const std::string out = s.RunBatch("T.BAT", "@opend\r\n@echo after\r\n");
  EXPECT_FALSE(returned) << "Abort ended the program inside its DOS call";
  EXPECT_EQ(out, "\r\nNot ready reading drive D\r\nAbort, Retry, Fail?a\r\nafter\r\n");
  // Fail hands the program the error instead.
  s.dos().Type("f");
  // The flag is still false from the aborted run, so only this run can set it.
  s.Run("OPEND");
  EXPECT_TRUE(returned);
  EXPECT_EQ(error, dos::error::kFailedInt24);
}

}  // namespace
}  // namespace pc::shell
