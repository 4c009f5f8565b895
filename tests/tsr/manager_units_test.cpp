// The manager's foreground operations: start-up hooks, the DOS probe for each DOS, the
// popup table, the module chain across resident programs, going resident.
#include <gtest/gtest.h>

#include "pc/dos/dos.h"
#include "tests/tsr/tsr_fixture.h"

namespace pc::tsr::testing {
namespace {

using dos::DosVersion;

TEST(InstallManager, HooksEightVectorsThroughTheirSlotsAndOnlyOnce) {
  TsrMachine pc(DosVersion::k3_30);
  pc.RunUnits([&](Units& u) {
    EXPECT_EQ(u.tsr.ManagerInstalled, 1);
    const std::pair<uint8_t, uint8_t> hooked[] = {{0x05, 1}, {0x08, 2}, {0x09, 3},  {0x13, 5},
                                                  {0x16, 7}, {0x25, 9}, {0x26, 10}, {0x28, 11}};
    for (const auto& [vector, slot] : hooked) {
      EXPECT_EQ(u.slots.Slot(slot).Active, 1) << int(slot);
      EXPECT_EQ(u.slots.Slot(slot).Vector, vector);
      EXPECT_EQ(pc.Vector(vector), u.slots.Slot(slot).NewVector);
    }
    for (const uint8_t free_slot : {4, 6, 8, 12, 20}) EXPECT_EQ(u.slots.Slot(free_slot).Active, 0);
    const FarPtr timer = pc.Vector(0x08);
    u.tsr.InstallManager();  // nothing: not even the SideKick test runs again
    EXPECT_EQ(pc.Vector(0x08), timer);
  });
}

// The two start-up failures: one line, exit code 1, and no vector left hooked.
TEST(InstallManager, EndsWithItsMessageAndPutsBackWhatItHooked) {
  struct Case {
    const char* name;
    bool old_dos;     // function 30h answers 1.10
    bool slot_taken;  // slot 9 is already in use when the manager hooks
    const char* message;
  };
  const Case cases[] = {
      {"DOS 1.10", true, false, "Unsupported version of DOS"},
      {"slot 9 taken", false, true, "Unable to install TSR manager"},
  };
  constexpr uint8_t kOtherVector = 0x60;
  const uint8_t taken[] = {0x05, 0x08, 0x09, 0x13, 0x16, 0x25, 0x26, 0x28, kOtherVector};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TsrMachine pc;
    std::vector<FarPtr> before;
    for (const uint8_t v : taken) before.push_back(pc.Vector(v));
    const FarPtr dos_entry = pc.Vector(dos::dosvec::kDos);
    bool reached_main = false;
    const uint16_t result = pc.RunUnits(
        [&](Units& u) {
          if (c.slot_taken) {
            ASSERT_TRUE(u.slots.HookVector(kOtherVector, 9, FarPtr(0x1234, 5)));
          }
          if (c.old_dos) {
            pc.Hook(dos::dosvec::kDos, "DOS 1.10", [dos_entry](Machine& m) {
              Registers& r = m.regs();
              if (r.ax == 0x3000) {
                r.ax = 0x0A01;
                return;
              }
              m.cpu().JumpFar(dos_entry);
            });
          }
          u.tsr.InitManager();
          reached_main = true;
        },
        "TEST.COM", false);
    pc.mem().WriteFarPtr(VectorAddress(dos::dosvec::kDos), dos_entry);
    EXPECT_FALSE(reached_main);
    EXPECT_EQ(result, 0x0001) << "a normal end with exit code 1";
    EXPECT_NE(pc.ScreenText().find(c.message), std::string::npos) << pc.ScreenText();
    for (size_t i = 0; i < std::size(taken); ++i) {
      EXPECT_EQ(pc.Vector(taken[i]), before[i]) << "vector " << HexByte(taken[i]);
    }
  }
}

struct ProbeCase {
  DosVersion version;
  uint16_t version_word;
  uint8_t dos3_or_later;
};

TEST(ProbeDos, FindsTheCriticalErrorByteOfEveryDos) {
  const ProbeCase cases[] = {{DosVersion::k2_11, 0x020B, 0},      {DosVersion::k3_00, 0x0300, 1},
                             {DosVersion::k3_00Other, 0x0300, 1}, {DosVersion::k3_30, 0x031E, 1},
                             {DosVersion::k4_01, 0x0401, 1},      {DosVersion::k5_00, 0x0500, 1},
                             {DosVersion::k6_22, 0x0616, 1}};
  for (const ProbeCase& c : cases) {
    TsrMachine pc(c.version);
    pc.RunUnits([&](Units& u) {
      EXPECT_EQ(u.tsr.DosVersion, c.version_word) << dos::VersionName(c.version);
      EXPECT_EQ(u.tsr.InDosPtr.Get(), pc.dos().in_dos_address());
      EXPECT_EQ(u.tsr.CritErrPtr.Get(), pc.dos().critical_error_address())
          << dos::VersionName(c.version);
      EXPECT_EQ(u.tsr.Dos3OrLater, c.dos3_or_later);
      EXPECT_EQ(u.tsr.OwnPsp, u.p.psp());
      EXPECT_EQ(u.tsr.OwnDta.Get(), FarPtr(u.p.psp(), 0x0080));
    });
  }
}

// The keyboard test stores FFFFh and looks for it as the first waiting key: with the
// buffer empty it is read out again; behind a waiting key it stays, and the BIOS is taken
// for one without the enhanced functions.
TEST(ProbeDos, KeyboardTestLeavesTheBufferAsItFoundIt) {
  constexpr uint16_t kWaiting = 0x1E61;
  for (const bool key_waiting : {false, true}) {
    SCOPED_TRACE(key_waiting ? "a key waiting" : "buffer empty");
    TsrMachine pc;
    if (key_waiting) {
      pc.r().ax = 0x0500;
      pc.r().cx = kWaiting;
      pc.Int(0x16);
    }
    uint8_t enhanced = 0xFF;
    std::vector<uint16_t> left;
    pc.RunUnits([&](Units& u) {
      enhanced = u.tsr.EnhancedKeyboard;
      for (;;) {  // read with the enhanced functions, which hand FFFFh over as it is
        pc.r().ax = 0x1100;
        pc.Int(0x16);
        if (pc.r().zero()) break;
        pc.r().ax = 0x1000;
        pc.Int(0x16);
        left.push_back(pc.r().ax);
      }
    });
    EXPECT_EQ(enhanced, key_waiting ? 0 : 1);
    const std::vector<uint16_t> expected =
        key_waiting ? std::vector<uint16_t>{kWaiting, 0xFFFF} : std::vector<uint16_t>{};
    EXPECT_EQ(left, expected);
  }
}

TEST(AddPopup, BindsScanCodesOnceAndHasEightEntries) {
  TsrMachine pc;
  pc.RunUnits([&](Units& u) {
    TsrManager& t = u.tsr;
    Memory& m = pc.mem();
    const FarPtr proc(0x1000, 0x0010), stack(0x2000, 0x0100);
    EXPECT_FALSE(t.AddPopup(0x0400, proc, stack, 1)) << "scan code 0";
    EXPECT_FALSE(t.AddPopup(0x0487, proc, stack, 1)) << "scan code 135";
    ASSERT_TRUE(t.AddPopup(0x040F, proc, stack, 1));
    EXPECT_EQ(m.ReadByte(t.HotkeyPopupAt(0x0F)), 1);
    EXPECT_EQ(m.ReadByte(t.HotkeyShiftAt(0x0F)), 0x04);
    EXPECT_EQ(m.ReadFarPtr(t.PopupEntry(1) + popup_entry::kStack), stack);
    EXPECT_FALSE(t.AddPopup(0x080F, proc, stack, 1)) << "Alt-Tab beside Ctrl-Tab";
    // A nil procedure binds its scan code but leaves the entry free for the next call.
    ASSERT_TRUE(t.AddPopup(0x0410, FarPtr(), stack, 0));
    EXPECT_EQ(m.ReadByte(t.HotkeyPopupAt(0x10)), 2);
    ASSERT_TRUE(t.AddPopup(0x0411, proc, stack, 0));
    EXPECT_EQ(m.ReadByte(t.HotkeyPopupAt(0x11)), 2);
    for (uint8_t scan = 0x12; scan < 0x12 + 6; ++scan) {
      ASSERT_TRUE(t.AddPopup(static_cast<uint16_t>(0x0400 | scan), proc, stack, 0));
    }
    EXPECT_FALSE(t.AddPopup(0x0420, proc, stack, 0)) << "a ninth popup";
    EXPECT_EQ(m.ReadByte(t.HotkeyPopupAt(0x20)), 0);
    EXPECT_EQ(t.PopupsEnabled, 0);
    t.EnablePopups();
    EXPECT_EQ(m.ReadByte(t.PopupsEnabledPtr()), 1);
  });
}

// A resident program with only a module: registers `id` and stays resident.
Body ResidentModule(std::string id) {
  return [id](Units& u) {
    const FarPtr at = PutPString(u.rt, id);
    u.tsr.RegisterModule(at, FarPtr());
    u.tsr.GoResident(u.tsr.ResidentSize(), 0);
    FAIL() << "did not stay resident";
  };
}

TEST(ModuleChain, ThreeResidentsAreFoundNewestFirstAndUnlinkJoinsNeighbours) {
  TsrMachine pc;
  EXPECT_EQ(pc.RunUnits(ResidentModule("ALPHA"), "ALPHA.COM") >> 8, dos::exit_type::kResident);
  EXPECT_EQ(pc.RunUnits(ResidentModule("BETA"), "BETA.COM") >> 8, dos::exit_type::kResident);
  EXPECT_EQ(pc.RunUnits(ResidentModule("GAMMA"), "GAMMA.COM") >> 8, dos::exit_type::kResident);
  pc.RunUnits([&](Units& u) {
    Memory& m = pc.mem();
    const FarPtr gamma = u.tsr.FindModule(PutPString(u.rt, "GAMMA"));
    const FarPtr beta = u.tsr.FindModule(PutPString(u.rt, "BETA"));
    const FarPtr alpha = u.tsr.FindModule(PutPString(u.rt, "ALPHA"));
    ASSERT_FALSE(gamma.IsNil());
    ASSERT_FALSE(beta.IsNil());
    ASSERT_FALSE(alpha.IsNil());
    EXPECT_EQ(m.ReadFarPtr(gamma + module_record::kOlder), beta);
    EXPECT_EQ(m.ReadFarPtr(beta + module_record::kOlder), alpha);
    EXPECT_TRUE(m.ReadFarPtr(alpha + module_record::kOlder).IsNil());
    EXPECT_EQ(m.ReadFarPtr(beta + module_record::kNewer), gamma);
    EXPECT_EQ(m.ReadWord(alpha + module_record::kFixedWord), 0x0400);
    // The newest answers the query.
    pc.r().ax = module_query::kRequest;
    pc.Int(0x16);
    EXPECT_EQ(pc.r().ax, module_query::kAnswer);
    EXPECT_EQ(FarPtr(pc.r().es, pc.r().di), gamma);
    // Exact comparison, length included.
    for (const char* other : {"Gamma", "GAMMA ", "GAMM", "DELTA"}) {
      EXPECT_TRUE(u.tsr.FindModule(PutPString(u.rt, other)).IsNil()) << other;
    }
    // This program registers and sees itself first; ending unlinks it again.
    const FarPtr own_id = PutPString(u.rt, "SELF");
    u.tsr.RegisterModule(own_id, FarPtr());
    EXPECT_EQ(m.ReadFarPtr(gamma + module_record::kNewer), u.tsr.OwnModule());
    EXPECT_TRUE(u.tsr.IsModuleInstalled(own_id));
    EXPECT_TRUE(u.tsr.IsModuleInstalled(PutPString(u.rt, "ALPHA")));
  });
  // The program that registered above ended in the foreground and unlinked itself.
  pc.RunUnits([&](Units& u) {
    Memory& m = pc.mem();
    const FarPtr gamma = u.tsr.FindModule(PutPString(u.rt, "GAMMA"));
    EXPECT_TRUE(m.ReadFarPtr(gamma + module_record::kNewer).IsNil()) << "SELF was unlinked";
  });
}

// MODLIST follows the same chain: one line per module, newest first, the ID and then the
// record's address.
TEST(ModuleChain, ModlistListsEveryResidentNewestFirst) {
  TsrMachine pc;
  pc.RunUnits(ResidentModule("ALPHA"), "ALPHA.COM");
  pc.RunUnits(ResidentModule("BETA"), "BETA.COM");
  std::string alpha, beta;
  pc.RunUnits([&](Units& u) {
    alpha = u.tsr.FindModule(PutPString(u.rt, "ALPHA")).ToString();
    beta = u.tsr.FindModule(PutPString(u.rt, "BETA")).ToString();
  });
  ASSERT_EQ(pc.RunProgram("MODLIST.COM"), 0);
  const std::string screen = "\n" + pc.ScreenText();
  const size_t beta_at = screen.find("\nBETA " + beta);
  const size_t alpha_at = screen.find("\nALPHA " + alpha);
  ASSERT_NE(beta_at, std::string::npos) << screen;
  ASSERT_NE(alpha_at, std::string::npos) << screen;
  EXPECT_LT(beta_at, alpha_at) << "newest first";
}

// A search resets the answering module's link to newer ones; a second registration is
// ignored.
TEST(ModuleChain, ASearchResetsTheNewestLinkAndRegisteringTwiceKeepsTheFirst) {
  TsrMachine pc;
  pc.RunUnits(ResidentModule("OLD"), "OLD.COM");
  pc.RunUnits([&](Units& u) {
    Memory& m = pc.mem();
    const FarPtr old = u.tsr.FindModule(PutPString(u.rt, "OLD"));
    ASSERT_FALSE(old.IsNil());
    m.WriteFarPtr(old + module_record::kNewer, FarPtr(0x1234, 0x5678));
    EXPECT_FALSE(u.tsr.IsModuleInstalled(PutPString(u.rt, "NONE")));
    EXPECT_TRUE(m.ReadFarPtr(old + module_record::kNewer).IsNil());

    const FarPtr first = PutPString(u.rt, "FIRST");
    u.tsr.RegisterModule(first, FarPtr());
    u.tsr.RegisterModule(PutPString(u.rt, "SECOND"), FarPtr(0x2345, 0x0001));
    EXPECT_EQ(m.ReadFarPtr(u.tsr.OwnModule() + module_record::kModuleId), first);
    EXPECT_EQ(m.ReadFarPtr(u.tsr.OwnModule() + module_record::kServiceEntry),
              u.tsr.entries().default_service);
    EXPECT_EQ(m.ReadByte(u.tsr.entries().default_service), 0xCF) << "a lone IRET";
    EXPECT_EQ(m.ReadFarPtr(u.tsr.OwnModule() + module_record::kOlder), old);
    EXPECT_EQ(m.ReadFarPtr(old + module_record::kNewer), u.tsr.OwnModule());
  });
}

TEST(ModuleChain, UnlinkingTheMiddleModuleJoinsItsNeighbours) {
  TsrMachine pc;
  pc.RunUnits(ResidentModule("OLD"), "OLD.COM");
  pc.RunUnits([&](Units& u) {
    Memory& m = pc.mem();
    u.tsr.RegisterModule(PutPString(u.rt, "MID"), FarPtr());
    const FarPtr old = m.ReadFarPtr(u.tsr.OwnModule() + module_record::kOlder);
    // A newer record of a third program, linked by hand as its registration would.
    const FarPtr newer = u.rt.AllocateStatic(module_record::kSize);
    m.WriteFarPtr(newer + module_record::kOlder, u.tsr.OwnModule());
    m.WriteFarPtr(newer + module_record::kNewer, FarPtr());
    m.WriteFarPtr(u.tsr.OwnModule() + module_record::kNewer, newer);
    u.tsr.UnlinkModule();
    EXPECT_EQ(m.ReadFarPtr(old + module_record::kNewer), newer);
    EXPECT_EQ(m.ReadFarPtr(newer + module_record::kOlder), old);
    EXPECT_EQ(u.tsr.ModuleRegistered, 0);
  });
}

TEST(GoResident, KeepsExactlyTheRequestedParagraphsAndMovesTheFreeList) {
  struct Case {
    uint16_t list_bytes;
  };
  for (const Case c : {Case{0}, Case{16}}) {
    TsrMachine pc;
    uint16_t psp = 0, kept = 0;
    FarPtr list_before, heap_top;
    std::vector<uint8_t> list;
    pc.RunUnits([&](Units& u) {
      psp = u.p.psp();
      if (c.list_bytes) {
        // Two blocks, the first freed: the heap top stays above it and the free list
        // gets one 8-byte record at the end of the block.
        const FarPtr a = u.rt.GetMem(64);
        u.rt.GetMem(64);
        u.rt.FreeMem(a, 64);
      }
      heap_top = u.rt.HeapTop;
      list_before = u.rt.FreeListPtr;
      const uint16_t size =
          static_cast<uint16_t>(u.tsr.InitialFreeListEnd.Linear().value() / 16 -
                                NormaliseHeapPointer(list_before).Linear().value() / 16);
      list = pc.Peek(list_before, u.tsr.InitialFreeListEnd.Linear().value() -
                                      NormaliseHeapPointer(list_before).Linear().value());
      kept = static_cast<uint16_t>(u.tsr.ResidentSize() + size + 1);
      EXPECT_FALSE(u.tsr.GoResident(static_cast<uint16_t>(u.tsr.ResidentSize() - 1), 0));
      EXPECT_FALSE(u.tsr.GoResident(0xFFFF, 0)) << "more than the block";
      u.tsr.GoResident(kept, 0);
    });
    EXPECT_EQ(list.size() != 0, c.list_bytes != 0);
    bool found = false;
    for (const dos::MemoryBlock& b : pc.Chain()) {
      if (b.segment() == psp) {
        found = true;
        EXPECT_EQ(b.size, kept);
      }
    }
    EXPECT_TRUE(found);
    // The list now ends at the end of the kept paragraphs, in the same bytes.
    const uint32_t end = (uint32_t{psp} + kept) * 16u;
    EXPECT_EQ(pc.Peek(FarPtr(static_cast<uint16_t>((end - list.size()) / 16),
                             static_cast<uint16_t>((end - list.size()) % 16)),
                      list.size()),
              list);
  }
}

TEST(GoResident, RefusesBesideAnUnpatchedSideKick) {
  TsrMachine pc;
  const uint16_t result = pc.RunUnits([&](Units& u) {
    u.tsr.SideKickFound = 1;
    EXPECT_FALSE(u.tsr.GoResident(u.tsr.ResidentSize(), 0));
    u.rt.Halt(7);
  });
  EXPECT_EQ(result, 7);
}

}  // namespace
}  // namespace pc::tsr::testing
