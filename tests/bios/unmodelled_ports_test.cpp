// A port the PC does not model reads FFh, takes writes without effect, never faults, and
// is named once in a note; a port the configured hardware simply lacks (a CGA's missing
// EGA registers) is just the empty bus, and a normal session names no port at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pc/address.h"
#include "tests/quill/quill_pc.h"
#include "tests/support/bios_machine.h"

namespace pc {
namespace {

using testing::BiosMachine;

constexpr uint8_t kProbeVector = 0x60;
constexpr FarPtr kProbeCode{0x1000, 0x0000};

std::vector<std::string> PortNotes(Machine& m) {
  std::vector<std::string> out;
  for (const std::string& n : m.notes().all()) {
    if (n.rfind("port ", 0) == 0) out.push_back(n);
  }
  return out;
}

struct PortCase {
  AdapterType adapter;
  uint16_t port;
  bool noted;  // false: the port is absent on that hardware too, or it is modelled
};

class UnmodelledPorts : public ::testing::TestWithParam<PortCase> {};

// The program's own IN and OUT instructions, twice each, through a handler in memory.
TEST_P(UnmodelledPorts, ReadFFhIgnoreWritesAndAreNamedOnce) {
  const PortCase c = GetParam();
  BiosMachine pc(MachineConfig{.adapter = c.adapter});
  CodeArea code(pc.m, kProbeCode, 0x100);
  const std::vector<uint8_t> probe{
      0xEC,        // IN AL,DX
      0x88, 0xC4,  // MOV AH,AL
      0xB0, 0x00,  // MOV AL,0
      0xEE,        // OUT DX,AL
      0xEC,        // IN AL,DX
      0xCF,        // IRET
  };
  pc.m.memory().WriteFarPtr(VectorAddress(kProbeVector), code.Place(probe));
  for (int round = 0; round < 2; ++round) {
    pc.r().dx = c.port;
    pc.Int(kProbeVector);
    if (c.noted) {
      EXPECT_EQ(pc.r().ax, 0xFFFF) << "read before and after the write";
    }
  }
  const std::vector<std::string> notes = PortNotes(pc.m);
  if (c.noted) {
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "port " + HexWord(c.port) +
                            "h is not modelled on this PC: it reads FFh and ignores writes");
  } else {
    EXPECT_TRUE(notes.empty()) << notes.front();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ports, UnmodelledPorts,
    ::testing::Values(PortCase{AdapterType::kVga, 0x0378, true},  // a printer port
                      PortCase{AdapterType::kCga, 0x0201, true},  // the game port
                      PortCase{AdapterType::kVga, 0x00A0, true},  // a second interrupt controller
                      PortCase{AdapterType::kVga, 0x03C2, true},  // input status 0
                      PortCase{AdapterType::kVga, 0x03CA, true},  // feature control
                      PortCase{AdapterType::kEgaColor, 0x03CC, true},   // graphics position
                      PortCase{AdapterType::kVga, 0x03C4, false},       // sequencer: modelled
                      PortCase{AdapterType::kVga, 0x03CF, false},       // graphics controller
                      PortCase{AdapterType::kEgaColor, 0x03CE, false},  // write-only there
                      PortCase{AdapterType::kMcga, 0x03C4, false},      // the MCGA's colour table
                      PortCase{AdapterType::kEgaColor, 0x03C8, false},  // no colour table
                      PortCase{AdapterType::kCga, 0x03C8, false},       // no EGA registers at all
                      PortCase{AdapterType::kMda, 0x03D4, false},       // no colour CRTC
                      PortCase{AdapterType::kVga, 0x03DA, false}),      // modelled
    [](const auto& info) {
      return AdapterName(info.param.adapter).substr(0, 3) + "_" + HexWord(info.param.port);
    });

// Booting DOS, loading QUILL and taking a snapshot touch only ports the PC models, so a
// note about a port always means something to the user.
TEST(UnmodelledPortsInSession, ANormalSessionNamesNoPort) {
  for (const AdapterType adapter : {AdapterType::kMda, AdapterType::kCga, AdapterType::kEgaColor,
                                    AdapterType::kEgaMono, AdapterType::kVga, AdapterType::kMcga}) {
    SCOPED_TRACE(AdapterName(adapter));
    quill::testing::QuillPc pc(quill::testing::QuillSetup{.adapter = adapter});
    ASSERT_TRUE(pc.Boot());
    ASSERT_TRUE(pc.LoadQuill());
    ASSERT_TRUE(pc.Snapshot("A"));
    const std::vector<std::string> notes = PortNotes(pc.m());
    EXPECT_TRUE(notes.empty()) << notes.front();
  }
}

}  // namespace
}  // namespace pc
