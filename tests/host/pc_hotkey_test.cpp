/*
 * Checks the filter between the host's keyboard and the PC: Ctrl-] arms it, and the next key is
 * then a command to the front end, a key combination for the PC or a request for the list of keys.
 * A table supplies the second key and its outcome, each case with a fresh filter, and a last test
 * sends keys without the prefix. Expected codes are PC scan codes, where a release is the press
 * code plus 80h.
 */
#include <gtest/gtest.h>

#include <vector>

#include "host/pc/hotkey.h"
#include "tests/support/test_names.h"

namespace pc::host {
namespace {

using Codes = std::vector<uint8_t>;

const HostKey kPrefix = Char(']', mod::kCtrl);

struct HotkeyCase {
  const char* what;
  HostKey second;
  Codes codes;
  bool quit;
  bool keys_asked = false;
};

// Modifiers go down first and come up last, in reverse order: for Ctrl-Alt-Del 1Dh and 38h, then
// Delete, then B8h and 9Dh. Delete is an extended key, so E0h precedes both its press (53h) and
// its release (D3h).
const HotkeyCase kCases[] = {
    {"Tab after the prefix is Ctrl-Tab", Named(NamedKey::kTab), {0x1D, 0x0F, 0x8F, 0x9D}, false},
    {"b is Ctrl-Break", Char('b'), {0x1D, 0xE0, 0x46, 0xE0, 0xC6, 0x9D}, false},
    {"Del is Ctrl-Alt-Del",
     Named(NamedKey::kDelete),
     {0x1D, 0x38, 0xE0, 0x53, 0xE0, 0xD3, 0xB8, 0x9D},
     false},
    {"q quits", Char('q'), {}, true},
    {"Q quits too", Char('Q'), {}, true},
    {"the prefix twice sends it", kPrefix, {0x1D, 0x1B, 0x9B, 0x9D}, false},
    {"any other key asks for the keys", Char('x'), {}, false, true},
    {"a named key too", Named(NamedKey::kF1), {}, false, true},
    {"Ctrl-q is not q", Char('q', mod::kCtrl), {}, false, true},
    {"nor Alt-b Ctrl-Break", Char('b', mod::kAlt), {}, false, true},
};

class Hotkeys : public ::testing::TestWithParam<HotkeyCase> {};

TEST_P(Hotkeys, TheKeyAfterThePrefixIsTheFrontEndsOwn) {
  HotkeyFilter filter;
  const HotkeyOutcome first = filter.Process(kPrefix);
  EXPECT_TRUE(first.codes.empty());
  EXPECT_FALSE(first.quit);
  EXPECT_TRUE(filter.armed());
  const HotkeyOutcome second = filter.Process(GetParam().second);
  EXPECT_EQ(second.codes, GetParam().codes) << GetParam().what;
  EXPECT_EQ(second.quit, GetParam().quit) << GetParam().what;
  EXPECT_EQ(second.keys_asked, GetParam().keys_asked) << GetParam().what;
  // One key uses the prefix up, whether or not it meant anything.
  EXPECT_FALSE(filter.armed());
  // Afterwards keys go to the PC again.
  EXPECT_EQ(filter.Process(Named(NamedKey::kTab)).codes, (Codes{0x0F, 0x8F}));
}

// Test names cannot hold blanks or punctuation, so the description goes through CaseName first.
INSTANTIATE_TEST_SUITE_P(Keys, Hotkeys, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return pc::testing::CaseName(info.param.what); });

TEST(Hotkeys, KeysWithoutThePrefixGoToThePc) {
  HotkeyFilter filter;
  EXPECT_EQ(filter.Process(Char('q')).codes, (Codes{0x10, 0x90}));
  EXPECT_FALSE(filter.Process(Char('q')).quit);
  EXPECT_FALSE(filter.Process(Char('x')).keys_asked);
  EXPECT_FALSE(filter.armed());
}

}  // namespace
}  // namespace pc::host
