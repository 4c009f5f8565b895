/*
 * Runs whole scripts against an emulated PC and checks the exit status, standard output and
 * standard error. RunWith hands the script and a machine configuration to RunScript and collects
 * both streams as strings. Most scripts talk to an echo machine that shows typed text after an
 * "echo>" prompt; others use a machine that faults or a DOS boot. The two formatting functions,
 * for memory dumps and speaker events, are tested directly without a script.
 */
#include "host/pc/script_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "host/pc/exit_status.h"
#include "pc/dos/dos.h"
#include "pc/dos/dos_boot.h"
#include "pc_echo_machine.h"

namespace pc::host {
namespace {

using testing::EchoMachine;
using testing::FaultingMachine;

struct RunResult {
  int status;
  std::string out;
  std::string err;
};

// The configuration is moved into the run, so a test that needs part of it must copy that
// beforehand. The streams are read after RunScript returns and so hold the complete output.
RunResult RunWith(const std::string& script, MachineConfig config = EchoMachine(),
                  std::string_view boot_command = {}) {
  std::ostringstream out, err;
  const int status = RunScript(script, std::move(config), boot_command, out, err);
  return {status, out.str(), err.str()};
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(ScriptRunner, FollowsTheScriptAndPrintsWhatItAsksFor) {
  const RunResult r = RunWith(
      "echo \"start\"\n"
      "peek 0040:0049 1\n"
      "wait 100ms\n"
      "type \"hello\\r\"\n"
      "wait-for \"hello\"\n"
      "screen\n"
      "echo \"end\"\n");
  EXPECT_EQ(r.status, exit_status::kOk) << r.err;
  EXPECT_EQ(r.err, "");
  // VGA starts in mode 3; the screen is printed without trailing blanks, a line a row.
  const std::string expected =
      "start\n0040:0049 03\necho>hello\n" + std::string(24, '\n') + "end\n";
  // The screen has 25 rows: the echoed line and 24 empty ones, each still ending in a newline.
  EXPECT_EQ(r.out, expected);
}

TEST(ScriptRunner, SpeakerListsTheBeepsSinceItWasLastAsked) {
  // The dashes separate the three answers. The first is empty as nothing has sounded yet, the
  // second has the bell, and the third is empty again because asking clears the list.
  const RunResult r = RunWith(
      "speaker\n"
      "echo \"-\"\n"
      "type \"\\a\"\n"
      "wait 1s\n"
      "speaker\n"
      "echo \"-\"\n"
      "speaker\n");
  EXPECT_EQ(r.status, exit_status::kOk) << r.err;
  // The BIOS bell: 896 Hz for a quarter second.
  const std::string beep_prefix = "-\nbeep 896 Hz at ";
  // The start time depends on when the typed key is handled, so the text around it is checked and
  // the number is not.
  ASSERT_EQ(r.out.substr(0, beep_prefix.size()), beep_prefix) << r.out;
  EXPECT_TRUE(Has(r.out, " ms for 250 ms\n-\n")) << r.out;
  EXPECT_EQ(r.out.substr(r.out.size() - 2), "-\n") << r.out;
}

TEST(ScriptRunner, AMissedWaitForFailsWithTheScreenOnStandardError) {
  const RunResult r = RunWith(
      "echo \"before\"\n"
      "type \"abc\"\n"
      "wait-for \"xyz\" 300ms\n"
      "echo \"not reached\"\n");
  EXPECT_EQ(r.status, exit_status::kWaitFailed);
  // Output from before the failure is kept, and the echo after it does not run.
  EXPECT_EQ(r.out, "before\n");
  EXPECT_TRUE(Has(r.err, "script line 3: wait-for \"xyz\" 300ms: not on the screen within 300 ms"))
      << r.err;
  EXPECT_TRUE(Has(r.err, "echo>abc\n")) << r.err;
}

TEST(ScriptRunner, ABadLineStopsTheRunBeforeTheMachineStarts) {
  const RunResult r = RunWith("echo \"never\"\nwait forever\n");
  EXPECT_EQ(r.status, exit_status::kUsage);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(Has(r.err, "script line 2: wait forever")) << r.err;
  EXPECT_TRUE(Has(r.err, "bad duration 'forever'")) << r.err;
}

TEST(ScriptRunner, AMachineFaultIsReportedWithItsOwnStatus) {
  // The fault strikes during the one-second wait, so "one" is out already and "two" is not
  // reached.
  const RunResult r =
      RunWith("echo \"one\"\nwait 1s\necho \"two\"\n", FaultingMachine(TicksFromMilliseconds(100)));
  EXPECT_EQ(r.status, exit_status::kMachineFault);
  EXPECT_EQ(r.out, "one\n");
  EXPECT_TRUE(Has(r.err, "machine fault")) << r.err;
  EXPECT_TRUE(Has(r.err, "4000:0000")) << r.err;
}

TEST(ScriptRunner, WhatThePcDoesNotModelIsNotedOnceOnStandardError) {
  MachineConfig config = EchoMachine();
  // The capture copies the old boot function before the assignment replaces it. Reading
  // config.boot inside the lambda instead would not reach the echo program.
  config.boot = [echo = config.boot](Machine& m) {
    for (int i = 0; i < 3; ++i) m.Note("port 0123h is not modelled");
    echo(m);
  };
  const RunResult r = RunWith("wait 1s\necho \"done\"\n", std::move(config));
  EXPECT_EQ(r.status, exit_status::kOk);
  EXPECT_EQ(r.out, "done\n");
  // Compared whole, so a repeat of the note would fail the test.
  EXPECT_EQ(r.err, "pc: note: port 0123h is not modelled\n");
}

TEST(ScriptRunner, PoweroffEndsTheRun) {
  const RunResult r = RunWith("echo \"a\"\npoweroff\necho \"b\"\n");
  EXPECT_EQ(r.status, exit_status::kOk);
  EXPECT_EQ(r.out, "a\n");
}

TEST(ScriptRunner, KeysAndTheBootCommandReachThePc) {
  const RunResult r = RunWith(
      "key shift+h\n"
      "key i\n"
      "key enter\n"
      "wait-for \"Hi\"\n"
      "screen\n",
      EchoMachine(), "ver");
  EXPECT_EQ(r.status, exit_status::kOk) << r.err;
  // The boot command is entered at the prompt ahead of the script's keys, so "ver" is on the first
  // row and "Hi" on the second. The 13 characters compared are those two lines and one empty row.
  EXPECT_EQ(r.out.substr(0, 13), "echo>ver\nHi\n\n") << r.out;
}

TEST(ScriptRunner, ScreenAnsiDrawsTheColoursAsTheTerminalDoes) {
  const RunResult r = RunWith("type \"x\"\nscreen ansi\n");
  EXPECT_EQ(r.status, exit_status::kOk) << r.err;
  EXPECT_TRUE(Has(r.out, "\x1b[")) << r.out;
  EXPECT_TRUE(Has(r.out, "echo>x")) << r.out;
  // One newline for each of the 25 rows; colour sequences add none.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 25);
}

TEST(ScriptRunner, PeekPrintsSixteenBytesALineAndWrapsInsideTheSegment) {
  Machine m;
  // FarPtr addition wraps in the 16-bit offset: bytes 0 to 7 go to FFF8h through FFFFh, and byte 8
  // goes to 0000h of the same segment.
  for (uint32_t i = 0; i < 20; ++i) {
    m.memory().Poke((FarPtr(0x1000, 0xFFF8) + static_cast<uint16_t>(i)).Linear(),
                    static_cast<uint8_t>(0xA0 + i));
  }
  // The second line starts 16 bytes on, at FFF8h + 10h, which wraps to 0008h. It holds the
  // remaining four bytes, B0h to B3h.
  EXPECT_EQ(FormatPeek(m.memory(), FarPtr(0x1000, 0xFFF8), 20),
            "1000:FFF8 A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF\n"
            "1000:0008 B0 B1 B2 B3\n");
}

TEST(ScriptRunner, SpeakerEventsAreFormattedInWholeMilliseconds) {
  // The two times are start and end, and the printed length is their difference: 1750 - 1500 = 250
  // ms. The frequency 896.45 prints as 896.
  const std::vector<SpeakerEvent> events = {
      {SoundKind::kBeep, 896.45, TicksFromMilliseconds(1500), TicksFromMilliseconds(1750)},
      {SoundKind::kTone, 440.0, TicksFromSeconds(2), TicksFromSeconds(3)},
  };
  EXPECT_EQ(FormatSpeakerEvents(events),
            "beep 896 Hz at 1500 ms for 250 ms\n"
            "tone 440 Hz at 2000 ms for 1000 ms\n");
}

// DOS with one program as its shell: it asks for functions this PC does not provide,
// one of them twice, and ends.
MachineConfig DosAskingForWhatIsMissing() {
  dos::DosConfig dos;
  // The registry must exist before AddFunction is called through the pointer below.
  dos.programs = std::make_shared<dos::ProgramRegistry>();
  dos.shell = "Z:\\ASKS.COM";
  dos.programs->AddFunction("ASKS.COM", [](dos::Process& p) {
    // Both functions are called twice, so a note given per call would show up as a duplicate.
    for (uint16_t ax : {0x6F00, 0x5F08, 0x6F00, 0x5F08}) {
      p.r().ax = ax;
      // Drives count from zero here, so Z: is 25.
      p.r().dx = 'Z' - 'A';  // 5F08h: disable drive Z:
      p.Int(dos::dosvec::kDos);
    }
  });
  MachineConfig config;
  config.boot = dos::MakeDosBoot(dos);
  return config;
}

TEST(ScriptRunner, NamesEachDosFunctionThePcLacksOnceOnStandardError) {
  // The wait gives DOS time to boot and run the shell before the script ends.
  const RunResult r = RunWith("wait 200ms\necho \"done\"\n", DosAskingForWhatIsMissing());
  EXPECT_EQ(r.status, exit_status::kOk) << r.err;
  EXPECT_EQ(r.out, "done\n");
  // Notes come in the order of the first calls. Function 6Fh is named by AH alone, 5F08h with its
  // subfunction.
  EXPECT_EQ(r.err,
            "pc: note: INT 21h function 6Fh is not a DOS function\n"
            "pc: note: INT 21h function 5F08h (disable drive) is not provided\n");
}

}  // namespace
}  // namespace pc::host
