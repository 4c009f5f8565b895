// The keys DOS takes for itself on console output and input: Ctrl-S pauses output until
// the next key (swallowed, unless it is Ctrl-C or Ctrl-Break), Ctrl-P (and Ctrl-PrtSc)
// switches the echo of console output to PRN, which goes through INT 17h; a printer that
// reports an error raises INT 24h on the device PRN. BREAK ON makes every call check.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "pc/dos/dos.h"
#include "pc/dos/dos_data_layout.h"
#include "tests/support/dos_machine.h"

namespace pc::dos {
namespace {

using pc::testing::DosMachine;

// BIOS key words hold the scan code in the high byte and the character in the low one: 2E03h is
// scan code 2Eh with character 03h. Ctrl-PrtSc has character 0 and can be told only by its scan
// code.
constexpr uint16_t kCtrlS = 0x1F13;
constexpr uint16_t kCtrlP = 0x1910;
constexpr uint16_t kCtrlPrtSc = 0x7200;
constexpr uint16_t kCtrlC = 0x2E03;
constexpr uint16_t kCtrlBreak = 0x0000;
constexpr uint16_t kKeyX = 0x2D78;
constexpr uint16_t kKeyY = 0x1579;

// Status bytes that INT 17h returns in AH. Ready is 80h (not busy) plus 10h (selected); the others
// carry error bits.
constexpr uint8_t kPrinterReady = 0x90;
constexpr uint8_t kPrinterTimeOut = 0x01;
constexpr uint8_t kPrinterNoPaper = 0x28;  // out of paper with the I/O error bit
constexpr uint8_t kPrinterIoError = 0x08;

// A keyboard that shows each key only after some polls have found nothing, and notes how
// much had reached the screen when each key was read; a printer on INT 17h; and a count
// of INT 28h calls.
struct Bench {
  struct Key {
    uint16_t word;
    // How many status polls find nothing before this key shows. It counts down only while the key
    // is at the front of the queue.
    int polls_before = 0;
  };

  // The hooks capture this Bench by address, so it must stay where it was built.
  explicit Bench(DosConfig config = {}) : d(std::move(config)), screen(d.RecordScreen()) {
    d.Hook(0x16, "test keyboard", [this](Machine& m) {
      Registers& r = m.regs();
      // Masking bit 4 folds the enhanced calls 10h and 11h onto 00h and 01h, so either set reaches
      // the same queue.
      const uint8_t function = r.ah() & 0xEF;
      if (function == 0x01) {
        // Decided before the countdown, so a key with polls_before 5 is missed by five polls and
        // seen by the sixth.
        const bool none = keys.empty() || keys.front().polls_before > 0;
        if (!keys.empty() && keys.front().polls_before > 0) --keys.front().polls_before;
        // The answer has to go into the caller's saved flags, because the return from the
        // interrupt restores them.
        m.cpu().SetCallerFlag(flag::kZero, none);
        if (!none) r.ax = keys.front().word;
      } else if (function == 0x00) {
        // A read takes the front key whatever its poll count. With no key left it faults, as none
        // could ever arrive.
        if (keys.empty()) Fault("the test's keyboard has no more keys");
        r.ax = keys.front().word;
        keys.pop_front();
        // The screen length at this moment shows how far output had got when DOS took the key.
        shown_at_read.push_back(screen.size());
      }
    });
    d.Hook(0x17, "test printer", [this](Machine& m) {
      Registers& r = m.regs();
      ++printer_calls;
      EXPECT_EQ(r.ah(), 0x00);
      EXPECT_EQ(r.dx, 0) << "LPT1";
      uint8_t status = kPrinterReady;
      if (!printer_status.empty()) {
        status = printer_status.front();
        // The last status is kept and repeats for good: {time-out, ready} fails once and then
        // works, while a single time-out fails on each call. An empty queue means ready.
        if (printer_status.size() > 1) printer_status.pop_front();
      }
      if (status == kPrinterReady) printed.push_back(static_cast<char>(r.al()));
      r.set_ah(status);
    });
    d.Hook(0x28, "test idle", [this](Machine&) { ++idle_calls; });
  }

