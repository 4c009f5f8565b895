// However a program ends, it leaves no interrupt vector leading into memory that is free
// again: Ctrl-C or Ctrl-Break at any of its DOS calls (one run per call, the key put in the
// keyboard buffer as that call starts, and once before the program starts), and Abort at a
// critical error. A vector that changed must lead into a block still in use (a resident
// program's), and the PC keeps running with timer ticks and keys.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "pc/bios/bios_data_area.h"
#include "pc/dos/dos_data_layout.h"
#include "qview/qview.h"
#include "snapshot/snapshot_image.h"
#include "tests/shell/shell_fixture.h"

namespace pc::shell {
namespace {

using testing::DriveSetup;
using testing::PcSetup;
using testing::ShellPc;
using testing::WriteHostFile;

constexpr uint16_t kCtrlCKey = 0x2E03;
constexpr uint16_t kCtrlBreakKey = 0x0000;  // what the BIOS leaves for Ctrl-Break
constexpr int kVectors = 256;
constexpr FarPtr kWatchCorner{0x9F00, 0x0000};

enum class Stop : uint8_t { kCtrlC, kCtrlBreak };

// INT 21h wrapped: the call numbered `at` (from 1, counted from when the command starts)
// finds a Ctrl-C or Ctrl-Break waiting; 0 counts only.
class DosCallBreaker {
 public:
  DosCallBreaker(Machine& m, int at, Stop stop) : code_(m, kWatchCorner, 0x40) {
    const FarPtr slot(0, static_cast<uint16_t>(dos::dosvec::kDos * 4));
    const FarPtr previous = m.memory().ReadFarPtr(slot);
    const FarPtr wrapper = code_.Bind("test breaker", [this, previous, at, stop](Machine& mm) {
      if (counting_ && ++calls_ == at) Stuff(mm, stop);
      Cpu& cpu = mm.cpu();
      cpu.CallFarAsInterrupt(previous);
      cpu.SetCallerFlag(flag::kCarry, cpu.r.carry());
      cpu.SetCallerFlag(flag::kZero, cpu.r.zero());
    });
    m.memory().WriteFarPtr(slot, wrapper);
  }
  void Count() { counting_ = true; }
  int calls() const { return calls_; }

  // The key word at the buffer's tail, as the BIOS would store it; Ctrl-Break also
  // through INT 1Bh, as the BIOS calls it.
  static void Stuff(Machine& m, Stop stop) {
    Memory& mem = m.memory();
    const uint16_t tail = mem.ReadWord(bda::At(bda::kKeyboardTail));
    uint16_t next = static_cast<uint16_t>(tail + 2);
    if (next == bda::kKeyboardBufferEnd) next = bda::kKeyboardBuffer;
    if (next == mem.ReadWord(bda::At(bda::kKeyboardHead))) return;  // full
    mem.WriteWord(FarPtr(bda::kSegment, tail), stop == Stop::kCtrlC ? kCtrlCKey : kCtrlBreakKey);
    mem.WriteWord(bda::At(bda::kKeyboardTail), next);
    if (stop == Stop::kCtrlBreak) m.cpu().Interrupt(vec::kCtrlBreak);
  }

