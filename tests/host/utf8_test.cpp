/*
 * Checks the UTF-8 encoder and decoder against byte strings written out by hand: the first and
 * last code point of each encoded length, malformed forms and truncated ends. DecodeFirst tells
 * kOk, kInvalid and kIncomplete apart and gives a length by which the caller can move on. Decode
 * instead keeps its place in a position owned by the caller and reports both kinds of failure as
 * an empty optional.
 */
#include "host/render/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace pc::render::utf8 {
namespace {

TEST(Utf8, EncodesAndDecodesTheEdgesOfEveryLength) {
  struct Case {
    char32_t code_point;
    std::string bytes;
  };
  // U+0000 is built from a count because the literal "\0" would convert to an empty string.
  const Case cases[] = {
      {0x00, std::string(1, '\0')},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xD7FF, "\xED\x9F\xBF"},  // just below the surrogates
      {0xE000, "\xEE\x80\x80"},  // just above them
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Encode(c.code_point).view(), c.bytes) << std::hex << uint32_t{c.code_point};
    // The trailing x shows that decoding stops at the end of the sequence: for U+0800 the input
    // has four bytes and the length must still be 3.
    const Decoded d = DecodeFirst(c.bytes + "x");
    EXPECT_EQ(d.status, Status::kOk) << c.bytes;
    EXPECT_EQ(d.code_point, c.code_point) << c.bytes;
    EXPECT_EQ(d.length, c.bytes.size()) << c.bytes;
  }
}

TEST(Utf8, AppendAddsEachLength) {
  std::string out;
  // These take 1, 2, 3 and 4 bytes, so out must grow to 10 bytes with the earlier ones kept.
  for (const char32_t cp : {U'A', U'\u00E9', U'\u2591', U'\U0001F600'}) Append(cp, out);
  EXPECT_EQ(out, "Aé░😀");
}

TEST(Utf8, ReportsWhatIsInvalidAndHowMuchToSkip) {
  struct Case {
    const char* what;
    std::string bytes;
    Status status;
    size_t length;
  };
  const Case cases[] = {
      {"lone continuation", "\x80z", Status::kInvalid, 1},
      {"C0h starts only overlong forms", "\xC0\xAF", Status::kInvalid, 1},
      {"C1h likewise", "\xC1\xBF", Status::kInvalid, 1},
      {"F5h starts only code points past U+10FFFF", "\xF5\x80\x80\x80", Status::kInvalid, 1},
      {"FFh", "\xFF", Status::kInvalid, 1},
      // The byte that breaks a sequence is not taken with it: it may start the next one.
      {"lead before ASCII", "\xC3(", Status::kInvalid, 1},
      {"break after two bytes", "\xE2\x94\x1B[", Status::kInvalid, 2},
      {"overlong in three bytes", "\xE0\x80\xAF", Status::kInvalid, 3},
      {"overlong in four bytes", "\xF0\x8F\xBF\xBF", Status::kInvalid, 4},
      {"high surrogate", "\xED\xA0\x80", Status::kInvalid, 3},
      {"low surrogate", "\xED\xBF\xBF", Status::kInvalid, 3},
      {"past U+10FFFF", "\xF4\x90\x80\x80", Status::kInvalid, 4},
      // A start whose end has not come yet can wait for it.
      {"two of three bytes", "\xE2\x94", Status::kIncomplete, 2},
      {"lead alone", "\xF0", Status::kIncomplete, 1},
  };
  for (const Case& c : cases) {
    const Decoded d = DecodeFirst(c.bytes);
    EXPECT_EQ(d.status, c.status) << c.what;
    EXPECT_EQ(d.length, c.length) << c.what;
  }
}

TEST(Utf8, DecodeMovesPastWhatItReadAndEndsAtATruncatedTail) {
  // One byte, a two-byte sequence, a stray 80h and two bytes of a three-byte sequence: pos goes 0,
  // 1, 3, 4, 6.
  const std::string text = "a\xC3\xA9\x80\xE2\x96";
  size_t pos = 0;
  EXPECT_EQ(Decode(text, pos), U'a');
  EXPECT_EQ(Decode(text, pos), U'\u00E9');
  EXPECT_EQ(pos, 3u);
  EXPECT_EQ(Decode(text, pos), std::nullopt);  // the stray continuation byte
  EXPECT_EQ(pos, 4u);
  EXPECT_EQ(Decode(text, pos), std::nullopt);  // cut short: nothing is left to read
  EXPECT_EQ(pos, text.size());
}

}  // namespace
}  // namespace pc::render::utf8
