// The internal commands and the search for programs, run by COMMAND /C through EXEC, with
// what DOS wrote to the screen compared as text and the host folders looked at after.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/shell/shell_fixture.h"

namespace pc::shell {
namespace {

using testing::DosMachine;
using testing::HostDrive;
using testing::ReadHostFile;
using testing::SetHostTime;
using testing::ShellDos;
using testing::TempFolder;
using testing::WriteHostFile;

namespace fs = std::filesystem;

TEST(ShellCommands, DirListsAHostFolderInTheDosLayout) {
  ShellDos s;
  WriteHostFile(s.c() / "README.TXT", std::string(1234, 'x'));
  WriteHostFile(s.c() / "GO.BAT", "echo\r\n");
  fs::create_directory(s.c() / "GAMES");
  WriteHostFile(s.c() / "lower.txt", "12345");        // shown in upper case
  // This file gets no fixed time below, so its expected entry stops after the size and leaves out
  // the date.
  WriteHostFile(s.c() / "Long file name.txt", "no");  // not a DOS name: an alias
  // The times cover the edges of the 12-hour clock: 0:30 must show as 12:30a, 12:00 as 12:00p and
  // 18:05 as 6:05p. They are set after the files are written, since writing would change them
  // again.
  SetHostTime(s.c() / "README.TXT", 1994, 5, 31, 6, 22);
  SetHostTime(s.c() / "GO.BAT", 2023, 12, 24, 18, 5);
  SetHostTime(s.c() / "lower.txt", 1999, 1, 2, 0, 30);
  SetHostTime(s.c() / "GAMES", 1990, 4, 1, 12, 0);
  const std::string out = s.Run("DIR");
  EXPECT_NE(out.find("\r\n Volume in drive C is DRIVE_C\r\n Volume Serial Number is "),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\r\n Directory of C:\\\r\n\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("GAMES          <DIR>       04-01-90  12:00p\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("GO       BAT             6 12-24-23   6:05p\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("LOWER    TXT             5 01-02-99  12:30a\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("README   TXT         1,234 05-31-94   6:22a\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("LONGFI~1 TXT             2 "), std::string::npos) << out;
  // The count takes in the GAMES directory along with the four files, but a directory adds no
  // bytes: 1234 + 6 + 5 + 2 = 1247.
  EXPECT_NE(out.find("        5 file(s)          1,247 bytes\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" bytes free\r\n"), std::string::npos);
  // Entries are listed in name order.
  EXPECT_LT(out.find("GAMES"), out.find("GO "));
  EXPECT_LT(out.find("LOWER"), out.find("README"));
}

TEST(ShellCommands, DirTakesPatternsDirectoriesAndDrives) {
  ShellDos s;
  WriteHostFile(s.c() / "A.TXT", "a");
  WriteHostFile(s.c() / "B.DOC", "bb");
  WriteHostFile(s.c() / "SUB" / "INNER.TXT", "ccc");
  WriteHostFile(s.d() / "ON_D.TXT", "dddd");
  // Each case lists text that must appear and text that must not, so a listing that shows too much
  // fails as well. An unknown drive or a surplus parameter is reported before any heading, while a
  // pattern without a match still gets the directory heading, but no file count.
  const struct {
    const char* command;
    std::vector<const char*> present;
    std::vector<const char*> absent;
  } kCases[] = {
      {"DIR *.TXT", {"A        TXT", "1 file(s)", "Directory of C:\\\r\n"}, {"B        DOC"}},
      {"DIR SUB",
       {"Directory of C:\\SUB", "INNER    TXT", ".              <DIR>"},
       {"A        TXT"}},
      {"DIR SUB\\", {"INNER    TXT"}, {}},
      {"DIR B", {"B        DOC"}, {"A        TXT"}},  // a name alone means NAME.*
      {"DIR D:", {"Volume in drive D is DRIVE_D", "Directory of D:\\", "ON_D     TXT"}, {}},
      {"DIR/W", {"A.TXT          B.DOC          [SUB]"}, {"<DIR>"}},
      {"DIR *.XYZ", {"Directory of C:\\", "File not found"}, {"file(s)"}},
      {"DIR NOWHERE\\*.*", {"File not found"}, {}},
      {"DIR Q:", {"Invalid drive specification"}, {"Directory of"}},
      {"DIR A B", {"Too many parameters - B"}, {"Volume"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.command);
    const std::string out = s.Run(c.command);
    for (const char* text : c.present)
      EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
    for (const char* text : c.absent)
      EXPECT_EQ(out.find(text), std::string::npos) << text << "\n" << out;
  }
}

TEST(ShellCommands, TypeShowsAFileUpToCtrlZ) {
  ShellDos s;
  // The literal relies on the h after \x1A not being a hex digit. A hex escape takes in every hex
  // digit that follows, so hidden text starting with a letter from a to f would change the
  // character.
  WriteHostFile(s.c() / "NOTE.TXT", "first line\r\nsecond line\r\n\x1Ahidden");
  WriteHostFile(s.c() / "BIG.TXT", std::string(5000, 'q') + "END");
  EXPECT_EQ(s.Run("TYPE NOTE.TXT"), "first line\r\nsecond line\r\n");
  EXPECT_EQ(s.Run("type note.txt"), "first line\r\nsecond line\r\n") << "names in any case";
  // 5000 letters and the three of END make 5003 characters. The size shows that nothing is lost or
  // doubled between pieces, and the END at position 5000 that the order holds.
  const std::string big = s.Run("TYPE BIG.TXT");
  EXPECT_EQ(big.size(), 5003u) << "read in pieces, all of it shown";
  EXPECT_EQ(big.substr(5000), "END");
  EXPECT_EQ(s.Run("TYPE MISSING.TXT"), "File not found - MISSING.TXT\r\n");
  EXPECT_EQ(s.Run("TYPE"), "Required parameter missing\r\n");
  EXPECT_EQ(s.Run("TYPE *.TXT"), "Invalid filename or file not found\r\n");
}

TEST(ShellCommands, MakeChangeAndRemoveDirectories) {
  ShellDos s;
  // The steps build on one another and cannot be reordered: directories made and the current
  // directory chosen by one command are still there for the next, although each runs in a shell of
  // its own. For example, the RD with dots starts in C:\GAMES, goes to SAVE, up twice to the root
  // and down to GAMES, which is the current directory. The path must therefore be resolved before
  // it is compared, while the message repeats it as typed.
  const struct {
    const char* command;
    const char* output;
  } kSteps[] = {
      {"MD GAMES", ""},
      {"MKDIR GAMES\\SAVE", ""},
      {"MD GAMES", "Unable to create directory\r\n"},
      {"CD GAMES\\SAVE", ""},
      {"CD", "C:\\GAMES\\SAVE\r\n"},
      {"CD..", ""},
      {"CHDIR", "C:\\GAMES\r\n"},
      {"CD NOWHERE", "Invalid directory\r\n"},
      {"RD SAVE\\..\\..\\GAMES", "Attempt to remove current directory - SAVE\\..\\..\\GAMES\r\n"},
      {"CD\\", ""},
      {"RD GAMES", "Invalid path, not directory,\r\nor directory not empty\r\n"},
      {"RMDIR GAMES\\SAVE", ""},
      {"RD GAMES", ""},
      {"CD D:", "D:\\\r\n"},
      {"CD Q:", "Invalid drive specification\r\n"},
      // A drive that is not there is no missing or unmakeable directory.
      {"CD Q:\\GAMES", "Invalid drive specification\r\n"},
      {"MD Q:\\GAMES", "Invalid drive specification\r\n"},
      {"RD Q:\\GAMES", "Invalid drive specification\r\n"},
      {"MD", "Required parameter missing\r\n"},
  };
  for (const auto& step : kSteps) {
    SCOPED_TRACE(step.command);
    EXPECT_EQ(s.Run(step.command), step.output);
  }
  EXPECT_FALSE(fs::exists(s.c() / "GAMES"));
}

TEST(ShellCommands, CopyDelAndRenOnHostFiles) {
  ShellDos s;
  WriteHostFile(s.c() / "A.TXT", "alpha");
  WriteHostFile(s.c() / "B.TXT", "beta");
  WriteHostFile(s.c() / "C.DOC", "gamma");
  fs::create_directory(s.c() / "OUT");

  EXPECT_EQ(s.Run("COPY A.TXT NEW.TXT"), "        1 file(s) copied\r\n");
  EXPECT_EQ(ReadHostFile(s.c() / "NEW.TXT"), "alpha");
  // Three files match because NEW.TXT was made by the copy before. Names are listed when the
  // source is a pattern, even if a single file matches, as with *.DOC below; a plain name gives
  // just the count.
  EXPECT_EQ(s.Run("COPY *.TXT OUT"), "A.TXT\r\nB.TXT\r\nNEW.TXT\r\n        3 file(s) copied\r\n");
  EXPECT_EQ(ReadHostFile(s.c() / "OUT" / "B.TXT"), "beta");
  EXPECT_EQ(s.Run("COPY C.DOC D:\\"), "        1 file(s) copied\r\n");
  EXPECT_EQ(ReadHostFile(s.d() / "C.DOC"), "gamma");
  EXPECT_EQ(s.Run("COPY *.DOC *.BAK"), "C.DOC\r\n        1 file(s) copied\r\n");
  EXPECT_EQ(ReadHostFile(s.c() / "C.BAK"), "gamma");
  // Without a destination the copy goes to the current directory under the same name, which here
  // is the source itself.
  EXPECT_EQ(s.Run("COPY A.TXT"),
            "File cannot be copied onto itself\r\n        0 file(s) copied\r\n");
  EXPECT_EQ(s.Run("COPY NONE.TXT X.TXT"),
            "File not found - NONE.TXT\r\n        0 file(s) copied\r\n");

  EXPECT_EQ(s.Run("REN NEW.TXT RENAMED.TXT"), "");
  EXPECT_TRUE(fs::exists(s.c() / "RENAMED.TXT"));
  EXPECT_FALSE(fs::exists(s.c() / "NEW.TXT"));
  // The star in the new name keeps the old base name, so NEW.TXT becomes NEW.OLD. The pattern for
  // the new name carries no directory; the files stay in OUT.
  EXPECT_EQ(s.Run("RENAME OUT\\*.TXT *.OLD"), "");
  EXPECT_TRUE(fs::exists(s.c() / "OUT" / "A.OLD"));
  EXPECT_TRUE(fs::exists(s.c() / "OUT" / "NEW.OLD"));
  // A.TXT exists already, and in the next line GONE.TXT does not exist: both failures share one
  // message. The new name may not contain a drive, so D:\X.TXT is refused as a parameter.
  EXPECT_EQ(s.Run("REN RENAMED.TXT A.TXT"), "Duplicate file name or file not found\r\n");
  EXPECT_EQ(s.Run("REN GONE.TXT X.TXT"), "Duplicate file name or file not found\r\n");
  EXPECT_EQ(s.Run("REN A.TXT D:\\X.TXT"), "Invalid parameter - D:\\X.TXT\r\n");

  EXPECT_EQ(s.Run("DEL RENAMED.TXT"), "");
  EXPECT_FALSE(fs::exists(s.c() / "RENAMED.TXT"));
  EXPECT_EQ(s.Run("ERASE OUT\\*.OLD"), "");
  // OUT held the three copies and nothing else, so an empty folder also shows that B.TXT had been
  // renamed along with the other two.
  EXPECT_TRUE(fs::is_empty(s.c() / "OUT"));
  EXPECT_EQ(s.Run("DEL NOTHING.*"), "File not found\r\n");
  EXPECT_EQ(s.Run("DEL"), "Required parameter missing\r\n");
}

TEST(ShellCommands, DelOfEveryFileAsksFirst) {
  ShellDos s;
  WriteHostFile(s.c() / "KEEP" / "ONE.TXT", "1");
  WriteHostFile(s.c() / "KEEP" / "TWO.TXT", "2");
  s.dos().ScriptKeyboard();
  // The answer is queued before the command runs, because Run returns once the command is over.
  // The expected text ends in two returns and a line feed: the Enter of the answer is echoed as a
  // bare return, and a full line end follows.
  s.dos().Type("n\r");
  EXPECT_EQ(s.Run("DEL KEEP"),
            "All files in directory will be deleted!\r\nAre you sure (Y/N)?n\r\r\n");
  EXPECT_TRUE(fs::exists(s.c() / "KEEP" / "ONE.TXT"));
  s.dos().Type("y\r");
  s.Run("DEL KEEP\\*.*");
  EXPECT_TRUE(fs::is_empty(s.c() / "KEEP"));
}

TEST(ShellCommands, CopyReportsAFullDisk) {
  // The folders are declared before the machine, so they are destroyed after it and outlive its
  // use of them.
  TempFolder c("shell_quota_c");
  TempFolder d("shell_quota_d");
  dos::DosConfig config;
  dos::DriveConfig small = HostDrive('D', d.path());
  small.quota_bytes = 1000;
  config.drives = {HostDrive('C', c.path()), small};
  // The assignment above replaces the whole drive list, so a drive added before it would be lost.
  // Z: holds the COMMAND.COM that is started below.
  drive_z::AddTo(config);
  DosMachine m(config);
  m.RecordScreen();
  WriteHostFile(c.path() / "BIG.DAT", std::string(3000, 'b'));
  m.Exec("Z:\\COMMAND.COM", "/C COPY BIG.DAT D:");
  EXPECT_NE(m.screen().find("Insufficient disk space\r\n        0 file(s) copied"),
            std::string::npos)
      << m.screen();
  EXPECT_FALSE(fs::exists(d.path() / "BIG.DAT")) << "the part written is removed";
}

// Over a file that is there already: a copy that cannot fit leaves the old file alone; one
// that fits in the room the old file gives back replaces it.
TEST(ShellCommands, CopyOverAFileOnAFullDiskKeepsTheOldOneUnlessTheNewFits) {
  // With a quota of 1000 bytes, 3000 cannot fit even if the old 100 are given up. In the second
  // case 700 bytes are taken and 300 free: 600 fit only when the old file's room is counted, 300 +
  // 700 = 1000.
  const struct {
    size_t old_size;
    size_t new_size;
    bool replaced;
  } kCases[] = {
      {100, 3000, false},
      {700, 600, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.new_size) + " bytes over " + std::to_string(c.old_size));
    TempFolder cf("shell_replace_c");
    TempFolder df("shell_replace_d");
    dos::DosConfig config;
    dos::DriveConfig small = HostDrive('D', df.path());
    small.quota_bytes = 1000;
    config.drives = {HostDrive('C', cf.path()), small};
    drive_z::AddTo(config);
    DosMachine m(config);
    m.RecordScreen();
    WriteHostFile(cf.path() / "NEW.DAT", std::string(c.new_size, 'n'));
    WriteHostFile(df.path() / "NEW.DAT", std::string(c.old_size, 'o'));
    // /Y answers the question about overwriting in advance; no keys are scripted here that could
    // do it.
    m.Exec("Z:\\COMMAND.COM", "/C COPY /Y NEW.DAT D:");
    std::ifstream in(df.path() / "NEW.DAT", std::ios::binary);
    // The extra parentheses around the first iterator are needed: without them this line would
    // declare a function instead of a string. A missing file reads as an empty string, which
    // matches neither expected content.
    const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (c.replaced) {
      EXPECT_NE(m.screen().find("1 file(s) copied"), std::string::npos) << m.screen();
      EXPECT_EQ(kept, std::string(c.new_size, 'n'));
    } else {
      EXPECT_NE(m.screen().find("Insufficient disk space\r\n        0 file(s) copied"),
                std::string::npos)
          << m.screen();
      EXPECT_EQ(kept, std::string(c.old_size, 'o')) << "the old file is kept";
    }
  }
}

TEST(ShellCommands, VerEchoSetPathAndPrompt) {
  ShellDos s;
  EXPECT_EQ(s.Run("VER"),
            "\r\nDOS Version 6.22\r\n"
            "Quill PC: a simulated IBM PC with a CGA display and 640K of memory\r\n");
  EXPECT_EQ(s.Run("ECHO hello   world"), "hello   world\r\n");
  EXPECT_EQ(s.Run("ECHO."), "\r\n");
  EXPECT_EQ(s.Run("@echo quiet"), "quiet\r\n");
  EXPECT_EQ(s.Run("ECHO"), "ECHO is on\r\n");
  EXPECT_EQ(s.Run("PATH"), "PATH=Z:\\\r\n") << "the default search path";
  const std::string set = s.Run("SET");
  EXPECT_NE(set.find("COMSPEC=Z:\\COMMAND.COM\r\n"), std::string::npos) << set;
  EXPECT_NE(set.find("PATH=Z:\\\r\n"), std::string::npos) << set;
  EXPECT_EQ(s.Run("SET NOEQUALS"), "Syntax error\r\n");
  // Within one shell: a batch file sets, shows and removes.
  const std::string out = s.RunBatch("ENV.BAT",
                                     "@echo off\r\n"
                                     "set color=blue sky\r\n"
                                     "echo [%COLOR%]\r\n"
                                     "path c:\\bin;z:\\\r\n"
                                     "path\r\n"
                                     "path ;\r\n"
                                     "path\r\n"
                                     "set color=\r\n"
                                     "echo [%color%]\r\n");
  EXPECT_EQ(out, "[blue sky]\r\nPATH=C:\\BIN;Z:\\\r\nNo Path\r\n[]\r\n");
}

TEST(ShellCommands, SetStopsWhenTheEnvironmentIsFull) {
  ShellDos s;
  std::string batch = "@echo off\r\n";
  // An entry takes its name, the equals sign, 40 letters and a closing zero: 46 bytes for VAR0 to
  // VAR9 and 47 for the last two, 554 in all. That must be more than the environment can take, or
  // the message never comes.
  for (int i = 0; i < 12; ++i) {
    batch += "set VAR" + std::to_string(i) + "=" + std::string(40, 'v') + "\r\n";
  }
  const std::string out = s.RunBatch("FILL.BAT", batch);
  EXPECT_NE(out.find("Out of environment space"), std::string::npos) << out;
}

TEST(ShellCommands, ProgramsGetTheEnvironmentTheShellKeeps) {
  ShellDos s;
  std::string seen;
  s.AddProgram("SHOWENV.COM", [&](dos::Process& p) {
    Memory& mem = p.memory();
    // Environment strings end in a zero byte and the list in a second one, so the loop stops at
    // the first of two zeros in a row. Single zeros become bars: A=1 and B=2 are gathered as
    // A=1|B=2. The bound of 512 ends the scan if no such pair turns up.
    for (uint16_t i = 0; i < 512; ++i) {
      const uint8_t b = mem.ReadByte(FarPtr(p.environment(), i));
      if (b == 0 && mem.ReadByte(FarPtr(p.environment(), static_cast<uint16_t>(i + 1))) == 0) break;
      seen.push_back(b == 0 ? '|' : static_cast<char>(b));
    }
  });
  s.RunBatch("RUN.BAT", "@set MYVAR=42\r\n@showenv\r\n");
  EXPECT_NE(seen.find("MYVAR=42"), std::string::npos) << seen;
  EXPECT_NE(seen.find("PATH=Z:\\"), std::string::npos) << seen;
}

TEST(ShellCommands, UnknownCommandsAndDriveChanges) {
  ShellDos s;
  EXPECT_EQ(s.Run("FROBNICATE"), "Bad command or file name\r\n");
  EXPECT_EQ(s.Run("README.TXT"), "Bad command or file name\r\n");
  EXPECT_EQ(s.Run("Q:"), "Invalid drive specification\r\n");
  EXPECT_EQ(s.Run("D:"), "");
  // DOS numbers drives from 0 for A:, so D: is 3 and C: is 2. The drive is kept by DOS, not by the
  // shell, and so outlasts the COMMAND /C that changed it.
  EXPECT_EQ(s.dos().dos().files().current_drive(), 3);
  EXPECT_EQ(s.Run("c:"), "");
  EXPECT_EQ(s.dos().dos().files().current_drive(), 2);
}

TEST(ShellCommands, RedirectsOutputAndInput) {
  ShellDos s;
  WriteHostFile(s.c() / "A.TXT", "alpha");
  EXPECT_EQ(s.Run("DIR > LIST.TXT"), "");
  EXPECT_NE(ReadHostFile(s.c() / "LIST.TXT").find("A        TXT"), std::string::npos);
  s.Run("ECHO one > LOG.TXT");
  s.Run("ECHO two >> LOG.TXT");
  // ECHO writes its text as it stands, so the space typed before the redirection sign ends up in
  // the file. The second line shows that >> adds to the file where > starts it afresh.
  EXPECT_EQ(ReadHostFile(s.c() / "LOG.TXT"), "one \r\ntwo \r\n");
  std::string read;
  s.AddProgram("READIN.COM", [&](dos::Process& p) {
    const FarPtr at(p.psp(), 0x0080);
    // This is DOS function 3Fh: read up to CX bytes from the handle in BX into DS:DX, with the
    // count returned in AX. Handle 0 is standard input, which the shell has pointed at A.TXT, and
    // 5 is just the length of "alpha". The buffer lies over the command tail in the PSP, which
    // this program does not need.
    p.r().bx = 0;
    p.r().cx = 5;
    p.r().ds = at.segment();
    p.r().dx = at.offset();
    p.r().ax = 0x3F00;
    const uint16_t n = p.Int(0x21).ax;
    for (uint16_t i = 0; i < n; ++i) read.push_back(static_cast<char>(p.memory().ReadByte(at + i)));
  });
  s.Run("READIN < A.TXT");
  EXPECT_EQ(read, "alpha");
  EXPECT_EQ(s.Run("READIN < NONE.TXT"), "File not found\r\n");
  EXPECT_EQ(s.Run("DIR >"), "Syntax error\r\n");
  // The shell's own output is back on the screen afterwards.
  EXPECT_EQ(s.Run("ECHO back"), "back\r\n");
}

TEST(ShellCommands, ProgramsAreFoundInTheCurrentDirectoryThenAlongThePath) {
  ShellDos s;
  std::vector<std::string> ran;
  auto program = [&](std::string name) {
    // The name is captured by value because the program runs long after this call has returned and
    // its parameter is gone. The list is captured by reference so that runs are recorded in order,
    // as name, full path and tail.
    s.AddProgram(name, [&ran, name](dos::Process& p) {
      ran.push_back(name + ":" + p.path() + ":" + p.tail());
    });
  };
  program("HELLO.COM");
  program("HELLO.EXE");
  program("ONLYEXE.EXE");
  WriteHostFile(s.c() / "TOOLS" / "LOCAL.BAT", "@echo local %1\r\n");

  // Both spaces after the name must reach the program, since the tail starts right behind the
  // command name.
  EXPECT_EQ(s.Run("HELLO  a b"), "");
  EXPECT_EQ(s.Run("onlyexe"), "");
  EXPECT_EQ(s.Run("Z:\\HELLO.EXE x"), "");
  EXPECT_EQ(s.Run("TOOLS\\LOCAL one"), "local one\r\n");
  EXPECT_EQ(s.Run("LOCAL"), "Bad command or file name\r\n") << "TOOLS is not on the path";
  EXPECT_EQ(s.Run("HELLO.TXT"), "Bad command or file name\r\n");
  ASSERT_EQ(ran.size(), 3u);
  EXPECT_EQ(ran[0], "HELLO.COM:Z:\\HELLO.COM:  a b") << ".COM comes before .EXE";
  EXPECT_EQ(ran[1], "ONLYEXE.EXE:Z:\\ONLYEXE.EXE:");
  EXPECT_EQ(ran[2], "HELLO.EXE:Z:\\HELLO.EXE: x");

  // The current directory comes before the path, whatever the extensions.
  WriteHostFile(s.c() / "HELLO.BAT", "@echo batch hello\r\n");
  EXPECT_EQ(s.Run("HELLO"), "batch hello\r\n");
  EXPECT_EQ(s.Run("CD TOOLS"), "");
  // HELLO.BAT lies in the root, not in TOOLS, so the search goes on to the path and HELLO.COM runs
  // once more as the fourth recorded program.
  EXPECT_EQ(s.Run("HELLO"), "");
  EXPECT_EQ(ran.size(), 4u) << "from C:\\TOOLS the path leads to Z:\\HELLO.COM";
  // The current directory outlasts a Run, so it is set back to the root before the last check.
  EXPECT_EQ(s.Run("CD \\"), "");
  // Without Z: on the path the programs there are not found.
  EXPECT_EQ(s.RunBatch("NOPATH.BAT", "@path ;\r\n@onlyexe\r\n"), "Bad command or file name\r\n");
}

TEST(ShellCommands, ProgramsThatCannotRunAreReported) {
  ShellDos s;
  // The letters MZ mark the file as an EXE, but its 25 bytes are fewer than the 28 of an EXE
  // header. The loader must refuse it, and the shell must tell this apart from a command it cannot
  // find.
  WriteHostFile(s.c() / "DAMAGED.EXE", "MZ too short for a header");
  EXPECT_EQ(s.Run("DAMAGED"), "Error in EXE file\r\n");
}

}  // namespace
}  // namespace pc::shell
