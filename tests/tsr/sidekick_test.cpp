// Recognising SideKick by its timer entry and patching the jump after its test sequence.
// The look-alike here is a timer entry that passes ticks on with a far jump, with the
// letters before it and the instruction bytes after it.
#include <gtest/gtest.h>

#include "drive_z/drive_z.h"
#include "pc/shell/programs/sidekick_lookalike.h"
#include "tests/tsr/tsr_fixture.h"

namespace pc::tsr::testing {
namespace {

constexpr uint16_t kAt = 0x0800;  // scratch offset of the byte before the letters
constexpr uint16_t kEntry = kAt + 5;
constexpr uint16_t kFirstJump = kEntry + 5 + 5;  // after the far jump and the pattern
constexpr uint16_t kSecondJump = kFirstJump + 2 + 5;
constexpr uint16_t kStayedResident = 3;     // function 4Dh's type after function 31h
constexpr uint16_t kEndedWithOne = 0x0001;  // type 0 (normal end), exit code 1

struct SideKickCase {
  const char* name;
  uint8_t guard;         // the byte five before the entry
  uint8_t first_jump;    // after the first pattern
  bool second_pattern;   // a second occurrence right after the first jump
  uint8_t found;         // SideKickFound afterwards
  uint8_t first_after;   // the first jump byte afterwards
  uint8_t second_after;  // the second one (when present)
};

TEST(CheckSideKick, FindsAndPatchesOnlyWhatItMay) {
  const SideKickCase cases[] = {
      {"patched", 0x90, 0x74, false, 0, 0xEB, 0},
      {"already patched", 0x90, 0xEB, false, 0, 0xEB, 0},
      {"unpatchable", 0x90, 0x75, false, 1, 0x75, 0},
      {"letters after a RETF are data", 0xCB, 0x74, false, 0, 0x74, 0},
      {"two occurrences", 0x90, 0x75, true, 0, 0x75, 0xEB},
  };
  for (const SideKickCase& c : cases) {
    TsrMachine pc;
    const FarPtr previous = pc.Vector(0x08);
    std::string bytes;
    bytes += static_cast<char>(c.guard);
    bytes += "SKBI";
    const uint8_t jump_far[] = {
        0xEA, static_cast<uint8_t>(previous.offset()), static_cast<uint8_t>(previous.offset() >> 8),
        static_cast<uint8_t>(previous.segment()), static_cast<uint8_t>(previous.segment() >> 8)};
    bytes.append(reinterpret_cast<const char*>(jump_far), sizeof jump_far);
    bytes.append(reinterpret_cast<const char*>(kSideKickPattern), sizeof kSideKickPattern);
    bytes += static_cast<char>(c.first_jump);
    bytes += '\x10';
    if (c.second_pattern) {
      bytes.append(reinterpret_cast<const char*>(kSideKickPattern), sizeof kSideKickPattern);
      bytes += '\x74';
      bytes += '\x10';
    }
    const FarPtr at = pc.PutBytes(bytes, kAt);
    const FarPtr entry = at + 5;
    pc.mem().WriteFarPtr(VectorAddress(0x08), entry);
    uint8_t found = 0xFF;
    pc.RunUnits([&](Units& u) { found = u.tsr.SideKickFound; });
    EXPECT_EQ(found, c.found) << c.name;
    EXPECT_EQ(pc.mem().ReadByte(pc.Scratch(kFirstJump)), c.first_after) << c.name;
    if (c.second_pattern) {
      EXPECT_EQ(pc.mem().ReadByte(pc.Scratch(kSecondJump)), c.second_after) << c.name;
    }
    EXPECT_EQ(pc.Vector(0x08), entry) << "the manager's hook was put back at its end";
  }
}

// The same against SK, the resident look-alike on the built-in drive: what the manager
// finds and writes there, and what SK's timer code does before and after.
namespace sk = shell::sk_layout;

struct LookalikeCase {
  const char* tail;     // SK's switches
  uint8_t found;        // SideKickFound after the manager's start-up
  uint8_t first_jump;   // the jump bytes after the sequences afterwards
  uint8_t second_jump;  // 0: no second sequence
  bool ticks_pass;      // SK's ticks count as passed once the manager has looked
  bool popdemo_loads;   // POPDEMO installs beside it
};

TEST(CheckSideKick, AgainstTheLookalikeOnTheBuiltInDrive) {
  const LookalikeCase cases[] = {
      {"", 0, sk::kJumpShort, 0, true, true},
      {" /NOJMP", 1, sk::kJumpIfNotEqual, 0, false, false},
      {" /RET", 0, sk::kJumpIfEqual, 0, false, true},
      {" /TWICE", 0, sk::kJumpShort, sk::kJumpShort, true, true},
      {" /TWICE /NOJMP", 1, sk::kJumpIfNotEqual, sk::kJumpIfNotEqual, false, false},
  };
  constexpr PitTicks kSomeTicks = 5 * kTicksPerBiosTick;
  for (const LookalikeCase& c : cases) {
    SCOPED_TRACE(std::string("SK") + c.tail);
    TsrMachine pc;
    drive_z::RegisterPrograms(pc.programs());
    pc.Exec("Z:\\SK.COM", c.tail);
    ASSERT_FALSE(pc.r().carry());
    ASSERT_EQ(pc.ExitCode() >> 8, kStayedResident);
    const FarPtr entry = pc.Vector(vec::kTimerIrq);
    auto word = [&](uint16_t at) { return pc.mem().ReadWord(entry + at); };
    auto jump = [&](uint16_t pattern) {
      return pc.mem().ReadByte(entry + static_cast<uint16_t>(pattern + sk::kPatternBytes));
    };

    // Unpatched, SK holds every tick up.
    pc.RunFor(kSomeTicks);
    EXPECT_GT(word(sk::kBlockedTicks), 0);
    EXPECT_EQ(word(sk::kPassedTicks), 0);

    uint8_t found = 0xFF;
    pc.RunUnits([&](Units& u) { found = u.tsr.SideKickFound; });
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(jump(sk::kFirstPattern), c.first_jump);
    if (c.second_jump != 0) {
      EXPECT_EQ(jump(sk::kSecondPattern), c.second_jump);
    }
    ASSERT_EQ(pc.Vector(vec::kTimerIrq), entry) << "the manager put SK's entry back at its end";

    const uint16_t blocked = word(sk::kBlockedTicks);
    const uint16_t passed = word(sk::kPassedTicks);
    pc.RunFor(kSomeTicks);
    if (c.ticks_pass) {
      EXPECT_EQ(word(sk::kBlockedTicks), blocked);
      EXPECT_GT(word(sk::kPassedTicks), passed);
    } else {
      EXPECT_GT(word(sk::kBlockedTicks), blocked);
      EXPECT_EQ(word(sk::kPassedTicks), passed);
    }

    const uint16_t popdemo = pc.RunProgram("POPDEMO.COM");
    const std::string screen = pc.ScreenText();
    if (c.popdemo_loads) {
      EXPECT_EQ(popdemo >> 8, kStayedResident);
      EXPECT_NE(screen.find(popdemo::kLoaded), std::string::npos) << screen;
    } else {
      EXPECT_EQ(popdemo, kEndedWithOne);
      EXPECT_NE(screen.find(popdemo::kAfterSideKick), std::string::npos) << screen;
    }
  }
}

}  // namespace
}  // namespace pc::tsr::testing
