/*
 * Checks how script text becomes a list of typed steps, or a single error with a line number and a
 * reason. Whole scripts go through ParseScript, while durations and quoted text are also tested
 * directly through ParseDuration and UnescapeScriptText. The tables pair an input with its
 * expected result, and a failing row prints its input. The parser works on text alone, so no
 * machine is needed.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/pc/script.h"

namespace pc::host {
namespace {

TEST(ScriptParse, ReadsEveryCommandWithItsArguments) {
  const ParsedScript s = ParseScript(
      "# a comment line\n"
      "type \"dir\\r\"   # trailing comment\n"
      "\n"
      "key ctrl+tab\n"
      "wait 500ms\n"
      "wait-for \"C:\\\\>\"\n"
      "wait-for \"#1\" 3s\n"
      "screen\n"
      "screen ansi\n"
      "peek 0040:0049 1\n"
      "speaker\n"
      "echo \"done\"\r\n"
      "poweroff\n");
  ASSERT_FALSE(s.error) << s.error->message;
  // Thirteen lines give eleven steps, as the comment line and the blank line produce none.
  ASSERT_EQ(s.steps.size(), 11u);
  EXPECT_EQ(s.steps[0].line, 2);
  EXPECT_EQ(std::get<TypeCommand>(s.steps[0].command).text.cp437, "dir\r");
  // The source is kept as written, with its escapes and trailing comment, for use in messages.
  EXPECT_EQ(s.steps[0].source, "type \"dir\\r\"   # trailing comment");
  EXPECT_EQ(std::get<KeyCommand>(s.steps[1].command).chord, "ctrl+tab");
  EXPECT_EQ(std::get<WaitCommand>(s.steps[2].command).duration, TicksFromMilliseconds(500));
  const auto& prompt = std::get<WaitForCommand>(s.steps[3].command);
  EXPECT_EQ(prompt.text.cp437, "C:\\>");
  // A wait-for without a duration takes the default limit.
  EXPECT_EQ(prompt.limit, kDefaultWaitForLimit);
  const auto& hash = std::get<WaitForCommand>(s.steps[4].command);
  EXPECT_EQ(hash.text.cp437, "#1");  // '#' inside quotes is text
  EXPECT_EQ(hash.limit, TicksFromSeconds(3));
  EXPECT_FALSE(std::get<ScreenCommand>(s.steps[5].command).ansi);
  EXPECT_TRUE(std::get<ScreenCommand>(s.steps[6].command).ansi);
  const auto& peek = std::get<PeekCommand>(s.steps[7].command);
  EXPECT_EQ(peek.at, FarPtr(0x0040, 0x0049));
  EXPECT_EQ(peek.count, 1u);
  EXPECT_TRUE(std::holds_alternative<SpeakerCommand>(s.steps[8].command));
  // This line ends in CR LF, and the CR must not be taken for an argument after the closing quote.
  EXPECT_EQ(std::get<EchoCommand>(s.steps[9].command).text.utf8, "done");
  EXPECT_TRUE(std::holds_alternative<PoweroffCommand>(s.steps[10].command));
  EXPECT_EQ(s.steps[10].line, 13);
}

// An empty ticks means that the text has to be refused.
struct DurationCase {
  const char* text;
  std::optional<PitTicks> ticks;
};

// A duration is a whole number followed directly by its unit. The limit is 48 * 3600 = 172800
// seconds, so one second or one millisecond more is refused. At about 18.2 BIOS ticks a second,
// 4000000 ticks are some 61 hours and too long as well. The twenty-digit number does not fit in 64
// bits, so it must be refused instead of wrapping to a small value.
const DurationCase kDurations[] = {
    {"500ms", TicksFromMilliseconds(500)},
    {"3s", TicksFromSeconds(3)},
    {"0ms", 0},
    {"36ticks", 36 * kTicksPerBiosTick},
    {"1ticks", kTicksPerBiosTick},
    {"5", std::nullopt},
    {"ms", std::nullopt},
    {"1.5s", std::nullopt},
    {"-1s", std::nullopt},
    {"3 s", std::nullopt},
    {"2min", std::nullopt},
    {"99999999999999999999s", std::nullopt},
    // At most 48 hours, in any unit.
    {"172800s", TicksFromSeconds(172800)},
    {"172801s", std::nullopt},
    {"172800001ms", std::nullopt},
    {"10000000s", std::nullopt},
    {"4000000ticks", std::nullopt},
};

TEST(ScriptParse, DurationsAreMillisecondsSecondsOrBiosTicks) {
  for (const auto& c : kDurations) EXPECT_EQ(ParseDuration(c.text), c.ticks) << c.text;
}

// The body is what stands between the quotes in a script. It yields two forms: cp437 for the PC
// and utf8 for printing on the host.
struct EscapeCase {
  const char* body;
  std::string cp437;
  std::string utf8;
};

// C++ halves the backslashes first: the second row is \t\\\" in the script and gives a tab, a
// backslash and a quote. Both spellings of the DOS prompt, with one backslash or two, end up the
// same.
const EscapeCase kEscapes[] = {
    {"a\\r", "a\r", "a\r"},
    {"\\t\\\\\\\"", "\t\\\"", "\t\\\""},
    {"\\x41\\x0d", "A\r", "A\r"},
    // A \x byte is code page 437: 82h prints as U+00E9, and typed as it is.
    {"\\x82", "\x82", "\xC3\xA9"},
    // Script text is UTF-8: U+00E9 becomes 82h for the PC, box drawing C4h.
    {"\xC3\xA9\xE2\x94\x80", "\x82\xC4", "\xC3\xA9\xE2\x94\x80"},
    {"\\e[", "\x1b[", "\x1b["},
    // A backslash before anything else is itself: the DOS prompt reads "C:\>".
    {"C:\\>", "C:\\>", "C:\\>"},
    {"C:\\\\>", "C:\\>", "C:\\>"},
};

TEST(ScriptParse, TextEscapesGiveCodePage437BytesAndUtf8ForPrinting) {
  for (const auto& c : kEscapes) {
    const auto text = UnescapeScriptText(c.body);
    // Stops here on an error result, because std::get would throw on the wrong alternative.
    ASSERT_TRUE(std::holds_alternative<ScriptText>(text)) << c.body;
    EXPECT_EQ(std::get<ScriptText>(text).cp437, c.cp437) << c.body;
    EXPECT_EQ(std::get<ScriptText>(text).utf8, c.utf8) << c.body;
  }
}

struct BadLineCase {
  std::string script;
  int line;
  const char* message_part;
};

// Each message part is a fragment, so the wording around it may change freely. In the "end" row
// the backslash escapes the last quote, which leaves the text open. Offset 12345 has five
// hexadecimal digits and does not fit in 16 bits.
const BadLineCase kBadLines[] = {
    {"echo \"ok\"\nfrobnicate\n", 2, "unknown command 'frobnicate'"},
    {"type dir\n", 1, "type: expects a quoted text"},
    {"type \"dir\n", 1, "no closing quote"},
    {"type \"a\" \"b\"\n", 1, "usage"},
    {"type \"a\"b\n", 1, "space must follow"},
    {"type \"\\x4\"\n", 1, "two hexadecimal digits"},
    {"type \"end\\\"\n", 1, "no closing quote"},
    {"type \"\xE2\x82\xAC\"\n", 1, "'\xE2\x82\xAC' has no code page 437 character"},
    {"type \"\xFF\"\n", 1, "not valid UTF-8"},
    {"\n\nkey ctrl+nosuchkey\n", 3, "unknown key 'ctrl+nosuchkey'"},
    {"key\n", 1, "usage: key NAME"},
    {"wait\n", 1, "usage: wait DURATION"},
    {"wait 10\n", 1, "bad duration '10'"},
    {"wait-for \"x\" soon\n", 1, "bad duration 'soon'"},
    {"wait-for \"\"\n", 1, "empty"},
    {"screen html\n", 1, "usage: screen [ansi]"},
    {"peek 0040:0049\n", 1, "usage: peek"},
    {"peek 40h 1\n", 1, "bad address '40h'"},
    {"peek 0040:12345 1\n", 1, "bad address"},
    {"peek 0040:0049 0\n", 1, "bad count '0'"},
    {"peek 0040:0049 many\n", 1, "bad count"},
    {"speaker now\n", 1, "speaker: takes no arguments"},
    {"echo hello\n", 1, "echo: expects a quoted text"},
    {"poweroff 1\n", 1, "takes no arguments"},
    {"\"type\"\n", 1, "must start with a command"},
};

TEST(ScriptParse, ABadLineIsReportedWithItsNumberAndWhy) {
  for (const auto& c : kBadLines) {
    const ParsedScript s = ParseScript(c.script);
    ASSERT_TRUE(s.error) << c.script;
    EXPECT_EQ(s.error->line, c.line) << c.script;
    EXPECT_NE(s.error->message.find(c.message_part), std::string::npos)
        << c.script << " gave: " << s.error->message;
    // Holds even for the first row, where a good echo comes before the bad line: a script with an
    // error yields no steps at all.
    EXPECT_TRUE(s.steps.empty());
  }
}

TEST(ScriptParse, AnEmptyScriptOrOnlyCommentsHasNoSteps) {
  for (const char* text : {"", "\n\n", "# nothing\n   # still nothing", "\t \r\n"}) {
    const ParsedScript s = ParseScript(text);
    EXPECT_FALSE(s.error) << text;
    EXPECT_TRUE(s.steps.empty()) << text;
  }
}

}  // namespace
}  // namespace pc::host
