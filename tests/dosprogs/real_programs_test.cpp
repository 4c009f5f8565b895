// The project's own real DOS programs (dosprogs/, assembled and compiled at build time) run
// from drive C: in the `pc` front end's machine, driven by headless scripts: each checked
// by its screen, its files and its return code; and the programs DOS must refuse.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/fonts/cell_fonts.h"
#include "host/pc/exit_status.h"
#include "host/pc/machine_setup.h"
#include "host/pc/options.h"
#include "host/pc/script_runner.h"

namespace pc::dosprogs {
namespace {

namespace fs = std::filesystem;

struct ScriptRun {
  int status = -1;
  std::string out;
  std::string err;
};

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Drive C: holds a copy of every built program, so that what they write stays apart.
class RealPrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    drive_c_ = fs::temp_directory_path() /
               ("dosprogs_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(drive_c_);
    fs::create_directories(drive_c_);
    for (const auto& entry : fs::directory_iterator(PC_DOSPROGS_DIR)) {
      const std::string ext = entry.path().extension().string();
      if (ext == ".COM" || ext == ".EXE")
        fs::copy_file(entry.path(), drive_c_ / entry.path().filename());
    }
  }
  void TearDown() override { fs::remove_all(drive_c_); }

  // The script runs once the first prompt is there (`C:\>`, `C>` before DOS 6).
  ScriptRun Run(const std::string& script, const std::string& dos = "6.22") {
    const std::string drive = "C=" + drive_c_.string();
    const char* argv[] = {"pc",      "--headless",  "--script", "-",
                          "--drive", drive.c_str(), "--dos",    dos.c_str()};
    const host::OptionsOutcome parsed = host::ParseOptions(std::size(argv), argv);
    EXPECT_TRUE(parsed.options.has_value()) << parsed.message;
    if (!parsed.options) return {};
    std::ostringstream out, err;
    ScriptRun r;
    const std::string prompt = dos[0] >= '6' ? "C:\\\\>" : "C>";
    r.status = host::RunScript("wait-for \"" + prompt + "\" 20s\n" + script,
                               host::BuildMachineConfig(*parsed.options), "", out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
  }
  void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(drive_c_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  std::string HostText(const std::string& name) {
    std::ifstream in(drive_c_ / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }

  fs::path drive_c_;
};

TEST_F(RealPrograms, AComAndAnExeWithRelocationsPrintThroughDos) {
  const ScriptRun r =
      Run("type \"HELLO\\r\"\n"
          "wait-for \"Written through handle 1\"\n"
          "type \"RELOC\\r\"\n"
          "wait-for \"far call through a relocated pointer\"\n"
          "type \"IF ERRORLEVEL 7 ECHO seven\\r\"\n"
          "wait-for \"seven\"\n"
          "screen\n");
  EXPECT_EQ(r.status, host::exit_status::kOk) << r.err;
  EXPECT_TRUE(Has(r.out, "Hello from HELLO.COM\nWritten through handle 1\n")) << r.out;
  EXPECT_TRUE(Has(r.out,
                  "RELOC.EXE: data segment relocated\n"
                  "RELOC.EXE: far call through a relocated pointer\n"))
      << r.out;
  EXPECT_EQ(r.err, "");
}

TEST_F(RealPrograms, AParentRunsAChildAndReadsItsReturnCode) {
  const ScriptRun r =
      Run("type \"PARENT\\r\"\n"
          "wait-for \"child returned\"\n"
          "wait 100ms\n"
          "screen\n");
  EXPECT_EQ(r.status, host::exit_status::kOk) << r.err;
  EXPECT_TRUE(Has(r.out, "CHILD.COM got: hello child]\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "PARENT.COM: child returned 42\n")) << r.out;
}

TEST_F(RealPrograms, FilesThroughFcbs) {
  const ScriptRun r =
      Run("type \"FCBDEMO\\r\"\n"
          "wait-for \"FCB functions OK\"\n"
          "wait-for \"C:\\\\>\"\n"
          "screen\n");
  EXPECT_EQ(r.status, host::exit_status::kOk) << r.err;
  EXPECT_TRUE(Has(r.out, "FCB functions OK")) << r.out;
  EXPECT_FALSE(fs::exists(drive_c_ / "FCBOUT.TXT"));
  EXPECT_EQ(HostText("FCBDONE.TXT"), "first record   \nsecond record  \n");
}

TEST_F(RealPrograms, AFullScreenProgramWritesVideoMemoryAndWaitsForAKey) {
  const ScriptRun r =
      Run("type \"SCREEN\\r\"\n"
          "wait-for \"Any key ends SCREEN.COM\"\n"
          "screen\n"
          "echo \"=memory\"\n"
          // The status bar's first cell, the frame's corner, the colour table's first cell
          // and its cell 4Eh (row 4 + 4, column 8 + 14 * 4).
          "peek B800:0F00 2\n"
          "peek B800:00A4 2\n"
          "peek B800:0290 2\n"
          "peek B800:0580 4\n"
          "key enter\n"
          "wait-for \"C:\\\\>\"\n");
  EXPECT_EQ(r.status, host::exit_status::kOk) << r.err;
  EXPECT_TRUE(Has(r.out, "SCREEN.COM - 256 colours")) << r.out;
  EXPECT_TRUE(Has(r.out, "B800:0F00 20 70")) << r.out;
  EXPECT_TRUE(Has(r.out, "B800:00A4 C9 1F")) << r.out;
  EXPECT_TRUE(Has(r.out, "B800:0290 20 00")) << r.out;
  EXPECT_TRUE(Has(r.out, "B800:0580 20 4E 34 4E")) << r.out;
}

// DRAW.COM in mode 13h: red over the upper half, a green square at the lower right. The
// picture prints 80 cells wide and 30 high, in the terminal's 16 colours.
TEST_F(RealPrograms, AGraphicsProgramsPictureShowsInHalfBlocks) {
  const ScriptRun r =
      Run("type \"DRAW\\r\"\n"
          "wait 2s\n"
          "echo \"=picture\"\n"
          "screen ansi\n"
          "key enter\n"
          "wait-for \"C:\\\\>\"\n");
  ASSERT_EQ(r.status, host::exit_status::kOk) << r.err;
  std::istringstream lines(r.out.substr(r.out.find("=picture\n") + 9));
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line) && rows.size() < 30;) rows.push_back(line);
  ASSERT_EQ(rows.size(), 30u);
  const std::string blanks(10, ' ');
  const std::string red = "\x1b[31;41m" + std::string(80, ' ') + "\x1b[0m";
  const std::string black_then_green =
      "\x1b[30;40m" + std::string(70, ' ') + "\x1b[42m" + blanks + "\x1b[0m";
  const std::string black = "\x1b[30;40m" + std::string(80, ' ') + "\x1b[0m";
  for (size_t row = 0; row < rows.size(); ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(rows[row], row < 15 ? red : row >= 24 ? black_then_green : black);
  }
}

TEST_F(RealPrograms, AProgramDrivenByKeysThroughInt16h) {
  const ScriptRun r =
      Run("type \"KEYS\\r\"\n"
          "wait-for \"Esc ends\"\n"
          "type \"ab\"\n"
          "key esc\n"
          "wait-for \"KEYS.COM: 2 keys\"\n"
          "wait-for \"C:\\\\>\"\n"
          "type \"IF ERRORLEVEL 2 ECHO two\\r\"\n"
          "wait-for \"two\"\n"
          "screen\n");
  EXPECT_EQ(r.status, host::exit_status::kOk) << r.err;
  EXPECT_TRUE(Has(r.out, "key 1: scan 1e char 61")) << r.out;
  EXPECT_TRUE(Has(r.out, "KEYS.COM: 2 keys")) << r.out;
}

// The four hex digits TICKTSR shows at a column of the top row, from a `peek B800:OFF 8`
// line of the output (character bytes at even places); 0 while it shows nothing there.
int CounterIn(const std::string& out, const std::string& peek_line_start) {
  const size_t at = out.find(peek_line_start);
  if (at == std::string::npos) return -1;
  int value = 0;
  for (int i = 0; i < 4; ++i) {
    const std::string byte = out.substr(at + peek_line_start.size() + 1 + i * 6, 2);
    const char digit = static_cast<char>(std::strtol(byte.c_str(), nullptr, 16));
    if (!std::isxdigit(static_cast<unsigned char>(digit))) return 0;
    value = value * 16 + static_cast<int>(std::strtol(std::string(1, digit).c_str(), nullptr, 16));
  }
  return value;
}

TEST_F(RealPrograms, AResidentProgramKeepsCountingTicksAndKeysAfterItsLoaderEnds) {
  const ScriptRun r =
      Run("type \"TICKTSR\\r\"\n"
          "wait-for \"TICKTSR installed\"\n"
          "wait-for \"C:\\\\>\"\n"
          "echo \"=first\"\n"
          "peek B800:0098 8\n"
          "peek B800:008E 8\n"
          "type \"HELLO\\r\"\n"
          "wait-for \"Written through handle 1\"\n"
          "wait 1s\n"
          "echo \"=then\"\n"
          "peek B800:0098 8\n"
          "peek B800:008E 8\n");
  ASSERT_EQ(r.status, host::exit_status::kOk) << r.err;
  const std::string first = r.out.substr(0, r.out.find("=then"));
  const std::string then = r.out.substr(r.out.find("=then"));
  // A second of timer ticks (18.2 a second) on top of whatever came before.
  EXPECT_GE(CounterIn(then, "B800:0098") - CounterIn(first, "B800:0098"), 18) << r.out;
  // Keys went through its INT 09h (and on to the BIOS: HELLO ran): at least the six typed.
  EXPECT_GE(CounterIn(then, "B800:008E") - CounterIn(first, "B800:008E"), 6) << r.out;
}

// Every INT 21h function of DOS 3.30 (and under 6.22 the later ones AUDIT knows), called
// by a real program: none is missing (no note), none faults, the ones that must succeed
// do, and the program cleans up after itself.
TEST_F(RealPrograms, AnAuditCallsEveryDosFunctionAndNoneIsMissing) {
  for (const std::string dos : {"3.30", "6.22"}) {
    SCOPED_TRACE(dos);
    const ScriptRun r =
        Run("type \"AUDIT\\r\"\n"
            "wait-for \"AUDIT: keys?\"\n"
            "type \"abcline\\rread\\r\"\n"
            "wait-for \"AUDIT: done\" 30s\n"
            "screen\n",
            dos);
    EXPECT_EQ(r.status, host::exit_status::kOk) << r.err << r.out;
    EXPECT_EQ(r.err, "") << "no note: every function is there";
    EXPECT_FALSE(Has(r.out, "AUDIT: failed")) << r.out;
    for (const auto& entry : fs::directory_iterator(drive_c_)) {
      EXPECT_TRUE(entry.path().extension() == ".COM" || entry.path().extension() == ".EXE")
          << entry.path() << " left behind";
    }
  }
}

TEST_F(RealPrograms, ProgramsDosRefusesGetTheShellsMessages) {
  WriteFile("DAMAGED.EXE", {'M', 'Z', 0x10, 0x00, 0x05, 0x00, 0x00, 0x00, 0x40});
  WriteFile("BIG.COM", std::vector<uint8_t>(0xFF01, 0x90));
  // A whole header and 16 bytes of image, asking for a megabyte beyond it.
  std::vector<uint8_t> needy(48, 0);
  const uint8_t header[] = {'M', 'Z', 48, 0, 1, 0, 0, 0, 2, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  std::copy(std::begin(header), std::end(header), needy.begin());
  WriteFile("NEEDY.EXE", needy);
  std::string script;
  for (const char* name : {"DAMAGED", "NEEDY", "BIG", "NOSUCH"}) {
    script += "type \"" + std::string(name) + "\\r\"\nwait 500ms\n";
  }
  const ScriptRun r = Run(script + "screen\n");
  EXPECT_EQ(r.status, host::exit_status::kOk) << r.err;
  for (const char* expected :
       {"DAMAGED\nError in EXE file\n", "NEEDY\nProgram too big to fit in memory\n",
        "BIG\nProgram too big to fit in memory\n", "NOSUCH\nBad command or file name\n"}) {
    EXPECT_TRUE(Has(r.out, expected)) << expected << "\n" << r.out;
  }
}

TEST_F(RealPrograms, AProgramThatHangsWithInterruptsOffStopsThePcButNotTheHost) {
  const ScriptRun r =
      Run("type \"HANG\\r\"\n"
          "wait-for \"HANG.COM stops the PC\"\n"
          "type \"HELLO\\r\"\n");
  // The keys cannot reach a stopped PC: the step fails as a wait does, never a fault.
  EXPECT_EQ(r.status, host::exit_status::kWaitFailed) << r.err;
}

TEST_F(RealPrograms, DosCalledFromInterruptHandlersDuringADosCallIsServedAndNoted) {
  const ScriptRun r =
      Run("type \"REENTER\\r\"\n"
          "wait-for \"waits for a key: *\"\n"
          "wait 500ms\n"
          "key enter\n"
          "wait 500ms\n"
          "screen\n");
  ASSERT_EQ(r.status, host::exit_status::kOk) << r.err;
  EXPECT_TRUE(Has(r.out,
                  "version asked from INT 1Ch\n"
                  "4Ch from INT 1Ch refused\n"
                  "02h from INT 28h written\n"))
      << r.out;
  // Each kind of nesting is named once, however many ticks made it.
  for (const char* note :
       {"INT 21h function 30h (get DOS version) called by a program while function 08h "
        "(input without echo) is in progress: served",
        "INT 21h function 4Ch (terminate with return code) called by a program while function "
        "08h (input without echo) is in progress: refused",
        "INT 21h function 02h (write character) called by a program while function 08h "
        "(input without echo) is in progress: served"}) {
    const size_t at = r.err.find(note);
    EXPECT_NE(at, std::string::npos) << note << "\n" << r.err;
    EXPECT_EQ(r.err.find(note, at + 1), std::string::npos) << note << "\n" << r.err;
  }
}

// The bytes of `peek` lines ("B800:0000 20 1F ...") between two echo markers.
std::vector<uint8_t> PeekedBytes(const std::string& out, const std::string& marker) {
  std::vector<uint8_t> bytes;
  const size_t begin = out.find("=" + marker + "\n");
  if (begin == std::string::npos) return bytes;
  std::istringstream lines(out.substr(begin + marker.size() + 2));
  std::string line;
  while (std::getline(lines, line) && line.rfind("B800:", 0) == 0) {
    std::istringstream fields(line.substr(line.find(' ') + 1));
    std::string hex;
    while (fields >> hex) bytes.push_back(static_cast<uint8_t>(std::stoi(hex, nullptr, 16)));
  }
  return bytes;
}

TEST_F(RealPrograms, QuillSnapshotsTheFullScreenProgramAtItsKeyWait) {
  const ScriptRun r =
      Run("type \"Z:QUILL\\r\"\n"
          "wait-for \"Press Ctrl-Tab to activate\"\n"
          "type \"SCREEN\\r\"\n"
          "wait-for \"Any key ends SCREEN.COM\"\n"
          "wait 100ms\n"
          "echo \"=before\"\n"
          "peek B800:0000 4000\n"
          "key ctrl+tab\n"
          "wait-for \"FILENAME: \"\n"
          "type \"C:\\\\SHOT\\r\"\n"
          "wait 1s\n"
          "echo \"=after\"\n"
          "peek B800:0000 4000\n"
          "key enter\n"
          "wait-for \"C:\\\\>\"\n");
  ASSERT_EQ(r.status, host::exit_status::kOk) << r.err;
  const std::vector<uint8_t> before = PeekedBytes(r.out, "before");
  ASSERT_EQ(before.size(), 4000u);
  const std::string file = HostText("SHOT.KVR");
  EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.end()), before)
      << "the snapshot is the program's video memory";
  EXPECT_EQ(PeekedBytes(r.out, "after"), before) << "and the screen came back as it was";
}

// Through the `pc` front end as a user would: Ctrl-Tab while COMPUTE works; the snapshot
// shows it in the middle of its run, and it still ends undisturbed.
TEST_F(RealPrograms, QuillSnapshotsAProgramWhileItComputes) {
  const ScriptRun r =
      Run("type \"Z:QUILL\\r\"\n"
          "wait-for \"Press Ctrl-Tab to activate\"\n"
          "type \"COMPUTE\\r\"\n"
          "wait-for \"Step 0\"\n"
          "wait 1s\n"
          "key ctrl+tab\n"
          "wait-for \"FILENAME: \"\n"
          "type \"C:\\\\BUSY\\r\"\n"
          "wait-for \"COMPUTE.COM: undisturbed\" 60s\n"
          "wait-for \"C:\\\\>\"\n"
          "type \"IF NOT ERRORLEVEL 1 ECHO RC=ZERO\\r\"\n"
          "wait 500ms\n"
          "screen\n");
  ASSERT_EQ(r.status, host::exit_status::kOk) << r.err;
  const std::string shot = HostText("BUSY.KVR");
  ASSERT_EQ(shot.size(), 4000u);
  std::string title, counter;
  for (size_t i = 1; i <= 11; ++i) title.push_back(shot[i * 2]);
  for (size_t i = 0; i < 5; ++i) counter.push_back(shot[(24 * 80 + 5 + i) * 2]);
  EXPECT_EQ(title, "COMPUTE.COM");
  EXPECT_GT(std::stoi(counter), 0) << "taken while it computed";
  EXPECT_LT(std::stoi(counter), 10000);
  EXPECT_EQ(HostText("COMPUTE.OUT"), "checksum 4E35E5CC3D789D78\r\n");
  EXPECT_TRUE(Has(r.out, "\nRC=ZERO\n")) << r.out;
}

// Text through DOS in the 320x200 four-colour mode: the BIOS draws "HI" dot by dot from the
// ROM's 8x8 font, in colour 3 (DOS's teletype colour 7, cut to two bits), each glyph line
// in the bank of its scan line.
TEST_F(RealPrograms, TextThroughDosIsDrawnInTheFourColourMode) {
  std::string script = "type \"GFXTEXT\\r\"\nwait 1s\n";
  std::vector<std::string> want;
  const fonts::PsfFont font = fonts::LoadCellFont(8);
  for (int y = 0; y < 8; ++y) {
    const int offset = (y % 2) * 0x2000 + (y / 2) * 80;
    char peek[32];
    std::snprintf(peek, sizeof peek, "B800:%04X", offset);
    script += std::string("peek ") + peek + " 4\n";
    std::string line = peek;
    for (const char ch : {'H', 'I'}) {
      int dots = 0;
      for (int x = 0; x < 8; ++x) {
        if (font.Pixel(static_cast<uint8_t>(ch), x, y)) dots |= 0x3 << (2 * (7 - x));
      }
      char bytes[16];
      std::snprintf(bytes, sizeof bytes, " %02X %02X", dots >> 8, dots & 0xFF);
      line += bytes;
    }
    want.push_back(line);
  }
  const ScriptRun r = Run(script + "key enter\nwait-for \"C:\\\\>\"\n");
  EXPECT_EQ(r.status, host::exit_status::kOk) << r.err;
  for (const std::string& line : want)
    EXPECT_TRUE(Has(r.out, line + "\n")) << line << "\n" << r.out;
  EXPECT_TRUE(Has(r.out, "B800:0000 ")) << r.out;
}

// PLANES.COM programs the graphics controller itself in mode 12h: set/reset, write mode 2
// under a bit mask, a write mode 1 copy by REP MOVSB, and reads in both read modes. While
// it waits, memory shows plane 0 (the read map the program left); afterwards it prints what
// it read back of every plane.
TEST_F(RealPrograms, AProgramDrawsThroughTheGraphicsControllersRegisters) {
  const ScriptRun r = Run(
      "type \"PLANES\\r\"\n"
      "wait 1s\n"
      "peek A000:0000 2\n"
      "peek A000:1F40 2\n"
      "peek A000:21C2 1\n"
      "key enter\n"
      "wait-for \"PLANES \" 5s\n"
      "wait-for \"C:\\\\>\"\n"
      "screen\n");
  ASSERT_EQ(r.status, host::exit_status::kOk) << r.err;
  EXPECT_TRUE(Has(r.out, "A000:0000 FF FF\n")) << r.out;  // colour 5 has plane 0
  EXPECT_TRUE(Has(r.out, "A000:1F40 FF FF\n")) << r.out;  // copied to line 100
  EXPECT_TRUE(Has(r.out, "A000:21C2 00\n")) << r.out;     // colour 0Eh has no plane 0
  EXPECT_TRUE(Has(r.out, "PLANES 00 F0 F0 F0 F0 FF")) << r.out;
}

}  // namespace
}  // namespace pc::dosprogs
