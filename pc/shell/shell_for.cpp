// FOR %V IN (set) DO command: the command once for each member of the set, %V replaced
// by it; members with wildcards stand for the files they match. In a batch file the
// variable is written %%V, which the batch expansion has already made %V.
#include <cctype>

#include "pc/shell/shell_args.h"
#include "pc/shell/shell_session.h"

namespace pc::shell {

namespace {

constexpr uint8_t kFilesOnly = 0;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// The next word after position `at`, skipping blanks; `at` moves past it.
std::string NextWord(std::string_view text, size_t& at) {
  while (at < text.size() && IsBlank(text[at])) ++at;
  const size_t start = at;
  while (at < text.size() && !IsBlank(text[at]) && text[at] != '(') ++at;
  return std::string(text.substr(start, at - start));
}

std::string Replaced(std::string_view command, std::string_view variable, std::string_view value) {
  std::string out;
  for (size_t i = 0; i < command.size();) {
    if (command.substr(i, variable.size()) == variable) {
      out += value;
      i += variable.size();
    } else {
      out.push_back(command[i++]);
    }
  }
  return out;
}

}  // namespace

void ShellSession::For(const std::string& tail) {
  if (in_for_) {
    Say("FOR cannot be nested");
    return;
  }
  size_t at = 0;
  const std::string variable = NextWord(tail, at);
  const std::string in = Upper(NextWord(tail, at));
  while (at < tail.size() && IsBlank(tail[at])) ++at;
  const size_t open = at;
  const size_t close = tail.find(')', open);
  if (variable.size() != 2 || variable[0] != '%' || in != "IN" || open >= tail.size() ||
      tail[open] != '(' || close == std::string::npos) {
    Say("Syntax error");
    return;
  }
  at = close + 1;
  const std::string keyword = Upper(NextWord(tail, at));
  const std::string command = Trim(std::string_view(tail).substr(at));
  if (keyword != "DO" || command.empty()) {
    Say("Syntax error");
    return;
  }
  std::vector<std::string> members;
  for (const std::string& word : SplitArguments(tail.substr(open + 1, close - open - 1))) {
    if (!HasWildcards(word)) {
      members.push_back(word);
      continue;
    }
    const auto found = dos_.FindAll(word, kFilesOnly);
    if (!found.ok()) continue;
    for (const FoundFile& entry : found.value) members.push_back(DirectoryOf(word) + entry.name);
  }
  in_for_ = true;
  try {
    for (const std::string& member : members) {
      if (exit_) break;
      ExecuteCommand(Replaced(command, variable, member));
    }
  } catch (...) {
    in_for_ = false;
    throw;
  }
  in_for_ = false;
}

}  // namespace pc::shell
