/*
 * Cuts typed and batch lines into pieces without running anything or keeping state between calls.
 * A line can be split at its bars, each stage stripped of its redirections, and the rest divided
 * into a command word and a tail, whose arguments are split last. Internal names and variables are
 * looked up through callbacks, so the functions need no session. Quotation marks have no special
 * meaning here.
 */
#include "pc/shell/shell_syntax.h"

#include <cctype>

#include "pc/shell/dos_path.h"

namespace pc::shell {

namespace {
constexpr size_t kLabelChars = 8;
constexpr std::string_view kBlanks = " \t";
// The slash is among these, so "DIR/W" splits into "DIR" and "/W" without a blank.
constexpr std::string_view kWordEnds = " \t,;=/<>|+";
constexpr std::string_view kArgumentSeparators = " \t,;=";
// A file name also ends at the next operator, so ">A<B" yields output A and input B.
constexpr std::string_view kNameEnds = " \t<>|";

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
}  // namespace

std::string Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return "";
  const size_t last = text.find_last_not_of(kBlanks);
  return std::string(text.substr(first, last - first + 1));
}

std::optional<std::vector<std::string>> SplitPipeline(std::string_view line) {
  std::vector<std::string> stages;
  size_t start = 0;
  for (;;) {
    const size_t bar = line.find('|', start);
    stages.emplace_back(
        line.substr(start, bar == std::string_view::npos ? line.npos : bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  // A lone empty stage is let through, so a blank line is one empty command rather than a syntax
  // error, while "A||B" fails on its middle stage.
  if (stages.size() > 1) {
    for (const std::string& stage : stages) {
      if (Trim(stage).empty()) return std::nullopt;
    }
  }
  return stages;
}

std::optional<std::string> ExtractRedirections(std::string_view line, Redirections& out) {
  std::string rest;
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c != '<' && c != '>') {
      rest.push_back(c);
      ++i;
      continue;
    }
    const bool input = c == '<';
    bool append = false;
    ++i;
    if (!input && i < line.size() && line[i] == '>') {
      append = true;
      ++i;
    }
    while (i < line.size() && IsBlank(line[i])) ++i;
    const size_t start = i;
    while (i < line.size() && kNameEnds.find(line[i]) == std::string_view::npos) ++i;
    // The name is missing at the end of the line or when another operator follows. Redirections
    // found earlier are already in `out` by then, so `out` has no meaning after nullopt.
    if (i == start) return std::nullopt;
    const std::string name(line.substr(start, i - start));
    if (input) {
      out.input = name;
    } else {
      // The last redirection of a direction wins: ">A >>B" leaves B with append set.
      out.output = name;
      out.append = append;
    }
  }
  return rest;
}

CommandWord SplitCommand(std::string_view line,
                         const std::function<bool(std::string_view)>& is_internal) {
  size_t start = line.find_first_not_of(kBlanks);
  if (start == std::string_view::npos) return {};
  line.remove_prefix(start);
  size_t end = line.find_first_of(kWordEnds);
  if (end == std::string_view::npos) end = line.size();
  // "ECHO." and "CD.." name an internal command directly followed by its tail.
  for (size_t k = 1; k < end; ++k) {
    // The internal check keeps "README.TXT" whole, while "CD\DOS" becomes "CD" and "\DOS".
    if ((line[k] == '.' || line[k] == '\\') && is_internal(Upper(line.substr(0, k)))) {
      end = k;
      break;
    }
  }
  // The name is empty for a line that begins with a delimiter, such as "/X", and the whole line is
  // then the tail.
  return {std::string(line.substr(0, end)), std::string(line.substr(end))};
}

std::vector<std::string> SplitArguments(std::string_view tail) {
  std::vector<std::string> args;
  std::string word;
  auto flush = [&] {
    if (!word.empty()) args.push_back(word);
    word.clear();
  };
  for (char c : tail) {
    if (kArgumentSeparators.find(c) != std::string_view::npos) {
      flush();
    } else if (c == '/') {
      flush();
      word.push_back(c);
    } else {
      word.push_back(c);
    }
  }
  flush();
  return args;
}

bool IsSwitch(std::string_view argument) {
  return !argument.empty() && argument[0] == '/';
}

std::string ExpandBatchLine(
    std::string_view line, const std::vector<std::string>& parameters,
    const std::function<std::optional<std::string>(std::string_view)>& variable) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '%') {
      out.push_back(line[i]);
      continue;
    }
    if (i + 1 >= line.size()) break;  // a lone % at the end vanishes
    const char next = line[i + 1];
    if (next == '%') {
      out.push_back('%');
      ++i;
      continue;
    }
    // Only one digit is taken, so "%12" is parameter 1 followed by a "2".
    if (std::isdigit(static_cast<unsigned char>(next))) {
      const size_t n = static_cast<size_t>(next - '0');
      if (n < parameters.size()) out += parameters[n];
      ++i;
      continue;
    }
    const size_t close = line.find('%', i + 1);
    if (close == std::string_view::npos) break;  // an unclosed reference vanishes
    // The value goes straight to the output and is not scanned again, so a percent sign inside it
    // stays as it is.
    if (const auto value = variable(line.substr(i + 1, close - i - 1))) out += *value;
    i = close;
  }
  return out;
}

std::string LabelName(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (IsBlank(text[i]) || text[i] == ':')) ++i;
  std::string name;
  // The cut makes "LONGLABEL1" and "LONGLABEL2" the same label, "LONGLABE".
  while (i < text.size() && kWordEnds.find(text[i]) == std::string_view::npos &&
         name.size() < kLabelChars) {
    name.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(text[i]))));
    ++i;
  }
  return name;
}

}  // namespace pc::shell
