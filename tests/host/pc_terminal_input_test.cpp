/*
 * Follows the bytes a terminal sends until they are scan codes at the PC's keyboard.
 * TerminalInputParser turns bytes into events, which are keys or replies to queries; ScanCodesFor
 * turns a key into make and break codes, and KeyboardNegotiation picks a key protocol from the
 * replies. The parser holds an unfinished sequence between Feed calls, and Flush settles what is
 * left once nothing more follows. The tests therefore cover whole sequences, split ones, malformed
 * ones and the two kinds of reply.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/pc/key_translation.h"
#include "host/pc/keyboard_negotiation.h"
#include "host/pc/terminal_codes.h"
#include "host/pc/terminal_input.h"
#include "pc/keys.h"
#include "tests/support/test_names.h"

namespace pc::host {
namespace {

using Codes = std::vector<uint8_t>;

// Everything the bytes turn into at the PC's keyboard, with the parser flushed at the end
// as the front end does after a quiet spell.
Codes CodesOf(const std::string& bytes) {
  TerminalInputParser parser;
  std::vector<TerminalEvent> events = parser.Feed(bytes);
  // A lone ESC comes out only here, since Feed must wait for what could follow it; its events go
  // after those of Feed to keep the typing order.
  for (auto& e : parser.Flush()) events.push_back(e);
  Codes out;
  for (const auto& e : events) {
    const auto* key = std::get_if<HostKey>(&e);
    // Replies are not keys and type nothing.
    if (!key) continue;
    const Codes codes = ScanCodesFor(*key);
    out.insert(out.end(), codes.begin(), codes.end());
  }
  return out;
}

// One key as a given terminal sends it, with the codes expected; the terminal label also becomes
// the test's name.
struct KeyCase {
  const char* terminal;
  std::string bytes;
  Codes codes;
};

// Make and break codes, set 1: Ctrl 1D/9D, Alt 38/B8, Shift 2A/AA, Tab 0F/8F; the
// cursor keys carry E0h.
const KeyCase kKeyCases[] = {
    {"kitty Ctrl-Tab", "\x1b[9;5u", {0x1D, 0x0F, 0x8F, 0x9D}},
    {"xterm modifyOtherKeys Ctrl-Tab", "\x1b[27;5;9~", {0x1D, 0x0F, 0x8F, 0x9D}},
    {"tmux extended keys Ctrl-Tab", "\x1b[27;5;9~", {0x1D, 0x0F, 0x8F, 0x9D}},
    {"legacy Tab", "\t", {0x0F, 0x8F}},
    {"kitty Ctrl-Shift-Tab", "\x1b[9;6u", {0x1D, 0x2A, 0x0F, 0x8F, 0xAA, 0x9D}},
    {"back tab", "\x1b[Z", {0x2A, 0x0F, 0x8F, 0xAA}},
    {"Up", "\x1b[A", {0xE0, 0x48, 0xE0, 0xC8}},
    {"Up in application mode", "\x1bOA", {0xE0, 0x48, 0xE0, 0xC8}},
    {"Ctrl-Right", "\x1b[1;5C", {0x1D, 0xE0, 0x4D, 0xE0, 0xCD, 0x9D}},
    {"Alt-Left", "\x1b[1;3D", {0x38, 0xE0, 0x4B, 0xE0, 0xCB, 0xB8}},
    {"Alt-Up as ESC prefix", "\x1b\x1b[A", {0x38, 0xE0, 0x48, 0xE0, 0xC8, 0xB8}},
    {"Home", "\x1b[H", {0xE0, 0x47, 0xE0, 0xC7}},
    {"Home VT220", "\x1b[1~", {0xE0, 0x47, 0xE0, 0xC7}},
    {"End SS3", "\x1bOF", {0xE0, 0x4F, 0xE0, 0xCF}},
    {"Insert", "\x1b[2~", {0xE0, 0x52, 0xE0, 0xD2}},
    {"Delete", "\x1b[3~", {0xE0, 0x53, 0xE0, 0xD3}},
    {"PgDn", "\x1b[6~", {0xE0, 0x51, 0xE0, 0xD1}},
    {"F1 SS3", "\x1bOP", {0x3B, 0xBB}},
    {"F1 CSI", "\x1b[11~", {0x3B, 0xBB}},
    {"F1 Linux console", "\x1b[[A", {0x3B, 0xBB}},
    {"Shift-F1", "\x1b[1;2P", {0x2A, 0x3B, 0xBB, 0xAA}},
    {"F3 from kitty", "\x1b[13~", {0x3D, 0xBD}},
    {"Shift-F5", "\x1b[15;2~", {0x2A, 0x3F, 0xBF, 0xAA}},
    {"Ctrl-F12", "\x1b[24;5~", {0x1D, 0x58, 0xD8, 0x9D}},
    {"Alt-A as ESC prefix",
     "\x1b"
     "a",
     {0x38, 0x1E, 0x9E, 0xB8}},
    {"Ctrl-C as a C0 byte", "\x03", {0x1D, 0x2E, 0xAE, 0x9D}},
    {"Ctrl-] as a C0 byte", "\x1d", {0x1D, 0x1B, 0x9B, 0x9D}},
    {"DEL is Backspace", "\x7f", {0x0E, 0x8E}},
    {"BS is Backspace", "\x08", {0x0E, 0x8E}},
    {"Enter", "\r", {0x1C, 0x9C}},
    {"lone ESC", "\x1b", {0x01, 0x81}},
    {"kitty Esc", "\x1b[27u", {0x01, 0x81}},
    {"a capital takes Shift", "A", {0x2A, 0x1E, 0x9E, 0xAA}},
    {"kitty Ctrl-Shift-a", "\x1b[97;6u", {0x1D, 0x2A, 0x1E, 0x9E, 0xAA, 0x9D}},
    {"kitty Ctrl-a", "\x1b[97;5u", {0x1D, 0x1E, 0x9E, 0x9D}},
    {"xterm Ctrl-Alt-a", "\x1b[27;7;97~", {0x1D, 0x38, 0x1E, 0x9E, 0xB8, 0x9D}},
    {"kitty keypad 0 with Num Lock on", "\x1b[57399;129u", {0x0B, 0x8B}},
    {"kitty keypad Enter", "\x1b[57414u", {0xE0, 0x1C, 0xE0, 0x9C}},
    {"kitty Ctrl-Enter", "\x1b[13;5u", {0x1D, 0x1C, 0x9C, 0x9D}},
    {"xterm modifyOtherKeys Ctrl-Enter", "\x1b[27;5;13~", {0x1D, 0x1C, 0x9C, 0x9D}},
    {"xterm modifyOtherKeys Shift-Enter", "\x1b[27;2;13~", {0x2A, 0x1C, 0x9C, 0xAA}},
    {"xterm modifyOtherKeys Ctrl-Shift-Tab", "\x1b[27;6;9~", {0x1D, 0x2A, 0x0F, 0x8F, 0xAA, 0x9D}},
    {"xterm modifyOtherKeys Ctrl-Backspace", "\x1b[27;5;127~", {0x1D, 0x0E, 0x8E, 0x9D}},
    {"kitty Alt-1", "\x1b[49;3u", {0x38, 0x02, 0x82, 0xB8}},
    {"Ctrl-Home", "\x1b[1;5H", {0x1D, 0xE0, 0x47, 0xE0, 0xC7, 0x9D}},
    {"kitty key release gives nothing", "\x1b[97;5:3u", {}},
    {"unknown sequence gives nothing", "\x1b[99;9X", {}},
};

class TerminalKeys : public ::testing::TestWithParam<KeyCase> {};

// The modifier parameter is 1 plus a bit set of Shift 1, Alt 2 and Ctrl 4. For "9;6u", 6 - 1 = 5
// gives Ctrl and Shift on Tab: 1D 2A press them, 0F 8F is Tab, and AA 9D release them in reverse
// order. A press thus carries its own break codes, which is why a reported key release must give
// nothing.
TEST_P(TerminalKeys, BecomeMakeAndBreakCodes) {
  EXPECT_EQ(CodesOf(GetParam().bytes), GetParam().codes) << GetParam().terminal;
}

INSTANTIATE_TEST_SUITE_P(Sequences, TerminalKeys, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) {
                           // googletest accepts only letters, digits and underscores in these
                           // names and needs them distinct, so the labels go through CaseName and
                           // a new label must differ from the others.
                           return pc::testing::CaseName(info.param.terminal);
                         });

TEST(TerminalInput, ASequenceSplitAcrossReadsWaitsForItsEnd) {
  TerminalInputParser parser;
  // Nothing may be reported early: "1;" could still end in any of several keys.
  EXPECT_TRUE(parser.Feed("\x1b[1;").empty());
  EXPECT_TRUE(parser.pending());
  // The same Feed finishes Ctrl-Right and goes on to the plain x after it.
  const auto events = parser.Feed("5Cx");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(std::get<HostKey>(events[0]), Named(NamedKey::kRight, mod::kCtrl));
  EXPECT_EQ(std::get<HostKey>(events[1]), Char('x'));
  EXPECT_FALSE(parser.pending());

  // Byte by byte, a kitty key and a UTF-8 character.
  std::vector<TerminalEvent> all;
  // Nine calls of one byte each must give just two events, one for the six-byte sequence and one
  // for the three-byte character.
  for (char c : std::string("\x1b[9;5u\xe2\x99\xaa")) {
    for (auto& e : parser.Feed(std::string(1, c))) all.push_back(e);
  }
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(std::get<HostKey>(all[0]), Named(NamedKey::kTab, mod::kCtrl));
  EXPECT_EQ(std::get<HostKey>(all[1]), Char(U'\u266A'));
}

TEST(TerminalInput, EscAloneIsOnlyKnownWhenNothingFollows) {
  TerminalInputParser parser;
  // ESC also begins every sequence and Alt prefix, so Feed cannot decide yet.
  EXPECT_TRUE(parser.Feed("\x1b").empty());
  EXPECT_TRUE(parser.pending());
  auto events = parser.Flush();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<HostKey>(events[0]), Named(NamedKey::kEsc));

  // An unfinished CSI introducer on its own is Alt-[; an unfinished sequence is dropped.
  parser.Feed("\x1b[");
  events = parser.Flush();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<HostKey>(events[0]), Char('[', mod::kAlt));
  parser.Feed("\x1b[1;5");
  // Flush must empty the buffer even when it reports nothing; leftovers would otherwise be joined
  // to the ESC ESC fed next to this same parser.
  EXPECT_TRUE(parser.Flush().empty());
  EXPECT_FALSE(parser.pending());

  // ESC ESC: Alt-Esc.
  parser.Feed("\x1b\x1b");
  // Both bytes were held until now because the second ESC could have begun a sequence, as in ESC
  // ESC [ A for Alt-Up.
  events = parser.Flush();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<HostKey>(events[0]), Named(NamedKey::kEsc, mod::kAlt));
}

TEST(TerminalInput, MalformedBytesAreDroppedAndParsingGoesOn) {
  TerminalInputParser parser;
  // A stray UTF-8 continuation byte, a broken lead, a CSI cut by a control byte.
  const auto events = parser.Feed(
      "\x80"
      "a\xc3(\x1b[1\x03");
  std::vector<HostKey> keys;
  for (const auto& e : events) keys.push_back(std::get<HostKey>(e));
  const std::vector<HostKey> expected = {Char('a'), Char('('), Char('c', mod::kCtrl)};
  EXPECT_EQ(keys, expected);
  // Parameters without end are not buffered forever.
  parser.Feed("\x1b[" + std::string(100, '1'));
  // A hundred digits must be past the parser's limit, so that a stream with no final byte cannot
  // hold up later keys.
  EXPECT_FALSE(parser.pending());
}

TEST(TerminalInput, RepliesToTheQueriesAreToldApartFromKeys) {
  TerminalInputParser parser;
  // Four sequences give three events. The last, with ">", is a secondary attributes reply and is
  // dropped, although it ends in the same "c" as the primary one.
  const auto events = parser.Feed("\x1b[?1u\x1b[?62;22cq\x1b[>41;330;0c");
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(std::get<KittyFlagsReply>(events[0]).flags, 1);
  EXPECT_TRUE(std::holds_alternative<DeviceAttributesReply>(events[1]));
  EXPECT_EQ(std::get<HostKey>(events[2]), Char('q'));
}

// The replies in the order they arrive, all that must be sent in answer, and the protocol settled
// on.
struct NegotiationCase {
  const char* terminal;
  std::string replies;
  std::string sent;
  KeyProtocol protocol;
};

// The attributes reply closes the question: with no kitty flags before it, modifyOtherKeys is
// chosen and later flags change nothing. Flags of 0 still count as an answer, since they show that
// the terminal knows the protocol.
const NegotiationCase kNegotiationCases[] = {
    {"kitty answers both", "\x1b[?0u\x1b[?62;c", std::string(term::kPushKittyFlags),
     KeyProtocol::kKitty},
    {"xterm answers the attributes only", "\x1b[?64;1;2;6;9;15;18;21;22c",
     std::string(term::kModifyOtherKeysOn), KeyProtocol::kModifyOtherKeys},
    {"flags after the attributes count for nothing", "\x1b[?62c\x1b[?0u",
     std::string(term::kModifyOtherKeysOn), KeyProtocol::kModifyOtherKeys},
    {"no answer yet", "", "", KeyProtocol::kAsking},
};

class Negotiation : public ::testing::TestWithParam<NegotiationCase> {};

TEST_P(Negotiation, PicksTheProtocolTheTerminalSpeaks) {
  TerminalInputParser parser;
  KeyboardNegotiation negotiation;
  std::string sent;
  // Everything returned is joined, so a second switch-on sent for a later reply would fail the
  // comparison too.
  for (const auto& e : parser.Feed(GetParam().replies)) sent += negotiation.OnReply(e);
  EXPECT_EQ(sent, GetParam().sent) << GetParam().terminal;
  EXPECT_EQ(negotiation.protocol(), GetParam().protocol) << GetParam().terminal;
}

INSTANTIATE_TEST_SUITE_P(Terminals, Negotiation, ::testing::ValuesIn(kNegotiationCases),
                         [](const auto& info) {
                           return pc::testing::CaseName(info.param.terminal);
                         });

// The expected codes come from CodesForCharacter, so this pins down the step from Unicode to the
// code page byte and not how that byte is typed.
TEST(KeyTranslation, CharactersOutsideAsciiAreTypedAsTheirCodePage437Byte) {
  // U+00E9 is 82h in code page 437; a character the PC lacks types nothing.
  EXPECT_EQ(ScanCodesFor(Char(U'\u00E9')), CodesForCharacter(0x82));
  EXPECT_TRUE(ScanCodesFor(Char(U'\u20AC')).empty());
}

}  // namespace
}  // namespace pc::host
