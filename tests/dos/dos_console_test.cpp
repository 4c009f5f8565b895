// The console: output through INT 10h teletype with DOS's tab expansion, input from INT
// 16h with INT 28h while waiting, the line editor, Ctrl-C and Ctrl-Break, CON through
// handles, IOCTL, and standard handles redirected to files.
#include <gtest/gtest.h>

#include <fstream>

#include "pc/dos/dos.h"
#include "pc/dos/dos_data_layout.h"
#include "tests/support/dos_machine.h"
#include "tests/support/test_names.h"

namespace pc::dos {
namespace {

using pc::testing::DosMachine;
using pc::testing::HostDrive;
using pc::testing::TempFolder;

// Drives the INT 21h console functions on an emulated DOS machine and compares what reaches the
// screen with the registers and memory that come back. Console ties a machine to its scripted key
// queue and its recorded screen, and tests normally queue keys before the call that reads them.
// The Ctrl-C tests go through RunCtrlC, which makes the call inside a process, because what they
// ask is whether the program gets control back. The last tests point handles 0 and 1 at host files
// and check both the screen and those files.
constexpr uint16_t kCtrlCKey = 0x2E03;
// A key word holds the scan code in its high byte and the character in its low byte. The character
// 00h here marks an extended key, known by its scan code 3Dh alone.
constexpr uint16_t kF3Key = 0x3D00;
constexpr uint16_t kBreakKey = 0x0000;

// A DOS machine whose keyboard and screen the test scripts and reads.
struct Console {
  explicit Console(DosConfig config = {})
      : d(std::move(config)), keys(d.ScriptKeyboard()), screen(d.RecordScreen()) {}
  // Must stay ahead of the two references: members are initialised in declaration order, and both
  // are taken from this machine.
  DosMachine d;
  DosMachine::Keys& keys;
  std::string& screen;

