// CON opened by name is the keyboard and the screen, whatever standard input and output
// were redirected to; TYPE and COPY stop at Ctrl-C or Ctrl-Break wherever their output
// goes; and however long a command runs, virtual time passes and the host can stop it.
#include <gtest/gtest.h>

#include <string>

#include "tests/shell/shell_fixture.h"

namespace pc::shell {
namespace {

using testing::ReadHostFile;
using testing::ShellPc;
using testing::WriteHostFile;

namespace fs = std::filesystem;

// A file with no Ctrl-Z at its end, so that reading past it gives nothing at all.
constexpr const char* kNoEndMark = "from the file\r\n";

TEST(ShellConsoleDevice, ConReadsTheKeyboardWhateverStandardInputIs) {
  for (const char* command : {"TYPE CON>A.TXT<B.TXT", "COPY CON A.TXT<B.TXT"}) {
    SCOPED_TRACE(command);
    ShellPc pc;
    WriteHostFile(pc.c() / "B.TXT", kNoEndMark);
    ASSERT_TRUE(pc.Boot());
    pc.Type(std::string(command) + "\r");
    // A second of waiting ends (the command waits for keys) and nothing is written yet.
    pc.driver().RunFor(TicksFromSeconds(1));
    EXPECT_FALSE(pc.AtPrompt());
    EXPECT_LE(fs::file_size(pc.c() / "A.TXT"), 0u);
    pc.Type("typed\r\x1a\r");
    ASSERT_TRUE(pc.WaitForPrompt()) << pc.Text();
    EXPECT_EQ(ReadHostFile(pc.c() / "A.TXT"), "typed\r\n");
    EXPECT_NE(pc.Text().find("typed\n^Z"), std::string::npos) << pc.Text();  // echoed on CON
    EXPECT_EQ(ReadHostFile(pc.c() / "B.TXT"), kNoEndMark);
  }
}

TEST(ShellConsoleDevice, CtrlCAndCtrlBreakStopTypeAndCopyAtAnyTime) {
  // Larger than anything a command could copy in the time the test gives it.
  const std::string big(4 << 20, 'x');
  const struct {
    const char* command;
    const char* key;
    bool queued;  // the key is in the buffer before the command starts
  } kCases[] = {
      {"TYPE CON>A.TXT<B.TXT", "ctrl+c", false},     {"TYPE CON>A.TXT<B.TXT", "ctrl+break", false},
      {"COPY CON A.TXT<B.TXT", "ctrl+break", false}, {"TYPE BIG.TXT>A.TXT", "ctrl+c", true},
      {"TYPE BIG.TXT>A.TXT", "ctrl+break", false},   {"COPY BIG.TXT A.TXT", "ctrl+c", true},
      {"COPY BIG.TXT A.TXT", "ctrl+break", false},   {"TYPE BIG.TXT>NUL", "ctrl+c", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.key);
    ShellPc pc;
    WriteHostFile(pc.c() / "B.TXT", kNoEndMark);
    WriteHostFile(pc.c() / "BIG.TXT", big);
    ASSERT_TRUE(pc.Boot());
    const uint16_t open_before = pc.dos().files().entries_in_use();
    pc.driver().Type(std::string(c.command) + "\r");
    if (c.queued) {
      pc.driver().Tap(c.key);
      ASSERT_TRUE(pc.driver().RunUntilKeysDelivered());
    } else {
      ASSERT_TRUE(pc.driver().RunUntilKeysDelivered());
      pc.driver().RunFor(TicksFromMilliseconds(50));
      pc.driver().Tap(c.key);
    }
    ASSERT_TRUE(pc.WaitForPrompt()) << pc.Text();
    EXPECT_NE(pc.Text().find("^C"), std::string::npos) << pc.Text();
    if (fs::exists(pc.c() / "A.TXT")) {
      EXPECT_LT(fs::file_size(pc.c() / "A.TXT"), big.size());
    }
    EXPECT_EQ(pc.dos().files().entries_in_use(), open_before);  // nothing left open
    ASSERT_TRUE(pc.Command("ver"));
  }
}

}  // namespace
}  // namespace pc::shell
