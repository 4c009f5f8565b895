// SK on a booted PC: the bytes around its timer entry as a SideKick search reads them, and
// its timer routine counting blocked or passed ticks by the jump bytes it finds in memory.
#include "pc/shell/programs/sidekick_lookalike.h"

#include <gtest/gtest.h>

#include <map>

#include "pc/cpu/native.h"
#include "tests/shell/shell_fixture.h"

namespace pc::shell {
namespace {

using testing::ShellPc;
namespace sk = sk_layout;

// Loads SK on a booted PC and examines the code it leaves behind the timer vector, then changes
// that code in memory and watches which of SK's two counters moves. Addresses are all taken
// relative to the entry that TimerEntry reads from the vector, so it has to be read after SK is
// loaded; the BIOS's own entry must be read before. JumpBytes finds the bytes that decide, Counter
// reads SK's counts, and BiosTicks shows whether the interrupt still reaches the BIOS.
constexpr std::array<uint8_t, 5> kSequence{0x1F, 0x8C, 0xCB, 0x3B, 0xC3};
constexpr uint16_t kScanSteps = 101;
// The timer ticks about 18.2 times a second, so a full second holds at least 18 ticks.
constexpr uint32_t kTicksInASecond = 18;

FarPtr TimerEntry(Machine& m) {
  return m.memory().ReadFarPtr(VectorAddress(vec::kTimerIrq));
}

uint8_t At(Machine& m, FarPtr p) {
  return m.memory().Peek(p.Linear());
}

// The jump bytes after each copy of the sequence, by offset from the entry, found the way
// a SideKick search scans: from the entry on, 101 steps, going on 6 bytes after a match.
std::map<uint16_t, uint8_t> JumpBytes(Machine& m, FarPtr entry) {
  std::map<uint16_t, uint8_t> found;
  uint16_t p = entry.offset();
  for (uint16_t step = 0; step < kScanSteps; ++step) {
    bool match = true;
    for (uint16_t i = 0; i < kSequence.size(); ++i) {
      // The offset is cut to 16 bits, so a scan near the end of the segment wraps within it.
      match = match && At(m, FarPtr(entry.segment(), static_cast<uint16_t>(p + i))) == kSequence[i];
    }
    if (match) {
      // Moves 5 bytes on to the jump byte, and the increment below passes that byte too. A match
      // at offset 10 is thus stored under 15, and the scan goes on at 16.
      p = static_cast<uint16_t>(p + kSequence.size());
      found[static_cast<uint16_t>(p - entry.offset())] = At(m, FarPtr(entry.segment(), p));
    }
    ++p;
  }
  return found;
}

uint16_t Counter(Machine& m, FarPtr entry, uint16_t offset) {
  return m.memory().PeekWord((entry + offset).Linear());
}

// The count is 32 bits wide, with the low word first.
uint32_t BiosTicks(Machine& m) {
  return m.memory().PeekWord(bda::At(bda::kTickCount).Linear()) |
         (uint32_t{m.memory().PeekWord(bda::At(bda::kTickCount + 2).Linear())} << 16);
}

TEST(SideKickLookalike, TimerEntryBytesForEachSwitch) {
  // The jump byte follows its pattern directly, which is the same offset that JumpBytes uses as
  // its key.
  constexpr uint16_t kFirstJump = sk::kFirstPattern + sk::kPatternBytes;
  constexpr uint16_t kSecondJump = sk::kSecondPattern + sk::kPatternBytes;
  const struct {
    const char* command;
    uint8_t guard;
    std::map<uint16_t, uint8_t> jumps;
  } kCases[] = {
      {"sk", sk::kNop, {{kFirstJump, sk::kJumpIfEqual}}},
      {"sk /ret", sk::kReturnFar, {{kFirstJump, sk::kJumpIfEqual}}},
      {"sk /nojmp", sk::kNop, {{kFirstJump, sk::kJumpIfNotEqual}}},
      {"sk /twice", sk::kNop, {{kFirstJump, sk::kJumpIfEqual}, {kSecondJump, sk::kJumpIfEqual}}},
      {"sk /twice /nojmp",
       sk::kNop,
       {{kFirstJump, sk::kJumpIfNotEqual}, {kSecondJump, sk::kJumpIfNotEqual}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.command);
    // SK stays resident, so each switch gets a PC of its own.
    ShellPc pc;
    ASSERT_TRUE(pc.Boot());
    const FarPtr bios_timer = TimerEntry(pc.m());
    ASSERT_TRUE(pc.Command(c.command));
    Machine& m = pc.m();
    const FarPtr a = TimerEntry(m);
    ASSERT_NE(a, bios_timer);
    EXPECT_NE(pc.Text().find("SK resident, timer entry at " + a.ToString()), std::string::npos)
        << pc.Text();
    EXPECT_TRUE(pc.dos().IsResident(a.segment())) << "its code area is its PSP's segment";
    // The casts turn -4 to -1 into 16-bit offsets that wrap round to the four bytes just below the
    // entry.
    const std::string signature{static_cast<char>(At(m, a + static_cast<uint16_t>(-4))),
                                static_cast<char>(At(m, a + static_cast<uint16_t>(-3))),
                                static_cast<char>(At(m, a + static_cast<uint16_t>(-2))),
                                static_cast<char>(At(m, a + static_cast<uint16_t>(-1)))};
    EXPECT_EQ(signature, "SKBI");
    EXPECT_EQ(At(m, a + static_cast<uint16_t>(-sk::kGuardFromEntry)), c.guard);
    EXPECT_EQ(At(m, a), kStubOpcode) << "the entry is the routine's stub";
    EXPECT_EQ(At(m, a + 1), kStubOpcode2);
    EXPECT_EQ(JumpBytes(m, a), c.jumps);
    // SK keeps the handler it replaced, which must be the BIOS entry read before loading.
    EXPECT_EQ(m.memory().ReadFarPtr(a + sk::kPreviousHandler), bios_timer);
  }
}

TEST(SideKickLookalike, ItsTimerRoutineFollowsTheJumpBytesInMemory) {
  ShellPc pc;
  ASSERT_TRUE(pc.Boot());
  ASSERT_TRUE(pc.Command("sk /twice"));
  Machine& m = pc.m();
  const FarPtr a = TimerEntry(m);
  // Lets one second pass and checks that the BIOS counted it, whether SK blocked or passed the
  // ticks.
  auto run_a_second = [&] {
    const uint32_t before = BiosTicks(m);
    pc.driver().RunFor(TicksFromSeconds(1));
    EXPECT_GE(BiosTicks(m) - before, kTicksInASecond) << "the BIOS still counts every tick";
  };
  run_a_second();
  const uint16_t blocked = Counter(m, a, sk::kBlockedTicks);
  EXPECT_GE(blocked, kTicksInASecond);
  EXPECT_EQ(Counter(m, a, sk::kPassedTicks), 0);

  // One jump patched: the other one still blocks.
  m.memory().Poke((a + sk::kFirstPattern + sk::kPatternBytes).Linear(), sk::kJumpShort);
  run_a_second();
  // A tick passes only if neither jump stops it, so one patched jump leaves the passed count at 0.
  EXPECT_GE(Counter(m, a, sk::kBlockedTicks), blocked + kTicksInASecond);
  EXPECT_EQ(Counter(m, a, sk::kPassedTicks), 0);

  // Read with the PC standing still, so after the second patch the blocked count can be expected
  // to match exactly.
  const uint16_t blocked_before = Counter(m, a, sk::kBlockedTicks);
  m.memory().Poke((a + sk::kSecondPattern + sk::kPatternBytes).Linear(), sk::kJumpShort);
  run_a_second();
  EXPECT_EQ(Counter(m, a, sk::kBlockedTicks), blocked_before);
  EXPECT_GE(Counter(m, a, sk::kPassedTicks), kTicksInASecond);

  // The PC goes on working with it resident.
  ASSERT_TRUE(pc.Command("ver"));
  EXPECT_NE(pc.Text().find("DOS Version"), std::string::npos);
}

TEST(SideKickLookalike, RefusesUnknownSwitches) {
  ShellPc pc;
  ASSERT_TRUE(pc.Boot());
  const FarPtr bios_timer = TimerEntry(pc.m());
  ASSERT_TRUE(pc.Command("sk /fast"));
  EXPECT_NE(pc.Text().find("Invalid parameter - /FAST"), std::string::npos);
  // An unchanged vector shows that the refused SK did not hook the timer. The message above gives
  // the switch in capitals although it was typed in small letters.
  EXPECT_EQ(TimerEntry(pc.m()), bios_timer);
}

}  // namespace
}  // namespace pc::shell
