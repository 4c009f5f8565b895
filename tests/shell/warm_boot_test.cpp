// Ctrl-Alt-Del: the BIOS's keyboard interrupt sets the warm-boot flag and restarts the PC.
// The BIOS starts up again, DOS boots and the shell shows its prompt; resident programs
// are gone (QUILL loads again), the drives keep their host folders and files, the clock
// and the CPU's speed go on.
#include <gtest/gtest.h>

#include <string>

#include "pc/bios/bios_data_area.h"
#include "quill/quill.h"
#include "tests/quill/quill_pc.h"

namespace pc {
namespace {

using quill::testing::QuillPc;
using shell::testing::ReadHostFile;
using shell::testing::WriteHostFile;

constexpr uint16_t kWarmBootFlag = 0x1234;

bool InRom(FarPtr at) {
  return at.segment() == 0xF000;
}

TEST(WarmBoot, CtrlAltDelWithQuillResidentGivesAFreshPrompt) {
  QuillPc pc;
  WriteHostFile(pc.c() / "KEEP.TXT", "kept across the restart\r\n");
  ASSERT_TRUE(pc.Boot());
  ASSERT_TRUE(pc.Command("ECHO written>D:\\NEW.TXT"));
  ASSERT_TRUE(pc.Command("D:"));
  ASSERT_TRUE(pc.LoadQuill()) << pc.Text();
  ASSERT_FALSE(InRom(pc.Vector(0x09))) << "QUILL holds the keyboard interrupt";
  auto* before = dos::Dos::Of(pc.m());
  const uint16_t quill_chain = static_cast<uint16_t>(before->arena().Walk()->size());
  const uint64_t hz = pc.m().clock().cpu_hz();
  const PitTicks at = pc.m().now();
  auto ticks = [&] {
    const Memory& mem = pc.m().memory();
    return mem.PeekWord(bda::At(bda::kTickCount).Linear()) |
           uint32_t{mem.PeekWord(bda::At(bda::kTickCount + 2).Linear())} << 16;
  };
  pc.driver().RunFor(TicksFromSeconds(3));
  const uint32_t ticks_before = ticks();
  ASSERT_GT(ticks_before, 50u);

  ASSERT_TRUE(pc.Tap("ctrl+alt+del"));
  ASSERT_TRUE(pc.driver().RunUntil([&](Machine&) { return pc.AtPrompt(); }, QuillPc::kLimit))
      << pc.Text();
  EXPECT_TRUE(pc.driver().powered());
  EXPECT_EQ(pc.m().memory().PeekWord(bda::At(bda::kResetFlag).Linear()), kWarmBootFlag);
  // A fresh screen with the first prompt, on the boot drive again.
  EXPECT_EQ(pc.Text().substr(0, 5), "C:\\>\n") << pc.Text();
  EXPECT_TRUE(InRom(pc.Vector(0x09))) << "the vectors are the BIOS's again";
  EXPECT_TRUE(InRom(pc.Vector(0x16)));
  const auto chain = dos::Dos::Of(pc.m())->arena().Walk();
  ASSERT_TRUE(chain.has_value());
  EXPECT_LT(chain->size(), quill_chain) << "QUILL's blocks are gone";
  EXPECT_EQ(pc.m().clock().cpu_hz(), hz);
  EXPECT_GT(pc.m().now(), at) << "virtual time went on";
  // Handed on in whole seconds, as a battery clock keeps it: 18.2 ticks a second.
  EXPECT_GE(ticks() + 19, ticks_before) << "DOS's clock goes on from where it was";

  ASSERT_TRUE(pc.Command("TYPE KEEP.TXT"));
  EXPECT_TRUE(pc.Shows("kept across the restart")) << pc.Text();
  ASSERT_TRUE(pc.Command("TYPE D:\\NEW.TXT"));
  EXPECT_TRUE(pc.Shows("written")) << pc.Text();
  EXPECT_EQ(ReadHostFile(pc.d() / "NEW.TXT"), "written\r\n");
  ASSERT_TRUE(pc.LoadQuill()) << "QUILL loads again: " << pc.Text();
  EXPECT_FALSE(pc.Shows(quill::kAlreadyInstalled));
  ASSERT_TRUE(pc.PopUp()) << pc.Text();
  ASSERT_TRUE(pc.Keys("\x1b"));
  ASSERT_TRUE(pc.driver().RunUntil([&](Machine&) { return pc.AtPrompt(); }, QuillPc::kLimit));
}

TEST(WarmBoot, WhileAProgramRunsOrTwiceInARow) {
  QuillPc pc;
  WriteHostFile(pc.c() / "BIG.TXT", std::string(1 << 20, 'x'));
  ASSERT_TRUE(pc.Boot());
  ASSERT_TRUE(pc.Start("TYPE BIG.TXT", "xxxxxxxx"));
  ASSERT_TRUE(pc.Tap("ctrl+alt+del"));
  ASSERT_TRUE(pc.driver().RunUntil([&](Machine&) { return pc.AtPrompt(); }, QuillPc::kLimit))
      << pc.Text();
  ASSERT_TRUE(pc.Start("KEYWAIT", quill::testing::kKeyWaitReady));
  ASSERT_TRUE(pc.Tap("ctrl+alt+del"));
  ASSERT_TRUE(pc.driver().RunUntil([&](Machine&) { return pc.AtPrompt(); }, QuillPc::kLimit))
      << pc.Text();
  ASSERT_TRUE(pc.Command("VER"));
  EXPECT_TRUE(pc.Shows("Version 6.22")) << pc.Text();
  // Ctrl-Alt with another key, or Del with one of them, is an ordinary key.
  ASSERT_TRUE(pc.Tap("ctrl+del"));
  ASSERT_TRUE(pc.Tap("alt+del"));
  ASSERT_TRUE(pc.Command("ECHO still here"));
  EXPECT_TRUE(pc.Shows("still here")) << pc.Text();
}

TEST(WarmBoot, InsideQuillsPopup) {
  QuillPc pc;
  ASSERT_TRUE(pc.Boot());
  ASSERT_TRUE(pc.LoadQuill());
  ASSERT_TRUE(pc.PopUp()) << pc.Text();
  ASSERT_TRUE(pc.Keys("NAME"));
  ASSERT_TRUE(pc.Tap("ctrl+alt+del"));
  ASSERT_TRUE(pc.driver().RunUntil([&](Machine&) { return pc.AtPrompt(); }, QuillPc::kLimit))
      << pc.Text();
  EXPECT_EQ(pc.Text().substr(0, 5), "C:\\>\n") << pc.Text();
  EXPECT_EQ(dos::Dos::Of(pc.m())->in_dos(), 1) << "the new DOS's own count: the prompt's call";
  ASSERT_TRUE(pc.LoadQuill()) << pc.Text();
  ASSERT_TRUE(pc.Snapshot("AFTER"));
}

TEST(WarmBoot, AProgramThatJumpsToTheResetVectorRestartsThePc) {
  QuillPc pc;
  // MOV AX,0040h; MOV DS,AX; MOV WORD [0072h],1234h; JMP FFFF:0000
  constexpr char kReboot[] = "\xB8\x40\x00\x8E\xD8\xC7\x06\x72\x00\x34\x12\xEA\x00\x00\xFF\xFF";
  const std::string reboot(kReboot, sizeof kReboot - 1);
  WriteHostFile(pc.c() / "REBOOT.COM", reboot);
  ASSERT_TRUE(pc.Boot());
  ASSERT_TRUE(pc.LoadQuill());
  ASSERT_TRUE(pc.Start("REBOOT", "C:\\>REBOOT"));
  ASSERT_TRUE(pc.driver().RunUntil([&](Machine&) { return pc.AtPrompt() && !pc.Shows("REBOOT"); },
                                   QuillPc::kLimit))
      << pc.Text();
  EXPECT_TRUE(InRom(pc.Vector(0x09)));
  ASSERT_TRUE(pc.LoadQuill()) << pc.Text();
}

}  // namespace
}  // namespace pc
