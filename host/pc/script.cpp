/*
 * Turns the text of a headless script into steps to carry out, or into one error that names the
 * bad line. ParseScript cuts the text into lines, Tokenize splits a line into words, and
 * ParseCommand looks the first word up in a table whose parser checks the rest and builds the
 * command. Failures travel upwards as the std::string side of a variant, and the first one ends
 * the parse. Quoted text stays escaped in its token until Unescape builds its code page 437 and
 * UTF-8 forms side by side.
 */
#include "host/pc/script.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <utility>

#include "host/render/cp437.h"
#include "host/render/utf8.h"
#include "pc/keys.h"

namespace pc::host {

namespace {

constexpr char kQuote = '"';
constexpr char kBackslash = '\\';
constexpr char kComment = '#';

namespace escape_byte {
constexpr char kBell = 0x07;
constexpr char kBackspace = 0x08;
constexpr char kEsc = 0x1B;
constexpr char kNul = 0x00;
}  // namespace escape_byte

// A duration bigger than this is a typo: two days of virtual time, past a midnight
// roll-over, run in about a second at an idle prompt; a year would take minutes.
constexpr uint64_t kMaxDurationHours = 48;
// 172,800,000 ms, the cap for all three units that ParseDuration accepts.
constexpr uint64_t kMaxDurationMs = uint64_t{1000} * 60 * 60 * kMaxDurationHours;

// Carriage return counts as blank, so a script with CRLF line ends parses like one with LF:
// ParseScript cuts at the newline and the '\r' left over is skipped.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// The flag matters to the parsers: key f1 is accepted and key "f1" is not, while "" is a real
// argument whose text is empty.
struct Token {
  bool quoted = false;
  std::string text;  // a bare word, or a quoted string's body with escapes still in it
};

// Splits a line into bare words and quoted strings; stops at a comment.
std::variant<std::vector<Token>, std::string> Tokenize(std::string_view line) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (true) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    // '#' is tested only where a token could begin, so it stays part of a bare word such as a#b.
    if (i >= line.size() || line[i] == kComment) return tokens;
    if (line[i] == kQuote) {
      // j steps over a backslash together with the character after it, so \" does not end the
      // text. A backslash at the very end of the line pushes j past the end, which the check below
      // reports as a missing quote.
      size_t j = i + 1;
      while (j < line.size() && line[j] != kQuote) j += line[j] == kBackslash ? 2 : 1;
      if (j >= line.size()) return std::string("the quoted text has no closing quote");
      tokens.push_back(Token{true, std::string(line.substr(i + 1, j - i - 1))});
      i = j + 1;
      // Without this check "a"b would pass as two arguments. A comment may still touch the quote.
      if (i < line.size() && !IsBlank(line[i]) && line[i] != kComment) {
        return std::string("a space must follow the closing quote");
      }
      continue;
    }
    // A quote inside a bare word is an ordinary character: the word runs to the next blank.
    size_t j = i;
    while (j < line.size() && !IsBlank(line[j])) ++j;
    tokens.push_back(Token{false, std::string(line.substr(i, j - i))});
    i = j;
  }
}

std::optional<int> HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

// UTF-8 text from the script, checked, as code points.
std::optional<std::vector<char32_t>> DecodeUtf8(std::string_view s) {
  std::vector<char32_t> out;
  while (!s.empty()) {
    const render::utf8::Decoded d = render::utf8::DecodeFirst(s);
    // One malformed sequence rejects the whole text, so no partial result gets out.
    if (d.status != render::utf8::Status::kOk) return std::nullopt;
    out.push_back(d.code_point);
    s.remove_prefix(d.length);
  }
  return out;
}

// Appends literal UTF-8 text to both forms; the error when it cannot be.
std::optional<std::string> AppendLiteral(std::string_view run, ScriptText& text,
                                         std::optional<std::string>& unmapped) {
  // Decoding comes first, so an invalid run leaves both forms untouched.
  const auto points = DecodeUtf8(run);
  if (!points) return std::string("the text is not valid UTF-8");
  text.utf8.append(run);
  for (char32_t cp : *points) {
    const auto b = render::Cp437FromCodePoint(cp);
    // A character without a code page 437 byte is no error yet: '?' holds its place in cp437 and
    // the first such character is remembered for the caller to judge. QuotedArg refuses it for
    // type and wait-for, while echo prints the UTF-8 form and accepts it.
    if (!b && !unmapped) {
      std::string glyph;
      render::utf8::Append(cp, glyph);
      unmapped = glyph;
    }
    text.cp437.push_back(static_cast<char>(b.value_or('?')));
  }
  return std::nullopt;
}