  // Makes one 02h call per character, so a tab comes out right only if DOS keeps the column from
  // call to call.
  Registers& Write(std::string_view text) {
    for (char c : text) {
      // The cast keeps a character of 80h or more from being sign-extended into DH.
      d.r().dx = static_cast<uint8_t>(c);
      d.Int21(0x0200);
    }
    return d.r();
  }
  // Function 0Ah with a buffer of `capacity`; returns the line it stored.
  std::string ReadLine(uint8_t capacity) {
    const FarPtr buffer = d.Scratch(0x800);
    // Byte 0 gives DOS the capacity, which counts the closing CR. DOS answers with the number of
    // characters, CR left out, in byte 1 and the text from byte 2.
    d.mem().WriteByte(buffer, capacity);
    d.r().ds = buffer.segment();
    d.r().dx = buffer.offset();
    d.Int21(0x0A00);
    const uint8_t count = d.mem().ReadByte(buffer + 1);
    std::string line;
    for (uint8_t i = 0; i < count; ++i)
      line.push_back(static_cast<char>(d.mem().ReadByte(buffer + static_cast<uint16_t>(2 + i))));
    // The CR follows the counted characters: for "dir" the count is 3 and the CR lies at offset 5.
    EXPECT_EQ(d.mem().ReadByte(buffer + static_cast<uint16_t>(2 + count)), 0x0D);
    return line;
  }
};

struct TabCase {
  const char* text;
  const char* shown;
};

class TabExpansion : public ::testing::TestWithParam<TabCase> {};

TEST_P(TabExpansion, ToTheNextMultipleOfEight) {
  Console c;
  c.Write(GetParam().text);
  EXPECT_EQ(c.screen, GetParam().shown);
}

// The column decides the number of spaces: "ab" ends in column 2, so its tab gives 6, while after
// eight characters a full 8 follow. CR returns to column 0, giving 8 again; backspace goes from 2
// to 1, giving 7; a line feed leaves the column at 1, also giving 7.
INSTANTIATE_TEST_SUITE_P(
    Dos, TabExpansion,
    ::testing::Values(TabCase{"ab\tc", "ab      c"}, TabCase{"\tx", "        x"},
                      TabCase{"12345678\ty", "12345678        y"},
                      TabCase{"abc\r\tz", "abc\r        z"}, TabCase{"ab\b\tq", "ab\b       q"},
                      TabCase{"a\n\tb", "a\n       b"}),
    [](const auto& info) {
      // GoogleTest needs distinct test names, and the index supplies that even where the texts
      // differ only in control characters.
      return pc::testing::CaseName("case " + std::to_string(info.index) + " " + info.param.text);
    });

TEST(ConsoleOutput, StringsDirectOutputAndTheBell) {
  Console c;
  // The string ends at the $, so "ignored" must not show. "one" ends in column 3, which makes the
  // tab five spaces wide.
  c.d.PutBytes("one\ttwo\a$ignored");
  c.d.r().ds = c.d.Scratch().segment();
  c.d.r().dx = c.d.Scratch().offset();
  EXPECT_EQ(c.d.Int21(0x0900).al(), '$');
  EXPECT_EQ(c.screen, "one     two\a") << "the bell goes to the BIOS, which rings it";
  c.screen.clear();
  c.d.r().dx = '\t';
  c.d.Int21(0x0600);
  EXPECT_EQ(c.screen, "\t") << "direct output does not expand";
}

TEST(ConsoleOutput, WritingToConThroughAHandle) {
  Console c;
  c.d.PutBytes("x\ty");
  c.d.r().bx = 1;
  c.d.r().cx = 3;
  c.d.r().ds = c.d.Scratch().segment();
  c.d.r().dx = c.d.Scratch().offset();
  Registers& r = c.d.Int21(0x4000);
  EXPECT_FALSE(r.carry());
  // The count is of bytes taken from the buffer, 3, although the expanded tab puts 9 characters on
  // the screen.
  EXPECT_EQ(r.ax, 3);
  EXPECT_EQ(c.screen, "x       y");
}

TEST(ConsoleInput, ReadFunctionsEchoAndExtendedKeys) {
  Console c;
  c.d.Type("ab");
  c.d.Key(kF3Key);
  c.d.Type("cd");
  EXPECT_EQ(c.d.Int21(0x0100).al(), 'a');
  EXPECT_EQ(c.screen, "a");
  EXPECT_EQ(c.d.Int21(0x0800).al(), 'b');
  EXPECT_EQ(c.d.Int21(0x0700).al(), 0) << "an extended key comes as 00h...";
  // The scan code left over from the 07h call is delivered to 01h, so the pending half of an
  // extended key has to be shared by the read functions.
  EXPECT_EQ(c.d.Int21(0x0100).al(), 0x3D) << "...then its scan code";
  EXPECT_EQ(c.d.Int21(0x0700).al(), 'c');
  EXPECT_EQ(c.screen, "a") << "only 01h echoes, and not extended keys";
  EXPECT_EQ(c.d.Int21(0x0B00).al(), 0xFF);
  // FFh in DL turns function 06h from output into input that does not wait; the zero flag then
  // tells whether a key was there.
  c.d.r().dx = 0xFF;
  Registers& r = c.d.Int21(0x0600);
  EXPECT_EQ(r.al(), 'd');
  EXPECT_FALSE(r.zero());
  EXPECT_EQ(c.d.Int21(0x0B00).al(), 0x00);
  // r refers to the machine's own registers, so it shows the result of the next call without being
  // assigned again.
  r.dx = 0xFF;
  c.d.Int21(0x0600);
  EXPECT_EQ(r.al(), 0);
  EXPECT_TRUE(r.zero()) << "nothing waiting";
}

TEST(ConsoleInput, FlushDropsWaitingKeysThenReads) {
  Console c;
  c.d.Type("old");
  // Flush only: the keys typed ahead are gone.
  c.d.Int21(0x0C00);
  EXPECT_TRUE(c.keys.words.empty());
  // A key that arrives after the flush is read.
  c.d.Type("n");
  // 0C01h flushes before it reads, so a key already visible would be lost. One empty poll holds
  // the n back until the read is waiting.
  c.keys.idle_polls = 1;
  EXPECT_EQ(c.d.Int21(0x0C01).al(), 'n');
  EXPECT_EQ(c.screen, "n");
}

TEST(ConsoleInput, WaitingIssuesInt28hWithInDosOne) {
  Console c;
  // Each poll that finds no key raises INT 28h once, hence the four entries expected below.
  c.keys.idle_polls = 4;
  c.d.Type("k");
  std::vector<uint8_t> in_dos;
  c.d.Hook(0x28, "idle", [&](Machine& m) {
    // Reads the flag from emulated memory, where a resident program would look for it, rather than
    // through the accessor.
    in_dos.push_back(m.memory().ReadByte(Dos::Of(m)->in_dos_address()));
  });
  // The first halt may begin anywhere within a timer period, so four empty polls guarantee only
  // three full periods.
  const PitTicks start = c.d.m.now();
  EXPECT_EQ(c.d.Int21(0x0800).al(), 'k');
  EXPECT_EQ(in_dos, (std::vector<uint8_t>{1, 1, 1, 1}));
  // Between polls the CPU halts until the next interrupt: the timer's, 55 ms apart.
  EXPECT_GE(c.d.m.now() - start, 3 * kTicksPerBiosTick);
  EXPECT_EQ(c.d.dos().in_dos(), 0);
}

// The capacity includes the CR, whereas the expected line leaves it out; the shown text is the raw
// echo, backspaces and bells included.
struct LineCase {
  const char* name;
  std::vector<uint16_t> keys;
  uint8_t capacity;
  std::string line;
  std::string shown;
};

class LineEditor : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineEditor, EditsAsDosDoes) {
  Console c;
  for (uint16_t k : GetParam().keys) c.d.Key(k);
  EXPECT_EQ(c.ReadLine(GetParam().capacity), GetParam().line);
  EXPECT_EQ(c.screen, GetParam().shown);
}

// Gives every character the same scan code: 'a' (61h) becomes 2061h. The tests using it therefore
// depend on the low byte alone.
std::vector<uint16_t> Keys(std::string_view text) {
  std::vector<uint16_t> out;
  for (char ch : text) out.push_back(static_cast<uint16_t>(0x2000 | static_cast<uint8_t>(ch)));
  return out;
}

std::string Repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::vector<uint16_t> Cat(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Capacity 4 keeps one place for the CR, so a, b and c are stored and d, e and f each beep;
// capacity 1 has no place for text at all. Escape shows a backslash, moves to a new line and
// empties the buffer. The character 01h is stored as one byte but shown as ^A, so one backspace
// has to rub out two columns.
INSTANTIATE_TEST_SUITE_P(
    Dos, LineEditor,
    ::testing::Values(
        LineCase{"Plain", Keys("dir\r"), 20, "dir", "dir\r"},
        LineCase{"BeyondCapacityBeeps", Keys("abcdef\r"), 4, "abc", "abc\a\a\a\r"},
        LineCase{"Backspace", Keys("ab\bc\r"), 20, "ac", "ab\b \bc\r"},
        LineCase{"BackspaceAtStart", Keys("\bx\r"), 20, "x", "x\r"},
        LineCase{"EscapeStartsOver", Keys("xy\x1bzz\r"), 20, "zz", "xy\\\r\nzz\r"},
        LineCase{"ControlShownWithCaret", Keys("a\x01\b\r"), 20, "a", "a^A\b \b\b \b\r"},
        // The tab showed as 7 spaces: rubbing it out takes 7 "\b \b", after 1 for the b.
        LineCase{"TabStoredAndRubbedOut", Keys("a\tb\b\b\r"), 20, "a",
                 "a       b" + Repeat("\b \b", 8) + "\r"},
        LineCase{"ExtendedKeysIgnored", Cat(Cat(Keys("a"), {kF3Key}), Keys("b\r")), 20, "ab",
                 "ab\r"},
        LineCase{"CapacityOneTakesOnlyEnter", Keys("q\r"), 1, "", "\a\r"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConsoleInput, ReadingConThroughAHandleGivesTheLineWithCrLf) {
  Console c;
  c.d.Type("hi\r");
  c.d.r().bx = 0;
  c.d.r().cx = 3;
  c.d.r().ds = c.d.Scratch().segment();
  c.d.r().dx = c.d.Scratch().offset();
  Registers& r = c.d.Int21(0x3F00);
  EXPECT_EQ(r.ax, 3);
  EXPECT_EQ(c.d.ReadString(c.d.Scratch(), 3), "hi\r");
  // Only CX changes. BX, DS and DX must have survived the first call, and the LF then overwrites
  // the start of the same buffer.
  r.cx = 10;
  c.d.Int21(0x3F00);
  EXPECT_EQ(r.ax, 1) << "the rest of the line";
  EXPECT_EQ(c.d.mem().ReadByte(c.d.Scratch()), '\n');
  EXPECT_EQ(c.screen, "hi\r\n");
}

// Ctrl-C while a program reads the console: "^C" is echoed and INT 23h decides.
struct CtrlCRun {
  std::vector<uint16_t> keys;
  // The whole AX for the call under test, which need not be a read: 0200h writes and 2F00h does no
  // console work.
  uint16_t read_ax = 0x0100;
  // Runs after the keys are queued and before the program starts, so handlers installed here are
  // in place for its first call.
  std::function<void(DosMachine&)> setup;
  bool break_on = false;  // the program turns BREAK ON first
};

// The character in got means something only when returned is true. The high byte of exit_word is
// the way the program ended, the low byte its exit code.
struct CtrlCOutcome {
  bool returned = false;
  uint8_t got = 0;
  uint16_t exit_word = 0;
  std::string screen;
};

// Queues the keys, applies the setup, then runs a small process that makes the one call. The
// outcome is gathered after the process has ended, whichever way that happened.
CtrlCOutcome RunCtrlC(const CtrlCRun& run, DosConfig config = {}) {
  Console c(std::move(config));
  for (uint16_t k : run.keys) c.d.Key(k);
  if (run.setup) run.setup(c.d);
  CtrlCOutcome out;
  c.d.Run([&](Process& p) {
    const FarPtr buffer(p.psp(), 0x0200);  // for 0Ah
    p.memory().WriteByte(buffer, 10);
    if (run.break_on) {
      p.r().dx = 1;
      p.r().ax = 0x3301;
      p.Int(dosvec::kDos);
    }
    p.r().ax = run.read_ax;
    // DX serves each function in turn: the buffer's offset for 0Ah, the character to print for
    // 02h.
    p.r().dx = run.read_ax == 0x0A00 ? buffer.offset() : 'w';
    p.Int(dosvec::kDos);
    // Reached only when INT 21h comes back to the program; if Ctrl-C ends the process, returned
    // keeps its false.
    out.got = p.r().al();
    out.returned = true;
  });
  out.exit_word = c.d.ExitCode();
  out.screen = c.screen;
  return out;
}

TEST(CtrlC, TheDefaultHandlerEndsTheProgram) {
  for (uint16_t ax : {0x0100, 0x0800, 0x0A00}) {
    const CtrlCOutcome out = RunCtrlC({{kCtrlCKey}, ax, {}});
    EXPECT_FALSE(out.returned) << HexWord(ax);
    EXPECT_EQ(out.exit_word, 0x0100) << "type 1: ended by Ctrl-C";
    EXPECT_EQ(out.screen, "^C\r\n");
  }
}

// Function 07h hands Ctrl-C over as plain character 03h, with neither an echo nor INT 23h.
TEST(CtrlC, DirectInputDoesNotCheck) {
  const CtrlCOutcome out = RunCtrlC({{kCtrlCKey}, 0x0700, {}});
  EXPECT_TRUE(out.returned);
  EXPECT_EQ(out.got, 0x03);
  EXPECT_EQ(out.screen, "");
}

TEST(CtrlC, AHandlerThatReturnsWithIretRestartsTheFunction) {
  int calls = 0;
  // A starting value that is neither 0 nor 1, so the check below cannot pass unless the handler
  // ran.
  uint8_t in_dos = 0xEE;
  // 2071h is the key q. The restarted 01h reads it and echoes it, which is why q follows the ^C on
  // the screen.
  const CtrlCOutcome out = RunCtrlC({{kCtrlCKey, 0x2071}, 0x0100, [&](DosMachine& d) {
                                       d.Hook(0x23, "ignore ^C", [&](Machine& m) {
                                         ++calls;
                                         in_dos = Dos::Of(m)->in_dos();
                                       });
                                     }});
  EXPECT_TRUE(out.returned);
  EXPECT_EQ(out.got, 'q');
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(in_dos, 0) << "INT 23h runs as if called from the program";
  EXPECT_EQ(out.screen, "^C\r\nq");
}

TEST(CtrlC, AHandlerThatReturnsWithRetfAndCarryEndsTheProgram) {
  for (bool carry : {true, false}) {
    const CtrlCOutcome out = RunCtrlC(
        {{kCtrlCKey, 0x2071}, 0x0800, [carry](DosMachine& d) {
           // A far return leaves on the stack the flags that INT pushed, which is how DOS tells it
           // from IRET; only then does carry count. With carry clear the call starts over, reads
           // the q and the program ends normally with 0000h.
           const FarPtr handler = d.Bind(
               "retf ^C", [carry](Machine& m) { m.regs().set_carry(carry); }, NativeReturn::kRetf);
           d.mem().WriteFarPtr(VectorAddress(0x23), handler);
         }});
    EXPECT_EQ(out.returned, !carry);
    EXPECT_EQ(out.exit_word, carry ? 0x0100 : 0x0000);
  }
}

TEST(CtrlC, CtrlBreakThroughInt1BhBecomesAPendingCtrlC) {
  // The keyboard BIOS calls INT 1Bh and leaves a 0000h key word; DOS treats both as one ^C.
  const CtrlCOutcome out =
      RunCtrlC({{kBreakKey, 0x2071}, 0x0800, [](DosMachine& d) { d.Int(0x1B); }});
  EXPECT_FALSE(out.returned);
  EXPECT_EQ(out.exit_word, 0x0100);
  EXPECT_EQ(out.screen, "^C\r\n");
}

TEST(CtrlC, OutputChecksTheKeyboardEvenWithBreakOff) {
  const CtrlCOutcome out = RunCtrlC({{kCtrlCKey}, 0x0200, {}});
  EXPECT_FALSE(out.returned);
  EXPECT_EQ(out.exit_word, 0x0100);
}

TEST(CtrlC, OtherFunctionsCheckOnlyWithBreakOn) {
  for (bool on : {false, true}) {
    // 2F00h only asks for the disk transfer address, so nothing but the BREAK setting can make it
    // look at the keyboard.
    const CtrlCOutcome out = RunCtrlC({{kCtrlCKey}, 0x2F00, {}, on});
    EXPECT_EQ(out.returned, !on) << "BREAK " << (on ? "ON" : "OFF");
  }
}

TEST(Ioctl, TellsTheConsoleFromFilesAndDevices) {
  TempFolder folder("ioctl");
  std::ofstream(folder.path() / "A.TXT") << "abc";
  DosConfig config;
  config.drives = {HostDrive('C', folder.path())};
  DosMachine d(config);
  // Bit 7 of the returned word separates devices from files and changes what the lower bits mean,
  // so the checks below choose their masks by the kind of handle.
  auto info = [&](uint16_t handle) {
    d.r().bx = handle;
    return d.Int21(0x4400).dx;
  };
  EXPECT_EQ(info(0) & 0x83, 0x83) << "stdin: the console device, input and output";
  EXPECT_EQ(info(1) & 0x83, 0x83) << "stdout: the same";
  EXPECT_EQ(info(3) & 0x83, 0x80) << "AUX: a device, not the console";
  d.PutPath("C:\\A.TXT");
  const uint16_t file = d.Int21(0x3D02).ax;
  EXPECT_EQ(info(file) & 0x80, 0) << "a file";
  // Drives count from A: as 0 here, so C: is 2.
  EXPECT_EQ(info(file) & 0x3F, 2) << "on drive C:";
  EXPECT_EQ(info(file) & 0x40, 0x40) << "not written yet";
  d.PutPath("NUL");
  const uint16_t nul = d.Int21(0x3D02).ax;
  EXPECT_EQ(info(nul) & 0x84, 0x84);

  // Input status: a file until its end, the console when a key waits.
  d.r().bx = file;
  EXPECT_EQ(d.Int21(0x4406).al(), 0xFF);
  d.r().bx = file;
  d.r().cx = 0;
  d.r().dx = 0;
  // Moves to the end of the file with a zero offset in CX:DX, which turns input status from FFh to
  // 00h; output status stays ready there.
  d.Int21(0x4202);
  d.r().bx = file;
  EXPECT_EQ(d.Int21(0x4406).al(), 0x00);
  d.r().bx = file;
  EXPECT_EQ(d.Int21(0x4407).al(), 0xFF);

  // Raw mode is for devices only.
  d.r().bx = 1;
  // 83h as already reported for the handle, plus 20h for raw mode.
  d.r().dx = 0x00A3;
  EXPECT_FALSE(d.Int21(0x4401).carry());
  EXPECT_EQ(info(1) & 0x20, 0x20);
  d.r().bx = file;
  d.r().dx = 0x0020;
  EXPECT_TRUE(d.Int21(0x4401).carry());
  // No file has been opened as handle 9, hence error 6, invalid handle.
  d.r().bx = 9;
  EXPECT_TRUE(d.Int21(0x4400).carry());
  EXPECT_EQ(d.r().ax, 6);
  d.r().bx = 0;
  EXPECT_TRUE(d.Int21(0x440C).carry()) << "generic IOCTL is not provided";
  EXPECT_EQ(d.r().ax, 1);
}

TEST(Redirection, StandardHandlesPointedAtFiles) {
  TempFolder folder("redirect");
  std::ofstream(folder.path() / "IN.TXT") << "xyz";
  DosConfig config;
  config.drives = {HostDrive('C', folder.path())};
  Console c(config);
  DosMachine& d = c.d;
  d.PutPath("C:\\OUT.TXT");
  const uint16_t out = d.Int21(0x3C00).ax;
  d.PutPath("C:\\IN.TXT");
  const uint16_t in = d.Int21(0x3D00).ax;
  d.r().bx = out;
  d.r().cx = 1;
  // Function 46h makes the handle in CX a second name for the one in BX, so from here on handle 1
  // is OUT.TXT.
  ASSERT_FALSE(d.Int21(0x4600).carry());
  d.r().bx = in;
  d.r().cx = 0;
  ASSERT_FALSE(d.Int21(0x4600).carry());
  d.PutBytes("to\tfile$");
  d.r().ds = d.Scratch().segment();
  d.r().dx = d.Scratch().offset();
  d.Int21(0x0900);
  EXPECT_EQ(d.Int21(0x0800).al(), 'x');
  EXPECT_EQ(d.Int21(0x0100).al(), 'y');
  EXPECT_EQ(d.Int21(0x0B00).al(), 0xFF);
  EXPECT_EQ(d.Int21(0x0700).al(), 'z');
  EXPECT_EQ(d.Int21(0x0B00).al(), 0x00);
  d.r().bx = 1;
  d.Int21(0x3E00);
  EXPECT_EQ(c.screen, "") << "nothing reached the screen";
  std::ifstream file(folder.path() / "OUT.TXT");
  const std::string text((std::istreambuf_iterator<char>(file)), {});
  // The tab stays a tab, as expansion is for the screen. The last y is the echo of 01h; x and z
  // were read by functions that do not echo.
  EXPECT_EQ(text, "to\tfiley");
}

// Redirection changes handles 0 and 1, not the device: CON opened by name reads the
// keyboard and echoes on the screen. A line read from standard input ends at the end of
// its file, the next one being a lone Ctrl-Z, instead of filling with Ctrl-Zs.
TEST(Redirection, ConByNameIsTheDeviceAndALineEndsWithItsFile) {
  TempFolder folder("redirect_con");
  std::ofstream(folder.path() / "IN.TXT") << "ab";  // no CR, no Ctrl-Z
  DosConfig config;
  config.drives = {HostDrive('C', folder.path())};
  Console c(config);
  DosMachine& d = c.d;
  const auto redirect = [&d](const char* path, uint16_t function, uint16_t onto) {
    d.PutPath(path);
    const uint16_t handle = d.Int21(function).ax;
    d.r().bx = handle;
    d.r().cx = onto;
    // ASSERT_FALSE needs a function returning void, and a failure leaves only this lambda, not the
    // test.
    ASSERT_FALSE(d.Int21(0x4600).carry());
  };
  redirect("C:\\OUT.TXT", 0x3C00, 1);
  redirect("C:\\IN.TXT", 0x3D00, 0);
  const FarPtr line = d.Scratch() + 0x100;
  // The first pass takes "ab", cut off by the end of the file; the second finds nothing left and
  // gets the lone Ctrl-Z.
  for (const std::string want : {"ab", "\x1a"}) {
    d.mem().WriteByte(line, 20);
    d.r().ds = line.segment();
    d.r().dx = line.offset();
    d.Int21(0x0A00);
    // Compares from the count byte on: for "ab" that is four bytes, 02h, a, b and 0Dh.
    EXPECT_EQ(d.ReadString(line + 1, 1 + want.size() + 1),
              std::string(1, static_cast<char>(want.size())) + want + "\r");
  }
  d.PutPath("CON");
  const uint16_t con = d.Int21(0x3D02).ax;
  c.d.Type("hi\r");
  d.r().bx = con;
  d.r().cx = 10;
  d.r().ds = d.Scratch().segment();
  d.r().dx = d.Scratch().offset();
  EXPECT_EQ(d.Int21(0x3F00).ax, 4);
  EXPECT_EQ(d.ReadString(d.Scratch(), 4), "hi\r\n");
  EXPECT_EQ(c.screen, "hi\r\n") << "the keys echoed on the screen";
  d.r().bx = 1;
  d.Int21(0x3E00);
  std::ifstream file(folder.path() / "OUT.TXT");
  const std::string text((std::istreambuf_iterator<char>(file)), {});
  // Neither the CR that closes the line nor the second line's Ctrl-Z is echoed.
  EXPECT_EQ(text, "ab") << "the line editor's echo of standard input";
}

}  // namespace
}  // namespace pc::dos
