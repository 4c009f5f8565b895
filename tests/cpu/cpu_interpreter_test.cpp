// The interpreter beside the native routines: virtual time at the CPU clock, instruction
// fetches that follow the code, a program's interrupt hook chaining to the BIOS's native
// handler, the disassembler and the trace.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pc/bios/bios_data_area.h"
#include "pc/cpu/disassembler.h"
#include "tests/bios/keyboard_test_machine.h"

namespace pc {
namespace {

using testing::BiosMachine;
using testing::KeyboardMachine;

constexpr uint16_t kCodeSegment = 0x5000;

TEST(CpuTime, InstructionsCostTheir8086ClocksAtTheMachinesClock) {
  // MOV CX,1000; LOOP $: 4 + 999 * 17 + 5 clocks.
  constexpr uint64_t kClocks = 4 + 999 * 17 + 5;
  const std::vector<uint8_t> loop = {0xB9, 0xE8, 0x03, 0xE2, 0xFE};
  for (const uint64_t hz : {kDefaultCpuHz, 8 * kPitHz, 2 * kPitHz}) {
    SCOPED_TRACE(hz);
    MachineConfig config;
    config.cpu_hz = hz;
    BiosMachine pc(config);
    pc.m.memory().PokeBlock(FarPtr(kCodeSegment, 0).Linear(), loop);
    pc.r().cs = kCodeSegment;
    pc.r().ip = 0;
    pc.m.cpu().Cli();  // no timer interrupt in between
    const PitTicks before = pc.m.now();
    while (pc.r().ip != loop.size()) pc.m.cpu().ExecuteInstruction();
    EXPECT_EQ(pc.m.now() - before, kClocks * kPitHz / hz);
    EXPECT_EQ(pc.r().cx, 0);
  }
}

// Instructions are fetched from the bytes as they are when each one starts: after CS
// changes, after the code is rewritten, and after its page stops being mapped (an unmapped
// page reads FFh: FF FF is PUSH DI).
TEST(CpuFetch, FollowsCsTheCodeAndThePageLayoutBetweenInstructions) {
  constexpr uint8_t kMovAlImm = 0xB0;
  BiosMachine pc;
  Memory& mem = pc.m.memory();
  const LinearAddress code = FarPtr(kCodeSegment, 0).Linear();
  // MOV AL,11h at 5000:0000h; 5001:0000h is 16 bytes on: MOV AL,22h.
  mem.PokeBlock(code, std::vector<uint8_t>{kMovAlImm, 0x11});
  mem.PokeBlock(code + 0x10, std::vector<uint8_t>{kMovAlImm, 0x22});
  pc.m.cpu().Cli();
  auto run_at = [&](uint16_t cs) {
    pc.r().cs = cs;
    pc.r().ip = 0;
    pc.m.cpu().ExecuteInstruction();
    return pc.r().al();
  };
  EXPECT_EQ(run_at(kCodeSegment), 0x11);
  EXPECT_EQ(run_at(kCodeSegment + 1), 0x22);
  mem.Poke(code + 1, 0x33);
  EXPECT_EQ(run_at(kCodeSegment), 0x33);
  mem.SetKind(code, Memory::kPageSize, PageKind::kUnmapped);
  const uint16_t sp = pc.r().sp;
  EXPECT_EQ(run_at(kCodeSegment), 0x33) << "FF FF leaves AL alone";
  EXPECT_EQ(pc.r().sp, static_cast<uint16_t>(sp - 2));
  EXPECT_EQ(pc.r().ip, 2);
}

TEST(CpuNesting, AProgramsKeyboardHookChainsToTheBiosNativeHandler) {
  KeyboardMachine pc;
  constexpr uint16_t kCount = 0x0010, kOld = 0x0012;
  // INC WORD [CS:0010h]; JMP FAR [CS:0012h]
  const std::vector<uint8_t> hook = {0x2E, 0xFF, 0x06, kCount, 0x00, 0x2E, 0xFF, 0x2E, kOld, 0x00};
  Memory& mem = pc.m.memory();
  mem.PokeBlock(FarPtr(kCodeSegment, 0).Linear(), hook);
  const FarPtr vector9(0, 9 * 4);
  mem.WriteFarPtr(FarPtr(kCodeSegment, kOld), mem.ReadFarPtr(vector9));
  mem.WriteFarPtr(vector9, FarPtr(kCodeSegment, 0));
  pc.m.cpu().Sti();
  pc.Send(testing::Tap(testing::sc::kEsc));
  EXPECT_EQ(mem.PeekWord(FarPtr(kCodeSegment, kCount).Linear()), 2);  // make and break
  EXPECT_EQ(pc.ReadAllCompatible(), std::vector<uint16_t>{0x011B});
}

TEST(CpuNesting, NativeCallsInterpretedCodeThatCallsNativeCode) {
  BiosMachine pc;
  CodeArea code(pc.m, FarPtr(kCodeSegment, 0x100), 0x100);
  int depth_seen = 0;
  const FarPtr inner = code.Bind("inner", [&](Machine& m) {
    depth_seen = m.cpu().nesting_depth();
    m.regs().bx = 0xB00B;
  });
  pc.m.memory().WriteFarPtr(FarPtr(0, 0x61 * 4), inner);
  // ADD AX,1; INT 61h; ADD AX,1; RETF
  pc.m.memory().PokeBlock(
      FarPtr(kCodeSegment, 0).Linear(),
      std::vector<uint8_t>{0x05, 0x01, 0x00, 0xCD, 0x61, 0x05, 0x01, 0x00, 0xCB});
  pc.r().ax = 0;
  const uint16_t sp = pc.r().sp;
  pc.m.cpu().CallFar(FarPtr(kCodeSegment, 0));
  EXPECT_EQ(pc.r().ax, 2);
  EXPECT_EQ(pc.r().bx, 0xB00B);
  EXPECT_EQ(pc.r().sp, sp);
  EXPECT_EQ(depth_seen, 1);
}

TEST(Disassembler, NamesInstructionsAndTheirLengths) {
  BiosMachine pc;
  const struct {
    std::vector<uint8_t> bytes;
    const char* text;
  } cases[] = {
      {{0x8B, 0x46, 0x06}, "mov ax, word [bp+06h]"},
      {{0x26, 0x88, 0x07}, "mov byte [es:bx], al"},
      {{0xF3, 0xA5}, "rep movsw"},
      {{0xCD, 0x21}, "int 21h"},
      {{0x81, 0xC3, 0x34, 0x12}, "add bx, 1234h"},
      {{0xEA, 0x00, 0x01, 0x00, 0xF0}, "jmp far F000:0100"},
      {{0x0F, 0xFF, 0x07, 0x00}, "native 0007h"},
      {{0x0F}, "pop cs"},
      {{0xD1, 0xF0}, "setmo ax, 1"},
      {{0x74, 0xFE}, "je 0000h"},
  };
  for (const auto& c : cases) {
    pc.m.memory().PokeBlock(FarPtr(kCodeSegment, 0).Linear(), c.bytes);
    pc.m.memory().Poke(FarPtr(kCodeSegment, static_cast<uint16_t>(c.bytes.size())).Linear(), 0x90);
    const Disassembly d = Disassemble(pc.m.memory(), FarPtr(kCodeSegment, 0));
    EXPECT_EQ(d.text, c.text);
    EXPECT_EQ(d.length, c.bytes.size()) << c.text;
  }
}

TEST(Trace, TopicsParseAndLinesAppearOnlyForTopicsSwitchedOn) {
  EXPECT_EQ(Trace::ParseTopics("instructions,ports"),
            trace_topic::kInstructions | trace_topic::kPorts);
  EXPECT_EQ(Trace::ParseTopics("all"), trace_topic::kAll);
  EXPECT_EQ(Trace::ParseTopics(""), 0u);
  EXPECT_FALSE(Trace::ParseTopics("interrupts,nonsense"));

  BiosMachine pc;
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  pc.m.cpu().trace().SetOutput(out);
  pc.m.cpu().trace().Enable(trace_topic::kInstructions);
  // MOV AL,5; OUT 80h,AL; RETF
  pc.m.memory().PokeBlock(FarPtr(kCodeSegment, 0).Linear(),
                          std::vector<uint8_t>{0xB0, 0x05, 0xE6, 0x80, 0xCB});
  pc.m.cpu().CallFar(FarPtr(kCodeSegment, 0));
  pc.m.cpu().trace().Enable(0);
  pc.m.cpu().CallFar(FarPtr(kCodeSegment, 0));
  std::rewind(out);
  std::string text;
  char buf[256];
  while (std::fgets(buf, sizeof buf, out)) text += buf;
  std::fclose(out);
  pc.m.cpu().trace().SetOutput(stderr);
  EXPECT_NE(text.find("5000:0000  mov al, 05h"), std::string::npos) << text;
  EXPECT_NE(text.find("5000:0002  out 80h, al"), std::string::npos) << text;
  EXPECT_EQ(text.find("OUT 0080h"), std::string::npos) << "ports were not asked for";
  // Once off, nothing more: each instruction appears once.
  EXPECT_EQ(text.find("mov al, 05h"), text.rfind("mov al, 05h"));
}

}  // namespace
}  // namespace pc
