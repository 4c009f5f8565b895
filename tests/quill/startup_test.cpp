// QUILL's start from the DOS prompt: the banner and the message on a cleared screen,
// staying resident with Ctrl-Break given back; a second copy and an unpatched SideKick
// refused with a bell, exit code 1 and nothing left resident or hooked.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "pc/dos/dos_memory.h"
#include "tests/quill/quill_pc.h"

namespace pc::quill::testing {
namespace {

constexpr int kVectorCount = 256;

std::array<FarPtr, kVectorCount> Vectors(QuillPc& pc) {
  std::array<FarPtr, kVectorCount> out;
  for (int v = 0; v < kVectorCount; ++v) out[v] = pc.Vector(static_cast<uint8_t>(v));
  return out;
}

std::vector<dos::MemoryBlock> Blocks(QuillPc& pc) {
  const auto chain = dos::Dos::Of(pc.m())->arena().Walk();
  EXPECT_TRUE(chain.has_value());
  return chain.value_or(std::vector<dos::MemoryBlock>{});
}

bool SameBlocks(const std::vector<dos::MemoryBlock>& a, const std::vector<dos::MemoryBlock>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].mcb != b[i].mcb || a[i].owner != b[i].owner || a[i].size != b[i].size) return false;
  }
  return true;
}

// The rows of the screen from the top, trailing blanks removed.
std::vector<std::string> Rows(QuillPc& pc, int count) {
  std::vector<std::string> rows;
  const DisplayedScreen s = pc.m().Screen();
  for (int r = 0; r < count; ++r) {
    std::string line = s.RowBytes(r);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    rows.push_back(line);
  }
  return rows;
}

class QuillStartup : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pc.Boot()); }
  // Whether the shell saw exit code 1 from the last program.
  bool LastExitWasOne() {
    EXPECT_TRUE(pc.Command("IF ERRORLEVEL 1 ECHO LEVEL-ONE"));
    for (const std::string& row : Rows(pc, pc.m().Screen().rows)) {
      if (row == "LEVEL-ONE") return true;
    }
    return false;
  }
  QuillPc pc;
};

TEST_F(QuillStartup, ShowsItsBannerAndStaysResident) {
  ASSERT_TRUE(pc.Command("DIR Z:"));
  const FarPtr ctrl_break = pc.Vector(vec::kCtrlBreak);
  const std::vector<dos::MemoryBlock> blocks_before = Blocks(pc);
  pc.Beeps();
  ASSERT_TRUE(pc.Command("QUILL"));
  const std::vector<std::string> rows = Rows(pc, 6);
  EXPECT_EQ(rows[0], kBannerLine1);
  EXPECT_EQ(rows[1], kBannerLine2);
  EXPECT_EQ(rows[2], "");
  EXPECT_EQ(rows[3], kLoaded);
  EXPECT_EQ(rows[4], "");
  EXPECT_EQ(rows[5], "C:\\>");
  EXPECT_LE(std::string(kBannerLine2).size(), 75u);
  EXPECT_EQ(pc.Beeps(), 0);
  EXPECT_FALSE(LastExitWasOne());
  // Ctrl-Break is left to whatever handled it before.
  EXPECT_EQ(pc.Vector(vec::kCtrlBreak), ctrl_break);
  // One block more stays allocated, owned by QUILL and no larger than it needs.
  const std::vector<dos::MemoryBlock> blocks = Blocks(pc);
  int kept = 0;
  for (const dos::MemoryBlock& b : blocks) {
    bool existed = false;
    for (const dos::MemoryBlock& old : blocks_before)
      existed |= old.mcb == b.mcb && old.owner == b.owner;
    if (!existed && b.owner != 0 && b.owner == b.segment()) {
      ++kept;
      EXPECT_LT(b.size, 0x1000) << "resident paragraphs";
    }
  }
  EXPECT_EQ(kept, 1);
}

TEST_F(QuillStartup, ArgumentsChangeNothing) {
  ASSERT_TRUE(pc.Command("QUILL /U ANYTHING AT ALL"));
  EXPECT_TRUE(pc.Shows(kLoaded)) << pc.Text();
  ASSERT_TRUE(pc.Snapshot("ARGS"));
}

TEST_F(QuillStartup, ASecondCopyIsRefusedAndLeavesNothingBehind) {
  ASSERT_TRUE(pc.LoadQuill());
  ASSERT_TRUE(pc.Command("DIR Z:"));
  const auto vectors = Vectors(pc);
  const std::vector<dos::MemoryBlock> blocks = Blocks(pc);
  pc.Beeps();
  ASSERT_TRUE(pc.Command("QUILL"));
  const std::vector<std::string> rows = Rows(pc, 5);
  EXPECT_EQ(rows[0], kBannerLine1);
  EXPECT_EQ(rows[1], kBannerLine2);
  EXPECT_EQ(rows[2], "");
  EXPECT_EQ(rows[3], kAlreadyInstalled);
  EXPECT_EQ(pc.Beeps(), 1);
  EXPECT_TRUE(LastExitWasOne());
  EXPECT_EQ(Vectors(pc), vectors);
  EXPECT_TRUE(SameBlocks(Blocks(pc), blocks));
  // The first copy still takes snapshots.
  ASSERT_TRUE(pc.Command("CLS"));
  ASSERT_TRUE(pc.Snapshot("FIRST"));
  EXPECT_EQ(pc.Beeps(), 1);
}

// Beside the SideKick look-alike: a patchable one is patched and QUILL loads; one whose
// jump cannot be patched makes QUILL refuse.
TEST_F(QuillStartup, BesideSideKick) {
  ASSERT_TRUE(pc.Command("SK /NOJMP"));
  const auto vectors = Vectors(pc);
  const std::vector<dos::MemoryBlock> blocks = Blocks(pc);
  pc.Beeps();
  ASSERT_TRUE(pc.Command("QUILL"));
  const std::vector<std::string> rows = Rows(pc, 4);
  EXPECT_EQ(rows[0], kBannerLine1);
  EXPECT_EQ(rows[3], kAfterSideKick);
  EXPECT_EQ(pc.Beeps(), 1);
  EXPECT_TRUE(LastExitWasOne());
  EXPECT_EQ(Vectors(pc), vectors);
  EXPECT_TRUE(SameBlocks(Blocks(pc), blocks));
}

TEST(QuillBesideSideKick, APatchableOneIsPatchedAndBothWork) {
  QuillPc pc;
  ASSERT_TRUE(pc.Boot());
  ASSERT_TRUE(pc.Command("SK"));
  ASSERT_TRUE(pc.LoadQuill()) << pc.Text();
  ASSERT_TRUE(pc.Command("CLS"));
  pc.Beeps();
  ASSERT_TRUE(pc.Snapshot("BESIDE"));
  pc.driver().RunFor(TicksFromMilliseconds(300));
  EXPECT_EQ(pc.Beeps(), 1);
}

}  // namespace
}  // namespace pc::quill::testing
