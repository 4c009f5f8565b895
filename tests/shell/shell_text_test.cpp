// The shell's handling of command-line text, names and messages, without a machine.
#include <gtest/gtest.h>

#include "pc/dos/file_system.h"
#include "pc/shell/critical_error_text.h"
#include "pc/shell/dir_format.h"
#include "pc/shell/dos_path.h"
#include "pc/shell/shell_syntax.h"

namespace pc::shell {
namespace {

// Feeds the shell's text helpers tables of input and expected output, with SCOPED_TRACE naming the
// row that fails. What a helper would otherwise ask of a running shell is passed in: which names
// are internal commands, the value of a variable, the current directory of a drive. This predicate
// knows its names in capitals alone, yet "cd.." must split after "cd", so SplitCommand has to
// raise the word's case before it asks, while returning the name as typed.
bool IsInternal(std::string_view name) {
  return name == "CD" || name == "ECHO" || name == "DIR";
}

// A dot or backslash ends the name only after an internal command: "cd.." becomes "cd" and "..",
// but "view.com" stays whole. The tail keeps the character that ended the name, so "echo." can
// still be told from a plain "echo".
TEST(ShellText, SplitsTheCommandWordFromItsTail) {
  const struct {
    const char* line;
    const char* name;
    const char* tail;
  } kCases[] = {
      {"dir", "dir", ""},
      {"  dir /w", "dir", " /w"},
      {"dir/w", "dir", "/w"},
      {"cd..", "cd", ".."},
      {"cd\\games", "cd", "\\games"},
      {"echo.", "echo", "."},
      {"echo.hi there", "echo", ".hi there"},
      {"view.com readme.txt", "view.com", " readme.txt"},  // not internal: the dot stays
      {"Z:\\MODE.COM co80", "Z:\\MODE.COM", " co80"},
      {"path=c:\\bin", "path", "=c:\\bin"},
      {"c:", "c:", ""},
      {"   ", "", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    const CommandWord w = SplitCommand(c.line, IsInternal);
    EXPECT_EQ(w.name, c.name);
    EXPECT_EQ(w.tail, c.tail);
  }
}

TEST(ShellText, SplitsArgumentsAndSwitches) {
  // A slash starts a new argument without a separator before it, so "*.txt/w" yields two.
  EXPECT_EQ(SplitArguments(" *.txt/w /p"), (std::vector<std::string>{"*.txt", "/w", "/p"}));
  EXPECT_EQ(SplitArguments("a,b;c=d\te"), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  // Blanks alone give an empty list, not a list with one empty argument.
  EXPECT_TRUE(SplitArguments("  ").empty());
}

TEST(ShellText, TakesRedirectionsOutOfTheLine) {
  Redirections r;
  EXPECT_EQ(ExtractRedirections("dir >list.txt", r), "dir ");
  EXPECT_EQ(r.output, "list.txt");
  EXPECT_FALSE(r.append);
  // Cleared so that the file names and the append flag of the previous line cannot satisfy the
  // next checks.
  r = {};
  // Two blanks remain at the end: the one before ">>" and the one between "log" and "<". The
  // blanks between a sign and its file name go with the redirection.
  EXPECT_EQ(ExtractRedirections("type a.txt >> log < in.txt", r), "type a.txt  ");
  EXPECT_EQ(r.output, "log");
  EXPECT_TRUE(r.append);
  EXPECT_EQ(r.input, "in.txt");
  r = {};
  // A sign without a file name makes the whole line invalid, which is told apart from a line
  // without redirections.
  EXPECT_FALSE(ExtractRedirections("dir >", r).has_value());
}

TEST(ShellText, ExpandsBatchParametersAndVariables) {
  // Entry 0 is the batch file's own name, so %1 is "one".
  const std::vector<std::string> params{"TEST", "one", "two"};
  auto variable = [](std::string_view name) -> std::optional<std::string> {
    if (name == "PATH" || name == "path") return std::string("Z:\\");
    return std::nullopt;
  };
  // A parameter past the list and an unknown variable both expand to nothing, and "%%" gives one
  // percent sign. An unclosed name takes the rest of the line with it: "open %PATH" leaves "open
  // ".
  const struct {
    const char* line;
    const char* expanded;
  } kCases[] = {
      {"echo %1 %2 %3", "echo one two "},
      {"%0", "TEST"},
      {"100%%", "100%"},
      {"path is %PATH%.", "path is Z:\\."},
      {"%NOSUCH%x", "x"},
      {"end %", "end "},
      {"open %PATH", "open "},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(ExpandBatchLine(c.line, params, variable), c.expanded);
  }
}

// The name ends at the first blank or after eight characters, so "verylonglabel" becomes
// "VERYLONG". The colon is optional, which lets a name written without one be compared with a
// label line.
TEST(ShellText, LabelsAreTheirFirstEightCharactersInUpperCase) {
  EXPECT_EQ(LabelName(":loop"), "LOOP");
  EXPECT_EQ(LabelName("  :Again and again"), "AGAIN");
  EXPECT_EQ(LabelName(":verylonglabel"), "VERYLONG");
  EXPECT_EQ(LabelName("end"), "END");
  EXPECT_EQ(LabelName(":"), "");
}

TEST(ShellText, SplitsAndJoinsPaths) {
  const PathParts p = SplitPath("C:\\DIR\\SUB\\*.TXT");
  EXPECT_EQ(p.drive, "C:");
  // The directory keeps the backslash at both ends, so drive, directory and name put together give
  // the path back.
  EXPECT_EQ(p.directory, "\\DIR\\SUB\\");
  EXPECT_EQ(p.name, "*.TXT");
  EXPECT_EQ(SplitPath("FILE").directory, "");
  EXPECT_EQ(SplitPath("A:").name, "");
  // No backslash is added after a bare drive: "C:X" is relative to the current directory of C:,
  // while "C:\X" would mean the root.
  EXPECT_EQ(JoinPath("C:", "X"), "C:X");
  EXPECT_EQ(JoinPath("C:\\", "X"), "C:\\X");
  EXPECT_EQ(JoinPath("DIR", "X"), "DIR\\X");
  EXPECT_EQ(JoinPath("", "X"), "X");
  // Drives count from 0 for A:, so "d:" gives 3. A path without a drive gives the default passed
  // in.
  EXPECT_EQ(DriveOf("d:\\x", 2), 3);
  EXPECT_EQ(DriveOf("x", 2), 2);
}

TEST(ShellText, RenameTemplatesTakeTheSourceWhereTheyHoldWildcards) {
  const struct {
    const char* source;
    const char* pattern;
    const char* result;
  } kCases[] = {
      {"REPORT.TXT", "*.BAK", "REPORT.BAK"},      {"REPORT.TXT", "NEW.*", "NEW.TXT"},
      {"REPORT.TXT", "??PORT2.*", "REPORT2.TXT"}, {"A.TXT", "B", "B"},
      {"README", "*.OLD", "README.OLD"},          {"LETTER.DOC", "*.*", "LETTER.DOC"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.source) + " " + c.pattern);
    EXPECT_EQ(ApplyTemplate(c.source, c.pattern), c.result);
  }
  EXPECT_TRUE(MatchesEverything("*.*"));
  EXPECT_TRUE(MatchesEverything("????????.???"));
  EXPECT_FALSE(MatchesEverything("*.TXT"));
  EXPECT_FALSE(MatchesEverything("*"));  // "*" is "*." : names without an extension
}

TEST(ShellText, FullPathsResolveDotsAgainstTheCurrentDirectory) {
  // Directories come without drive or leading backslash, so an empty string is the root; no value
  // means that the drive's directory is unknown.
  auto cwd = [](uint8_t drive) -> std::optional<std::string> {
    if (drive == 2) return std::string("GAMES\\SAVE");
    if (drive == 3) return std::string("");
    return std::nullopt;
  };
  // Going up stops at the root: from GAMES\SAVE two of the four ".." are used up and the others
  // change nothing, leaving C:\X. An empty path is the current directory itself.
  const struct {
    const char* path;
    const char* full;
  } kCases[] = {
      {"file.txt", "C:\\GAMES\\SAVE\\FILE.TXT"},
      {"..\\x", "C:\\GAMES\\X"},
      {"..\\..\\..\\..\\x", "C:\\X"},
      {"\\a\\.\\b", "C:\\A\\B"},
      {"d:y", "D:\\Y"},
      {"D:\\", "D:\\"},
      {"", "C:\\GAMES\\SAVE"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FullPath(c.path, 2, cwd), c.full);
  }
  EXPECT_FALSE(FullPath("a:x", 2, cwd).has_value()) << "the drive's directory is unknown";
}

TEST(ShellText, CriticalErrorMessagesAndAnswers) {
  using namespace critical_ah;
  const uint8_t dos3_reading = kFailAllowed | kRetryAllowed | kIgnoreAllowed;
  EXPECT_EQ(CriticalErrorMessage(dos3_reading, 3, 0x0002), "Not ready reading drive D");
  EXPECT_EQ(CriticalErrorMessage(dos3_reading | kWriting, 0, 0x0000),
            "Write protect error writing drive A");
  // With the character device flag set, the drive number 0 is not reported as drive A. The
  // device's name is added when the caller passes one.
  EXPECT_EQ(CriticalErrorMessage(kWriting | kCharacterDevice, 0, 0x0009),
            "Printer out of paper error writing device");
  EXPECT_EQ(CriticalErrorMessage(dos3_reading | kWriting | kCharacterDevice, 0, 0x0002, "PRN"),
            "Not ready writing device PRN");

  const CriticalChoices dos3 = ChoicesFor(dos3_reading, true);
  // The second argument says whether the flags count. With false, as for DOS 2, flags of 0 still
  // allow Retry and Ignore, and Fail is not offered.
  const CriticalChoices dos2 = ChoicesFor(0, false);
  EXPECT_EQ(CriticalQuestion(dos3), "Abort, Retry, Fail?");
  EXPECT_EQ(CriticalQuestion(dos2), "Abort, Retry, Ignore?");
  EXPECT_EQ(CriticalQuestion(dos3, true), "Abort, Retry, Ignore, Fail?") << "a device";
  EXPECT_EQ(CriticalQuestion(dos2, true), "Abort, Retry, Ignore?");
  EXPECT_EQ(CriticalQuestion(ChoicesFor(kFailAllowed, true)), "Abort, Fail?");
  const struct {
    uint8_t key;
    std::optional<uint8_t> dos3, dos2;
  } kKeys[] = {
      {'a', critical_answer::kAbort, critical_answer::kAbort},
      {'R', critical_answer::kRetry, critical_answer::kRetry},
      {'f', critical_answer::kFail, std::nullopt},
      {'i', critical_answer::kIgnore, critical_answer::kIgnore},
      {'x', std::nullopt, std::nullopt},
  };
  for (const auto& k : kKeys) {
    SCOPED_TRACE(static_cast<char>(k.key));
    EXPECT_EQ(CriticalAnswerForKey(k.key, dos3), k.dos3);
    EXPECT_EQ(CriticalAnswerForKey(k.key, dos2), k.dos2);
  }
}

// A packed date holds the year since 1980 from bit 9, the month from bit 5 and the day below: 14,
// 5 and 31 make 05-31-94. A time holds the hour from bit 11 and the minute from bit 5. On the
// 12-hour clock hour 0 shows as 12:00a and hour 12 as 12:05p.
TEST(ShellText, DirLinesInTheDosLayout) {
  // 31 May 1994 06:22, 1 Jan 1980 midnight, 24 Dec 2023 12:05 and 23:59.
  constexpr uint16_t kDate1994 = (14 << 9) | (5 << 5) | 31;
  constexpr uint16_t kTime0622 = (6 << 11) | (22 << 5);
  constexpr uint16_t kDate2023 = (43 << 9) | (12 << 5) | 24;
  FoundFile file{"README.TXT", dos::attr::kArchive, kTime0622, kDate1994, 1234};
  FoundFile dir{"GAMES", dos::attr::kDirectory, 0, (0 << 9) | (1 << 5) | 1, 0};
  FoundFile bare{"MAKEFILE", 0, (12 << 11) | (5 << 5), kDate2023, 0};
  EXPECT_EQ(DirLine(file), "README   TXT         1234 05-31-94   6:22a");
  EXPECT_EQ(DirLine(dir), "GAMES           <DIR>     01-01-80  12:00a");
  EXPECT_EQ(DirLine(bare), "MAKEFILE                0 12-24-23  12:05p");
  EXPECT_EQ(FormatDosTime((23 << 11) | (59 << 5)), "11:59p");
  // The blanks after the bracket belong to the cell and keep the next one in its column.
  EXPECT_EQ(WideCell(dir), "[GAMES]        ");
  EXPECT_EQ(FileCountLine(3, 1234), "        3 file(s)           1234 bytes");
  EXPECT_EQ(BytesFreeLine(5), "                              5 bytes free");
}

}  // namespace
}  // namespace pc::shell
