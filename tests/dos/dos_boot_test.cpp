// Booting DOS on a whole machine driven by the host: the shell is loaded from the
// registry and reads what is typed on the real keyboard; with no shell DOS idles.
#include "pc/dos/dos_boot.h"

#include <gtest/gtest.h>

#include "pc/dos/dos.h"
#include "pc/dos/dos_data_layout.h"
#include "pc/driver.h"

namespace pc::dos {
namespace {

// Loads AX and issues INT 21h from the process; the other registers must already hold their
// arguments. The result is the register set as DOS left it.
Registers& Call(Process& p, uint16_t ax) {
  p.r().ax = ax;
  return p.Int(dosvec::kDos);
}

// Stages the text at PSP:0300h with the '$' that ends a function 09h string, so a '$' inside the
// text would cut it short. ReadLine's buffer at 0200h holds 64 characters at most and stays clear
// of it.
void Print(Process& p, std::string_view text) {
  const FarPtr at(p.psp(), 0x0300);
  p.memory().WriteBlock(at, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  p.memory().WriteByte(at + static_cast<uint16_t>(text.size()), '$');
  p.r().ds = at.segment();
  p.r().dx = at.offset();
  Call(p, 0x0900);
}

// Function 0Ah takes the capacity in byte 0 and hands back the length in byte 1 with the text from
// byte 2. Typing "dir" gives a count of 3 and characters at offsets 2 to 4; the closing carriage
// return is not counted.
std::string ReadLine(Process& p) {
  const FarPtr buffer(p.psp(), 0x0200);
  p.memory().WriteByte(buffer, 64);
  p.r().ds = buffer.segment();
  p.r().dx = buffer.offset();
  Call(p, 0x0A00);
  std::string line;
  const uint8_t count = p.memory().ReadByte(buffer + 1);
  for (uint8_t i = 0; i < count; ++i) {
    line.push_back(static_cast<char>(p.memory().ReadByte(buffer + static_cast<uint16_t>(2 + i))));
  }
  return line;
}

// A shell of the simplest kind: a prompt, a line, until "exit".
struct Shell {
  std::vector<std::string> lines;
  int breaks = 0;
  bool keep_break = false;  // install an INT 23h that ignores Ctrl-C

  // The registered function captures this Shell by address, so the Shell has to outlive the
  // machine that runs it. The tests declare it before the driver for that reason.
  std::shared_ptr<ProgramRegistry> Registry() {
    auto programs = std::make_shared<ProgramRegistry>();
    programs->AddFunction("COMMAND.COM", [this](Process& p) {
      if (keep_break) {
        // Bind gives the host callback a far address inside the process, which function 25h can
        // then store as vector 23h.
        const FarPtr handler = p.code().Bind("shell ^C", [this](Machine&) { ++breaks; });
        p.r().ds = handler.segment();
        p.r().dx = handler.offset();
        Call(p, 0x2523);
      }
      for (;;) {
        Print(p, "C>");
        const std::string line = ReadLine(p);
        Print(p, "\r\n");
        // Recorded before the test for "exit", so the last line counts too. The loop has no other
        // way out than function 4Ch ending the process.
        lines.push_back(line);
        if (line == "exit") Call(p, 0x4C00);
      }
    });
    return programs;
  }
};

// Powers the machine on but waits for nothing: each test must run the driver until what it needs
// has happened. Without a shell the registry in the configuration stays unset.
std::unique_ptr<Driver> Boot(Shell& shell, bool with_shell = true,
                             std::vector<DriveConfig> drives = {}) {
  DosConfig config;
  config.drives = std::move(drives);
  if (with_shell) config.programs = shell.Registry();
  MachineConfig mc;
  mc.boot = MakeDosBoot(config);
  auto d = std::make_unique<Driver>(mc);
  d->PowerOn();
  return d;
}

TEST(Boot, TheShellReadsLinesTypedOnTheKeyboard) {
  Shell shell;
  auto d = Boot(shell);
  ASSERT_TRUE(
      d->RunUntil([](Machine& m) { return m.Screen().Contains("C>"); }, TicksFromSeconds(2)));
  Dos* dos = Dos::Of(d->machine());
  ASSERT_NE(dos, nullptr);
  EXPECT_EQ(dos->in_dos(), 1) << "waiting inside function 0Ah";
  d->Type("dir\r");
  ASSERT_TRUE(d->RunUntil([&](Machine&) { return shell.lines.size() == 1; }, TicksFromSeconds(5)));
  EXPECT_EQ(shell.lines[0], "dir");
  EXPECT_TRUE(d->Screen().Contains("C>dir"));
  d->Type("exit\r");
  // The second line is recorded before the shell calls function 4Ch, so the exit itself still
  // needs the extra run time below.
  ASSERT_TRUE(d->RunUntil([&](Machine&) { return shell.lines.size() == 2; }, TicksFromSeconds(5)));
  // With the shell gone DOS idles outside any call.
  d->RunFor(TicksFromMilliseconds(200));
  EXPECT_EQ(dos->in_dos(), 0);
  EXPECT_EQ(dos->calls_in_progress(), 0u);
}

TEST(Boot, CtrlCAndCtrlBreakAtThePromptReachTheShellsHandler) {
  Shell shell;
  shell.keep_break = true;
  auto d = Boot(shell);
  ASSERT_TRUE(
      d->RunUntil([](Machine& m) { return m.Screen().Contains("C>"); }, TicksFromSeconds(2)));
  d->Type("ab");
  d->Tap("ctrl+c");
  ASSERT_TRUE(d->RunUntil([&](Machine&) { return shell.breaks == 1; }, TicksFromSeconds(5)));
  EXPECT_TRUE(d->Screen().Contains("C>ab^C"));
  d->Tap("ctrl+break");
  ASSERT_TRUE(d->RunUntil([&](Machine&) { return shell.breaks == 2; }, TicksFromSeconds(5)));
  // The handler returned: DOS started the line input again, which still works.
  d->Type("ok\r");
  ASSERT_TRUE(d->RunUntil([&](Machine&) { return !shell.lines.empty(); }, TicksFromSeconds(5)));
  // Not "abok": the characters typed before Ctrl-C are gone when the input starts again.
  EXPECT_EQ(shell.lines[0], "ok");
}

TEST(Boot, ACurrentDriveThatIsNotReadyStillGivesTheStandardDevices) {
  const auto folder = std::filesystem::path(::testing::TempDir()) / "boot_not_ready_c";
  std::filesystem::create_directories(folder);
  Shell shell;
  auto d = Boot(shell, true, {DriveConfig{.letter = 'C', .folder = folder, .not_ready = true}});
  EXPECT_TRUE(
      d->RunUntil([](Machine& m) { return m.Screen().Contains("C>"); }, TicksFromSeconds(2)));
  std::filesystem::remove_all(folder);
}

TEST(Boot, WithNoShellDosIdlesIssuingInt28h) {
  Shell shell;
  auto d = Boot(shell, false);
  // There is no prompt to wait for here, so a fixed time lets the boot finish.
  d->RunFor(TicksFromMilliseconds(100));
  Machine& m = d->machine();
  Dos* dos = Dos::Of(m);
  ASSERT_NE(dos, nullptr);
  EXPECT_EQ(dos->in_dos(), 0);
  EXPECT_EQ(dos->current_psp(), dos->root_psp());
  // A resident program's idle hook would be called: put one in free memory.
  int idle_calls = 0;
  CodeArea code(m, FarPtr(0x9000, 0), 0x100);
  const FarPtr hook = code.Bind("idle counter", [&](Machine&) { ++idle_calls; });
  // Written straight into the vector table, since no process is running that could call function
  // 25h.
  m.memory().WriteFarPtr(VectorAddress(dosvec::kIdle), hook);
  d->RunFor(TicksFromSeconds(1));
  // The timer ticks about 18.2 times a second, so 17 leaves room for a partial tick at either end.
  EXPECT_GE(idle_calls, 17) << "one per timer tick at least";
}

}  // namespace
}  // namespace pc::dos