struct Unescaped {
  ScriptText text;
  std::optional<std::string> unmapped;  // the first character code page 437 lacks
};

// Literal characters gather in run and are decoded together, since one UTF-8 character may span
// several bytes. Escapes stand for single code page 437 bytes and go in through append_byte. Both
// paths write to the two forms in step, so cp437 and utf8 hold the same characters in the same
// order.
std::variant<Unescaped, std::string> Unescape(std::string_view body) {
  Unescaped u;
  std::string run;
  auto flush = [&]() -> std::optional<std::string> {
    auto error = AppendLiteral(run, u.text, u.unmapped);
    run.clear();
    return error;
  };
  // The byte is taken as a code page 437 value, so an escape cannot set unmapped.
  auto append_byte = [&](char b) {
    u.text.cp437.push_back(b);
    u.text.utf8.append(render::Cp437ToUtf8(std::string_view(&b, 1), render::Cp437Mode::kText));
  };
  for (size_t i = 0; i < body.size(); ++i) {
    if (body[i] != kBackslash) {
      run.push_back(body[i]);
      continue;
    }
    // Pending literals must go out before the escape adds its byte, or the order would change: in
    // ab\rc, ab is written first, then the carriage return, then c.
    if (auto error = flush()) return *error;
    // Tokenize cannot deliver such a body, as the backslash would have swallowed the closing
    // quote, but UnescapeScriptText passes its argument in directly.
    if (i + 1 >= body.size()) return std::string("the text ends in a lone backslash");
    const char e = body[++i];
    switch (e) {
      case 'r':
        append_byte('\r');
        break;
      case 'n':
        append_byte('\n');
        break;
      case 't':
        append_byte('\t');
        break;
      case 'a':
        append_byte(escape_byte::kBell);
        break;
      case 'b':
        append_byte(escape_byte::kBackspace);
        break;
      case 'e':
        append_byte(escape_byte::kEsc);
        break;
      case '0':
        append_byte(escape_byte::kNul);
        break;
      case '\\':
      case '"':
      case '\'':
        append_byte(e);
        break;
      case 'x': {
        // Exactly two digits are read, and neither lookup goes past the end of the body. \x1B
        // gives 1 * 16 + 11 = 27; a third hexadecimal digit would be literal text.
        const auto hi = i + 1 < body.size() ? HexDigit(body[i + 1]) : std::nullopt;
        const auto lo = i + 2 < body.size() ? HexDigit(body[i + 2]) : std::nullopt;
        if (!hi || !lo) return std::string("\\x needs two hexadecimal digits");
        append_byte(static_cast<char>(*hi * 16 + *lo));
        i += 2;
        break;
      }
      default:
        // Not an escape: the backslash stands for itself, so "C:\>" means C:\>.
        run.push_back(kBackslash);
        // e goes into run because it may be the first byte of a longer UTF-8 character whose other
        // bytes are still to come.
        run.push_back(e);
        break;
    }
  }
  // Literals after the last escape are still waiting in run.
  if (auto error = flush()) return *error;
  return u;
}

// At most four digits keep the value within 16 bits: 0049 gives 4 * 16 + 9 = 73. A sign or a 0x
// prefix is refused.
std::optional<uint16_t> ParseHexWord(std::string_view s) {
  if (s.empty() || s.size() > 4) return std::nullopt;
  uint16_t v = 0;
  for (char c : s) {
    const auto d = HexDigit(c);
    if (!d) return std::nullopt;
    v = static_cast<uint16_t>(v * 16 + *d);
  }
  return v;
}