  void Keys(std::vector<Key> list) {
    for (const Key& k : list) keys.push_back(k);
  }

  // Function 40h on handle 1 (CON), 09h or 02h per character, from `p`.
  void Output(Process& p, uint8_t function, const std::string& text) {
    // The text sits in the program's own segment, past its PSP.
    const FarPtr at(p.psp(), 0x0200);
    for (size_t i = 0; i < text.size(); ++i) {
      p.memory().WriteByte(at + static_cast<uint16_t>(i), static_cast<uint8_t>(text[i]));
    }
    if (function == 0x40) {
      p.r().ax = 0x4000;
      p.r().bx = 1;
      p.r().cx = static_cast<uint16_t>(text.size());
      p.r().ds = at.segment();
      p.r().dx = at.offset();
      p.Int(dosvec::kDos);
    } else if (function == 0x09) {
      p.memory().WriteByte(at + static_cast<uint16_t>(text.size()), '$');
      p.r().ax = 0x0900;
      p.r().ds = at.segment();
      p.r().dx = at.offset();
      p.Int(dosvec::kDos);
    } else {
      for (char ch : text) {
        p.r().ax = 0x0200;
        p.r().dx = static_cast<uint8_t>(ch);
        p.Int(dosvec::kDos);
      }
    }
  }

  // The same from the first process, outside any program.
  void Output(uint8_t function, const std::string& text) {
    d.PutBytes(text + "$");
    d.r().ds = d.Scratch().segment();
    d.r().dx = d.Scratch().offset();
    if (function == 0x40) {
      d.r().bx = 1;
      d.r().cx = static_cast<uint16_t>(text.size());
      d.Int21(0x4000);
    } else {
      d.Int21(0x0900);
    }
  }

