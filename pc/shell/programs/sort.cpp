// SORT: its standard input in order, to standard output.
//
//   SORT [/R] [/+n]
//
// Lines compare without regard to case, from column n on (1 by default); /R reverses the
// order. Lines that compare equal keep their order.
#include <algorithm>
#include <cctype>
#include <string>

#include "pc/shell/dos_path.h"
#include "pc/shell/programs/program_support.h"
#include "pc/shell/programs/z_programs.h"

namespace pc::shell {

namespace {

constexpr uint8_t kFailed = 1;
constexpr uint32_t kMaxColumn = 0xFFFF;

void Sort(dos::Process& p) {
  DosClient dos = ClientFor(p);
  bool reverse = false;
  size_t column = 0;
  for (const std::string& word : UpperArguments(p)) {
    if (word == "/R") {
      reverse = true;
      continue;
    }
    const auto n = word.size() > 2 && word.starts_with("/+")
                       ? ParseNumber(std::string_view(word).substr(2), kMaxColumn)
                       : std::nullopt;
    if (!n || *n == 0) {
      dos.PrintLine("Invalid parameter - " + word);
      ExitProgram(dos, kFailed);
    }
    column = *n - 1;
  }
  const auto input = ReadToEnd(dos, handle::kStdin);
  if (!input.ok()) ExitProgram(dos, kFailed);
  std::vector<std::string> lines = TextLines(input.value);
  auto key = [column](const std::string& line) {
    return column < line.size() ? Upper(std::string_view(line).substr(column)) : std::string();
  };
  std::stable_sort(lines.begin(), lines.end(), [&](const std::string& a, const std::string& b) {
    return reverse ? key(b) < key(a) : key(a) < key(b);
  });
  for (const std::string& line : lines) dos.PrintLine(line);
}

}  // namespace

dos::ProgramInfo SortProgram() {
  return MakeZProgram("SORT.COM", Sort);
}

}  // namespace pc::shell
