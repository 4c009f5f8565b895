// FileIsPresent on the PC's drives: what opens for reading and writing is present, every
// failure is false, and no handle is left open either way.
#include "dosutil/file_test.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dosutil/critical_error_trap.h"
#include "tests/dosutil/dosutil_machine.h"

namespace pc::dosutil {
namespace {

using testing::DosUtilMachine;
using testing::HandleTable;

TEST(FileTestTest, PresentOnlyWhenTheFileOpensForReadingAndWriting) {
  DosUtilMachine u;
  u.WriteHostFile(u.c, "SHOT.KVR");
  u.WriteHostFile(u.c, "LOCKED.KVR");
  // Without the owner's write permission the open for reading and writing fails, though the file
  // exists.
  std::filesystem::permissions(u.c.path() / "LOCKED.KVR", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  std::filesystem::create_directory(u.c.path() / "SUB");
  struct Case {
    const char* name;
    bool present;
  };
  const Case cases[] = {
      {"C:\\SHOT.KVR", true},     {"c:\\shot.kvr", true}, {"C:\\LOCKED.KVR", false},
      {"C:\\MISSING.KVR", false}, {"C:\\SUB", false},     {"C:\\NOWHERE\\SHOT.KVR", false},
      {"Q:\\SHOT.KVR", false},
  };
  u.m.RunProgram([&](runtime::Runtime& rt, dos::Process& p) {
    FileTest files(rt);
    // Copied after FileTest is made and before the first open; comparing all 20 entries later
    // catches a handle left in any slot.
    const auto handles = HandleTable(p.memory(), rt.PrefixSeg);
    for (const Case& c : cases) {
      EXPECT_EQ(files.FileIsPresent(c.name), c.present) << c.name;
      EXPECT_EQ(HandleTable(p.memory(), rt.PrefixSeg), handles)
          << "a handle stayed open: " << c.name;
      EXPECT_EQ(rt.IoResult(), 0) << "the open's result is taken: " << c.name;
    }
    // The test leaves the run time's settings as they were: checked I/O, its file mode.
    EXPECT_TRUE(rt.IoChecking);
    EXPECT_EQ(rt.FileMode, 2);
    // Mode 0 is read-only. If FileIsPresent opened with the caller's mode, LOCKED.KVR could open;
    // false, with FileMode still 0 afterwards, shows that it uses a mode of its own and leaves the
    // caller's in place.
    rt.FileMode = 0;
    EXPECT_FALSE(files.FileIsPresent("C:\\LOCKED.KVR")) << "always opened for writing too";
    EXPECT_EQ(rt.FileMode, 0);
  });
  EXPECT_EQ(u.m.ExitCode(), 0) << "no failure was a run-time error";
}

TEST(FileTestTest, AnEmptyNameMakesNoDosCall) {
  DosUtilMachine u;
  int calls = 0;
  u.m.RunProgram([&](runtime::Runtime& rt, dos::Process& p) {
    FileTest files(rt);
    Memory& mem = p.memory();
    const FarPtr slot = VectorAddress(dos::dosvec::kDos);
    const FarPtr dos_entry = mem.ReadFarPtr(slot);
    // The counter stands in for DOS and serves nothing; it only notes that a call came through the
    // vector.
    const FarPtr counter = p.code().Bind("count DOS calls", [&](Machine&) { ++calls; });
    mem.WriteFarPtr(slot, counter);
    // The answer waits in a local until the vector points at DOS again, because whatever runs
    // later, the end of the program included, needs DOS to answer its calls.
    const bool present = files.FileIsPresent("");
    mem.WriteFarPtr(slot, dos_entry);
    EXPECT_FALSE(present);
  });
  EXPECT_EQ(calls, 0);
}

TEST(FileTestTest, TheHookDecidesAndAHandleItRefusesIsClosed) {
  DosUtilMachine u;
  u.WriteHostFile(u.c, "SHOT.KVR");
  u.m.RunProgram([&](runtime::Runtime& rt, dos::Process& p) {
    FileTest files(rt);
    const auto handles = HandleTable(p.memory(), rt.PrefixSeg);
    int asked = 0;
    // The hook's word overrules a successful open: with 5 the file that opened is reported absent,
    // with 0 present. The lambda holds answer by reference, so the assignment below changes what
    // the next call is told.
    uint16_t answer = 0x0005;
    files.IoResultHook = [&] {
      ++asked;
      return answer;
    };
    EXPECT_FALSE(files.FileIsPresent("C:\\SHOT.KVR"));
    EXPECT_EQ(HandleTable(p.memory(), rt.PrefixSeg), handles);
    answer = 0;
    EXPECT_TRUE(files.FileIsPresent("C:\\SHOT.KVR"));
    EXPECT_EQ(HandleTable(p.memory(), rt.PrefixSeg), handles);
    EXPECT_EQ(asked, 2);
  });
}

// Under DOS 2.x a critical error answered Ignore lets the open through with a handle;
// with the trap's result as the hook the file is not present, and the handle is closed.
TEST(FileTestTest, ADriveNotReadyUnderDos2WithTheTrapAsHook) {
  DosUtilMachine u(dos::DosVersion::k2_11, {.not_ready = true});
  u.WriteHostFile(u.d, "SHOT.KVR");
  // Both start as the opposite of what is expected, so a program that stops early fails the test.
  bool plain = false, hooked = true;
  u.m.RunProgram([&](runtime::Runtime& rt, dos::Process& p) {
    CriticalErrorTrap trap(rt);
    FileTest files(rt);
    const auto handles = HandleTable(p.memory(), rt.PrefixSeg);
    plain = files.FileIsPresent("D:\\SHOT.KVR");
    EXPECT_EQ(HandleTable(p.memory(), rt.PrefixSeg), handles);
    // The first open left its critical error in the trap's record. Reading it here clears it, so
    // the hook's word can only come from the second open.
    trap.TrapIoResult();
    files.IoResultHook = [&] { return trap.TrapIoResult(); };
    // The hook returns 0200h this time: code 2, drive not ready, in the high byte and no DOS error
    // in the low one. Being non-zero, it makes the file absent.
    hooked = files.FileIsPresent("D:\\SHOT.KVR");
    EXPECT_EQ(HandleTable(p.memory(), rt.PrefixSeg), handles);
    rt.Halt(0);  // the exit procedures run while the trap still exists
  });
  EXPECT_TRUE(plain) << "DOS 2.x reports the ignored open as a success";
  EXPECT_FALSE(hooked);
}

TEST(FileTestTest, ADriveNotReadyUnderDos3IsNotPresent) {
  DosUtilMachine u(dos::DosVersion::k3_30, {.not_ready = true});
  u.WriteHostFile(u.d, "SHOT.KVR");
  u.m.RunProgram([&](runtime::Runtime& rt, dos::Process& p) {
    CriticalErrorTrap trap(rt);
    FileTest files(rt);
    const auto handles = HandleTable(p.memory(), rt.PrefixSeg);
    // No hook is needed: from 3.00 on the trap answers Fail, so the open itself returns an error.
    EXPECT_FALSE(files.FileIsPresent("D:\\SHOT.KVR"));
    EXPECT_EQ(HandleTable(p.memory(), rt.PrefixSeg), handles);
    // Still set, because nothing has called TrapIoResult, which would clear the record.
    EXPECT_EQ(trap.CriticalErrorSeen, 1) << "the trap answered";
    rt.Halt(0);
  });
  EXPECT_EQ(u.m.ExitCode(), 0);
}

}  // namespace
}  // namespace pc::dosutil
