// The DOS prompt through the real `pc` binary: command lines typed at the keyboard, with
// the text each case must (and must not) leave on the screen and the host files after.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/shell/prompt_script.h"
#include "tests/shell/shell_fixture.h"

namespace pc::shell {
namespace {

using testing::ReadHostFile;
using testing::RunAtPrompt;
using testing::TempFolder;
using testing::WriteHostFile;

namespace fs = std::filesystem;

// Tables of cases describe a session at the prompt: host files to start with, what is typed, what
// the screen shows and what the folder holds at the end. RunCases plays a row by writing the
// files, running the PC on that folder and comparing the results once it has ended. Tests that
// need more than a row can say, such as single editing keys, extra drives or exact screen rows,
// call RunAtPrompt themselves. Screen texts are matched as substrings, so a newline in an expected
// text is what ties it to the start or end of a line. Two builders assemble small .COM programs
// byte by byte for the tests that need a program to run.
struct HostFile {
  const char* name;
  std::optional<std::string> text;  // nullopt: the file must not exist
};

struct PromptCase {
  const char* what;
  std::vector<HostFile> files;       // written before the PC starts
  // A plain step is a line followed by Enter, and an empty one is Enter alone. Steps that begin
  // with raw, key or wait type text without Enter, press a named key or let time pass.
  std::vector<std::string> steps;    // typed at the prompt
  std::vector<std::string> present;  // on the screen afterwards
  std::vector<std::string> absent;   // not on it
  std::vector<HostFile> after = {};  // host files afterwards
  // Rows are initialised by position, so one that sets options must also write out the members
  // before it, if only as {}.
  std::string options = "";
};

// The checks are EXPECTs, so a failing row does not stop the rows after it. The trace names the
// row, and the messages carry the whole screen.
void RunCases(const std::vector<PromptCase>& cases) {
  for (const PromptCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The folder becomes drive C:, and the row's name is part of the folder's name, so that name
    // should be unlike the others in its table.
    TempFolder folder(std::string("prompt_") + c.what);
    // A file without text is written empty here; nullopt means "must not exist" only in the after
    // list.
    for (const HostFile& f : c.files) WriteHostFile(folder.path() / f.name, f.text.value_or(""));
    const auto run = RunAtPrompt(folder.path(), c.steps, c.options);
    EXPECT_EQ(run.status, 0) << run.screen;
    for (const std::string& text : c.present)
      EXPECT_NE(run.screen.find(text), std::string::npos) << text << "\n" << run.screen;
    for (const std::string& text : c.absent)
      EXPECT_EQ(run.screen.find(text), std::string::npos) << text << "\n" << run.screen;
    for (const HostFile& f : c.after) {
      const fs::path path = folder.path() / f.name;
      if (!f.text) {
        EXPECT_FALSE(fs::exists(path)) << f.name;
      } else {
        // The whole content is compared, so line ends and a closing Ctrl-Z count as well.
        EXPECT_EQ(ReadHostFile(path), *f.text) << f.name;
      }
    }
    // Names of pipe files begin with a percent sign, and none may outlive its command line. The
    // loop does not go into subfolders, so a row that moves TEMP has to look there itself.
    for (const auto& entry : fs::directory_iterator(folder.path()))
      EXPECT_NE(entry.path().filename().string()[0], '%') << "pipe file left behind";
  }
}

// The capital B matters: "an" occurs in Banana alone, and a reverse sort that heeded case would
// put Banana last instead of in the middle.
const HostFile kFruit{"F.TXT", "apple\r\nBanana\r\ncherry pie\r\n"};

TEST(DosPrompt, PipesPassOutputThroughTemporaryFiles) {
  // In the chain of three, SORT /R gives cherry pie, Banana, apple, and FIND /N numbers the lines
  // it reads and not its matches, hence [1] and [3]. FIND /C counts lines too: "p" occurs in two
  // of them, though apple has it twice. When the second command is unknown, the first one's output
  // must not reach the screen.
  RunCases({
      {"find", {kFruit}, {"TYPE F.TXT | FIND \"an\""}, {"\nBanana\n"}, {"apple", "cherry"}},
      {"dir into more",
       {kFruit},
       {"DIR | MORE"},
       {" Directory of C:\\", "F        TXT"},
       {"Too many parameters"}},
      {"unknown second command", {}, {"ECHO a | b"}, {"Bad command or file name"}, {"\na\n"}},
      {"chain of three",
       {kFruit},
       {"TYPE F.TXT | SORT /R | FIND /N \"e\""},
       {"[1]cherry pie\n", "[3]apple\n"},
       {"Banana"}},
      {"into a file",
       {kFruit},
       {"TYPE F.TXT | SORT /R > OUT.TXT"},
       {},
       {"cherry"},
       {{"OUT.TXT", "cherry pie\r\nBanana\r\napple\r\n"}}},
      {"in the TEMP directory",
       {kFruit, {"TMP/KEEP", "k"}},
       {"SET TEMP=C:\\TMP", "TYPE F.TXT | FIND /C \"p\"", "DIR /B TMP"},
       {"\n2\n", "\nKEEP\n"},
       {"%PIPE"}},
      {"empty command", {}, {"ECHO a | | MORE"}, {"Syntax error"}, {}},
  });
}

TEST(DosPrompt, DelAsksPerFileWithP) {
  // One y and one n in the same run show that an answer holds for its own file alone: A.TXT goes
  // and B.TXT stays. In DOS 3.30 the switch is refused before anything is deleted.
  RunCases({
      {"asked",
       {{"A.TXT", "a"}, {"B.TXT", "b"}},
       {"DEL /P *.TXT", "raw y", "raw n"},
       {"C:\\A.TXT,    Delete (Y/N)?y\n", "C:\\B.TXT,    Delete (Y/N)?n\n"},
       {"All files"},
       {{"A.TXT", std::nullopt}, {"B.TXT", "b"}}},
      {"no P before DOS 4",
       {{"A.TXT", "a"}},
       {"DEL /P A.TXT"},
       {"Invalid switch - /P"},
       {},
       {{"A.TXT", "a"}},
       "--dos 3.30"},
  });
}

TEST(DosPrompt, DirSwitchesAsInDos6) {
  // The sizes are picked for the sums: 1234 + 2 + 4 gives the 1,240 bytes of the plain listing,
  // whose count of 4 includes the directory SUB. DIR /S *.TXT adds 1234, 4 and 3 to 1,241 bytes in
  // 3 files.
  const std::vector<HostFile> files{{"ZED.TXT", std::string(1234, 'z')},
                                    {"ALPHA.DOC", "aa"},
                                    {"MID.TXT", "mmmm"},
                                    {"SUB/INNER.TXT", "iii"}};
  // The DIRCMD row expects both layouts on one screen, the bare name from the variable and the
  // full line once /-B has overruled it. The sort rows use /A-D to keep SUB out of the order, and
  // /O-S goes by 1234, 4 and 2 bytes. Digits are grouped in 6.22 but not in 5.00, so 1,234 must
  // become 1234 there.
  RunCases({
      {"layout",
       files,
       {"DIR"},
       {" Volume Serial Number is ", "ZED      TXT         1,234 ", "SUB            <DIR>       ",
        "        4 file(s)          1,240 bytes\n", " bytes free"},
       {}},
      {"wide", files, {"DIR /W"}, {"ALPHA.DOC      MID.TXT        [SUB]          ZED.TXT"}, {}},
      {"bare", files, {"DIR /B"}, {"\nALPHA.DOC\nMID.TXT\nSUB\nZED.TXT\n"}, {"Volume", "bytes"}},
      {"bare, lower case, below",
       files,
       {"DIR /B /S /L"},
       {"\nc:\\alpha.doc\nc:\\mid.txt\nc:\\sub\nc:\\zed.txt\nc:\\sub\\inner.txt\n"},
       {}},
      {"subdirectories",
       files,
       {"DIR /S *.TXT"},
       {" Directory of C:\\SUB\n", "INNER    TXT             3", "Total files listed:\n",
        "        3 file(s)          1,241 bytes\n"},
       {"ALPHA"}},
      {"only directories", files, {"DIR /A:D /B"}, {"\nSUB\n"}, {"ZED.TXT\n"}},
      {"by size, largest first",
       files,
       {"DIR /O-S /A-D /B"},
       {"\nZED.TXT\nMID.TXT\nALPHA.DOC\n"},
       {}},
      {"by extension", files, {"DIR /OE /B /A-D"}, {"\nALPHA.DOC\nMID.TXT\nZED.TXT\n"}, {}},
      {"DIRCMD",
       files,
       {"SET DIRCMD=/B", "DIR *.DOC", "DIR /-B *.DOC"},
       {"\nALPHA.DOC\n", "ALPHA    DOC             2 "},
       {}},
      {"invalid switch", files, {"DIR /X"}, {"Invalid switch - /X"}, {"Volume"}},
      {"DOS 5 groups no digits",
       files,
       {"DIR ZED.TXT"},
       {"ZED      TXT         1234 "},
       {"1,234"},
       {},
       "--dos 5.00"},
      {"DOS 3.3 has no /B or serial",
       files,
       {"DIR /B", "DIR ZED.TXT"},
       {"Invalid switch - /B"},
       {"Serial"},
       {},
       "--dos 3.30"},
  });
}

TEST(DosPrompt, CopyAsksBeforeReplacingFromDos62) {
  // The two contents differ, so B.TXT by itself tells whether the copy took place.
  const std::vector<HostFile> files{{"A.TXT", "new"}, {"B.TXT", "old"}};
  // The settings outrank one another in order: /-Y on the command line beats COPYCMD, and COPYCMD
  // beats the default of asking. In the "all" row a single a covers both files, so the question
  // for B.TXT must not appear.
  RunCases({
      {"no",
       files,
       {"COPY A.TXT B.TXT", "raw n"},
       {"Overwrite B.TXT (Yes/No/All)?n\n", "0 file(s) copied"},
       {},
       {{"B.TXT", "old"}}},
      {"yes",
       files,
       {"COPY A.TXT B.TXT", "raw y"},
       {"Overwrite B.TXT (Yes/No/All)?y\n", "1 file(s) copied"},
       {},
       {{"B.TXT", "new"}}},
      {"/Y",
       files,
       {"COPY /Y A.TXT B.TXT"},
       {"1 file(s) copied"},
       {"Overwrite"},
       {{"B.TXT", "new"}}},
      {"COPYCMD",
       files,
       {"SET COPYCMD=/Y", "COPY A.TXT B.TXT"},
       {"1 file(s) copied"},
       {"Overwrite"},
       {{"B.TXT", "new"}}},
      {"/-Y over COPYCMD",
       files,
       {"SET COPYCMD=/Y", "COPY /-Y A.TXT B.TXT", "raw n"},
       {"Overwrite B.TXT (Yes/No/All)?n"},
       {},
       {{"B.TXT", "old"}}},
      {"all",
       {{"A.TXT", "a"}, {"B.TXT", "b"}, {"D/A.TXT", "old a"}, {"D/B.TXT", "old b"}},
       {"COPY *.TXT D", "raw a"},
       {"Overwrite D\\A.TXT (Yes/No/All)?a\n", "2 file(s) copied"},
       {"D\\B.TXT (Yes"},
       {{"D/A.TXT", "a"}, {"D/B.TXT", "b"}}},
      {"DOS 5 does not ask",
       files,
       {"COPY A.TXT B.TXT"},
       {"1 file(s) copied"},
       {"Overwrite"},
       {{"B.TXT", "new"}},
       "--dos 5.00"},
  });
}

TEST(DosPrompt, CopyJoinsFilesWithPlus) {
  // A.TXT ends in 1Ah, the Ctrl-Z that marks the end of a DOS text file, while B.TXT has none.
  const std::vector<HostFile> files{{"A.TXT", "one\r\n\x1A"}, {"B.TXT", "two\r\n"}};
  // A joining copy works on text: reading A.TXT stops at its Ctrl-Z, and one Ctrl-Z is put after
  // the joined result. With /B the bytes go over as they are, so the mark stays in the middle and
  // none is added at the end. Without a target the first file receives the result, which is why
  // its content changes in the second row.
  RunCases({
      {"into a third",
       files,
       {"COPY A.TXT+B.TXT C.TXT"},
       {"A.TXT\nB.TXT\n", "1 file(s) copied"},
       {},
       {{"C.TXT", "one\r\ntwo\r\n\x1A"}, {"A.TXT", "one\r\n\x1A"}}},
      {"onto the first",
       files,
       {"COPY A.TXT + B.TXT"},
       {"1 file(s) copied"},
       {},
       {{"A.TXT", "one\r\ntwo\r\n\x1A"}}},
      {"binary",
       files,
       {"COPY /B A.TXT+B.TXT C.TXT"},
       {"1 file(s) copied"},
       {},
       {{"C.TXT", "one\r\n\x1Atwo\r\n"}}},
  });
}

TEST(DosPrompt, PromptsAndMessagesOfTheVersion) {
  // The unwanted text "Invalid drive" ends in a newline because it is also the beginning of the
  // wanted message; without the newline it would match that one too.
  RunCases({
      {"6.22 shows the directory", {}, {"VER"}, {"C:\\>VER\n\nDOS Version 6.22\n"}, {}},
      {"5.00 only the drive",
       {},
       {"VER"},
       {"C>VER\n\nDOS Version 5.00\n"},
       {"C:\\>"},
       {},
       "--dos 5.00"},
      {"no such drive",
       {},
       {"Q:", "DIR Q:", "CD Q:"},
       {"Q:\nInvalid drive specification\n"},
       {"Invalid drive\n"}},
  });
}

TEST(DosPrompt, ViewShowsAFileLongerThan64K) {
  std::string text;
  // A line is ten characters plus CR and LF, so 7000 of them make 84,000 bytes, well beyond
  // 65,536.
  for (int i = 1; i <= 7000; ++i) {
    char line[16];
    std::snprintf(line, sizeof line, "line %05d\r\n", i);
    text += line;
  }
  // This guards the test's purpose: if the text were ever shortened below 64K, the check of the
  // viewer would prove nothing about long files.
  ASSERT_GT(text.size(), 0x10000u);
  RunCases({
      {"view", {{"BIG.TXT", text}}, {"VIEW BIG.TXT", "key end"}, {"line 07000\n", "of 7000"}, {}},
  });
}

TEST(DosPrompt, ForRunsACommandPerMember) {
  const std::vector<HostFile> files{{"A.TXT", "a"}, {"B.TXT", "b"}};
  // A member with wildcards stands for the files it matches, while a plain one such as X is passed
  // on even though no such file exists. In a batch file %% comes down to a single %, and a %F left
  // on the screen would mean that the variable was not replaced.
  RunCases({
      {"at the prompt",
       files,
       {"FOR %V IN (*.TXT X) DO ECHO [%V]"},
       {"\n[A.TXT]\n[B.TXT]\n[X]\n"},
       {}},
      {"in a batch file",
       {{"GO.BAT", "@ECHO OFF\r\nFOR %%F IN (one two) DO ECHO got %%F\r\n"}},
       {"GO"},
       {"\ngot one\ngot two\n"},
       {"%F"}},
      {"syntax",
       {},
       {"FOR X IN (A) DO ECHO", "FOR %X IN A DO ECHO"},
       {"Syntax error\n\nC:\\>FOR %X IN A DO ECHO\nSyntax error\n"},
       {}},
  });
}

TEST(DosPrompt, SystemCommands) {
  RunCases({
      {"date", {}, {"DATE", ""}, {"Current date is ", "\nEnter new date (mm-dd-yy):\n"}, {}},
      {"bad date", {}, {"DATE 13-45-99", ""}, {"Invalid date\nEnter new date (mm-dd-yy):\n"}, {}},
      {"time", {}, {"TIME", ""}, {"Current time is ", "\nEnter new time:\n"}, {}},
      {"bad time", {}, {"TIME 25:99", ""}, {"Invalid time\nEnter new time:\n"}, {}},
      {"break",
       {},
       {"BREAK", "BREAK ON", "BREAK", "BREAK MAYBE"},
       {"BREAK is off", "BREAK is on", "Must specify ON or OFF"},
       {}},
      {"verify", {}, {"VERIFY", "VERIFY ON", "VERIFY"}, {"VERIFY is off", "VERIFY is on"}, {}},
      {"truename",
       {{"SUB/X", "x"}},
       {"TRUENAME sub\\..\\a.txt", "TRUENAME Q:X", "TRUENAME sub\\*.*", "TRUENAME con"},
       {"\nC:\\A.TXT\n", "Invalid drive specification", "\nC:\\SUB\\????????.???\n", "\nC:/CON\n"},
       {}},
      {"chcp", {}, {"CHCP", "CHCP 850"}, {"Active code page: 437", "Invalid code page"}, {}},
      {"ctty", {}, {"CTTY NOWHERE", "CTTY CON", "VER"}, {"Invalid device", "DOS Version 6.22"}, {}},
      {"lh", {}, {"LH /L:1 VER"}, {"DOS Version 6.22"}, {"Bad command"}},
      {"ver says what this PC is",
       {},
       {"VER"},
       {"DOS Version 6.22\nQuill PC: a simulated IBM PC with a VGA display and 640K of memory\n"},
       {}},
  });
}

// A .COM program that hands `command` to the shell through INT 2Eh and then prints
// "back" through function 09h.
std::string PassCommandProgram(std::string_view command) {
  // The length of the instructions below, 3 + 2 + 3 + 2 + 2 + 3 + 2. The data follows directly, so
  // a change to the code must change this number or both addresses go wrong.
  constexpr uint16_t kCodeBytes = 17;
  const auto lo = [](uint16_t w) { return static_cast<char>(w & 0xFF); };
  const auto hi = [](uint16_t w) { return static_cast<char>(w >> 8); };
  // A .COM program is loaded at offset 100h, which puts the text at 111h.
  const uint16_t text = 0x100 + kCodeBytes;
  // Skips the length byte, the command and its carriage return. For the 14 characters of "ECHO
  // ran>O.TXT" that is 111h + 16 = 121h.
  const auto back = static_cast<uint16_t>(text + 1 + command.size() + 1);
  // A list of characters is used because the code contains zero bytes, at which a plain string
  // literal would be cut off.
  std::string program = {
      '\xBE', lo(text), hi(text),  // mov si, text
      '\xCD', '\x2E',              // int 2Eh
      '\xBA', lo(back), hi(back),  // mov dx, back
      '\xB4', '\x09',              // mov ah, 09h
      '\xCD', '\x21',              // int 21h
      '\xB8', '\x00',   '\x4C',    // mov ax, 4C00h
      '\xCD', '\x21',              // int 21h
  };
  // INT 2Eh takes a counted string at DS:SI. The count leaves out the closing carriage return and
  // has one byte, so a command must stay below 256 characters.
  program += static_cast<char>(command.size());
  program += command;
  // The return ends the command, and the dollar sign is where function 09h stops printing.
  program += "\rback$";
  return program;
}

TEST(DosPrompt, ProgramsPassCommandLinesThroughInt2Eh) {
  // The program's "back" is printed after INT 2Eh returns, so its place on the screen gives the
  // order: a batch file must show both its lines before it. In the first row the output goes to a
  // file, which leaves "back" directly below the command.
  RunCases({
      {"a command",
       {{"P.COM", PassCommandProgram("ECHO ran>O.TXT")}},
       {"P"},
       {"C:\\>P\nback\n"},
       {},
       {{"O.TXT", "ran\r\n"}}},
      {"a batch file runs to its end first",
       {{"P.COM", PassCommandProgram("B")}, {"B.BAT", "@ECHO OFF\r\nECHO one\r\nECHO two\r\n"}},
       {"P", "ECHO after"},
       {"\none\ntwo\nback\n", "C:\\>ECHO after\nafter\n"},
       {}},
      {"a program",
       {{"P.COM", PassCommandProgram("VER")}},
       {"P"},
       {"DOS Version 6.22", "back"},
       {}},
  });
}

// A .COM program that divides by zero, then prints "after" and ends; with `own_ctrl_c` it
// first points INT 23h at an IRET of its own, which lets it go on.
std::string DivideByZeroProgram(bool own_ctrl_c) {
  // The three instructions that set the vector take 3 + 3 + 2 bytes, and the main part below takes
  // 3 + 2 + 2 + 3 + 2 + 2 + 3 + 2. Both counts feed the addresses and must follow any change to
  // the bytes.
  constexpr uint16_t kPrefixBytes = 8;
  constexpr uint16_t kCodeBytes = 19;
  constexpr std::string_view kAfter = "after$";
  const auto lo = [](uint16_t w) { return static_cast<char>(w & 0xFF); };
  const auto hi = [](uint16_t w) { return static_cast<char>(w >> 8); };
  const uint16_t start = own_ctrl_c ? 0x100 + kPrefixBytes : 0x100;
  // With the prefix the main part starts at 108h, the text at 11Bh and, after the six bytes of
  // "after$", the IRET at 121h. Without it the text is at 113h.
  const uint16_t text = start + kCodeBytes;
  const auto iret = static_cast<uint16_t>(text + kAfter.size());
  std::string program;
  if (own_ctrl_c) {
    // Function 25h sets the vector named in AL, 23h, to DS:DX. In a .COM program DS is already the
    // program's own segment, so the offset is all that has to be loaded.
    program += {'\xBA', lo(iret), hi(iret),  // mov dx, iret
                '\xB8', '\x23',   '\x25',    // mov ax, 2523h
                '\xCD', '\x21'};             // int 21h
  }
  // Dividing by CL = 0 raises the processor's divide interrupt, whatever AX holds.
  program += {'\xB8', '\x01',   '\x00',    // mov ax, 1
              '\xB1', '\x00',              // mov cl, 0
              '\xF6', '\xF1',              // div cl
              '\xBA', lo(text), hi(text),  // mov dx, text
              '\xB4', '\x09',              // mov ah, 09h
              '\xCD', '\x21',              // int 21h
              '\xB8', '\x00',   '\x4C',    // mov ax, 4C00h
              '\xCD', '\x21'};             // int 21h
  program += kAfter;
  // This byte has to be added under the same condition as the prefix, since the vector points at
  // it.
  if (own_ctrl_c) program += '\xCF';  // iret
  return program;
}

TEST(DosPrompt, ADivisionByZeroEndsTheProgramWithDivideOverflow) {
  // The unwanted "level" has a newline before it, as the typed line itself contains ECHO level;
  // the test is thus that ERRORLEVEL 1 does not hold after the program was ended. "Divide
  // overflow" appears in both rows, and only the handler decides whether "after" follows.
  RunCases({
      {"ended",
       {{"DIV0.COM", DivideByZeroProgram(false)}},
       {"DIV0", "IF ERRORLEVEL 1 ECHO level"},
       {"C:\\>DIV0\n\nDivide overflow\n"},
       {"after", "\nlevel"}},
      {"its INT 23h handler lets it go on",
       {{"DIV0.COM", DivideByZeroProgram(true)}},
       {"DIV0"},
       {"\nDivide overflow\nafter"},
       {}},
  });
}

TEST(DosPrompt, HelpForEveryCommand) {
  // With /? a command explains itself and does nothing else, so DIR must not print its volume
  // line. HELP's list is sent through FIND to pick out the wanted lines.
  RunCases({
      {"internal", {}, {"DIR /?"}, {"Displays a list of files and subdirectories"}, {"Volume"}},
      {"on Z:", {}, {"FIND /?"}, {"Searches for a text string in a file"}, {}},
      {"HELP lists",
       {},
       {"HELP | FIND \"TREE\"", "HELP | FIND \"TRUE\""},
       {"TREE      Graphically displays", "TRUENAME  Displays the full name"},
       {}},
      {"HELP name", {}, {"HELP COPY"}, {"Copies one or more files", "/-Y"}, {}},
      {"HELP says what this PC is",
       {},
       {"HELP | FIND \"Quill\""},
       {"Quill PC: a simulated IBM PC with a VGA display and 640K of memory, DOS 6.22"},
       {}},
      {"no /? before DOS 5", {}, {"DIR /?"}, {"Invalid switch - /?"}, {}, {}, "--dos 4.01"},
  });
}

TEST(DosPrompt, MemReadsTheMemoryChain) {
  // The pattern for COMMAND starts with a newline and two spaces, because the typed line holds the
  // word as well. The two summaries give the same amount in different units: 640K is 640 × 1024 =
  // 655,360 bytes.
  RunCases({
      {"summary",
       {},
       {"MEM"},
       {"Quill PC: a simulated IBM PC", "\nConventional         640K", "Largest executable"},
       {}},
      {"classified", {}, {"MEM /C | FIND \"COMMAND\""}, {"\n  COMMAND  "}, {}},
      {"DOS 5", {}, {"MEM"}, {"    655360 bytes total conventional memory"}, {}, {}, "--dos 5.00"},
      {"before DOS 4", {}, {"MEM"}, {"Incorrect DOS version"}, {}, {}, "--dos 3.30"},
  });
}

TEST(DosPrompt, FileProgramsOnZ) {
  // A.TXT and B.TXT differ in nothing but the case of their middle line, so FC reports them and FC
  // /C finds them equal. SUB holds a further directory so that TREE, DELTREE and XCOPY have to go
  // down a level.
  const std::vector<HostFile> tree{{"SUB/IN.TXT", "x"},
                                   {"SUB/DEEP/D.TXT", "dd"},
                                   {"OTHER/O.TXT", "o"},
                                   {"A.TXT", "one\r\ntwo\r\nthree\r\n"},
                                   {"B.TXT", "one\r\nTWO\r\nthree\r\n"}};
  // FC shows the matching line before and after a difference, which is why one and three appear in
  // both blocks. DELTREE is checked for the directory itself as well as for the file inside it. In
  // the ATTRIB row DEL must fail while R is set; the last step clears R again, and the file has to
  // be intact.
  RunCases({
      {"tree",
       tree,
       {"TREE"},
       {"Directory PATH listing for Volume DRIVE_C\n", "\nC:.\n├───OTHER\n└───SUB\n    └───DEEP\n"},
       {}},
      {"tree /f /a",
       tree,
       {"TREE SUB /F /A"},
       {"\nC:SUB\n|   IN.TXT\n|\n\\---DEEP\n        D.TXT\n"},
       {}},
      {"fc",
       tree,
       {"FC A.TXT B.TXT"},
       {"Comparing files A.TXT and B.TXT\n***** A.TXT\none\ntwo\nthree\n***** "
        "B.TXT\none\nTWO\nthree\n*****\n"},
       {}},
      {"fc /c", tree, {"FC /C A.TXT B.TXT"}, {"FC: no differences encountered"}, {}},
      {"deltree",
       tree,
       {"DELTREE /Y SUB"},
       {"Deleting SUB..."},
       {},
       {{"SUB/DEEP/D.TXT", std::nullopt},
        {"SUB", std::nullopt},
        {"A.TXT", "one\r\ntwo\r\nthree\r\n"}}},
      {"deltree asks",
       tree,
       {"DELTREE OTHER", "raw n"},
       {"Delete directory \"OTHER\" and all its subdirectories? [yn] n\n"},
       {"Deleting"},
       {{"OTHER/O.TXT", "o"}}},
      {"move",
       tree,
       {"MOVE A.TXT SUB", "MOVE OTHER NEW"},
       {"C:\\A.TXT => C:\\SUB\\A.TXT [ok]", "C:\\OTHER => C:\\NEW [ok]"},
       {},
       {{"A.TXT", std::nullopt}, {"SUB/A.TXT", "one\r\ntwo\r\nthree\r\n"}, {"NEW/O.TXT", "o"}}},
      {"move asks",
       tree,
       {"MOVE SUB\\IN.TXT OTHER\\O.TXT", "raw n"},
       {"Overwrite C:\\OTHER\\O.TXT (Yes/No/All)?n"},
       {},
       {{"OTHER/O.TXT", "o"}, {"SUB/IN.TXT", "x"}}},
      {"xcopy",
       tree,
       {"XCOPY SUB COPY /S /E", "raw d"},
       {"(F = file, D = directory)?d\n", "SUB\\IN.TXT\n", "        2 File(s) copied"},
       {},
       {{"COPY/IN.TXT", "x"}, {"COPY/DEEP/D.TXT", "dd"}}},
      {"attrib",
       tree,
       {"ATTRIB +R A.TXT", "ATTRIB A.TXT", "DEL A.TXT", "ATTRIB -R A.TXT"},
       {"  A    R     C:\\A.TXT\n", "Access denied"},
       {},
       {{"A.TXT", "one\r\ntwo\r\nthree\r\n"}}},
      {"attrib hidden is not kept", tree, {"ATTRIB +H A.TXT"}, {"Not kept on this drive:"}, {}},
  });
}

TEST(DosPrompt, ChoiceSetsTheErrorLevel) {
  // B is the second of the keys A, B and C, so CHOICE returns 2; x is not among them and is passed
  // over. IF ERRORLEVEL is true for its number and above, so the batch file has to ask for 3
  // before 2. In the timeout row no key is pressed, and the default N is taken after two seconds.
  RunCases({
      {"key",
       {{"GO.BAT",
         "@ECHO OFF\r\nCHOICE /C:ABC Pick \r\nIF ERRORLEVEL 3 GOTO END\r\nIF ERRORLEVEL 2 ECHO "
         "two\r\n:END\r\n"}},
       {"GO", "raw x", "raw b"},
       {"Pick [A,B,C]?B\ntwo\n"},
       {}},
      {"timeout", {}, {"CHOICE /T:N,2 Go on", "wait 2s"}, {"Go on[Y,N]?N\n"}, {}},
      {"before DOS 6", {}, {"CHOICE"}, {"Incorrect DOS version"}, {}, {}, "--dos 5.00"},
  });
}

// Host names that are no 8.3 names, or that differ only in case, under their aliases:
// the same file for DIR, TYPE, COPY, REN and DEL, and the same alias all session long.
TEST(DosPrompt, AliasesForHostNames) {
  // README.TXT and readme.txt are two files only on a host file system that tells case apart,
  // which this test needs. The two long names both shorten to LONGFI, and the accented letter is
  // two bytes in UTF-8.
  const std::vector<HostFile> files{{"Long file name.txt", "long one"},
                                    {"longfilename.txt", "long two"},
                                    {"caf\xC3\xA9.txt", "coffee"},
                                    {"README.TXT", "upper"},
                                    {"readme.txt", "lower"}};
  // Names that clash get numbers, LONGFI~1 and LONGFI~2, and the accented letter becomes a single
  // underscore. A host name that is already a valid DOS name keeps it, so typing readme.txt
  // reaches README.TXT and the lower-case file answers to README~1.TXT. After the first long name
  // is renamed, the second must keep its ~2 and not move up.
  RunCases({
      {"dir",
       files,
       {"DIR /B"},
       {"\nCAF_~1.TXT\nLONGFI~1.TXT\nLONGFI~2.TXT\nREADME.TXT\nREADME~1.TXT\n"},
       {}},
      {"type",
       files,
       {"TYPE LONGFI~2.TXT", "TYPE README~1.TXT", "TYPE readme.txt"},
       {"\nlong two\n", "\nlower\n", "\nupper\n"},
       {}},
      {"copy", files, {"COPY CAF_~1.TXT C.TXT"}, {"1 file(s) copied"}, {}, {{"C.TXT", "coffee"}}},
      {"del the lower-case double",
       files,
       {"DEL README~1.TXT"},
       {},
       {"not found"},
       {{"readme.txt", std::nullopt}, {"README.TXT", "upper"}}},
      {"ren keeps the others' aliases",
       files,
       {"REN LONGFI~1.TXT SHORT.TXT", "TYPE LONGFI~2.TXT", "DIR /B LONG*.*"},
       {"\nlong two\n", "\nLONGFI~2.TXT\n"},
       {"\nLONGFI~1.TXT\n"},
       {{"SHORT.TXT", "long one"}, {"Long file name.txt", std::nullopt}}},
  });
}

// Function 0Ah's template keys, typed at the prompt after "ECHO abcabc": the line they make
// as the screen shows it, and what ECHO then prints.
TEST(DosPrompt, TemplateKeysEditTheLine) {
  struct KeysCase {
    const char* what;
    std::vector<std::string> keys;
    std::string shown;
  };
  // Five F1 presses copy "ECHO " and leave the template at abcabc, where most of the editing rows
  // begin. F4 with c then skips ab, and F3 adds the remaining cabc. The search heeds case: F2 with
  // c runs past the C of ECHO and stops before the first small c, giving "ECHO ab". Typed
  // characters use up the template one for one, as Z does with a, unless Ins is on.
  const KeysCase kCases[] = {
      {"F3 copies the rest", {"key f3"}, "C:\\>ECHO abcabc\nabcabc\n"},
      {"F1 one, typing replaces",
       {"key f1", "key f1", "key f1", "key f1", "key f1", "raw Z", "key f3"},
       "C:\\>ECHO Zbcabc\nZbcabc\n"},
      {"Right is F1", {"key right", "key right", "key f3"}, "C:\\>ECHO abcabc\n"},
      {"F2 copies up to a character", {"key f2", "raw c"}, "C:\\>ECHO ab\nab\n"},
      {"F4 skips up to a character",
       {"key f1", "key f1", "key f1", "key f1", "key f1", "key f4", "raw c", "key f3"},
       "C:\\>ECHO cabc\ncabc\n"},
      {"Del skips one",
       {"key f1", "key f1", "key f1", "key f1", "key f1", "key del", "key del", "key f3"},
       "C:\\>ECHO cabc\ncabc\n"},
      {"Ins inserts",
       {"key f1", "key f1", "key f1", "key f1", "key f1", "key ins", "raw XY", "key f3"},
       "C:\\>ECHO XYabcabc\nXYabcabc\n"},
      {"Backspace moves the template back",
       {"key f3", "key backspace", "key backspace", "key backspace", "key f3"},
       "C:\\>ECHO abcabc\nabcabc\n"},
      {"Esc abandons the line",
       {"raw junk", "key esc", "key f3"},
       "C:\\>junk\\\nECHO abcabc\nabcabc\n"},
      {"F5 makes a new template",
       {"raw ECHO new", "key f5", "key f3"},
       "C:\\>ECHO new@\nECHO new\nnew\n"},
      {"F6 puts in Ctrl-Z", {"raw ECHO a", "key f6"}, "C:\\>ECHO a^Z\n"},
  };
  for (const KeysCase& c : kCases) {
    SCOPED_TRACE(c.what);
    TempFolder folder(std::string("keys_") + c.what);
    // This line has to be entered first, since the line entered last is the template that the keys
    // work on.
    std::vector<std::string> steps{"ECHO abcabc"};
    steps.insert(steps.end(), c.keys.begin(), c.keys.end());
    // Enter comes as a key of its own, so the case's keys all edit the same line.
    steps.push_back("key enter");
    const auto run = RunAtPrompt(folder.path(), steps);
    EXPECT_EQ(run.status, 0) << run.screen;
    EXPECT_NE(run.screen.find(c.shown), std::string::npos) << run.screen;
  }
}

// Splits the screen text at its newlines. Empty lines are kept, so an index is a screen row; text
// after the last newline would be left out.
std::vector<std::string> ScreenLines(const std::string& screen) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t end; (end = screen.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(screen.substr(at, end - at));
  }
  return lines;
}

// LABEL keeps a host drive's label in the hidden file .volume-label of its folder, which
// VOL, DIR and TREE read, and no listing shows.
TEST(DosPrompt, LabelNamesTheVolume) {
  const HostFile saved{".volume-label", "SAVED"};
  // A missing label file and an empty one mean different things: without the file the volume is
  // called DRIVE_C, with an empty one it has no label. Deleting a label therefore leaves an empty
  // file behind. Labels are stored in capitals and hold eleven characters, so "eleven char" just
  // fits and "TWELVE CHARS" is one too long. Even DIR /A must not show the file under an alias.
  RunCases({
      {"asked for",
       {},
       {"LABEL", "my disk", "VOL", "DIR /A"},
       {" Volume in drive C is DRIVE_C\n Volume Serial Number is ",
        "\nVolume label (11 characters, ENTER for none)? my disk\n",
        "C:\\>VOL\n\n Volume in drive C is MY DISK\n",
        "C:\\>DIR /A\n\n Volume in drive C is MY DISK\n"},
       {"VOLUME~1", "LABEL~1"},
       {{".volume-label", "MY DISK"}}},
      {"on the command line",
       {},
       {"LABEL C:eleven char", "TREE"},
       {"Directory PATH listing for Volume ELEVEN CHAR\n"},
       {},
       {{".volume-label", "ELEVEN CHAR"}}},
      {"kept in the folder",
       {saved},
       {"VOL", "DIR"},
       {"C:\\>VOL\n\n Volume in drive C is SAVED\n", "C:\\>DIR\n\n Volume in drive C is SAVED\n"},
       {}},
      {"deleted",
       {saved},
       {"LABEL", "", "y", "VOL"},
       {"?\nDelete current volume label (Y/N)? y\n", "\n Volume in drive C has no label\n"},
       {},
       {{".volume-label", ""}}},
      {"kept on N",
       {saved},
       {"LABEL", "", "n", "VOL"},
       {"Delete current volume label (Y/N)? n\n", "C:\\>VOL\n\n Volume in drive C is SAVED\n"},
       {},
       {{".volume-label", "SAVED"}}},
      {"none to delete",
       {{".volume-label", ""}},
       {"LABEL", "", "VOL"},
       {" Volume in drive C has no label\n"},
       {"Delete current"},
       {{".volume-label", ""}}},
      {"bad characters asked again",
       {},
       {"LABEL", "a.b", "ok"},
       {"? a.b\nInvalid characters in volume label\nVolume label (11 characters, ENTER for "
        "none)? ok\n"},
       {},
       {{".volume-label", "OK"}}},
      {"bad on the command line",
       {saved},
       {"LABEL A+B", "LABEL TWELVE CHARS", "LABEL Q:X"},
       {"Invalid characters in volume label", "Too many characters in volume label",
        "Invalid drive specification"},
       {},
       {{".volume-label", "SAVED"}}},
      {"no serial number before DOS 4",
       {saved},
       {"LABEL", ""},
       {" Volume in drive C is SAVED\nVolume label"},
       {"Serial"},
       {},
       "--dos 3.30"},
      {"no LABEL before DOS 3.1", {}, {"LABEL X"}, {"Incorrect DOS version"}, {}, {}, "--dos 3.00"},
  });
}

// A new label keeps the serial number, as a disk keeps the one it was formatted with.
TEST(DosPrompt, LabelKeepsTheSerialNumber) {
  TempFolder folder("label_serial");
  const auto run = RunAtPrompt(folder.path(), {"VOL", "LABEL NEW", "VOL"});
  const std::string kLine = "Volume Serial Number is ";
  const size_t first = run.screen.find(kLine);
  const size_t second = run.screen.find(kLine, first + 1);
  // This also covers a missing first line: first is then npos, first + 1 wraps to 0, and the
  // second search fails in the same way.
  ASSERT_NE(second, std::string::npos) << run.screen;
  // Nine characters after the heading take in the whole number, two groups of four with a hyphen
  // between them.
  EXPECT_EQ(run.screen.substr(first, kLine.size() + 9),
            run.screen.substr(second, kLine.size() + 9));
  EXPECT_NE(run.screen.find("Volume in drive C is NEW"), std::string::npos) << run.screen;
}

// A drive that cannot take a label answers as DOS does.
TEST(DosPrompt, LabelOnDrivesThatRefuseIt) {
  // An answer of f chooses Fail at the critical error question. The read-only drive refuses
  // without asking, so its row has no such step. The last row aims at Z: and needs no suffix for
  // D:.
  const struct {
    const char* what;
    const char* mapping;  // of D:, a subfolder
    std::vector<std::string> steps;
    std::string shown;
  } kCases[] = {
      {"read-only", ":ro", {"LABEL D:NEW"}, "Cannot make directory entry"},
      {"write-protected", ":wp", {"LABEL D:NEW", "raw f"}, "Write protect error writing drive D"},
      {"not ready", ":notready", {"LABEL D:NEW", "raw f"}, "Not ready reading drive D"},
      {"built-in", "", {"LABEL Z:NEW", "raw f"}, "Write protect error writing drive Z"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TempFolder folder(std::string("label_") + c.what);
    // Writing the old label also creates the folder that D: is mapped to, and gives the last check
    // something that a wrong write would alter.
    WriteHostFile(folder.path() / "D" / ".volume-label", "OLD");
    // The suffix goes straight after the host path, where the drive option expects it.
    const std::string options =
        "--drive D=" + (folder.path() / "D").string() + std::string(c.mapping);
    const auto run = RunAtPrompt(folder.path(), c.steps, options);
    EXPECT_NE(run.screen.find(c.shown), std::string::npos) << run.screen;
    EXPECT_EQ(ReadHostFile(folder.path() / "D" / ".volume-label"), "OLD");
  }
}

// SUBST: a drive letter for a directory, used by every command as a drive of its own.
TEST(DosPrompt, SubstMakesADriveOfADirectory) {
  const std::vector<HostFile> games{{"GAMES/SAVE/S.TXT", "saved"}, {"GAMES/TOP.TXT", "t"}};
  // TRUENAME leads back to the directory on C:, while CD and DIR speak of X:. The drive's root is
  // a floor: CD \..\.. stays at X:\, and DIR ..\..\*.TXT lists TOP.TXT from there. Rows of
  // refusals end by looking for "=>", which would show that a substitution was made after all. A
  // directory in use by SUBST can be neither removed nor renamed, and a current drive cannot be
  // ended.
  RunCases({
      {"listed",
       games,
       {"SUBST X: C:\\GAMES", "SUBST", "DIR X:"},
       {"\nX: => C:\\GAMES\n", " Directory of X:\\\n", "\nSAVE           <DIR>", "\nTOP      TXT"},
       {"S        TXT"}},
      {"used",
       games,
       {"SUBST X: C:\\GAMES", "X:", "CD SAVE", "CD", "TYPE S.TXT", "COPY S.TXT C:\\COPY.TXT",
        "TRUENAME S.TXT", "TRUENAME X:\\"},
       {"X:\\SAVE>CD\nX:\\SAVE\n", "\nsaved\n", "\nC:\\GAMES\\SAVE\\S.TXT\n", "\nC:\\GAMES\n"},
       {},
       {{"COPY.TXT", "saved"}}},
      {"written through",
       games,
       {"SUBST X: GAMES", "MD X:\\NEW", "COPY C:\\GAMES\\TOP.TXT X:\\NEW\\T2.TXT", "DEL X:TOP.TXT"},
       {"1 file(s) copied"},
       {},
       {{"GAMES/NEW/T2.TXT", "t"}, {"GAMES/TOP.TXT", std::nullopt}}},
      {"relative to the current directory",
       games,
       {"CD GAMES", "SUBST Y: SAVE", "SUBST", "TYPE Y:S.TXT"},
       {"\nY: => C:\\GAMES\\SAVE\n", "\nsaved\n"},
       {}},
      {"its root stops at the directory",
       games,
       {"SUBST X: C:\\GAMES", "X:", "CD \\..\\..", "CD", "DIR ..\\..\\*.TXT"},
       {"X:\\>CD\nX:\\\n", "TOP      TXT"},
       {"COPY     TXT"}},
      {"ended",
       games,
       {"SUBST X: C:\\GAMES", "SUBST X: /D", "SUBST", "DIR X:"},
       {"C:\\>SUBST\n\nC:\\>DIR X:\n", "Invalid drive specification"},
       {"=>"}},
      {"the directory stays while it is substituted",
       {},
       {"MD EMPTY", "SUBST X: EMPTY", "RD EMPTY", "REN EMPTY OTHER", "DIR /B"},
       {"Attempt to remove current directory - EMPTY", "\nEMPTY\n"},
       {"\nOTHER\n"}},
      {"refused",
       games,
       {"SUBST X: C:\\NOPE", "SUBST X: Q:\\", "SUBST X: Z:\\", "SUBST C: C:\\GAMES", "SUBST X: /D",
        "SUBST X:", "SUBST XY C:\\", "SUBST X: C:\\GAMES\\TOP.TXT"},
       {"Path not found - C:\\NOPE", "\nInvalid drive specification\n",
        "Cannot SUBST a network drive",
        "Invalid parameter - C:", "Invalid parameter - X:", "Incorrect number of parameters",
        "Invalid parameter - XY", "Path not found - C:\\GAMES\\TOP.TXT"},
       {"=>"}},
      {"not onto itself or another substitute",
       games,
       {"SUBST X: C:\\GAMES", "SUBST Y: X:\\SAVE", "SUBST X: X:\\SAVE", "SUBST"},
       {"Invalid parameter - X:\\SAVE", "Invalid parameter - X:\n"},
       {"Y: =>"}},
      {"not the current drive",
       games,
       {"SUBST X: C:\\GAMES", "X:", "SUBST X: /D", "SUBST"},
       {"Invalid parameter - X:", "\nX: => C:\\GAMES\n"},
       {}},
      {"label and volume",
       games,
       {"SUBST X: C:\\GAMES", "LABEL X:NEW", "VOL X:"},
       {"Cannot LABEL a SUBSTed or ASSIGNed drive",
        // The label and serial number of C:, which holds X:'s files.
        " Volume in drive X is DRIVE_C\n Volume Serial Number is 1994-4343\n"},
       {},
       {{".volume-label", std::nullopt}}},
      {"no SUBST before DOS 3.1", {}, {"SUBST"}, {"Incorrect DOS version"}, {}, {}, "--dos 3.00"},
  });
}

// The prompt on a taller screen: MODE's rows, output that scrolls at the last of them, and
// CLS clearing them all.
TEST(DosPrompt, TheShellUsesEveryRowModeGives) {
  // Sixty lines of output, from a batch file as one command line would be too long.
  std::string batch = "@ECHO OFF\r\n";
  // Two FOR lines with thirty numbers each print row1 to row60, more than the tallest screen here
  // can hold.
  for (int first : {1, 31}) {
    batch += "FOR %%v IN (";
    for (int i = first; i < first + 30; ++i) batch += " " + std::to_string(i);
    batch += ") DO ECHO row%%v\r\n";
  }
  const std::string many = "ROWS";
  const struct {
    const char* mode;
    size_t rows;
    std::string options;
  } kCases[] = {{"MODE CON LINES=43", 43, ""},
                {"MODE CO80,50", 50, ""},
                {"MODE CON LINES=43", 43, "--adapter ega"},
                {"MODE CO80,43", 43, "--adapter vga"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.mode) + " " + c.options);
    TempFolder folder("rows");
    WriteHostFile(folder.path() / "ROWS.BAT", batch);
    // The wait gives the sixty lines time to scroll past before the screen is read.
    auto run = RunAtPrompt(folder.path(), {c.mode, many, "wait 3s"}, c.options);
    EXPECT_EQ(run.status, 0) << run.screen;
    std::vector<std::string> lines = ScreenLines(run.screen);
    // An ASSERT, because the lines below index by the row count and would read past the end of a
    // shorter list.
    ASSERT_EQ(lines.size(), c.rows) << run.screen;
    EXPECT_EQ(lines[c.rows - 1], "C:\\>") << run.screen;
    EXPECT_EQ(lines[c.rows - 3], "row60") << run.screen;
    // The prompt is on the last row with a blank line above it, so row60 stands at index rows - 3.
    // Counting back, a 43-row screen starts with row20 and a 50-row screen with row13.
    EXPECT_EQ(lines[0], "row" + std::to_string(60 - (c.rows - 3))) << run.screen;

    run = RunAtPrompt(folder.path(), {c.mode, many, "CLS", "ECHO after"}, c.options);
    lines = ScreenLines(run.screen);
    // CLS must keep the number of rows as well as clear them.
    ASSERT_EQ(lines.size(), c.rows) << run.screen;
    EXPECT_EQ(lines[0], "C:\\>ECHO after") << run.screen;
    // The search is for small letters, so it finds leftover output and not the batch file's name.
    EXPECT_EQ(run.screen.find("row"), std::string::npos) << "every row cleared\n" << run.screen;
  }
}

TEST(DosPrompt, ModeRowsAsTheVersionAndDisplayHaveThem) {
  // The message tells the two reasons apart. A display without that many rows gives "Function not
  // supported", while a DOS before version 4 does not know the parameter and calls it invalid. In
  // both, the message repeats the part that was refused.
  RunCases({
      {"CGA has 25 only",
       {},
       {"MODE CON LINES=43"},
       {"Function not supported on this computer - LINES=43"},
       {},
       {},
       "--adapter cga"},
      {"MDA has 25 only",
       {},
       {"MODE MONO,43"},
       {"Function not supported on this computer - MONO,43"},
       {},
       {},
       "--adapter mda"},
      {"EGA has no 50",
       {},
       {"MODE CON LINES=50"},
       {"Function not supported on this computer - LINES=50"},
       {},
       {},
       "--adapter ega"},
      {"no rows before DOS 4",
       {},
       {"MODE CON LINES=43", "MODE CO80,50"},
       {"Invalid parameter - LINES=43", "Invalid parameter - 50"},
       {},
       {},
       "--dos 3.30"},
      {"status", {}, {"MODE CO80,43", "MODE"}, {"Video mode 3, 80 columns, 43 lines, page 0"}, {}},
  });
}

// A line longer than the buffer: the excess beeps and is dropped, Enter still ends it.
TEST(DosPrompt, AnOverlongLineKeepsItsEnter) {
  // The buffer takes 127 characters before Enter. "ECHO " uses 5, so 122 of the 200 x remain,
  // printed as 80 on one row and 42 on the next. The wait lets the surplus keys be dealt with
  // before Enter, and VER shows that the prompt works normally afterwards.
  RunCases({
      {"overlong",
       {},
       {"raw ECHO " + std::string(200, 'x'), "wait 5s", "key enter", "VER"},
       {"\n" + std::string(80, 'x') + "\n" + std::string(42, 'x') + "\n", "DOS Version 6.22"},
       {}},
  });
}

}  // namespace
}  // namespace pc::shell