 private:
  CodeArea code_;
  bool counting_ = false;
  int calls_ = 0;
};

std::array<FarPtr, kVectors> Vectors(Machine& m) {
  std::array<FarPtr, kVectors> v{};
  for (int i = 0; i < kVectors; ++i) {
    v[static_cast<size_t>(i)] = m.memory().ReadFarPtr(FarPtr(0, static_cast<uint16_t>(i * 4)));
  }
  return v;
}

// Whether a far pointer leads into a memory block DOS counts as free.
bool LeadsIntoFreeMemory(ShellPc& pc, FarPtr p) {
  const uint32_t target = p.Linear().value();
  const auto chain = pc.dos().arena().Walk();
  if (!chain) return false;
  for (const dos::MemoryBlock& b : *chain) {
    const uint32_t from = FarPtr(b.segment(), 0).Linear().value();
    const uint32_t to = FarPtr(b.end(), 0).Linear().value();
    if (target >= from && target < to) return b.owner == 0;
  }
  return false;
}

int aborted_runs = 0;  // runs that answered Abort

struct ProgramCase {
  const char* command;
  bool needs_key = false;  // waits for a key before it ends: Esc is typed if it does
};

const ProgramCase kPrograms[] = {
    {"SK"},
    {"POPDEMO"},
    {"QUILL"},
    {"MODLIST"},
    {"QVIEW SHOT"},
    {"MODE"},
    {"PAGE"},
    {"VIEW TEXT.TXT", true},
    {"GRAPH", true},
    {"DISKBUSY 1"},
    {"DOSBUSY 1"},
    {"MORE <TEXT.TXT"},
    {"FIND \"b\" TEXT.TXT"},
    {"SORT <TEXT.TXT"},
};

// Files the programs read, on C: (and D:).
void LayOut(ShellPc& pc) {
  for (const auto& dir : {pc.c(), pc.d()}) {
    WriteHostFile(dir / "TEXT.TXT", "c\r\nb\r\na\r\n");
    std::string shot(snapshot::kImageBytes, '\x07');
    WriteHostFile(dir / "SHOT.KVR", shot);
  }
}

// One run; returns the number of DOS calls made from the command's start. With D: not
// ready, every critical error is answered with Abort.
int RunOnce(const ProgramCase& c, int at, Stop stop, bool queued_before, bool d_not_ready = false) {
  PcSetup setup;
  setup.drives.d_not_ready = d_not_ready;
  ShellPc pc(setup);
  qview::RegisterQview(pc.programs());
  LayOut(pc);
  EXPECT_TRUE(pc.Boot());
  const std::array<FarPtr, kVectors> before = Vectors(pc.m());
  DosCallBreaker breaker(pc.m(), at, stop);
  pc.driver().Type(std::string(c.command) + "\r");
  EXPECT_TRUE(pc.driver().RunUntilKeysDelivered());
  if (queued_before) DosCallBreaker::Stuff(pc.m(), stop);
  breaker.Count();
  if (d_not_ready) {
    // A program with a critical-error handler of its own may not ask.
    const bool asked = pc.driver().RunUntil(
        [&](Machine& m) { return m.Screen().Contains("Abort, Retry, Fail?") || pc.AtPrompt(); },
        TicksFromSeconds(3));
    if (asked && !pc.AtPrompt()) {
      pc.Type("a");
      ++aborted_runs;
    }
  }
  if (!pc.driver().RunUntil([&](Machine&) { return pc.AtPrompt(); }, TicksFromSeconds(3))) {
    if (c.needs_key) pc.driver().Tap("esc");
    EXPECT_TRUE(pc.WaitForPrompt()) << c.command << " at call " << at << "\n" << pc.Text();
  }
  // Timer ticks and a key: a vector into freed memory would be a machine fault here.
  pc.driver().RunFor(TicksFromMilliseconds(300));
  EXPECT_TRUE(pc.Command("ver")) << pc.Text();
  const std::array<FarPtr, kVectors> after = Vectors(pc.m());
  for (int v = 0; v < kVectors; ++v) {
    if (v == dos::dosvec::kDos) continue;  // the breaker's own wrapper
    const FarPtr now = after[static_cast<size_t>(v)];
    if (now == before[static_cast<size_t>(v)]) continue;
    EXPECT_FALSE(LeadsIntoFreeMemory(pc, now))
        << c.command << " stopped at call " << at << " left vector " << std::hex << v
        << "h leading to " << now.ToString() << ", which is free memory";
  }
  return breaker.calls();
}

TEST(NoHookLeft, CtrlCOrCtrlBreakAtAnyDosCall) {
  for (const ProgramCase& c : kPrograms) {
    SCOPED_TRACE(c.command);
    // A clean run counts the calls; then one run with the key there before the program
    // starts, and one for each call.
    const int calls = RunOnce(c, 0, Stop::kCtrlC, false);
    RunOnce(c, 0, Stop::kCtrlC, true);
    RunOnce(c, 0, Stop::kCtrlBreak, true);
    for (int at = 1; at <= calls; ++at) {
      RunOnce(c, at, at % 2 == 0 ? Stop::kCtrlC : Stop::kCtrlBreak, false);
      if (::testing::Test::HasFailure()) return;  // the first failing call says enough
    }
  }
}

TEST(NoHookLeft, AbortAtACriticalError) {
  const ProgramCase kReadingD[] = {
      {"QVIEW D:SHOT"},
      {"VIEW D:TEXT.TXT", true},
      {"FIND \"b\" D:TEXT.TXT"},
  };
  aborted_runs = 0;
  for (const ProgramCase& c : kReadingD) {
    SCOPED_TRACE(c.command);
    RunOnce(c, 0, Stop::kCtrlC, false, /*d_not_ready=*/true);
  }
  EXPECT_GE(aborted_runs, 2);  // VIEW and FIND leave it to the shell's question
}

}  // namespace
}  // namespace pc::shell
