// The text of a command line as the shell takes it apart: redirections, the command word
// and its tail, the arguments and switches of internal commands, batch parameters and
// environment references, and batch labels.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc::shell {

struct Redirections {
  std::string input;   // < file
  std::string output;  // > file or >> file
  bool append = false;
};

// The commands of a pipeline ("A | B | C"), each as typed; one element when there is no
// bar. An empty command between bars is a syntax error: nullopt.
std::optional<std::vector<std::string>> SplitPipeline(std::string_view line);

// The line without its redirections, which go into `out`. A redirection without a name
// gives nullopt (a syntax error).
std::optional<std::string> ExtractRedirections(std::string_view line, Redirections& out);

// The command word and the tail after it, the tail exactly as typed (its first character
// is the delimiter that ended the word, if any). An internal command's name also ends
// before a '.' or '\' that follows it directly ("CD..", "ECHO."), for which
// `is_internal` is asked about each prefix.
struct CommandWord {
  std::string name;
  std::string tail;
};
CommandWord SplitCommand(std::string_view line,
                         const std::function<bool(std::string_view)>& is_internal);

// Arguments of a tail: words separated by blanks, commas, semicolons or '='; a '/' starts
// a switch of its own ("*.TXT/W" is "*.TXT" and "/W").
std::vector<std::string> SplitArguments(std::string_view tail);
bool IsSwitch(std::string_view argument);

// Text with leading and trailing blanks removed.
std::string Trim(std::string_view text);

// A batch line with %0..%9, %NAME% and %% replaced. Parameters past the last one are
// empty, as are unknown variables.
std::string ExpandBatchLine(
    std::string_view line, const std::vector<std::string>& parameters,
    const std::function<std::optional<std::string>(std::string_view)>& variable);

// The label a ":LABEL" line defines, or a GOTO names: its first word in upper case, cut to
// eight characters. Empty when there is none.
std::string LabelName(std::string_view text);

}  // namespace pc::shell