// Decimal unless 0x is followed by something: 0x10 gives 16, 010 gives 10, and a bare 0x is read
// as decimal and fails at the x.
std::optional<uint64_t> ParseCount(std::string_view s) {
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  uint64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  // Overflow sets ec, and trailing characters leave end short, so 12k is refused instead of being
  // read as 12.
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

// Each command's parser gets the tokens after the command word.
using Args = std::vector<Token>;
using CommandResult = std::variant<ScriptCommand, std::string>;

// A missing argument and an unquoted one give the same error, so i may lie past the end of args.
std::variant<ScriptText, std::string> QuotedArg(const Args& args, size_t i, bool needs_cp437) {
  if (i >= args.size() || !args[i].quoted) return std::string("expects a quoted text");
  auto u = Unescape(args[i].text);
  if (auto* error = std::get_if<std::string>(&u)) return *error;
  auto& text = std::get<Unescaped>(u);
  if (needs_cp437 && text.unmapped) {
    return "'" + *text.unmapped + "' has no code page 437 character";
  }
  return text.text;
}

std::string ArgCountError(std::string_view usage) {
  return "usage: " + std::string(usage);
}

CommandResult ParseType(const Args& args) {
  if (args.size() != 1) return ArgCountError("type \"TEXT\"");
  auto text = QuotedArg(args, 0, true);
  if (auto* error = std::get_if<std::string>(&text)) return *error;
  return TypeCommand{std::get<ScriptText>(text)};
}

CommandResult ParseKey(const Args& args) {
  if (args.size() != 1 || args[0].quoted) return ArgCountError("key NAME (e.g. key ctrl+tab)");
  // The chord is parsed here just to reject a bad name before the run; the command keeps the text,
  // which the runner hands to the driver.
  if (!ParseKeyChord(args[0].text)) return "unknown key '" + args[0].text + "'";
  return KeyCommand{args[0].text};
}

CommandResult ParseWait(const Args& args) {
  if (args.size() != 1 || args[0].quoted)
    return ArgCountError("wait DURATION (500ms, 3s, 36ticks)");
  const auto d = ParseDuration(args[0].text);
  if (!d)
    return "bad duration '" + args[0].text + "' (use 500ms, 3s or 36ticks; at most " +
           std::to_string(kMaxDurationHours) + " hours)";
  return WaitCommand{*d};
}

CommandResult ParseWaitFor(const Args& args) {
  if (args.empty() || args.size() > 2) return ArgCountError("wait-for \"TEXT\" [DURATION]");
  auto text = QuotedArg(args, 0, true);
  if (auto* error = std::get_if<std::string>(&text)) return *error;
  // "" passes QuotedArg, so emptiness needs a test of its own.
  if (std::get<ScriptText>(text).cp437.empty()) return std::string("the text to wait for is empty");
  PitTicks limit = kDefaultWaitForLimit;
  if (args.size() == 2) {
    const auto d = args[1].quoted ? std::nullopt : ParseDuration(args[1].text);
    if (!d)
      return "bad duration '" + args[1].text + "' (use 500ms, 3s or 36ticks; at most " +
             std::to_string(kMaxDurationHours) + " hours)";
    limit = *d;
  }
  return WaitForCommand{std::get<ScriptText>(text), limit};
}

CommandResult ParseScreen(const Args& args) {
  if (args.empty()) return ScreenCommand{false};
  if (args.size() == 1 && !args[0].quoted && args[0].text == "ansi") return ScreenCommand{true};
  return ArgCountError("screen [ansi]");
}

CommandResult ParsePeek(const Args& args) {
  if (args.size() != 2 || args[0].quoted || args[1].quoted) {
    return ArgCountError("peek SEG:OFF COUNT (e.g. peek 0040:0049 1)");
  }
  const std::string& address = args[0].text;
  // A second colon ends up in the offset part and fails there, as ':' is no hexadecimal digit.
  const size_t colon = address.find(':');
  const auto seg = colon == std::string::npos
                       ? std::nullopt
                       : ParseHexWord(std::string_view(address).substr(0, colon));
  const auto off = colon == std::string::npos
                       ? std::nullopt
                       : ParseHexWord(std::string_view(address).substr(colon + 1));
  if (!seg || !off) return "bad address '" + address + "' (hexadecimal SEG:OFF, e.g. 0040:0049)";
  const auto count = ParseCount(args[1].text);
  // The range is checked on the 64-bit value, before the cast below could cut a huge count down to
  // an acceptable one.
  if (!count || *count == 0 || *count > kMaxPeekCount) {
    return "bad count '" + args[1].text + "' (1 to " + std::to_string(kMaxPeekCount) + ")";
  }
  return PeekCommand{FarPtr(*seg, *off), static_cast<uint32_t>(*count)};
}

// The caller hands in the finished command, which comes back unchanged if nothing follows the
// command word.
CommandResult ParseNoArgs(const Args& args, ScriptCommand command) {
  if (!args.empty()) return std::string("takes no arguments");
  return command;
}

CommandResult ParseEcho(const Args& args) {
  if (args.size() != 1) return ArgCountError("echo \"TEXT\"");
  auto text = QuotedArg(args, 0, false);
  if (auto* error = std::get_if<std::string>(&text)) return *error;
  return EchoCommand{std::get<ScriptText>(text)};
}

CommandResult ParseCommand(const Token& word, const Args& args) {
  if (word.quoted) return std::string("a line must start with a command, not a quoted text");
  using Parser = CommandResult (*)(const Args&);
  // The array length is written out and the error text below lists the names by hand, so a new
  // command means changing both besides adding its row. The lambdas capture nothing, which lets
  // them convert to the plain function pointer type.
  static const std::array<std::pair<std::string_view, Parser>, 9> kCommands = {{
      {"type", ParseType},
      {"key", ParseKey},
      {"wait", ParseWait},
      {"wait-for", ParseWaitFor},
      {"screen", ParseScreen},
      {"peek", ParsePeek},
      {"speaker", [](const Args& a) { return ParseNoArgs(a, SpeakerCommand{}); }},
      {"echo", ParseEcho},
      {"poweroff", [](const Args& a) { return ParseNoArgs(a, PoweroffCommand{}); }},
  }};
  for (const auto& [name, parse] : kCommands) {
    if (word.text != name) continue;
    CommandResult result = parse(args);
    if (auto* error = std::get_if<std::string>(&result)) return word.text + ": " + *error;
    return result;
  }
  return "unknown command '" + word.text +
         "' (commands: type, key, wait, wait-for, screen, peek, speaker, echo, poweroff)";
}

}  // namespace

