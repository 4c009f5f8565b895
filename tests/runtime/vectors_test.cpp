// The vectors the run time takes for the life of a program: 00h, 02h, 23h, 24h and 75h.
#include <gtest/gtest.h>

#include <array>

#include "pc/bios/bios_data_area.h"
#include "tests/runtime/runtime_machine.h"

namespace pc::runtime {
namespace {

using testing::RuntimeMachine;

// The order matters: the first test lists the run time's saved vectors in this same order and
// compares the arrays entry by entry.
constexpr std::array<uint8_t, 5> kTaken = {0x00, 0x02, 0x23, 0x24, 0x75};

using Vectors = std::array<FarPtr, kTaken.size()>;

// Takes a snapshot of the five vectors, in the order of kTaken, for comparison before, during and
// after a program.
Vectors Read(RuntimeMachine& m) {
  Vectors v;
  for (size_t i = 0; i < kTaken.size(); ++i) v[i] = m.Vector(kTaken[i]);
  return v;
}

// Compares segments alone, so a hook must be stored as PSP:offset. A pointer to the same memory
// through another segment would not pass.
bool InBlock(FarPtr p, uint16_t psp) {
  return p.segment() == psp;
}

TEST(RuntimeVectorsTest, TakenWhileTheProgramRunsAndBackAfterEveryEnd) {
  struct Case {
    const char* name;
    std::function<void(Runtime&)> end;
  };
  // The three ways a program ends here: by request, by a run-time error and by falling off the end
  // of Main. Each gets a new machine, so one case can't hide vectors left behind by another.
  const Case cases[] = {
      {"Halt", [](Runtime& rt) { rt.Halt(4); }},
      {"run-time error", [](Runtime& rt) { rt.RunError(203); }},
      {"Main returns", [](Runtime&) {}},
  };
  for (const Case& c : cases) {
    RuntimeMachine m;
    const Vectors before = Read(m);
    Vectors during{};
    Vectors saved{};
    uint16_t psp = 0;
    m.RunProgram([&](Runtime& rt, dos::Process& p) {
      psp = p.psp();
      during = Read(m);
      // Must list the fields in the order of kTaken, or the comparison with the earlier snapshot
      // would pair up different vectors.
      saved = {rt.Saved.int00, rt.Saved.int02, rt.Saved.int23, rt.Saved.int24, rt.Saved.int75};
      // Comes last because the program may end inside this call; the values checked below have to
      // be captured first.
      c.end(rt);
    });
    EXPECT_EQ(saved, before) << c.name;
    for (size_t i = 0; i < kTaken.size(); ++i) {
      EXPECT_TRUE(InBlock(during[i], psp))
          << c.name << ": vector " << int{kTaken[i]} << " at " << during[i].ToString();
    }
    EXPECT_EQ(Read(m), before) << c.name;
  }
}

TEST(RuntimeVectorsTest, ARunTimeLocalToMainPutsThemBackWhenMainReturnsWithoutHalt) {
  RuntimeMachine m;
  const Vectors before = Read(m);
  bool exit_procedure_ran = false;
  // Here the Runtime is a local of Main, so its destructor runs on return. It must restore the
  // vectors, but it does not run the exit procedures as Halt would.
  m.Run([&](dos::Process& p) {
    Runtime rt(p);
    rt.ExitProc = rt.BindProcedure("never", [&] { exit_procedure_ran = true; });
  });
  EXPECT_EQ(m.ExitCode(), 0);
  EXPECT_EQ(Read(m), before);
  EXPECT_FALSE(exit_procedure_ran);
}

TEST(RuntimeVectorsTest, GoingResidentRunsNoExitProcedureAndLeavesTheHooks) {
  RuntimeMachine m;
  const Vectors before = Read(m);
  bool exit_procedure_ran = false;
  uint16_t psp = 0;
  m.RunProgram([&](Runtime& rt, dos::Process& p) {
    psp = p.psp();
    rt.ExitProc = rt.BindProcedure("exit", [&] { exit_procedure_ran = true; });
    // The size is in paragraphs, counted from the PSP through the one at HeapTop, hence the + 1.
    // With PrefixSeg 2000h and HeapTop in segment 3000h it is 1001h.
    rt.Keep(0, static_cast<uint16_t>(rt.HeapTop.segment() - rt.PrefixSeg + 1));
  });
  EXPECT_EQ(m.ExitCode(), 0x0300);  // type 3: resident
  EXPECT_FALSE(exit_procedure_ran);
  EXPECT_TRUE(m.dos().IsResident(psp));
  // DOS itself puts 23h and 24h back from the PSP; the run time's own hooks stay.
  for (const uint8_t v : {0x00, 0x02, 0x75}) {
    EXPECT_TRUE(InBlock(m.Vector(v), psp)) << "vector " << int{v};
  }
  EXPECT_NE(Read(m), before);
}

TEST(RuntimeVectorsTest, Int02AndInt75ReturnAtOnce) {
  RuntimeMachine m;
  bool went_on = false;
  const uint16_t result = m.RunProgram([&](Runtime&, dos::Process& p) {
    // BX is a marker: it shows both that control came back from the two interrupts and that the
    // handlers left the register alone.
    p.r().bx = 0x1234;
    p.Int(vec::kNmi);
    p.Int(0x75);
    went_on = p.r().bx == 0x1234;
  });
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(went_on);
}

TEST(RuntimeVectorsTest, RunTimeCallsLeaveTheProgramsRegistersAsTheyWere) {
  RuntimeMachine m;
  Registers before, after;
  m.RunProgram([&](Runtime& rt, dos::Process& p) {
    Registers& r = p.r();
    // Each register gets a different value, so a swap shows up as well as a loss. DS and ES hold
    // made-up segments, so the calls can't count on the program's own values there.
    r.ax = 0x1111;
    r.bx = 0x2222;
    r.cx = 0x3333;
    r.dx = 0x4444;
    r.si = 0x5555;
    r.di = 0x6666;
    r.bp = 0x7777;
    r.ds = 0x8888;
    r.es = 0x9999;
    // Taken after the loads. SS and SP are compared too but not loaded, since the running program
    // needs its stack.
    before = r;
    // One call each for output, the heap and the command line.
    rt.Output.Write("x");
    rt.GetMem(16);
    rt.ParamCount();
    after = r;
  });
  EXPECT_EQ(after.ax, before.ax);
  EXPECT_EQ(after.bx, before.bx);
  EXPECT_EQ(after.cx, before.cx);
  EXPECT_EQ(after.dx, before.dx);
  EXPECT_EQ(after.si, before.si);
  EXPECT_EQ(after.di, before.di);
  EXPECT_EQ(after.bp, before.bp);
  EXPECT_EQ(after.ds, before.ds);
  EXPECT_EQ(after.es, before.es);
  EXPECT_EQ(after.ss, before.ss);
  EXPECT_EQ(after.sp, before.sp);
}

}  // namespace
}  // namespace pc::runtime
