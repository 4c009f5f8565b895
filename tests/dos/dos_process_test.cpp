// Processes: load and execute, the PSP and environment a program gets, its stack and
// registers, every way it can end, staying resident, and the memory chain through it all.
#include <gtest/gtest.h>

#include <fstream>

#include "pc/dos/dos.h"
#include "pc/dos/dos_data_layout.h"
#include "pc/fault.h"
#include "tests/support/dos_machine.h"

namespace pc::dos {
namespace {

using pc::testing::DosMachine;
using pc::testing::TempFolder;

// Calls INT 21h from inside a running program, as its own code would. It sets the whole of AX,
// function in the high byte; other inputs go into p.r() beforehand. For a function that ends the
// process, control does not come back here.
Registers& Call(Process& p, uint16_t ax) {
  p.r().ax = ax;
  return p.Int(dosvec::kDos);
}

// Copies exactly count bytes and does not stop at a zero, because the environment blocks read with
// it have zeros between their strings.
std::string PeekString(Memory& mem, FarPtr at, size_t count) {
  std::string s;
  for (size_t i = 0; i < count; ++i)
    s.push_back(static_cast<char>(mem.Peek((at + static_cast<uint16_t>(i)).Linear())));
  return s;
}

// Programs that allocate memory must not take all of it, as a .COM would.
ProgramInfo Modest() {
  // 100h paragraphs on top of the image are 4 KiB. What lies above stays free for the program's
  // own 48h calls.
  ProgramInfo info;
  info.max_paragraphs = 0x100;
  return info;
}

// The chain as (owner, size) pairs, to compare before and after.
std::vector<std::pair<uint16_t, uint16_t>> Layout(DosMachine& d) {
  std::vector<std::pair<uint16_t, uint16_t>> out;
  // Block addresses are left out. As blocks follow each other without gaps, equal sizes in equal
  // order from the same start mean the same places.
  for (const MemoryBlock& b : d.Chain()) out.emplace_back(b.owner, b.size);
  return out;
}

// The program collects what it sees into locals of the test, as its PSP and environment belong to
// freed memory once it has ended. Most checks follow after the EXEC: first the registers, then the
// PSP, the environment and the state of the parent.
TEST(Exec, TheProgramGetsItsPspEnvironmentStackAndRegisters) {
  DosMachine d;
  Registers at_entry;
  uint16_t psp = 0;
  uint8_t in_dos = 0xEE;
  FarPtr dta;
  uint16_t current = 0;
  std::vector<uint8_t> psp_bytes;
  std::string environment;
  d.programs().AddFunction("PROBE.COM", [&](Process& p) {
    // Copied before the first call, as each call changes registers.
    at_entry = p.r();
    psp = p.psp();
    // InDOS is peeked from memory and not asked for through DOS, since a DOS call would itself
    // raise the flag while it runs.
    in_dos = p.memory().Peek(Dos::Of(p.machine())->in_dos_address().Linear());
    Registers& r = Call(p, 0x2F00);
    dta = FarPtr(r.es, r.bx);
    current = Call(p, 0x5100).bx;
    // The INT 21h and RETF at PSP:0050h serve a far call.
    p.r().ax = 0x3000;
    p.cpu().CallFar(FarPtr(p.psp(), psp::kDosCall));
    EXPECT_EQ(p.r().al(), 6);
    psp_bytes.resize(psp::kSize);
    p.memory().PeekBlock(FarPtr(psp, 0).Linear(), psp_bytes);
    environment = PeekString(p.memory(), FarPtr(p.environment(), 0), 64);
  });
  const Registers before = d.r();
  const std::vector<uint8_t> root_jft = d.Peek(FarPtr(d.root(), psp::kJobFileTable), 5);
  const uint16_t root_env = d.mem().ReadWord(FarPtr(d.root(), psp::kEnvironment));
  Registers& r = d.Exec("Z:\\PROBE.COM", " HELLO WORLD");
  ASSERT_FALSE(r.carry()) << "error " << r.ax;

  // Registers at entry: DS = ES = CS = PSP, IP at the code area, a .COM-style stack whose
  // top holds the far return to PSP:0000h, interrupts enabled.
  EXPECT_EQ(at_entry.ds, psp);
  EXPECT_EQ(at_entry.es, psp);
  EXPECT_EQ(at_entry.cs, psp);
  // The copy is made in the program body. By then IP has passed the stub at the start of the code
  // area that leads into it.
  EXPECT_EQ(at_entry.ip, psp::kCodeStart + kStubLength);
  EXPECT_EQ(at_entry.ss, psp);
  // The far return address takes the four bytes from FFFCh to FFFFh at the top of the 64 KiB
  // segment.
  EXPECT_EQ(at_entry.sp, 0xFFFC);
  EXPECT_TRUE(at_entry.interrupts_enabled());
  EXPECT_EQ(in_dos, 0) << "the child runs with InDOS as before the EXEC call";
  EXPECT_EQ(dta, FarPtr(psp, 0x0080));
  EXPECT_EQ(current, psp);

  // Reads a little-endian word from the saved copy of the PSP.
  auto word = [&](uint16_t offset) {
    return static_cast<uint16_t>(psp_bytes[offset] | (psp_bytes[offset + 1] << 8));
  };
  // CDh 20h is INT 20h, the instruction a program reaches when it returns to PSP:0000h.
  EXPECT_EQ(psp_bytes[0], 0xCD);
  EXPECT_EQ(psp_bytes[1], 0x20);
  EXPECT_EQ(word(psp::kMemoryTop), 0xA000) << "all memory up to 640 KiB, as for a .COM";
  EXPECT_EQ(psp_bytes[psp::kCallDos], 0x9A);
  // The PSP keeps copies of the INT 23h and INT 24h vectors from which they can be restored at the
  // end. The offset words are compared here.
  EXPECT_EQ(word(psp::kCtrlBreak), d.mem().ReadWord(VectorAddress(0x23)));
  EXPECT_EQ(word(psp::kCritical), d.mem().ReadWord(VectorAddress(0x24)));
  EXPECT_EQ(word(psp::kParent), d.root());
  // The five standard handles refer to the same open files as in the parent. The other 15 slots
  // hold FFh, which means closed.
  for (int h = 0; h < 5; ++h) EXPECT_EQ(psp_bytes[psp::kJobFileTable + h], root_jft[h]) << h;
  for (int h = 5; h < 20; ++h) EXPECT_EQ(psp_bytes[psp::kJobFileTable + h], 0xFF) << h;
  EXPECT_EQ(word(psp::kJftSize), 20);
  // The table is reached through a far pointer, which at the start leads back into the PSP itself.
  // Function 67h can later point it to a larger table elsewhere.
  EXPECT_EQ(word(psp::kJftPointer), psp::kJobFileTable);
  EXPECT_EQ(word(psp::kJftPointer + 2), psp);
  // CDh 21h CBh is INT 21h followed by RETF, the entry that the far call in the program used.
  EXPECT_EQ(psp_bytes[0x50], 0xCD);
  EXPECT_EQ(psp_bytes[0x51], 0x21);
  EXPECT_EQ(psp_bytes[0x52], 0xCB);
  // The length counts the 12 characters of " HELLO WORLD" with the leading space. The text runs
  // from 81h to 8Ch and the uncounted carriage return stands at 8Dh.
  EXPECT_EQ(psp_bytes[0x80], 12);
  EXPECT_EQ(std::string(psp_bytes.begin() + 0x81, psp_bytes.begin() + 0x8D), " HELLO WORLD");
  EXPECT_EQ(psp_bytes[0x8D], 0x0D);
  // The saved INT 22h is the caller's return point (just after its INT 21h).
  EXPECT_NE(word(psp::kTerminate + 2), 0);

  // The environment: the parent's strings, then 0001h and the program's full path.
  const std::string parent_env = PeekString(d.mem(), FarPtr(root_env, 0), 64);
  // Two zeros in a row end the strings: one closes the last string, the other is the empty string
  // after it. Adding 2 gives the offset just behind them, where the word 0001h must follow.
  const size_t strings = parent_env.find(std::string("\0\0", 2)) + 2;
  EXPECT_EQ(environment.substr(0, strings), parent_env.substr(0, strings));
  EXPECT_EQ(environment.substr(strings, 2), std::string("\x01\x00", 2));
  EXPECT_EQ(environment.substr(strings + 2, 12),
            std::string("Z:\\PROBE.COM\0", 12 + 1).substr(0, 12));

  // Back in the parent: its registers, PSP and DTA as they were.
  EXPECT_EQ(r.ss, before.ss);
  EXPECT_EQ(r.sp, before.sp);
  EXPECT_EQ(r.ds, d.Scratch().segment());
  EXPECT_EQ(d.dos().current_psp(), d.root());
  EXPECT_EQ(d.dos().dta(), FarPtr(d.root(), 0x0080));
  EXPECT_EQ(d.dos().in_dos(), 0);
  EXPECT_EQ(d.ExitCode(), 0x0000);
}

TEST(Exec, MemoryBlocksCarryTheOwnerAndFromFourOnTheName) {
  for (auto [version, named] :
       {std::pair{DosVersion::k3_30, false}, std::pair{DosVersion::k4_01, true}}) {
    DosConfig config;
    config.version = version;
    DosMachine d(config);
    std::vector<MemoryBlock> inside;
    uint16_t psp = 0, env = 0;
    d.Run([&](Process& p) {
      // The chain is walked while the program is alive, since its blocks are free again when Run
      // returns.
      inside = Dos::Of(p.machine())->arena().Walk().value();
      psp = p.psp();
      env = p.environment();
    });
    int owned = 0;
    for (const MemoryBlock& b : inside) {
      if (b.owner != psp) continue;
      ++owned;
      if (b.segment() == psp) {
        // The name is peeked after the program has ended, so this relies on the bytes of the freed
        // MCB still being in memory.
        const std::string name = PeekString(d.mem(), FarPtr(b.mcb, mcb::kName), 8);
        EXPECT_EQ(name, named ? std::string("TEST\0\0\0\0", 8) : std::string(8, '\0'))
            << VersionName(version);
      } else {
        EXPECT_EQ(b.segment(), env);
      }
    }
    // The two blocks are the one that starts with the PSP and the one with the environment.
    EXPECT_EQ(owned, 2);
  }
}

TEST(Exec, CommandTailFillsTheTwoFcbs) {
  DosMachine d;
  std::vector<uint8_t> fcb1, fcb2;
  d.Run(
      [&](Process& p) {
        fcb1 = std::vector<uint8_t>(12);
        fcb2 = std::vector<uint8_t>(12);
        p.memory().PeekBlock(FarPtr(p.psp(), psp::kFcb1).Linear(), fcb1);
        p.memory().PeekBlock(FarPtr(p.psp(), psp::kFcb2).Linear(), fcb2);
      },
      " a:foo.txt *.KVR");
  // The drive byte is 1 for A: and, below, 0 where the tail names no drive. Names are upper-cased
  // and padded to 8 + 3 with spaces, and a star fills the rest of its field with question marks.
  EXPECT_EQ(fcb1[0], 1);
  EXPECT_EQ(std::string(fcb1.begin() + 1, fcb1.end()), "FOO     TXT");
  EXPECT_EQ(fcb2[0], 0);
  EXPECT_EQ(std::string(fcb2.begin() + 1, fcb2.end()), "????????KVR");
}

TEST(Exec, AnExplicitEnvironmentIsCopied) {
  DosMachine d;
  const std::string env("X=1\0Y=22\0\0", 10);
  d.PutBytes(env, 0x800);
  // A paragraph-aligned copy for the parameter block's segment.
  const uint16_t seg = static_cast<uint16_t>(d.Scratch(0x800).Linear().value() >> 4);
  // The parameter block can name the environment by segment alone, so the strings must start on a
  // paragraph. Otherwise the shift above would point up to 15 bytes too low.
  ASSERT_EQ(d.Scratch(0x800).Linear().value() % 16, 0u);
  std::string seen;
  d.programs().AddFunction("ENV.COM", [&](Process& p) {
    seen = PeekString(p.memory(), FarPtr(p.environment(), 0), 24);
  });
  ASSERT_FALSE(d.Exec("Z:\\ENV.COM", "", seg).carry());
  // The given strings take 10 bytes, the word 0001h two and the path with its zero 11. The 24th
  // byte compared is the literal's own terminator, so the byte behind the path has to be zero as
  // well.
  EXPECT_EQ(seen, std::string("X=1\0Y=22\0\0\x01\0Z:\\ENV.COM\0", 24));
}

TEST(Exec, DeclaredStackDataAndMemoryLimits) {
  DosMachine d;
  ProgramInfo info;
  info.code_bytes = 0x100;
  info.data_paragraphs = 0x20;
  info.stack_bytes = 0x400;
  info.min_paragraphs = 0x10;
  info.max_paragraphs = 0x100;
  Registers at_entry;
  uint16_t psp = 0, top = 0, data = 0, image_end = 0;
  d.Run(
      [&](Process& p) {
        at_entry = p.r();
        psp = p.psp();
        top = p.memory().ReadWord(FarPtr(psp, psp::kMemoryTop));
        data = p.data_segment();
        image_end = p.image_end();
        EXPECT_EQ(p.memory_top(), top);
      },
      "", info);
  // In paragraphs: 10h of PSP, 100h bytes of code as 10h, 20h of data and 400h bytes of stack as
  // 40h, together 80h. The block then ends 180h paragraphs above the PSP.
  const uint16_t image = 0x10 + 0x10 + 0x20 + 0x40;
  EXPECT_EQ(top - psp, image + 0x100) << "the image plus max_paragraphs";
  EXPECT_EQ(data, psp + 0x20);
  EXPECT_EQ(image_end, psp + image);
  // The stack comes last in the image, behind PSP, code and data: 10h + 10h + 20h = 40h. SP starts
  // four bytes below its end, leaving room for the far return address.
  EXPECT_EQ(at_entry.ss, psp + 0x40);
  EXPECT_EQ(at_entry.sp, 0x400 - 4);
}

TEST(Exec, ReturningFromMainEndsThroughTheInt20AtThePsp) {
  DosMachine d;
  const auto chain = Layout(d);
  int ran = 0;
  bool saw_int20 = false;
  // Read before the hook replaces it, as the hook needs the old address to pass control on.
  const FarPtr dos_int20 = d.mem().ReadFarPtr(VectorAddress(0x20));
  // A hook on INT 20h sees the program come through PSP:0000h, then chains to DOS.
  d.Hook(0x20, "watch INT 20h", [&](Machine& m) {
    saw_int20 = true;
    // A jump and not a call: the interrupt frame stays on top of the stack, so the DOS handler
    // finds it as if it had been entered directly.
    m.cpu().JumpFar(dos_int20);
  });
  d.Run([&](Process&) { ++ran; });
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(saw_int20);
  EXPECT_EQ(d.ExitCode(), 0x0000);
  EXPECT_EQ(Layout(d), chain);
}

// One way for a program to end. The end function is run inside the program and must not return;
// the test notices if it does.
struct EndCase {
  const char* name;
  std::function<void(Process&)> end;
  uint16_t exit_word;  // what 4Dh reports: type in AH, code in AL
};

class EndingTable : public ::testing::TestWithParam<EndCase> {};

// Each case first changes something DOS has to undo, the INT 24h vector and a block of its own,
// and then ends in its own way. Afterwards vectors, chain, current process and DOS state must be
// as before the load.
TEST_P(EndingTable, RestoresVectorsFreesMemoryAndReportsTheExit) {
  DosMachine d;
  const auto chain = Layout(d);
  const FarPtr int23 = d.mem().ReadFarPtr(VectorAddress(0x23));
  const FarPtr int24 = d.mem().ReadFarPtr(VectorAddress(0x24));
  bool after = false;
  d.Run(
      [&](Process& p) {
        // Take over INT 23h/24h, allocate a block, open a file: all undone at the end.
        p.r().ds = 0x1111;
        p.r().dx = 0x2222;
        // Function 25h with 24h in AL points INT 24h to DS:DX, here 1111h:2222h. Nothing is at
        // that address; the value just has to differ from the old vector.
        Call(p, 0x2524);
        // 100h paragraphs are left allocated on purpose. The request can succeed because Modest
        // keeps the program from taking all memory.
        p.r().bx = 0x0100;
        ASSERT_FALSE(Call(p, 0x4800).carry());
        GetParam().end(p);
        after = true;
      },
      "", Modest());
  EXPECT_FALSE(after) << "the ending call does not return";
  EXPECT_EQ(d.ExitCode(), GetParam().exit_word);
  EXPECT_EQ(d.mem().ReadFarPtr(VectorAddress(0x24)), int24);
  EXPECT_EQ(d.mem().ReadFarPtr(VectorAddress(0x23)), int23);
  EXPECT_EQ(Layout(d), chain);
  EXPECT_EQ(d.dos().current_psp(), d.root());
  EXPECT_EQ(d.dos().in_dos(), 0);
  // The call that ended the program never returned to it, so a count still above 0 would mean that
  // call had not been wound up.
  EXPECT_EQ(d.dos().calls_in_progress(), 0u);
}

// The high byte of the exit word is the type: 0 for a normal end and 1 for Ctrl-C, which is what
// the default INT 23h handler reports. Just 4Ch carries a return code, here 2Ah.
INSTANTIATE_TEST_SUITE_P(
    Dos, EndingTable,
    ::testing::Values(EndCase{"Exit4Ch", [](Process& p) { Call(p, 0x4C2A); }, 0x002A},
                      EndCase{"Function00h", [](Process& p) { Call(p, 0x0000); }, 0x0000},
                      EndCase{"Int20h", [](Process& p) { p.Int(0x20); }, 0x0000},
                      EndCase{"DefaultInt23h", [](Process& p) { p.Int(0x23); }, 0x0100}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Exec, HandlesAreInheritedAndClosedAtTheEnd) {
  TempFolder folder("handles");
  std::ofstream(folder.path() / "DATA.TXT") << "hello";
  DosConfig config;
  config.drives = {pc::testing::HostDrive('C', folder.path())};
  DosMachine d(config);
  // The parent opens a file; the child sees the same table entry under the same handle.
  d.PutPath("C:\\DATA.TXT");
  const uint16_t handle = d.Int21(0x3D00).ax;
  ASSERT_FALSE(d.r().carry());
  // A handle is an index into the table in the PSP, and the byte there names an entry of the
  // system file table. Parent and child share the file, and so its position, by holding the same
  // byte.
  const uint8_t sft =
      d.mem().ReadByte(FarPtr(d.root(), static_cast<uint16_t>(psp::kJobFileTable + handle)));
  uint16_t private_handle = 0;
  uint8_t private_sft = 0;
  d.Run([&](Process& p) {
    EXPECT_EQ(
        p.memory().ReadByte(FarPtr(p.psp(), static_cast<uint16_t>(psp::kJobFileTable + handle))),
        sft);
    // Reading through the inherited handle moves the shared file position.
    p.r().bx = handle;
    p.r().cx = 2;
    p.r().ds = p.psp();
    p.r().dx = 0x0200;
    EXPECT_EQ(Call(p, 0x3F00).ax, 2);
    // One of its own, left open: DOS closes it at the end.
    const std::string path = "C:\\DATA.TXT";
    p.memory().WriteBlock(
        FarPtr(p.psp(), 0x0300),
        std::span(reinterpret_cast<const uint8_t*>(path.c_str()), path.size() + 1));
    p.r().dx = 0x0300;
    private_handle = Call(p, 0x3D00).ax;
    ASSERT_FALSE(p.r().carry());
    // Noted while the program runs, so that after its end the test can ask whether this system
    // file entry is still open.
    private_sft = p.memory().ReadByte(
        FarPtr(p.psp(), static_cast<uint16_t>(psp::kJobFileTable + private_handle)));
  });
  EXPECT_TRUE(d.dos().files().IsOpen(sft)) << "the parent's handle stays open";
  EXPECT_FALSE(d.dos().files().IsOpen(private_sft));
  d.r().bx = handle;
  d.r().cx = 10;
  d.r().ds = d.Scratch().segment();
  d.r().dx = d.Scratch(0x400).offset();
  // The file holds the five bytes "hello" and the child has read two, so a request for 10 returns
  // the remaining 3.
  EXPECT_EQ(d.Int21(0x3F00).ax, 3) << "the child's read moved the position";
  EXPECT_EQ(d.ReadString(d.Scratch(0x400), 3), "llo");
}

TEST(Exec, HandlesOpenedWithoutInheritanceStayWithTheParent) {
  DosMachine d;
  d.programs().AddFunction("OTHER.COM", [](Process&) {});
  d.PutPath("Z:\\OTHER.COM");
  // Bit 7 of the open mode keeps the handle from a child, whose slot for it then holds FFh.
  const uint16_t handle = d.Int21(0x3D80).ax;  // read, not inherited
  ASSERT_FALSE(d.r().carry());
  uint8_t seen = 0;
  d.Run([&](Process& p) {
    seen = p.memory().ReadByte(FarPtr(p.psp(), static_cast<uint16_t>(psp::kJobFileTable + handle)));
  });
  EXPECT_EQ(seen, 0xFF);
}

TEST(Exec, NestedProgramsEachSeeInDosZeroAndReturnTheirCodes) {
  DosMachine d;
  std::vector<uint8_t> in_dos;
  std::vector<uint16_t> parents;
  // The outer program leaves memory for the inner one.
  ProgramInfo small;
  // 40h paragraphs above its image leave the outer program room, while the rest of memory stays
  // free for the inner one to be loaded into.
  small.max_paragraphs = 0x40;
  d.programs().AddFunction("INNER.COM", [&](Process& p) {
    in_dos.push_back(p.memory().Peek(Dos::Of(p.machine())->in_dos_address().Linear()));
    parents.push_back(p.memory().ReadWord(FarPtr(p.psp(), psp::kParent)));
    Call(p, 0x4C05);
  });
  uint16_t outer_psp = 0;
  uint16_t inner_exit = 0;
  d.programs().AddFunction(
      "OUTER.COM",
      [&](Process& p) {
        outer_psp = p.psp();
        in_dos.push_back(p.memory().Peek(Dos::Of(p.machine())->in_dos_address().Linear()));
        const std::string path = "Z:\\INNER.COM";
        const FarPtr at(p.psp(), 0x0200);
        p.memory().WriteBlock(
            at, std::span(reinterpret_cast<const uint8_t*>(path.c_str()), path.size() + 1));
        const FarPtr block(p.psp(), 0x0280);
        // The parameter block is the environment word at 0, then far pointers to the command tail
        // at 2 and the two FCBs at 6 and 10. The inner program gets the outer one's own tail.
        p.memory().WriteWord(block, 0);
        p.memory().WriteFarPtr(block + 2, FarPtr(p.psp(), psp::kCommandTail));
        p.memory().WriteFarPtr(block + 6, FarPtr());
        p.memory().WriteFarPtr(block + 10, FarPtr());
        p.r().ds = at.segment();
        p.r().dx = at.offset();
        p.r().es = block.segment();
        p.r().bx = block.offset();
        ASSERT_FALSE(Call(p, 0x4B00).carry());
        // 4Dh reports on the child that ended last. It is asked here for the inner program's 05h,
        // before the outer one ends with 09h, which the root then sees.
        inner_exit = Call(p, 0x4D00).ax;
        Call(p, 0x4C09);
      },
      small);
  d.Exec("Z:\\OUTER.COM");
  EXPECT_EQ(in_dos, (std::vector<uint8_t>{0, 0}));
  EXPECT_EQ(parents, (std::vector<uint16_t>{outer_psp}));
  EXPECT_EQ(inner_exit, 0x0005);
  EXPECT_EQ(d.ExitCode(), 0x0009);
}

// One EXEC call that must fail: the path, the whole AX with the mode in AL, and the DOS error
// expected in AX.
struct ExecErrorCase {
  const char* name;
  const char* path;
  uint16_t ax;
  uint16_t error;
};

class ExecErrors : public ::testing::TestWithParam<ExecErrorCase> {};

TEST_P(ExecErrors, FailWithTheDosErrorAndChangeNothing) {
  TempFolder folder("exec");
  // Two bytes with the right signature and no header behind them, so the file is found and then
  // refused by its format.
  std::ofstream(folder.path() / "GAME.EXE") << "MZ";
  std::filesystem::create_directory(folder.path() / "TOOLS");
  DosConfig config;
  config.drives = {pc::testing::HostDrive('C', folder.path())};
  DosMachine d(config);
  ProgramInfo huge;
  // F000h paragraphs are 960 KiB, more than conventional memory can hold.
  huge.min_paragraphs = 0xF000;
  d.programs().AddFunction(
      "HUGE.COM", [](Process&) { ADD_FAILURE() << "ran"; }, huge);
  d.programs().AddFunction(
      "SMALL.COM", [](Process&) { ADD_FAILURE() << "ran"; }, Modest());
  // Taken after the programs are registered and before the EXEC, so a difference later comes from
  // the failed call.
  const auto chain = Layout(d);
  const ExecErrorCase& c = GetParam();
  d.PutPath(c.path);
  const FarPtr block = d.Scratch(0x300);
  d.mem().WriteWord(block, 0);
  d.mem().WriteFarPtr(block + 2, FarPtr());
  d.r().es = block.segment();
  d.r().bx = block.offset();
  Registers& r = d.Int21(c.ax);
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax, c.error);
  EXPECT_EQ(Layout(d), chain);
  EXPECT_EQ(d.dos().current_psp(), d.root());
  EXPECT_EQ(d.dos().in_dos(), 0);
}

// The errors are the DOS codes: 01h invalid function, 02h file not found, 03h path not found, 05h
// access denied, 08h not enough memory and 0Bh bad format. A missing file and a missing directory
// are told apart.
INSTANTIATE_TEST_SUITE_P(
    Dos, ExecErrors,
    ::testing::Values(ExecErrorCase{"MissingBuiltin", "Z:\\NOSUCH.COM", 0x4B00, 0x02},
                      ExecErrorCase{"HostFileThatIsNoProgram", "C:\\GAME.EXE", 0x4B00, 0x0B},
                      ExecErrorCase{"MissingHostFile", "C:\\NOSUCH.EXE", 0x4B00, 0x02},
                      ExecErrorCase{"MissingDirectory", "C:\\NODIR\\A.EXE", 0x4B00, 0x03},
                      ExecErrorCase{"Directory", "C:\\TOOLS", 0x4B00, 0x05},
                      ExecErrorCase{"Device", "CON", 0x4B00, 0x02},
                      ExecErrorCase{"NotEnoughMemory", "Z:\\HUGE.COM", 0x4B00, 0x08},
                      ExecErrorCase{"LoadOnlyOfABuiltInProgram", "Z:\\SMALL.COM", 0x4B01, 0x01},
                      ExecErrorCase{"UnknownMode", "Z:\\SMALL.COM", 0x4B02, 0x01}),
    [](const auto& info) { return std::string(info.param.name); });

// The root process has no parent to go back to, so ending it stops the machine with a fault
// instead of returning an error.
TEST(Exec, TerminatingTheFirstProcessIsAFault) {
  DosMachine d;
  try {
    d.Int21(0x4C00);
    FAIL() << "no fault";
  } catch (const MachineFault& f) {
    EXPECT_NE(std::string(f.what()).find("no parent"), std::string::npos) << f.what();
  }
}

// A program that stays resident with a handler it bound; what a resident program keeps.
struct Resident {
  uint16_t psp = 0;
  uint16_t env = 0;
  uint16_t extra = 0;
  int calls = 0;
};

// Runs a program that takes a block of 20h paragraphs, points INT 60h to a routine of its own and
// stays resident with keep paragraphs and return code 07h. The routine holds a reference to res,
// so res must live as long as INT 60h may be raised.
void InstallResident(DosMachine& d, Resident& res, uint16_t keep) {
  d.programs().AddFunction(
      "RES.COM",
      [&res, keep](Process& p) {
        res.psp = p.psp();
        res.env = p.environment();
        p.r().bx = 0x20;
        res.extra = Call(p, 0x4800).ax;
        // Binding gives the routine a far address in the program's code, which 25h can put into
        // the vector table like that of real code.
        const FarPtr handler = p.code().Bind("RES INT 60h", [&res](Machine&) { ++res.calls; });
        p.r().ds = handler.segment();
        p.r().dx = handler.offset();
        Call(p, 0x2560);
        p.r().dx = keep;
        Call(p, 0x3107);
        ADD_FAILURE() << "31h returned";
      },
      Modest());
  ASSERT_FALSE(d.Exec("Z:\\RES.COM").carry());
}

TEST(Resident, Int27hKeepsTheBytesUpToDxFromThePsp) {
  DosMachine d;
  uint16_t psp = 0;
  d.programs().AddFunction(
      "OLDTSR.COM",
      [&psp](Process& p) {
        psp = p.psp();
        // INT 27h counts bytes from the PSP and not paragraphs as 31h does. 1025 / 16 is just over
        // 64, so it rounds up to 41h paragraphs.
        p.r().dx = 0x0401;  // 1025 bytes: 65 paragraphs
        p.Int(dosvec::kKeepResident);
        ADD_FAILURE() << "INT 27h returned";
      },
      Modest());
  ASSERT_FALSE(d.Exec("Z:\\OLDTSR.COM").carry());
  // Type 3 in the high byte means the program stayed resident. INT 27h has no return code, so the
  // low byte is 0.
  EXPECT_EQ(d.ExitCode(), 0x0300);
  EXPECT_TRUE(d.dos().IsResident(psp));
  bool found = false;
  for (const MemoryBlock& b : d.Chain()) {
    if (b.segment() != psp) continue;
    found = true;
    EXPECT_EQ(b.size, 0x41);
  }
  EXPECT_TRUE(found);
}

TEST(Resident, KeepsTheRequestedParagraphsTheEnvironmentAndItsHandlers) {
  DosMachine d;
  Resident res;
  InstallResident(d, res, 0x30);
  EXPECT_EQ(d.ExitCode(), 0x0307);
  EXPECT_TRUE(d.dos().IsResident(res.psp));
  bool psp_block = false, env_block = false, extra_block = false;
  for (const MemoryBlock& b : d.Chain()) {
    if (b.segment() == res.psp) {
      psp_block = true;
      EXPECT_EQ(b.owner, res.psp);
      EXPECT_EQ(b.size, 0x30);
    }
    // The environment and the extra block are not part of the size given to 31h. They stay because
    // they still belong to the resident PSP.
    if (b.segment() == res.env) env_block = b.owner == res.psp;
    if (b.segment() == res.extra) extra_block = b.owner == res.psp;
  }
  EXPECT_TRUE(psp_block && env_block && extra_block);
  d.Int(0x60);
  d.Int(0x60);
  EXPECT_EQ(res.calls, 2) << "its routine outlives its EXEC";
}

TEST(Resident, AtLeastThePspIsKept) {
  DosMachine d;
  Resident res;
  // 2 paragraphs would cut into the PSP itself, so the size is raised to the PSP's own.
  InstallResident(d, res, 0x0002);
  for (const MemoryBlock& b : d.Chain()) {
    if (b.segment() == res.psp) {
      EXPECT_EQ(b.size, psp::kParagraphs);
    }
  }
}

TEST(Resident, FreeingItsBlocksRemovesItAndItsRoutines) {
  DosMachine d;
  const auto chain = Layout(d);
  Resident res;
  InstallResident(d, res, 0x30);
  // A resident program is removed by freeing its blocks from outside with 49h; there is no call
  // that names the program itself.
  for (uint16_t seg : {res.extra, res.env, res.psp}) {
    d.r().es = seg;
    ASSERT_FALSE(d.Int21(0x4900).carry()) << HexWord(seg);
  }
  EXPECT_EQ(Layout(d), chain);
  // The next load notices; the resident's stubs are gone with it.
  d.Run([](Process&) {});
  EXPECT_FALSE(d.dos().IsResident(res.psp));
  // The vector for INT 60h still points to the old address, but no routine is bound there any
  // longer, so raising it is a fault.
  EXPECT_THROW(d.Int(0x60), MachineFault);
}

// Mixes the ways programs treat memory over a hundred loads, with a resident one installed and
// removed after round 50. One block leaked or not merged in any round would make the final chain
// differ from the first.
TEST(Memory, AHundredLoadsAResidentAndItsRemovalLeaveTheChainIntact) {
  DosMachine d;
  const auto chain = Layout(d);
  for (int i = 0; i < 100; ++i) {
    d.Run(
        [i](Process& p) {
          // Some programs free what they took, some leave it for DOS, some shrink first.
          p.r().bx = static_cast<uint16_t>(0x10 + i);
          const uint16_t seg = Call(p, 0x4800).ax;
          ASSERT_FALSE(p.r().carry());
          if (i % 3 == 0) {
            p.r().es = seg;
            Call(p, 0x4900);
          }
          if (i % 5 == 0) {
            p.r().es = p.psp();
            // Modest gives the program its image plus 100h paragraphs, so resizing the PSP block
            // to 100h makes it smaller.
            p.r().bx = 0x100;
            Call(p, 0x4A00);
          }
          // i stays below 100, so it fits in AL and leaves the 4Ch alone. The other rounds return
          // from the body and end with code 0.
          if (i % 7 == 0) Call(p, static_cast<uint16_t>(0x4C00 | i));
        },
        "", Modest());
    ASSERT_EQ(d.Chain().back().last, true);
    if (i == 50) {
      Resident res;
      InstallResident(d, res, 0x40);
      // The PSP block goes first here, while the removal test frees it last, so the order of
      // freeing must not matter.
      for (uint16_t seg : {res.psp, res.extra, res.env}) {
        d.r().es = seg;
        ASSERT_FALSE(d.Int21(0x4900).carry());
      }
    }
  }
  EXPECT_EQ(Layout(d), chain);
  // The last round has i = 99, which 7 does not divide, so it ends by returning and reports 0.
  EXPECT_EQ(d.ExitCode(), 0x0000);
}

}  // namespace
}  // namespace pc::dos