std::optional<PitTicks> ParseDuration(std::string_view text) {
  size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  // A unit alone, a sign or a leading blank gives no digits and is refused.
  if (digits == 0) return std::nullopt;
  uint64_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + digits, n);
  if (ec != std::errc() || end != text.data() + digits) return std::nullopt;
  const std::string_view unit = text.substr(digits);
  uint64_t ms = 0;
  if (unit == "ms") {
    ms = n;
  } else if (unit == "s") {
    // Compared before multiplying, so a huge count cannot wrap round to a small one: 172800s
    // passes and 172801s is refused.
    if (n > kMaxDurationMs / 1000) return std::nullopt;
    ms = n * 1000;
  } else if (unit == "ticks") {
    // The cap is converted to whole BIOS ticks, rounded down, so the product below stays within
    // it. This unit returns directly because a BIOS tick is not a whole number of milliseconds.
    if (n > TicksFromMilliseconds(kMaxDurationMs) / kTicksPerBiosTick) return std::nullopt;
    return n * kTicksPerBiosTick;
  } else {
    return std::nullopt;
  }
  if (ms > kMaxDurationMs) return std::nullopt;
  return TicksFromMilliseconds(ms);
}

// Ignores the unmapped character that Unescape reports: it is no error here and stands as '?' in
// cp437.
std::variant<ScriptText, std::string> UnescapeScriptText(std::string_view body) {
  auto u = Unescape(body);
  if (auto* error = std::get_if<std::string>(&u)) return *error;
  return std::get<Unescaped>(u).text;
}

ParsedScript ParseScript(std::string_view text) {
  ParsedScript script;
  int line_number = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    // Steps past the newline. A last line without one puts at beyond the text, which ends the
    // loop, and a final newline adds no empty line.
    at = end + 1;
    // Counted before a line can be skipped, so blank and comment lines keep their place in the
    // numbering.
    ++line_number;
    auto fail = [&](std::string message) {
      // Steps already parsed are dropped, so a script with an error cannot be run in part.
      script.steps.clear();
      script.error = ScriptError{line_number, std::string(line), std::move(message)};
    };
    auto tokens = Tokenize(line);
    if (auto* error = std::get_if<std::string>(&tokens)) {
      fail(*error);
      return script;
    }
    auto& words = std::get<std::vector<Token>>(tokens);
    if (words.empty()) continue;
    const Args args(words.begin() + 1, words.end());
    auto command = ParseCommand(words[0], args);
    if (auto* error = std::get_if<std::string>(&command)) {
      fail(*error);
      return script;
    }
    // A copy of its own, so the step does not depend on text staying alive; the runner prints it
    // when the step fails. Trimming also removes a '\r' that would disturb that message.
    std::string source(line);
    while (!source.empty() && IsBlank(source.back())) source.pop_back();
    script.steps.push_back(
        ScriptStep{line_number, std::move(source), std::get<ScriptCommand>(command)});
  }
  return script;
}

}  // namespace pc::host
