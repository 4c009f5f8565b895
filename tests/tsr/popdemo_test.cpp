// POPDEMO and MODLIST on a booted PC, driven through the keyboard: installation, the
// popup started from DOS's idle call at the prompt, what it shows, the screen put back.
#include <gtest/gtest.h>

#include "pc/bios/bios_data_area.h"
#include "pc/dos/dos.h"
#include "tests/tsr/tsr_boot_fixture.h"

namespace pc::tsr::testing {
namespace {

TEST(PopDemo, PopsUpAtThePromptAndPutsTheScreenBack) {
  BootedPc pc;
  ASSERT_TRUE(pc.WaitFor("C>"));
  ASSERT_TRUE(pc.Command("POPDEMO"));
  EXPECT_NE(pc.ScreenText().find("POPDEMO loaded. Press Alt-P to activate"), std::string::npos);
  EXPECT_EQ(pc.exit_code, 0);
  pc.d->RunFor(TicksFromMilliseconds(100));
  const std::vector<uint8_t> before = pc.VideoBytes();
  const uint16_t cursor_before = pc.m().memory().PeekWord(bda::At(bda::kCursorPositions).Linear());

  ASSERT_TRUE(pc.d->Tap("alt+p"));
  ASSERT_TRUE(pc.WaitFor("Press any key"));
  const std::string shown = pc.ScreenText();
  EXPECT_NE(shown.find(" POPDEMO "), std::string::npos);
  EXPECT_NE(shown.find("Runs so far: 1"), std::string::npos);
  EXPECT_NE(shown.find("AX="), std::string::npos);
  EXPECT_NE(shown.find("CS:IP="), std::string::npos);
  // The swallowed Alt-P never reached the shell's line.
  dos::Dos* dos = dos::Dos::Of(pc.m());
  ASSERT_NE(dos, nullptr);

  pc.d->Type("x");
  ASSERT_TRUE(
      pc.d->RunUntil([&](Machine&) { return pc.VideoBytes() == before; }, TicksFromSeconds(2)));
  EXPECT_EQ(pc.m().memory().PeekWord(bda::At(bda::kCursorPositions).Linear()), cursor_before);
  // The key that closed the popup was the popup's; the shell still reads its line.
  ASSERT_TRUE(pc.Command("MODLIST"));
  const std::string listed = pc.ScreenText();
  EXPECT_NE(listed.find("POPDEMO "), std::string::npos);
  EXPECT_EQ(listed.find("C>p"), std::string::npos) << "the hotkey reached the shell";

  // A second popup counts on.
  ASSERT_TRUE(pc.d->Tap("alt+p"));
  ASSERT_TRUE(pc.WaitFor("Runs so far: 2"));
  pc.d->Type("x");
  ASSERT_TRUE(pc.d->RunUntil([&](Machine&) { return !pc.m().Screen().Contains("Press any key"); },
                             TicksFromSeconds(2)));
}

TEST(PopDemo, ASecondCopyRefusesWithExitCodeOne) {
  BootedPc pc;
  ASSERT_TRUE(pc.WaitFor("C>"));
  ASSERT_TRUE(pc.Command("POPDEMO"));
  ASSERT_TRUE(pc.Command("POPDEMO"));
  EXPECT_NE(pc.ScreenText().find("POPDEMO already installed"), std::string::npos);
  EXPECT_EQ(pc.exit_code, 1);
  // The first copy still works.
  ASSERT_TRUE(pc.d->Tap("alt+p"));
  ASSERT_TRUE(pc.WaitFor("Runs so far: 1"));
}

// The popup uses DOS, so it depends on what the manager learned about each DOS: where the
// critical-error byte is, and how the PSP is switched under 2.x.
TEST(PopDemo, PopsUpUnderEveryDos) {
  using dos::DosVersion;
  for (const DosVersion version :
       {DosVersion::k2_11, DosVersion::k3_00, DosVersion::k3_00Other, DosVersion::k3_30,
        DosVersion::k4_01, DosVersion::k5_00, DosVersion::k6_22}) {
    SCOPED_TRACE(dos::VersionName(version));
    BootedPc pc(version);
    ASSERT_TRUE(pc.WaitFor("C>"));
    ASSERT_TRUE(pc.Command("POPDEMO"));
    ASSERT_EQ(pc.exit_code, 0);
    pc.d->RunFor(TicksFromMilliseconds(100));
    const std::vector<uint8_t> before = pc.VideoBytes();
    ASSERT_TRUE(pc.d->Tap("alt+p"));
    ASSERT_TRUE(pc.WaitFor("Runs so far: 1"));
    const std::string shown = pc.ScreenText();
    const size_t dta = shown.find("DTA=");
    ASSERT_NE(dta, std::string::npos) << shown;
    EXPECT_EQ(shown.substr(dta + 8, 5), ":0080") << "POPDEMO's own transfer address";
    pc.d->Type("x");
    EXPECT_TRUE(
        pc.d->RunUntil([&](Machine&) { return pc.VideoBytes() == before; }, TicksFromSeconds(2)));
    dos::Dos* dos = dos::Dos::Of(pc.m());
    ASSERT_NE(dos, nullptr);
    EXPECT_EQ(pc.m().memory().Peek(dos->critical_error_address().Linear()), 0);
  }
}

TEST(ModList, SaysSoWhenNoModuleIsRegistered) {
  BootedPc pc;
  ASSERT_TRUE(pc.WaitFor("C>"));
  ASSERT_TRUE(pc.Command("MODLIST"));
  EXPECT_NE(pc.ScreenText().find("No modules registered"), std::string::npos) << pc.ScreenText();
}

}  // namespace
}  // namespace pc::tsr::testing
