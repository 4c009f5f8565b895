/*
 * Checks the conversion between code page 437 bytes and Unicode in both directions: single bytes
 * to glyphs and code points, code points back to bytes, and whole strings through UTF-8. Two forms
 * run through the tests: the default one draws control bytes as pictures, while Cp437Mode::kText
 * leaves them as control codes. Literal tables pin down chosen values, and loops over all 256
 * bytes cover the rules that hold throughout. The tests share no state and can run in any order.
 */
#include "host/render/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace pc::render {
namespace {

TEST(Cp437, ControlBytesShowTheCharacterGeneratorsGlyphs) {
  const std::string expected = "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
  std::string got;
  for (int b = 0x01; b <= 0x1F; ++b) got.append(Cp437Glyph(static_cast<uint8_t>(b)));
  EXPECT_EQ(got, expected);
  EXPECT_EQ(Cp437Glyph(0x7F), "⌂");
}

TEST(Cp437, SpotChecksInEveryRange) {
  struct Case {
    uint8_t byte;
    const char* glyph;
  };
  const Case cases[] = {
      {0x00, " "}, {0x20, " "}, {0x30, "0"}, {0x41, "A"},      {0x5C, "\\"}, {0x7E, "~"},
      {0x80, "Ç"}, {0x81, "ü"}, {0x8E, "Ä"}, {0x9B, "¢"},      {0x9E, "₧"},  {0x9F, "ƒ"},
      {0xA8, "¿"}, {0xA9, "⌐"}, {0xAE, "«"}, {0xB0, "░"},      {0xB2, "▓"},  {0xB3, "│"},
      {0xBA, "║"}, {0xBF, "┐"}, {0xC4, "─"}, {0xC5, "┼"},      {0xC9, "╔"},  {0xCD, "═"},
      {0xD8, "╪"}, {0xDB, "█"}, {0xDF, "▀"}, {0xE0, "α"},      {0xE1, "ß"},  {0xE6, "µ"},
      {0xEA, "Ω"}, {0xEE, "ε"}, {0xF0, "≡"}, {0xF8, "°"},      {0xF9, "∙"},  {0xFA, "·"},
      {0xFB, "√"}, {0xFC, "ⁿ"}, {0xFE, "■"}, {0xFF, "\u00A0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp437Glyph(c.byte), c.glyph) << "byte " << int{c.byte};
  }
}

TEST(Cp437, ScreenGlyphsAreSingleSafeCodePoints) {
  std::set<std::string> seen;
  for (int b = 0; b < 256; ++b) {
    const std::string glyph(Cp437Glyph(static_cast<uint8_t>(b)));
    ASSERT_FALSE(glyph.empty());
    for (const char c : glyph) {
      const auto u = static_cast<uint8_t>(c);
      // Compared as unsigned values, so the parts of multi-byte sequences (80h and up) pass and
      // only ASCII controls and DEL fail; a terminal would act on one of those instead of drawing
      // it.
      EXPECT_TRUE(u >= 0x20 && u != 0x7F) << "byte " << b << " glyph has " << int{u};
    }
    // One code point: a lead byte followed only by continuation bytes.
    for (size_t i = 1; i < glyph.size(); ++i) {
      EXPECT_EQ(static_cast<uint8_t>(glyph[i]) & 0xC0, 0x80) << "byte " << b;
    }
    // UTF-8 spends one byte exactly on the code points below 80h, so both sides must agree: 'A'
    // gives true and true, Ç (U+00C7, two bytes) false and false.
    EXPECT_EQ(Cp437CodePoint(static_cast<uint8_t>(b)) < 0x80, glyph.size() == 1);
    // 00h and 20h are both drawn as a blank, so 00h stays out of the set; the other 255 glyphs
    // must differ, or the way back to a byte would be ambiguous.
    if (b != 0x00) {
      EXPECT_TRUE(seen.insert(glyph).second) << "byte " << b << " repeats";
    }
  }
}

TEST(Cp437, EveryByteRoundTripsThroughItsCodePoint) {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    EXPECT_EQ(Cp437FromCodePoint(Cp437CodePoint(byte, Cp437Mode::kText)), byte) << b;
    // 00h is drawn as a blank, which reads back as the space.
    const uint8_t screen_back = b == 0x00 ? 0x20 : byte;
    EXPECT_EQ(Cp437FromCodePoint(Cp437CodePoint(byte)), screen_back) << b;
  }
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(all, Cp437Mode::kText)), all);
  EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(all.substr(1))), all.substr(1));
}

TEST(Cp437, TextFormKeepsControlCodes) {
  EXPECT_EQ(Cp437ToUtf8("A\tB\r\n\x1a\x7f\x81", Cp437Mode::kText), "A\tB\r\n\x1a\x7fü");
  EXPECT_EQ(Cp437ToUtf8("A\tB\r\n\x1a\x7f\x81"), "A○B♪◙→⌂ü");
  EXPECT_EQ(Cp437CodePoint(0x0D, Cp437Mode::kText), U'\r');
  EXPECT_EQ(Cp437CodePoint(0x0D), U'\u266A');
}

TEST(Cp437, ReverseAcceptsBothFormsAndLookAlikes) {
  struct Case {
    char32_t code_point;
    uint8_t byte;
  };
  // Several code points may lead to one byte although the byte leads to just one of them in each
  // form: β and ß both give E1h, which is drawn as ß.
  const Case cases[] = {
      {U'\u263A', 0x01}, {U'\u0001', 0x01}, {U'\r', 0x0D},     {U'\u266A', 0x0D},
      {U'\u2302', 0x7F}, {U'\u007F', 0x7F}, {U' ', 0x20},      {U'\u00A0', 0xFF},
      {U'\u00DF', 0xE1}, {U'\u03B2', 0xE1}, {U'\u03A9', 0xEA}, {U'\u2126', 0xEA},
      {U'\u00B5', 0xE6}, {U'\u03BC', 0xE6}, {U'\u2588', 0xDB}, {U'\u00C7', 0x80},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp437FromCodePoint(c.code_point), c.byte) << std::hex << int(c.code_point);
  }
  for (const char32_t none : {U'\u20AC', U'\u00C0', U'\u4E2D', U'\U0001F600', U'\u2603'}) {
    EXPECT_EQ(Cp437FromCodePoint(none), std::nullopt) << std::hex << int(none);
  }
}

TEST(Cp437, DecodingReplacesWhatHasNoByte) {
  struct Case {
    std::string utf8;
    std::string bytes;
  };
  // The number of marks shows how much of the input one error uses up. A sequence that is cut
  // short or out of range costs one mark as a whole. Some literals are split because a hex escape
  // would take a following b or e as one more digit.
  const Case cases[] = {
      {"Grüße €5",
       "Gr\x81\xE1"
       "e ?5"},
      {"a\x80"
       "b",
       "a?b"},                // lone continuation byte
      {"a\xC3", "a?"},        // truncated sequence
      {"\xC3(", "?("},        // lead byte without its continuation
      {"\xC0\xAF", "??"},     // overlong form of '/': C0h starts nothing, AFh is stray
      {"\xE0\x80\xAF", "?"},  // overlong in three bytes
      {"\xED\xA0\x80"
       "x",
       "?x"},                       // surrogate
      {"\xF4\x90\x80\x80", "?"},    // above U+10FFFF
      {"\xF0\x9F\x98\x80!", "?!"},  // a valid code point with no byte
      {"╔═╗", "\xC9\xCD\xBB"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToCp437(c.utf8), c.bytes) << c.utf8;
  EXPECT_EQ(Utf8ToCp437("€", '_'), "_");
}

}  // namespace
}  // namespace pc::render
