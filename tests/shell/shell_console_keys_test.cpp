// Ctrl-S and Ctrl-P at the shell of a whole PC, typed on its keyboard: TYPE pauses on
// Ctrl-S and goes on at the next key without losing a character, Ctrl-C in the pause
// stops it; Ctrl-P copies what the console shows to the printer, and a printer that is
// not there gives the critical-error question instead of a hang.
#include <gtest/gtest.h>

#include <string>

#include "tests/shell/shell_fixture.h"

namespace pc::shell {
namespace {

using testing::PcSetup;
using testing::ShellPc;
using testing::WriteHostFile;

// Wrappers on INT 10h and INT 17h in a corner of memory nothing else uses: what the
// teletype function wrote, and a printer that records what it gets (or answers time-out).
class Peripherals {
 public:
  static constexpr FarPtr kCorner{0x9F00, 0x0100};

  explicit Peripherals(Machine& m) : code_(m, kCorner, 0x40) {
    const FarPtr video = m.memory().ReadFarPtr(VectorAddress(0x10));
    m.memory().WriteFarPtr(VectorAddress(0x10),
                           code_.Bind("test teletype", [this, video](Machine& mm) {
                             if (mm.regs().ah() == 0x0E)
                               shown.push_back(static_cast<char>(mm.regs().al()));
                             mm.cpu().CallFarAsInterrupt(video);
                           }));
    m.memory().WriteFarPtr(VectorAddress(0x17), code_.Bind("test printer", [this](Machine& mm) {
      Registers& r = mm.regs();
      if (printer_attached && r.ah() == 0x00) {
        printed.push_back(static_cast<char>(r.al()));
      }
      r.set_ah(printer_attached ? 0x90 : 0x01);
    }));
  }

  std::string shown;
  std::string printed;
  bool printer_attached = true;

 private:
  CodeArea code_;
};

std::string NumberedLines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "line " + std::to_string(1000 + i) + "\r\n";
  return text;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(ShellConsoleKeys, CtrlSPausesTypeAndTheNextKeyResumesOrCtrlCStops) {
  const std::string big = NumberedLines(400);
  for (const char* resume : {"x", "ctrl+c"}) {
    SCOPED_TRACE(resume);
    const bool stops = std::string(resume) == "ctrl+c";
    ShellPc pc;
    WriteHostFile(pc.c() / "BIG.TXT", big);
    ASSERT_TRUE(pc.Boot());
    Peripherals p(pc.m());
    pc.Type("TYPE BIG.TXT\r");
    ASSERT_TRUE(
        pc.driver().RunUntil([&](Machine&) { return p.shown.size() > 600; }, TicksFromSeconds(10)));
    pc.driver().Tap("ctrl+s");
    ASSERT_TRUE(pc.driver().RunUntilKeysDelivered());
    pc.driver().RunFor(TicksFromMilliseconds(20));
    const size_t paused_at = p.shown.size();
    pc.driver().RunFor(TicksFromSeconds(1));
    EXPECT_EQ(p.shown.size(), paused_at) << "output stands still";
    EXPECT_LT(paused_at, big.size());
    EXPECT_FALSE(pc.AtPrompt());
    pc.driver().Tap(resume);
    ASSERT_TRUE(pc.WaitForPrompt()) << pc.Text();
    if (stops) {
      EXPECT_EQ(p.shown.find(big), std::string::npos);
      EXPECT_NE(p.shown.find("^C"), std::string::npos) << p.shown;
    } else {
      EXPECT_NE(p.shown.find(big), std::string::npos) << "every character, in order";
      EXPECT_EQ(p.shown.substr(p.shown.size() - 6), "\r\nC:\\>") << "the x was swallowed";
    }
    ASSERT_TRUE(pc.Command("ver"));
  }
}

TEST(ShellConsoleKeys, CtrlPEchoesToThePrinterUntilPressedAgain) {
  ShellPc pc;
  ASSERT_TRUE(pc.Boot());
  Peripherals p(pc.m());
  pc.driver().Tap("ctrl+p");
  ASSERT_TRUE(pc.Command("ECHO hello"));
  pc.driver().Tap("ctrl+p");
  ASSERT_TRUE(pc.Command("ECHO bye"));
  // The line as typed (the editor's echo, then the shell's new line) and what ECHO wrote.
  EXPECT_NE(p.printed.find("ECHO hello\r\r\nhello\r\n"), std::string::npos) << p.printed;
  EXPECT_EQ(p.printed.find("bye"), std::string::npos) << p.printed;
  EXPECT_NE(pc.Text().find("bye\n"), std::string::npos) << pc.Text();
}

TEST(ShellConsoleKeys, CtrlPWithoutAPrinterAsksAndGoesOn) {
  const struct {
    dos::DosVersion version;
    const char* question;
    const char* answer;
  } kCases[] = {
      {dos::DosVersion::k6_22, "Abort, Retry, Ignore, Fail?", "f"},
      {dos::DosVersion::k3_30, "Abort, Retry, Ignore, Fail?", "a"},
      {dos::DosVersion::k2_11, "Abort, Retry, Ignore?", "a"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.question + std::string(" ") + c.answer);
    PcSetup setup;
    setup.version = c.version;
    ShellPc pc(setup);
    ASSERT_TRUE(pc.Boot());
    Peripherals p(pc.m());
    p.printer_attached = false;
    pc.driver().Tap("ctrl+p");
    pc.Type("x");
    ASSERT_TRUE(pc.driver().RunUntil(
        [&](Machine&) { return pc.Text().find(c.question) != std::string::npos; },
        TicksFromSeconds(10)))
        << pc.Text();
    EXPECT_NE(pc.Text().find("Not ready writing device PRN\n"), std::string::npos) << pc.Text();
    pc.Type(c.answer);
    ASSERT_TRUE(pc.Command("\bECHO ok")) << pc.Text();  // the x stays after Fail
    EXPECT_NE(pc.Text().find("\nok\n"), std::string::npos) << pc.Text();
    EXPECT_EQ(Count(pc.Text(), c.question), 1u) << "the echo ended with the failure";
  }
}

}  // namespace
}  // namespace pc::shell
