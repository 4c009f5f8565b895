#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "pc/bios/bios_data_area.h"
#include "pc/fault.h"
#include "tests/support/bios_machine.h"

namespace pc {
namespace {

using testing::BiosMachine;

constexpr uint8_t kFreeVector = 0x60;
constexpr uint8_t kSecondVector = 0x61;
constexpr FarPtr kProgramCode{0x1000, 0x0000};

class CpuTest : public ::testing::Test {
 protected:
  void SetVector(uint8_t v, FarPtr at) { pc.m.memory().WriteFarPtr(VectorAddress(v), at); }
  FarPtr PlaceBytes(std::vector<uint8_t> bytes) { return code.Place(bytes); }

  BiosMachine pc;
  CodeArea code{pc.m, kProgramCode, 0x1000};
};

TEST_F(CpuTest, IntGoesThroughTheVectorTableToANativeRoutineAndBack) {
  Registers seen;
  std::array<uint16_t, 3> frame{};
  const FarPtr handler = code.Bind("probe", [&](Machine& m) {
    seen = m.regs();
    for (int i = 0; i < 3; ++i) {
      frame[i] = m.memory().PeekWord(FarPtr(m.regs().ss, uint16_t(m.regs().sp + 2 * i)).Linear());
    }
    m.regs().ax = 0x1234;
  });
  SetVector(kFreeVector, handler);
  pc.r().ax = 0;
  pc.m.cpu().Sti();
  const uint16_t sp = pc.r().sp;
  const uint16_t cs = pc.r().cs;
  const uint16_t ip = pc.r().ip;
  pc.Int(kFreeVector);

  EXPECT_EQ(pc.r().ax, 0x1234);
  EXPECT_EQ(pc.r().sp, sp);
  EXPECT_EQ(pc.r().cs, cs);  // the native caller's own position is back
  EXPECT_EQ(pc.r().ip, ip);
  EXPECT_TRUE(pc.r().interrupts_enabled());
  // Inside: IF cleared, and IP, CS, FLAGS on the stack as an interrupt leaves them.
  EXPECT_FALSE(seen.interrupts_enabled());
  EXPECT_EQ(seen.sp, sp - 6);
  EXPECT_EQ(FarPtr(frame[1], frame[0]), Cpu::kReturnStub);
  EXPECT_TRUE(frame[2] & flag::kInterrupt);
  EXPECT_EQ(seen.cs, handler.segment());
}

TEST_F(CpuTest, ReturnInstructionsAtAnAddressWorkAsSuch) {
  // A lone IRET as a handler.
  SetVector(kFreeVector, PlaceBytes({opcode::kIret}));
  pc.Int(kFreeVector);

  // RETF and RETF 4 as far procedures; RETF 4 releases two pushed parameters.
  const uint16_t sp = pc.r().sp;
  pc.m.cpu().CallFar(PlaceBytes({opcode::kRetf}));
  EXPECT_EQ(pc.r().sp, sp);
  pc.m.cpu().Push(0x1111);
  pc.m.cpu().Push(0x2222);
  pc.m.cpu().CallFar(PlaceBytes({opcode::kRetfImm, 0x04, 0x00}), 4);
  EXPECT_EQ(pc.r().sp, sp);
}

TEST_F(CpuTest, InterpretedJumpsCallsAndFlagInstructionsReachNativeCode) {
  int calls = 0;
  const FarPtr target = code.Bind("target", [&](Machine& m) {
    ++calls;
    m.regs().bx = 0xBEEF;
  });
  // CLI; STI; PUSHF; POPF; NOP; INT 61h; JMP FAR target
  std::vector<uint8_t> bytes{opcode::kCli,
                             opcode::kSti,
                             opcode::kPushf,
                             opcode::kPopf,
                             opcode::kNop,
                             opcode::kInt,
                             kSecondVector,
                             opcode::kJmpFar,
                             static_cast<uint8_t>(target.offset()),
                             static_cast<uint8_t>(target.offset() >> 8),
                             static_cast<uint8_t>(target.segment()),
                             static_cast<uint8_t>(target.segment() >> 8)};
  SetVector(kFreeVector, PlaceBytes(bytes));
  SetVector(kSecondVector, target);
  pc.Int(kFreeVector);
  EXPECT_EQ(calls, 2);  // once through INT 61h, once through the jump
  EXPECT_EQ(pc.r().bx, 0xBEEF);
}

TEST_F(CpuTest, CarryAndZeroReachTheCallerThroughTheFlagsImage) {
  SetVector(kFreeVector, code.Bind("flags", [](Machine& m) {
    m.cpu().SetCallerFlag(flag::kCarry, true);
    m.cpu().SetCallerFlag(flag::kZero, false);
  }));
  pc.r().set_carry(false);
  pc.r().set_zero(true);
  pc.Int(kFreeVector);
  EXPECT_TRUE(pc.r().carry());
  EXPECT_FALSE(pc.r().zero());
}

TEST_F(CpuTest, AHandlerReturningWithRetfLeavesTheFlagsWord) {
  SetVector(kFreeVector,
            code.Bind(
                "disk read", [](Machine& m) { m.regs().ax = 0; }, NativeReturn::kRetf));
  const uint16_t sp = pc.r().sp;
  pc.m.cpu().InterruptLeavingFlags(kFreeVector);
  EXPECT_EQ(pc.r().sp, sp);
}

TEST_F(CpuTest, BytesThatAreNoStubRunAsInstructions) {
  // MOV AX,[BP+6] with BP=0 and SS=DS=3000h; RETF.
  pc.m.memory().WriteBlock(FarPtr(0x3000, 0x0010), std::vector<uint8_t>{0x8B, 0x46, 0x06, 0xCB});
  pc.m.memory().WriteWord(FarPtr(0x3000, 0x0006), 0x4321);
  pc.r().bp = 0;
  const uint16_t ss = pc.r().ss, sp = pc.r().sp;
  pc.m.cpu().Push(0x3000);
  pc.r().ss = 0x3000;
  pc.r().sp = 0x8000;
  pc.m.cpu().CallFar(FarPtr(0x3000, 0x0010));
  EXPECT_EQ(pc.r().ax, 0x4321);
  pc.r().ss = ss;
  pc.r().sp = sp;
}

TEST_F(CpuTest, BrokenStackDisciplineIsAFault) {
  const struct {
    const char* name;
    NativeFn fn;
    const char* expected;
  } cases[] = {
      {"returns on another stack",
       [](Machine& m) {
         // Moves its return frame to a stack of its own and returns from there.
         Cpu& cpu = m.cpu();
         const uint16_t ip = cpu.Pop(), cs = cpu.Pop(), flags = cpu.Pop();
         m.regs().ss = 0x5000;
         m.regs().sp = 0x0100;
         cpu.Push(flags);
         cpu.Push(cs);
         cpu.Push(ip);
       },
       "expected 2000:FFFE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BiosMachine fresh;
    CodeArea area(fresh.m, kProgramCode, 0x100);
    fresh.m.memory().WriteFarPtr(VectorAddress(kFreeVector), area.Bind(c.name, c.fn));
    try {
      fresh.Int(kFreeVector);
      FAIL() << "no fault";
    } catch (const MachineFault& f) {
      EXPECT_NE(std::string(f.what()).find(c.expected), std::string::npos) << f.what();
    }
  }
}

TEST_F(CpuTest, ARoutineWhoseProgramEndedFaultsNamingAddressAndBytes) {
  const FarPtr stub = code.Bind("gone", [](Machine&) {});
  SetVector(kFreeVector, stub);
  code.ReleaseAll();
  try {
    pc.Int(kFreeVector);
    FAIL() << "no fault";
  } catch (const MachineFault& f) {
    const std::string report = f.what();
    EXPECT_NE(report.find(stub.ToString()), std::string::npos) << report;
    EXPECT_NE(report.find("0F FF"), std::string::npos) << report;
    EXPECT_NE(report.find("gone"), std::string::npos) << report;
  }
}

// A resident program that removes itself releases the routine that is running: the routine
// must stay intact until it returns, and its slot is reused only after that.
TEST_F(CpuTest, ARoutineReleasedWhileItRunsLivesUntilItReturns) {
  CodeArea other(pc.m, FarPtr(0x1100, 0), 0x100);
  std::string seen;
  const std::string capture(64, 'x');  // on the heap: a freed closure would show under ASan
  SetVector(kFreeVector, code.Bind("self-removing", [&, capture](Machine& m) {
    code.ReleaseAll();
    const FarPtr replacement = other.Bind("newcomer", [](Machine& m2) { m2.regs().ax = 2; });
    m.memory().WriteFarPtr(VectorAddress(kSecondVector), replacement);
    seen = capture;
  }));
  pc.Int(kFreeVector);
  EXPECT_EQ(seen, capture);
  pc.Int(kSecondVector);
  EXPECT_EQ(pc.r().ax, 2);
  EXPECT_THROW(pc.Int(kFreeVector), MachineFault);
}

// An exception that ends a routine's call (a program ending inside it) ends the call all
// the same: a routine released meanwhile gives up its slot, whether the stub ran inside a
// native caller's run or as a single instruction.
TEST_F(CpuTest, ARoutineCutShortByAnExceptionFreesItsSlot) {
  struct Unwind {};
  for (const bool single : {false, true}) {
    SCOPED_TRACE(single ? "single instruction" : "native caller's run");
    CodeArea inner(pc.m, FarPtr(0x1200, 0), 0x100);
    const FarPtr leaving = inner.Bind("leaving", [&](Machine&) {
      inner.ReleaseAll();
      throw Unwind{};
    });
    SetVector(kSecondVector, leaving);
    const size_t routines = pc.m.natives().size();
    if (single) {
      pc.r().cs = leaving.segment();
      pc.r().ip = leaving.offset();
      EXPECT_THROW(pc.m.cpu().ExecuteInstruction(), Unwind);
    } else {
      SetVector(kFreeVector,
                code.Bind("caller", [](Machine& m) { m.cpu().Interrupt(kSecondVector); }));
      EXPECT_THROW(pc.Int(kFreeVector), Unwind);
    }
    EXPECT_EQ(pc.m.cpu().nesting_depth(), 0);
    const size_t before = pc.m.natives().size();
    inner.Bind("newcomer", [](Machine&) {});
    EXPECT_EQ(pc.m.natives().size(), before) << "the released slot was not reused";
    EXPECT_GE(before, routines);
    inner.ReleaseAll();
  }
}

TEST_F(CpuTest, HardwareInterruptsArriveOnlyWithInterruptsEnabled) {
  auto ticks = [&] { return pc.m.memory().PeekWord(bda::At(bda::kTickCount).Linear()); };
  pc.m.cpu().Cli();
  pc.RunFor(TicksFromSeconds(1));
  EXPECT_EQ(ticks(), 0);
  // The held request is taken as soon as IF is set; the timer keeps its rate after.
  pc.m.cpu().Sti();
  pc.RunFor(TicksFromSeconds(1));
  EXPECT_EQ(ticks(), 19);
}

TEST_F(CpuTest, WaitingForAnInterruptWithInterruptsDisabledIsAFault) {
  pc.m.cpu().Cli();
  EXPECT_THROW(pc.m.cpu().WaitForInterrupt(), MachineFault);
}

TEST_F(CpuTest, RunawayNestingIsAFault) {
  SetVector(kFreeVector, code.Bind("recurse", [](Machine& m) { m.cpu().Interrupt(kFreeVector); }));
  EXPECT_THROW(pc.Int(kFreeVector), MachineFault);
  EXPECT_EQ(pc.m.cpu().nesting_depth(), 0);
}

}  // namespace
}  // namespace pc
