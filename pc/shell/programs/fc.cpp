// FC [/B] [/C] [/N] file1 file2: compares two files. As text (the default) each run of
// lines that differ is shown from both files, with the first matching line after it, or
// "FC: no differences encountered"; /C ignores case, /N numbers the lines. /B compares
// bytes and lists the offsets where they differ.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "pc/shell/dos_path.h"
#include "pc/shell/programs/program_support.h"
#include "pc/shell/programs/z_programs.h"

namespace pc::shell {

namespace {

constexpr uint8_t kSame = 0;
constexpr uint8_t kDifferent = 1;
constexpr uint8_t kError = 2;
// Counts table cells, each 4 bytes, so about 16 MB at most; two files of 1999 lines just fit (2000
// x 2000).
constexpr size_t kLargestTable = 4'000'000;  // lines x lines for the text comparison

// `ignore_case` and `numbers` affect the text comparison only; Binary is not given them.
struct Options {
  bool binary = false;
  bool ignore_case = false;
  bool numbers = false;
};

void Binary(DosClient& dos, const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
            const std::string& name_a, const std::string& name_b, bool& differ) {
  // Bytes are compared by position with no resynchronising, so one inserted byte can make
  // everything after it differ. The longer file's tail is reported by a single line, not byte by
  // byte.
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    if (a[i] == b[i]) continue;
    differ = true;
    char line[32];
    // Even a 16-digit offset makes 23 characters and the terminator, within the 32 of the buffer.
    std::snprintf(line, sizeof line, "%08zX: %02X %02X", i, a[i], b[i]);
    dos.PrintLine(line);
  }
  if (a.size() != b.size()) {
    differ = true;
    dos.PrintLine("FC: " + (a.size() > b.size() ? name_a + " longer than " + name_b
                                                : name_b + " longer than " + name_a));
  }
}

// Lines matched by a longest common subsequence; the rest are shown in runs.
void Text(DosClient& dos, const std::vector<std::string>& a, const std::vector<std::string>& b,
          const std::string& name_a, const std::string& name_b, const Options& o, bool& differ) {
  // Used for comparing only; the lines are printed as they stand in the file.
  auto fold = [&](const std::string& s) {
    if (!o.ignore_case) return s;
    return Upper(s);
  };
  const size_t n = a.size();
  const size_t m = b.size();
  std::vector<std::pair<size_t, size_t>> matches;
  if ((n + 1) * (m + 1) <= kLargestTable) {
    // at(i, j) is the length of the longest common subsequence of a from line i and b from line j.
    // The extra row and column stay 0 and stand for the end of a file.
    std::vector<uint32_t> table((n + 1) * (m + 1), 0);
    auto at = [&](size_t i, size_t j) -> uint32_t& { return table[i * (m + 1) + j]; };
    // Runs from the end because each cell needs those at i + 1 and j + 1. Testing before the
    // decrement lets the unsigned index reach 0 without wrapping.
    for (size_t i = n; i-- > 0;) {
      for (size_t j = m; j-- > 0;) {
        at(i, j) =
            fold(a[i]) == fold(b[j]) ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
      }
    }
    size_t i = 0;
    size_t j = 0;
    while (i < n && j < m) {
      if (fold(a[i]) == fold(b[j])) {
        matches.push_back({i++, j++});
      } else if (at(i + 1, j) >= at(i, j + 1)) {
        ++i;
      } else {
        ++j;
      }
    }
  } else {
    // Too large for the table: only the equal lines at the start are matched, and everything after
    // them becomes one differing run.
    for (size_t i = 0; i < std::min(n, m) && fold(a[i]) == fold(b[i]); ++i)
      matches.push_back({i, i});
  }
  // An end marker one past both files, so that differences after the last match are shown as well.
  matches.push_back({n, m});
  auto show = [&](const std::string& name, const std::vector<std::string>& lines, size_t from,
                  size_t to) {
    dos.PrintLine("***** " + name);
    // `to` is the matching line that closes the run and is included; for the end marker there is
    // no such line, hence the limit.
    for (size_t k = from; k < std::min(to + 1, lines.size()); ++k) {
      dos.PrintLine((o.numbers ? std::to_string(k + 1) + ":  " : "") + lines[k]);
    }
  };
  size_t i = 0;
  size_t j = 0;
  // i and j are the first lines not yet dealt with, so a match further on means a gap. For A B C
  // against A X C the matches are (0,0), (2,2) and the marker (3,3); at (2,2) both i and j are 1,
  // and one run is shown.
  for (const auto& [mi, mj] : matches) {
    if (mi > i || mj > j) {
      differ = true;
      // Starts one line early, at the previous match, to give context; at the top of the file
      // there is none.
      show(name_a, a, i > 0 ? i - 1 : i, mi);
      show(name_b, b, j > 0 ? j - 1 : j, mj);
      dos.PrintLine("*****");
      dos.PrintLine("");
    }
    i = mi + 1;
    j = mj + 1;
  }
}

void Fc(dos::Process& p) {
  DosClient dos = ClientFor(p);
  Options o;
  std::vector<std::string> names;
  for (const std::string& word : UpperArguments(p)) {
    if (word == "/B") {
      o.binary = true;
    } else if (word == "/C") {
      o.ignore_case = true;
    } else if (word == "/N") {
      o.numbers = true;
    } else if (word == "/A" || word == "/L" || word == "/W") {
    } else if (word[0] == '/') {
      dos.PrintLine("FC: Invalid switch");
      ExitProgram(dos, kError);
    } else {
      names.push_back(word);
    }
  }
  // ExitProgram has to end the program here, because names[0], names[1] and both files are indexed
  // below.
  if (names.size() != 2) {
    dos.PrintLine("FC: Insufficient number of file specifications");
    ExitProgram(dos, kError);
  }
  std::vector<std::vector<uint8_t>> files;
  for (const std::string& name : names) {
    const auto file = dos.ReadFile(name, std::numeric_limits<uint32_t>::max());
    if (!file.ok()) {
      dos.PrintLine("FC: cannot open " + name + " - No such file or directory");
      ExitProgram(dos, kError);
    }
    files.push_back(file.value);
  }
  dos.PrintLine("Comparing files " + names[0] + " and " + names[1]);
  bool differ = false;
  if (o.binary) {
    Binary(dos, files[0], files[1], names[0], names[1], differ);
  } else {
    Text(dos, TextLines(files[0]), TextLines(files[1]), names[0], names[1], o, differ);
  }
  if (!differ) dos.PrintLine("FC: no differences encountered");
  dos.PrintLine("");
  ExitProgram(dos, differ ? kDifferent : kSame);
}

}  // namespace

dos::ProgramInfo FcProgram() {
  return MakeZProgram("FC.EXE", Fc);
}

}  // namespace pc::shell
