// The exit procedure chain and the ways a program ends: Halt, a Main that returns, Halt
// from inside an exit procedure, Ctrl-C.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/runtime/exit_procedure.h"
#include "pc/runtime/runtime_errors.h"
#include "tests/runtime/runtime_machine.h"

namespace pc::runtime {
namespace {

using testing::RuntimeMachine;

// Install saves the current ExitProc as the unit's link and puts the unit's own address there, so
// units installed as 0, 1, 2 run as 2, 1, 0. By the time a unit's body runs, its saved link is
// back in ExitProc, which is why link_seen[2] is the address of unit 1 and link_seen[0] is nil.
TEST(ExitChainTest, ProceduresRunNewestFirstAndEachReinstallsItsSavedLink) {
  RuntimeMachine m;
  std::vector<std::string> calls;
  FarPtr addresses[3];
  FarPtr link_seen[3];
  ExitProcedure units[3];
  const uint16_t result = m.RunProgram([&](Runtime& rt, dos::Process&) {
    for (int i = 0; i < 3; ++i) {
      // The index is captured by value: the callback runs when the chain does, after the loop
      // variable is gone.
      units[i].Install(rt, "unit " + std::to_string(i), [&, i] {
        calls.push_back("unit " + std::to_string(i));
        link_seen[i] = rt.ExitProc;  // what the chain will call next
      });
      addresses[i] = units[i].address();
    }
    EXPECT_EQ(rt.ExitProc, addresses[2]);
    EXPECT_EQ(units[2].saved_link(), addresses[1]);
    EXPECT_TRUE(units[0].saved_link().IsNil());
    rt.Halt(0);
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"unit 2", "unit 1", "unit 0"}));
  EXPECT_EQ(link_seen[2], addresses[1]);
  EXPECT_EQ(link_seen[1], addresses[0]);
  EXPECT_TRUE(link_seen[0].IsNil());
}

TEST(ExitChainTest, AProcedureThatDoesNotReinstallEndsTheChain) {
  RuntimeMachine m;
  std::vector<std::string> calls;
  m.RunProgram([&](Runtime& rt, dos::Process&) {
    // BindProcedure yields a callable address but does not link it into the chain; the test sets
    // ExitProc by hand. Setting it to second overwrites first, and since nothing saved that
    // address, the chain ends after second.
    const FarPtr first = rt.BindProcedure("first", [&] { calls.push_back("first"); });
    rt.ExitProc = first;
    const FarPtr second = rt.BindProcedure("second", [&] {
      EXPECT_TRUE(rt.ExitProc.IsNil()) << "the link is cleared before each call";
      calls.push_back("second");  // forgets to put `first` back
    });
    rt.ExitProc = second;
  });
  EXPECT_EQ(calls, std::vector<std::string>{"second"});
}

TEST(ExitChainTest, TheParentSeesTheExitCode) {
  struct Case {
    const char* name;
    std::function<void(Runtime&)> end;
    uint8_t code;
  };
  const Case cases[] = {
      {"Halt(0)", [](Runtime& rt) { rt.Halt(0); }, 0},
      {"Halt(1)", [](Runtime& rt) { rt.Halt(1); }, 1},
      {"Halt(254)", [](Runtime& rt) { rt.Halt(254); }, 254},
      {"Main returns", [](Runtime&) {}, 0},
  };
  for (const Case& c : cases) {
    RuntimeMachine m;
    bool chain_ran = false;
    // Declared outside the lambda so that the unit still exists when the chain runs after Main has
    // returned, as in the last row.
    ExitProcedure unit;
    const uint16_t result = m.RunProgram([&](Runtime& rt, dos::Process&) {
      unit.Install(rt, "unit", [&] { chain_ran = true; });
      c.end(rt);
    });
    EXPECT_EQ(result, c.code) << c.name;  // AH 0: a normal end
    EXPECT_TRUE(chain_ran) << c.name;
  }
}

// Halt(3) starts the chain and inner runs first. Its link to outer was put back before its body
// ran, so Halt(7) replaces the code and carries on with outer instead of calling inner again. The
// last code set, 7, is what the parent sees.
TEST(ExitChainTest, HaltInsideAnExitProcedureChangesTheCodeAndTheChainGoesOn) {
  RuntimeMachine m;
  std::vector<std::string> calls;
  ExitProcedure outer;
  ExitProcedure inner;
  const uint16_t result = m.RunProgram([&](Runtime& rt, dos::Process&) {
    outer.Install(rt, "outer", [&] { calls.push_back("outer"); });
    inner.Install(rt, "inner", [&] {
      calls.push_back("inner");
      rt.Halt(7);
    });
    rt.Halt(3);
  });
  EXPECT_EQ(result, 7);
  EXPECT_EQ(calls, (std::vector<std::string>{"inner", "outer"}));
}

TEST(ExitChainTest, CtrlCAtAConsoleReadHaltsWith255ThroughTheChain) {
  RuntimeMachine m;
  m.ScriptKeyboard();
  // The high byte is the scan code of the C key, the low byte the character 03h that DOS checks
  // for.
  m.Key(0x2E03);  // Ctrl-C
  bool chain_ran = false;
  bool returned = false;
  ExitProcedure unit;
  const uint16_t result = m.RunProgram([&](Runtime& rt, dos::Process& p) {
    unit.Install(rt, "unit", [&] { chain_ran = true; });
    p.r().ax = 0x0100;  // read a character with echo: DOS sees the ^C and issues INT 23h
    p.Int(0x21);
    // Reached only if INT 21h comes back; the halt must leave the program from inside that call.
    returned = true;
  });
  EXPECT_FALSE(returned);
  EXPECT_TRUE(chain_ran);
  // The high byte tells how the program ended, so it is masked off and the exit code alone is
  // compared.
  EXPECT_EQ(result & 0xFF, rterr::kCtrlCExitCode);
  EXPECT_NE(m.screen().find("^C"), std::string::npos);
}

}  // namespace
}  // namespace pc::runtime
