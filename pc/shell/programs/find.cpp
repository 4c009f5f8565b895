// FIND: the lines of files (or of standard input) that hold a text.
//
//   FIND [/V] [/C] [/N] [/I] "text" [file...]
//
// /V the lines without the text, /C only how many lines, /N each line with its number in
// brackets, /I without regard to case. For each file a heading "---------- NAME" comes
// first. Exit code 0 when a line was found, 1 when none was, 2 for an error.
#include <algorithm>
#include <cctype>
#include <limits>
#include <string>
#include <vector>

#include "pc/shell/dos_path.h"
#include "pc/shell/programs/program_support.h"
#include "pc/shell/programs/z_programs.h"
#include "pc/shell/shell_syntax.h"

namespace pc::shell {

namespace {

constexpr uint8_t kFound = 0;
constexpr uint8_t kNoneFound = 1;
constexpr uint8_t kError = 2;

struct Options {
  bool invert = false;
  bool count = false;
  bool numbers = false;
  bool ignore_case = false;
  std::optional<std::string> text;
  std::vector<std::string> files;
};

// The tail word by word; the text is everything between the first pair of quotes, a
// doubled quote inside standing for one.
std::optional<Options> Parse(std::string_view tail, std::string& bad_switch) {
  Options o;
  size_t i = 0;
  while (i < tail.size()) {
    const char c = tail[i];
    if (c == ' ' || c == '\t' || c == ',' || c == ';') {
      ++i;
      continue;
    }
    if (c == '"' && !o.text) {
      std::string text;
      ++i;
      while (i < tail.size()) {
        if (tail[i] == '"') {
          if (i + 1 < tail.size() && tail[i + 1] == '"') {
            text.push_back('"');
            i += 2;
            continue;
          }
          break;
        }
        text.push_back(tail[i++]);
      }
      if (i >= tail.size()) return std::nullopt;  // no closing quote
      ++i;
      o.text = text;
      continue;
    }
    size_t end = i + 1;
    while (end < tail.size() && std::string_view(" \t,;/\"").find(tail[end]) == std::string::npos)
      ++end;
    const std::string word = Upper(tail.substr(i, end - i));
    i = end;
    if (word[0] == '/') {
      if (word == "/V") {
        o.invert = true;
      } else if (word == "/C") {
        o.count = true;
      } else if (word == "/N") {
        o.numbers = true;
      } else if (word == "/I") {
        o.ignore_case = true;
      } else {
        bad_switch = word;
        return std::nullopt;
      }
    } else if (!o.text) {
      return std::nullopt;  // a file before the text
    } else {
      o.files.push_back(word);
    }
  }
  if (!o.text) return std::nullopt;
  return o;
}

class Finder {
 public:
  Finder(DosClient& dos, const Options& o) : dos_(dos), o_(o), text_(Fold(*o.text)) {}

  // Lists the matching lines of one text; true when any matched.
  bool Search(const std::vector<uint8_t>& bytes, const std::string& heading) {
    const std::vector<std::string> lines = TextLines(bytes);
    uint32_t matches = 0;
    if (!heading.empty() && !o_.count) dos_.PrintLine("\r\n---------- " + heading);
    for (size_t n = 0; n < lines.size(); ++n) {
      const bool has = Fold(lines[n]).find(text_) != std::string::npos;
      if (has == o_.invert) continue;
      ++matches;
      if (o_.count) continue;
      dos_.PrintLine((o_.numbers ? "[" + std::to_string(n + 1) + "]" : "") + lines[n]);
    }
    if (o_.count) {
      const std::string number = std::to_string(matches);
      dos_.PrintLine(heading.empty() ? number : "\r\n---------- " + heading + ": " + number);
    }
    return matches > 0;
  }

 private:
  std::string Fold(std::string s) const {
    if (o_.ignore_case) {
      for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return s;
  }

  DosClient& dos_;
  const Options& o_;
  std::string text_;
};

void Find(dos::Process& p) {
  DosClient dos = ClientFor(p);
  std::string bad_switch;
  const auto options = Parse(p.tail(), bad_switch);
  if (!options) {
    dos.PrintLine(bad_switch.empty() ? "FIND: Parameter format not correct"
                                     : "FIND: Invalid switch");
    ExitProgram(dos, kError);
  }
  Finder finder(dos, *options);
  bool any = false;
  if (options->files.empty()) {
    const auto input = ReadToEnd(dos, handle::kStdin);
    if (!input.ok()) ExitProgram(dos, kError);
    any = finder.Search(input.value, "");
  }
  bool failed = false;
  for (const std::string& name : options->files) {
    const auto file = dos.ReadFile(name, std::numeric_limits<uint32_t>::max());
    if (!file.ok()) {
      dos.PrintLine("File not found - " + name);
      failed = true;
      continue;
    }
    any = finder.Search(file.value, name) || any;
  }
  ExitProgram(dos, failed ? kError : (any ? kFound : kNoneFound));
}

}  // namespace

dos::ProgramInfo FindProgram() {
  return MakeZProgram("FIND.COM", Find);
}

}  // namespace pc::shell
