// Run-time errors: the report written through DOS function 06h and the exit code.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "pc/runtime/exit_procedure.h"
#include "pc/runtime/record_file.h"
#include "pc/runtime/runtime_errors.h"
#include "tests/runtime/runtime_machine.h"

namespace pc::runtime {
namespace {

using testing::RuntimeMachine;
using testing::WithDriveC;

void WriteHostFile(const std::filesystem::path& path, size_t size) {
  std::ofstream out(path, std::ios::binary);
  out << std::string(size, 'x');
}

// Each row must end the program inside its fail function, so went_on stays false, the parent gets
// the code and the screen holds one report. A new machine for each row keeps the screens apart.
TEST(RunErrorTest, ReportAndExitCodeForEachKindOfError) {
  pc::testing::TempFolder folder("rt_errors");
  WriteHostFile(folder.path() / "SHORT.KVR", 100);
  struct Case {
    const char* name;
    std::function<void(Runtime&)> fail;
    uint8_t code;
  };
  const Case cases[] = {
      {"short read",
       [](Runtime& rt) {
         // The file holds 100 bytes, less than one record of 4000. I/O checking is left on here,
         // so the short read ends the program instead of waiting for IoResult.
         RecordFile f(rt, 4000);
         f.Assign("C:\\SHORT.KVR");
         f.Reset();
         f.Read(rt.GetMem(4000));
       },
       rterr::kDiskRead},
      {"division by zero", [](Runtime& rt) { rt.RaiseDivideError(); }, rterr::kDivisionByZero},
      {"heap exhausted",
       [](Runtime& rt) {
         // The loop has no exit of its own: blocks of 65520 bytes are taken until one no longer
         // fits, and that GetMem does not return.
         for (;;) rt.GetMem(0xFFF0);
       },
       rterr::kHeapOverflow},
      {"missing file with I/O checking on",
       [](Runtime& rt) {
         RecordFile f(rt, 1);
         f.Assign("C:\\NONE.DAT");
         f.Reset();
       },
       2},
      {"RunError", [](Runtime& rt) { rt.RunError(42); }, 42},
  };
  for (const Case& c : cases) {
    RuntimeMachine m(WithDriveC(folder));
    bool went_on = false;
    const uint16_t result = m.RunProgram([&](Runtime& rt, dos::Process&) {
      c.fail(rt);
      went_on = true;
    });
    EXPECT_FALSE(went_on) << c.name;
    EXPECT_EQ(result, c.code) << c.name;
    // Raised from Main, whose stub is the first thing at PSP:0100h: load segment + 0004h.
    char expected[64];
    // The code is padded to three digits, so the missing file's 2 is expected as 002.
    std::snprintf(expected, sizeof expected, "Runtime error %03u at 0000:0004.\r\n", c.code);
    EXPECT_EQ(m.screen(), expected) << c.name;
  }
}

TEST(RunErrorTest, ADivisionByZeroNamesTheRoutineItArose) {
  RuntimeMachine m;
  FarPtr routine;
  const uint16_t result = m.RunProgram([&](Runtime& rt, dos::Process& p) {
    routine = rt.BindProcedure("divide", [&] { rt.RaiseDivideError(); });
    // A far call to the bound address makes the routine, and not Main, the place where the error
    // arises.
    p.cpu().CallFar(routine);
  });
  EXPECT_EQ(result, rterr::kDivisionByZero);
  // The routine's stub is at PSP:offset; the place is just after it, from the load segment.
  const FarPtr place(0, static_cast<uint16_t>(routine.offset() + kStubLength - 0x100));
  EXPECT_EQ(m.screen(), "Runtime error 200 at " + place.ToString() + ".\r\n");
}

TEST(RunErrorTest, AProgramsOwnDivisionHandlerThatReturnsLetsItGoOn) {
  RuntimeMachine m;
  int handled = 0;
  bool went_on = false;
  const uint16_t result = m.RunProgram([&](Runtime& rt, dos::Process& p) {
    const FarPtr own = p.code().Bind("own INT 00h", [&](Machine&) { ++handled; });
    // The vector of INT 00h is the far pointer at 0000:0000. Overwriting it puts the program's
    // handler in place of the one that would report error 200, so when it returns,
    // RaiseDivideError returns too.
    p.memory().WriteFarPtr(FarPtr(0, 0), own);
    rt.RaiseDivideError();
    went_on = true;
  });
  EXPECT_EQ(handled, 1);
  EXPECT_TRUE(went_on);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(m.screen(), "");
}

TEST(RunErrorTest, ExitProceduresRunBeforeTheReportAndMaySuppressIt) {
  RuntimeMachine m;
  std::string screen_at_exit = "not called";
  ExitProcedure unit;
  const uint16_t result = m.RunProgram([&](Runtime& rt, dos::Process&) {
    unit.Install(rt, "unit", [&] {
      // The screen is still empty at this point because the report is written after the chain has
      // run. The exit procedure can therefore read the code and the address, and change them.
      screen_at_exit = m.screen();
      EXPECT_EQ(rt.ExitCode, rterr::kHeapOverflow);
      EXPECT_EQ(rt.ErrorAddr, FarPtr(0, 4));
      // A nil ErrorAddr drops the report but leaves ExitCode alone, so the parent still gets the
      // heap overflow code.
      rt.ErrorAddr = FarPtr();
    });
    rt.RunError(rterr::kHeapOverflow);
  });
  EXPECT_EQ(screen_at_exit, "");
  EXPECT_EQ(result, rterr::kHeapOverflow);
  EXPECT_EQ(m.screen(), "");
}

}  // namespace
}  // namespace pc::runtime
