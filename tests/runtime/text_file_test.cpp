// Text files: the handler protocol with devices of the program's own, the DOS-bound
// standard files and named files, and the I/O result.
#include "pc/runtime/text_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pc/runtime/runtime_errors.h"
#include "tests/runtime/runtime_machine.h"

namespace pc::runtime {
namespace {

using testing::RuntimeMachine;
using testing::WithDriveC;

// A device that records each handler call with the buffer position it saw, and what was
// in the buffer when a transfer handler took it.
struct RecordingDevice {
  // One entry per handler call in call order, with the buffer position seen on entry, so a single
  // vector comparison checks both the sequence and the amounts handed over.
  std::vector<std::string> calls;
  std::string received;

  // Installs just the open handler; the other three are set when the file opens. A test that wants
  // to change one must do so after Rewrite, since opening would overwrite an earlier change. The
  // lambdas keep a pointer to this device, so it has to outlive the file's close, which for Output
  // comes after the program's body.
  void Bind(TextFile& f) {
    f.Assign("");
    f.open_handler = [this](TextFile& file) {
      calls.push_back(std::string("open ") + (file.mode == TextMode::kInput ? "in" : "out"));
      file.transfer_handler = [this](TextFile& t) { return Take("transfer", t); };
      file.flush_handler = [this](TextFile& t) { return Take("flush", t); };
      file.close_handler = [this](TextFile& t) {
        // A position of 0 here shows that the buffered text was handed over before the close
        // handler ran.
        calls.push_back("close " + std::to_string(t.buffer_pos));
        return uint16_t{0};
      };
      return uint16_t{0};
    };
  }
  // Serves both transfer and flush: copies the characters from the start of the buffer up to
  // buffer_pos, then returns 0 for success.
  uint16_t Take(const char* what, TextFile& f) {
    calls.push_back(std::string(what) + " " + std::to_string(f.buffer_pos));
    Memory& mem = f.runtime().machine().memory();
    for (uint16_t i = 0; i < f.buffer_pos; ++i)
      received += static_cast<char>(mem.ReadByte(f.buffer + i));
    // Marks the buffer as empty. The "close 0" entries the tests expect depend on this reset.
    f.buffer_pos = 0;
    return 0;
  }
};

TEST(TextFileTest, OutputGoesToTheTransferHandlerWhenFullAndToTheFlushHandlerAfterEachWrite) {
  RuntimeMachine m;
  RecordingDevice device;
  m.RunProgram([&](Runtime& rt, dos::Process&) {
    TextFile f(rt);
    device.Bind(f);
    f.Rewrite();
    // The buffer holds 128 characters, so 130 cause one transfer of 128 and leave 2 for the flush
    // at the end of the call.
    f.Write(std::string(130, 'a'));
    // The three arguments and the line end are flushed together: b, 1, 2, c, CR and LF make the
    // "flush 6".
    f.WriteLn("b", 12, 'c');
    f.Write("tail");
    f.Close();
  });
  EXPECT_EQ(device.calls, (std::vector<std::string>{"open out", "transfer 128", "flush 2",
                                                    "flush 6", "flush 4", "close 0"}));
  EXPECT_EQ(device.received, std::string(130, 'a') + "b12c\r\ntail");
}

TEST(TextFileTest, CloseHandsOverWhatIsStillBuffered) {
  RuntimeMachine m;
  RecordingDevice device;
  m.RunProgram([&](Runtime& rt, dos::Process&) {
    TextFile f(rt);
    device.Bind(f);
    f.Rewrite();
    f.flush_handler = nullptr;  // a device that shows text only when its buffer fills
    f.Write("abc");
    f.Close();
  });
  // With no flush handler the three characters stay put after Write, and Close passes them to the
  // transfer handler before it calls the close handler.
  EXPECT_EQ(device.calls, (std::vector<std::string>{"open out", "transfer 3", "close 0"}));
  EXPECT_EQ(device.received, "abc");
}

TEST(TextFileTest, InputIsRefilledByTheTransferHandlerWhenUsedUp) {
  RuntimeMachine m;
  std::vector<std::string> lines;
  int refills = 0;
  bool eof_at_end = false;
  m.RunProgram([&](Runtime& rt, dos::Process&) {
    // The chunks break inside a word and between CR and LF, so a line and its line end must both
    // survive a refill. The last line has no line end and is finished by the end of the data.
    const std::vector<std::string> chunks = {"first li", "ne\r\nsecond\r", "\nlast"};
    TextFile f(rt);
    f.Assign("");
    f.open_handler = [&](TextFile& file) {
      EXPECT_EQ(file.mode, TextMode::kInput);
      file.transfer_handler = [&](TextFile& t) {
        // A refill starts from an empty buffer. Once the chunks are used up, buffer_end stays 0,
        // which is how the handler reports end of file.
        t.buffer_pos = 0;
        t.buffer_end = 0;
        if (refills < static_cast<int>(chunks.size())) {
          const std::string& chunk = chunks[refills];
          for (char c : chunk) rt.machine().memory().WriteByte(t.buffer + t.buffer_end++, c);
        }
        ++refills;
        return uint16_t{0};
      };
      return uint16_t{0};
    };
    f.Reset();
    while (!f.Eof()) lines.push_back(f.ReadLn().str());
    eof_at_end = f.Eof();
    // Reading at end of file gives the Ctrl-Z character, 1Ah.
    EXPECT_EQ(f.ReadChar(), '\x1A');
  });
  EXPECT_EQ(lines, (std::vector<std::string>{"first line", "second", "last"}));
  EXPECT_TRUE(eof_at_end);
  // Three refills bring data and at least one more comes back empty. The count is a lower bound
  // because further checks for end of file may ask again.
  EXPECT_GE(refills, 4);
}

TEST(TextFileTest, StandardOutputIsDosHandleOne) {
  RuntimeMachine m;
  m.RunProgram([&](Runtime& rt, dos::Process&) {
    EXPECT_EQ(rt.Output.handle, 1);
    EXPECT_EQ(rt.Input.handle, 0);
    rt.Output.WriteLn("Hello, ", 42);
    rt.Output.Write(PString("pstring"));
  });
  EXPECT_EQ(m.screen(), "Hello, 42\r\npstring");
}

TEST(TextFileTest, ANamedFileIsWrittenWhenItsBufferFillsAndOnCloseThenReadBack) {
  pc::testing::TempFolder folder("rt_text");
  RuntimeMachine m(WithDriveC(folder));
  std::vector<std::string> lines;
  // Starts as something other than the expected empty string, so the check fails if the body never
  // gets as far as reading the file.
  std::string host_before_close = "?";
  m.RunProgram([&](Runtime& rt, dos::Process&) {
    TextFile f(rt);
    f.Assign("C:\\LOG.TXT");
    f.Rewrite();
    f.WriteLn("one");
    // Looks at the host file while the program still has it open. "one" and its line end are 5
    // characters, far short of filling the buffer, so nothing has been written yet.
    std::ifstream early(folder.path() / "LOG.TXT", std::ios::binary);
    host_before_close.assign(std::istreambuf_iterator<char>(early), {});
    // Together with the 5 characters waiting, this passes 128, so part is written as the buffer
    // fills and the rest by Close.
    f.WriteLn(std::string(200, 'z'));
    f.Close();
    f.Append();
    f.WriteLn("three");
    f.Close();
    f.Reset();
    while (!f.Eof()) lines.push_back(f.ReadLn().str());
    f.Close();
  });
  EXPECT_EQ(host_before_close, "") << "a disk file is not flushed after each write";
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "one");
  EXPECT_EQ(lines[1], std::string(200, 'z'));
  EXPECT_EQ(lines[2], "three");
}

TEST(TextFileTest, MisuseIsAnIoErrorAndIoResultClearsIt) {
  RuntimeMachine m;
  std::vector<uint16_t> results;
  m.RunProgram([&](Runtime& rt, dos::Process&) {
    // Keeps an error for IoResult instead of letting it end the program, so that the body can go
    // on to the next misuse.
    rt.IoChecking = false;
    TextFile f(rt);
    f.Assign("Z:\\NOSUCH.TXT");
    f.Write("x");  // closed
    results.push_back(rt.IoResult());
    results.push_back(rt.IoResult());  // read again: cleared
    f.Reset();                         // no such file
    results.push_back(rt.IoResult());
    rt.Output.ReadChar();  // not open for input
    results.push_back(rt.IoResult());
    rt.Input.Write("x");  // not open for output
    results.push_back(rt.IoResult());
    f.Close();  // not open
    results.push_back(rt.IoResult());
  });
  // The 2 is DOS's own "file not found" code, passed on unchanged, while the named codes come from
  // the run time. The 0 is the second read after the first error.
  EXPECT_EQ(results, (std::vector<uint16_t>{rterr::kFileNotOpen, 0, 2, rterr::kNotOpenForInput,
                                            rterr::kNotOpenForOutput, rterr::kFileNotOpen}));
}

TEST(TextFileTest, ADeviceErrorBecomesTheIoResult) {
  RuntimeMachine m;
  uint16_t result = 0;
  int flushes = 0;
  m.RunProgram([&](Runtime& rt, dos::Process&) {
    rt.IoChecking = false;
    TextFile f(rt);
    f.Assign("");
    f.open_handler = [&](TextFile& file) {
      // An arbitrary nonzero result, which must come out of IoResult unchanged.
      file.transfer_handler = [](TextFile&) { return uint16_t{29}; };
      file.flush_handler = [&](TextFile&) {
        ++flushes;
        return uint16_t{0};
      };
      return uint16_t{0};
    };
    f.Rewrite();
    f.Write(std::string(200, 'q'));  // the transfer at 128 fails: the rest is dropped
    result = rt.IoResult();
  });
  EXPECT_EQ(result, 29);
  // The failed transfer stops the write, so the flush that would normally end it is skipped.
  EXPECT_EQ(flushes, 0);
}

TEST(TextFileTest, StandardOutputOnAProgramsDeviceIsClosedAfterTheExitProcedures) {
  RuntimeMachine m;
  RecordingDevice device;
  std::vector<std::string> order;
  m.RunProgram([&](Runtime& rt, dos::Process&) {
    // Rebinds the standard file itself, so what follows goes to the recording device and not to
    // DOS handle 1.
    device.Bind(rt.Output);
    rt.Output.Rewrite();
    rt.ExitProc = rt.BindProcedure("unit", [&] {
      rt.Output.Write("bye");
      // A copy taken inside the exit procedure. It has no close entry, while the full list checked
      // after the program ends does, which places the close after the exit procedures.
      order = device.calls;
    });
    rt.Halt(0);
  });
  EXPECT_EQ(order, (std::vector<std::string>{"open out", "flush 3"}));
  EXPECT_EQ(device.calls, (std::vector<std::string>{"open out", "flush 3", "close 0"}));
  EXPECT_EQ(device.received, "bye");
}

TEST(TextFileTest, StandardInputReadsALineFromDosHandleZero) {
  RuntimeMachine m;
  m.ScriptKeyboard();
  // The keys are queued before the program starts. The CR ends the line and is not part of what
  // ReadLn returns.
  m.Type("abc\r");
  std::string line = "?";
  m.RunProgram([&](Runtime& rt, dos::Process&) { line = rt.Input.ReadLn().str(); });
  EXPECT_EQ(line, "abc");
}

}  // namespace
}  // namespace pc::runtime