  // Declared before screen, which is a reference obtained from it in the constructor; members are
  // built in declaration order.
  DosMachine d;
  std::string& screen;
  std::deque<Key> keys;
  std::vector<size_t> shown_at_read;
  std::deque<uint8_t> printer_status;  // the last one stays
  std::string printed;
  int printer_calls = 0;
  int idle_calls = 0;
};

// No tab and no '$', so the screen length equals the number of characters sent and function 09h
// does not stop early.
const std::string kText = "0123456789abcdefghij";

struct PauseCase {
  uint8_t function;
  uint16_t second_key;
};

TEST(CtrlS, PausesOutputUntilTheNextKeyWhichIsSwallowed) {
  for (const PauseCase& c :
       {PauseCase{0x40, kKeyX}, PauseCase{0x09, kKeyX}, PauseCase{0x02, kKeyX},
        PauseCase{0x40, kCtrlC}, PauseCase{0x09, kCtrlBreak}, PauseCase{0x02, kCtrlC}}) {
    const bool breaks = c.second_key != kKeyX;
    SCOPED_TRACE("function " + HexByte(c.function) + "h, then " + HexWord(c.second_key) + "h");
    Bench b;
    // Ctrl-S shows while the sixth character goes out; the next key only after a while.
    b.Keys({{kCtrlS, 5}, {c.second_key, 40}, {kKeyY, 0}});
    bool returned = false;
    uint8_t next = 0;
    // Run as a program, so that Ctrl-C has something to end.
    b.d.Run([&](Process& p) {
      b.Output(p, c.function, kText);
      returned = true;
      // Function 08h reads without echo, which leaves the screen text unchanged for the comparison
      // below.
      p.r().ax = 0x0800;
      p.Int(dosvec::kDos);
      next = p.r().al();
    });
    // Ctrl-S, X and Y are read when the program survives. When it is ended, Y is never asked for,
    // which leaves two reads.
    ASSERT_EQ(b.shown_at_read.size(), 3u - (breaks ? 1u : 0u));
    EXPECT_EQ(b.shown_at_read[0], 5u) << "Ctrl-S taken before the sixth character";
    EXPECT_EQ(b.shown_at_read[1], 5u) << "nothing went out during the pause";
    if (breaks) {
      EXPECT_FALSE(returned);
      EXPECT_EQ(b.d.ExitCode(), 0x0100) << "ended by Ctrl-C";
      EXPECT_EQ(b.screen, kText.substr(0, 5) + "^C\r\n");
    } else {
      EXPECT_TRUE(returned);
      EXPECT_EQ(next, 'y') << "the key that ended the pause was swallowed";
      EXPECT_EQ(b.screen, kText) << "nothing lost";
    }
    // A console function waits as console input does; a write to CON only halts.
    if (c.function == 0x40) {
      EXPECT_EQ(b.idle_calls, 0);
    } else {
      EXPECT_GT(b.idle_calls, 0);
    }
  }
}

TEST(CtrlS, OtherKeysWaitingStayForTheProgram) {
  Bench b;
  b.Keys({{kKeyX, 0}});
  b.Output(0x40, kText);
  EXPECT_EQ(b.screen, kText);
  // The key was seen by polling but never read, so it is still queued.
  EXPECT_TRUE(b.shown_at_read.empty());
  EXPECT_EQ(b.keys.size(), 1u);
}

TEST(CtrlS, AtInputIsTakenWithTheKeyAfterIt) {
  Bench b;
  b.Keys({{kCtrlS, 0}, {kKeyX, 3}, {kKeyY, 0}});
  // Ctrl-S starts a pause, X ends it and is dropped, and Y is the first key function 01h returns
  // and echoes.
  EXPECT_EQ(b.d.Int21(0x0100).al(), 'y');
  EXPECT_EQ(b.screen, "y");
}

TEST(BreakOn, WidensTheCheckToEveryCall) {
  for (bool on : {false, true}) {
    for (uint16_t first : {kCtrlS, kCtrlP}) {
      SCOPED_TRACE(std::string("BREAK ") + (on ? "ON, " : "OFF, ") + HexWord(first) + "h");
      Bench b;
      b.d.r().dx = on ? 1 : 0;
      b.d.Int21(0x3301);
      b.Keys({{first, 0}, {kKeyX, 2}});
      b.d.Int21(0x2A00);  // get date: not a console function
      const size_t taken = b.shown_at_read.size();
      if (!on) {
        EXPECT_EQ(taken, 0u) << "with BREAK OFF the call leaves the key";
      } else {
        // Ctrl-S costs two reads, itself and the X that ends the pause; Ctrl-P costs one and
        // leaves X waiting.
        EXPECT_EQ(taken, first == kCtrlS ? 2u : 1u);
      }
      // With BREAK OFF the control key is still queued, and the output below would act on it.
      // Clearing the queue means an echo can only come from a switch made during the date call.
      b.keys.clear();
      b.Output(0x09, "ok");
      EXPECT_EQ(b.printed, on && first == kCtrlP ? "ok" : "");
    }
  }
}

TEST(CtrlP, EchoesConsoleOutputToThePrinterUntilPressedAgain) {
  for (uint16_t toggle : {kCtrlP, kCtrlPrtSc}) {
    SCOPED_TRACE(HexWord(toggle));
    Bench b;
    b.Keys({{toggle, 0}});
    // The three letters leave the tab five spaces to fill up to column 8.
    b.Output(0x40, "one\t");
    b.Output(0x09, "two");
    b.d.r().dx = 'D';
    b.d.Int21(0x0600);  // direct output is not echoed
    // This press is taken before the first character of "three", so none of that word is printed.
    b.Keys({{toggle, 0}});
    b.Output(0x40, "three");
    EXPECT_EQ(b.printed, "one     two") << "what the screen showed, tabs expanded";
    EXPECT_EQ(b.screen, "one     twoDthree");
  }
}

TEST(CtrlP, AtInputSwitchesTheEchoAndIsNotPartOfTheLine) {
  Bench b;
  // The keys are a, Ctrl-P, b and Enter. The a is echoed while the printer echo is still off, so
  // only b and the carriage return are printed.
  b.Keys({{0x1E61, 0}, {kCtrlP, 0}, {0x3062, 0}, {0x1C0D, 0}});
  const FarPtr buffer = b.d.Scratch(0x800);
  b.d.mem().WriteByte(buffer, 10);
  b.d.r().ds = buffer.segment();
  b.d.r().dx = buffer.offset();
  b.d.Int21(0x0A00);
  EXPECT_EQ(b.d.mem().ReadByte(buffer + 1), 2);
  EXPECT_EQ(b.d.ReadString(buffer + 2, 2), "ab");
  EXPECT_EQ(b.screen, "ab\r");
  EXPECT_EQ(b.printed, "b\r");
}

TEST(CtrlP, ProgramsWritingToPrnGoThroughTheBios) {
  Bench b;
  b.d.r().dx = 'P';
  b.d.Int21(0x0500);
  b.d.PutBytes("rn");
  // Function 05h and a write to handle 4 both end at INT 17h, with no echo switched on and nothing
  // on the screen.
  b.d.r().bx = 4;  // standard printer
  b.d.r().cx = 2;
  b.d.r().ds = b.d.Scratch().segment();
  b.d.r().dx = b.d.Scratch().offset();
  const Registers& r = b.d.Int21(0x4000);
  EXPECT_FALSE(r.carry());
  EXPECT_EQ(r.ax, 2);
  EXPECT_EQ(b.printed, "Prn");
  EXPECT_EQ(b.screen, "");
}

// A printer that fails: INT 24h names PRN and the answer decides.
struct PrinterFault {
  const char* name;
  uint8_t status;
  uint8_t answer;
  uint16_t code;        // DI
  // The total once "c" has followed. Ignore keeps the echo on and fails for each of the three
  // characters; Fail and Retry see one call.
  int int24_calls;      // for "ab"
  const char* printed;  // of "ab", then "c" after it
};

TEST(CtrlP, APrinterThatFailsRaisesACriticalErrorOnPrn) {
  // The status picks the code in DI. No paper also has the I/O error bit set, yet gives 09h rather
  // than 0Ah, so the paper bit is looked at first.
  const PrinterFault kCases[] = {
      {"not ready, fail", kPrinterTimeOut, 3, 0x02, 1, ""},
      {"no paper, fail", kPrinterNoPaper, 3, 0x09, 1, ""},
      {"write fault, fail", kPrinterIoError, 3, 0x0A, 1, ""},
      {"not ready, ignore", kPrinterTimeOut, 0, 0x02, 3, ""},
      {"not ready, retry", kPrinterTimeOut, 1, 0x02, 1, "abc"},
  };
  for (const PrinterFault& c : kCases) {
    SCOPED_TRACE(c.name);
    Bench b;
    b.printer_status = {c.status};
    if (c.answer == 1) b.printer_status.push_back(kPrinterReady);  // ready once retried
    int calls = 0;
    uint8_t ah = 0;
    std::string device;
    FarPtr header;
    uint16_t di = 0;
    uint8_t critical_byte = 0;
    b.d.Hook(0x24, "test critical", [&](Machine& m) {
      ++calls;
      ah = m.regs().ah();
      di = m.regs().di;
      // BP:SI points to the device header: the attribute word is at offset 4, with bit 15 set for
      // a character device, and the blank-padded name is at 0Ah.
      header = FarPtr(m.regs().bp, m.regs().si);
      device = b.d.ReadString(header + 0x0A, 8);
      critical_byte = Dos::Of(m)->critical_error_flag();
      m.regs().set_al(c.answer);
    });
    b.Keys({{kCtrlP, 0}});
    b.Output(0x09, "ab");
    // After "ab", Ignore has been asked once per character. Fail switches the echo off at a, so b
    // is not tried; Retry succeeds on the second attempt at a.
    EXPECT_EQ(calls, c.int24_calls == 3 ? 2 : 1);
    b.Output(0x09, "c");
    EXPECT_EQ(calls, c.int24_calls) << "after Fail the echo is off";
    EXPECT_EQ(b.screen, "abc") << "the screen loses nothing";
    EXPECT_EQ(b.printed, c.printed);
    EXPECT_EQ(ah & 0x81, 0x81) << "a character device, writing";
    // Bits 3, 4 and 5 of AH tell the handler that Fail, Retry and Ignore are allowed.
    EXPECT_EQ(ah & 0x38, 0x38) << "retry, ignore and fail allowed";
    EXPECT_EQ(di, c.code);
    EXPECT_EQ(device, "PRN     ");
    EXPECT_EQ(b.d.mem().ReadWord(header + 4) & 0x8000, 0x8000);
    EXPECT_EQ(critical_byte, 1);
  }
}

TEST(CtrlP, AbortOnAPrinterErrorEndsTheProgramAndTheEcho) {
  Bench b;
  b.printer_status = {kPrinterTimeOut};
  int calls = 0;
  b.d.Hook(0x24, "test critical", [&](Machine& m) {
    ++calls;
    m.regs().set_al(2);
  });
  bool returned = false;
  b.Keys({{kCtrlP, 0}});
  b.d.Run([&](Process& p) {
    b.Output(p, 0x40, "ab");
    returned = true;
  });
  EXPECT_FALSE(returned);
  EXPECT_EQ(b.d.ExitCode(), 0x0200) << "ended by a critical error";
  b.Output(0x40, "cd");
  EXPECT_EQ(calls, 1);
  // The a reaches the screen before its echo fails, and the abort comes before b. The printer
  // still times out, so the single INT 24h call shows that "cd" was not echoed.
  EXPECT_EQ(b.screen, "acd");
}

TEST(CtrlP, WritingToPrnReportsFailAsAnError) {
  Bench b;
  b.printer_status = {kPrinterTimeOut};
  b.d.Hook(0x24, "test critical", [&](Machine& m) { m.regs().set_al(3); });
  b.d.PutBytes("xy");
  b.d.r().bx = 4;
  b.d.r().cx = 2;
  b.d.r().ds = b.d.Scratch().segment();
  b.d.r().dx = b.d.Scratch().offset();
  const Registers& r = b.d.Int21(0x4000);
  EXPECT_TRUE(r.carry());
  // Function 40h reports that INT 24h was answered with Fail, not the printer's own error code.
  EXPECT_EQ(r.ax, 0x53);
}

TEST(CtrlP, WhatACriticalErrorHandlerWritesIsNotEchoed) {
  pc::testing::TempFolder folder("not_ready");
  DosConfig config;
  DriveConfig drive = pc::testing::HostDrive('D', folder.path());
  drive.not_ready = true;
  config.drives = {drive};
  Bench b(std::move(config));
  // Kept at offset 400h of the scratch area, because the output and the path below are written at
  // its start.
  b.d.PutBytes("handler says$", 0x400);
  std::vector<uint8_t> seen;
  b.d.Hook(0x24, "test critical", [&](Machine& m) {
    seen.push_back(m.regs().ah());
    // The nested DOS call needs its own DS, DX and AX, so all registers are put back afterwards
    // and only AL, the answer, differs on return.
    const Registers saved = m.regs();
    m.regs().ds = b.d.Scratch(0x400).segment();
    m.regs().dx = b.d.Scratch(0x400).offset();
    m.regs().ax = 0x0900;
    m.cpu().Interrupt(dosvec::kDos);
    m.regs() = saved;
    m.regs().set_al(3);
  });
  b.Keys({{kCtrlP, 0}});
  b.Output(0x09, "x");
  b.d.PutPath("D:\\FILE.TXT");
  EXPECT_TRUE(b.d.Int21(0x3D00).carry());
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0] & 0x80, 0) << "the drive's error, not the printer's";
  EXPECT_EQ(b.screen, "xhandler says");
  // The echo is on, as the printed x shows, so only the open handler call keeps its text off the
  // printer.
  EXPECT_EQ(b.printed, "x");
}

}  // namespace
}  // namespace pc::dos
