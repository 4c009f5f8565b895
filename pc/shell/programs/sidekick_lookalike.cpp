// SK [/RET] [/NOJMP] [/TWICE]: see sidekick_lookalike.h.
#include "pc/shell/programs/sidekick_lookalike.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "pc/bios/bios_data_area.h"
#include "pc/cpu/cpu.h"
#include "pc/dos/dos_data_layout.h"
#include "pc/machine.h"
#include "pc/shell/programs/program_support.h"
#include "pc/shell/programs/z_programs.h"

namespace pc::shell {

namespace {

namespace sk = sk_layout;

constexpr std::array<uint8_t, 5> kSequence{0x1F, 0x8C, 0xCB, 0x3B, 0xC3};
constexpr std::array<uint8_t, 4> kSignature{'S', 'K', 'B', 'I'};
constexpr uint16_t kCodeBytes = 0x0200;
// The body is placed right behind this stub, so an offset from the entry becomes a body index by
// subtracting 7.
constexpr uint16_t kStubBytes = 7;  // a bound routine's stub and its return
constexpr uint8_t kFailed = 1;

struct Options {
  bool ret = false;
  bool no_jump = false;
  bool twice = false;
};

void SideKickLookalike(dos::Process& p) {
  DosClient dos = ClientFor(p);
  Options o;
  for (const std::string& word : UpperArguments(p)) {
    if (word == "/RET") {
      o.ret = true;
    } else if (word == "/NOJMP") {
      o.no_jump = true;
    } else if (word == "/TWICE") {
      o.twice = true;
    } else {
      dos.PrintLine("Invalid parameter - " + word);
      ExitProgram(dos, kFailed);
    }
  }
  const FarPtr previous = dos.GetVector(vec::kTimerIrq);

  // The bytes before the entry, the entry's stub, then the code body it scans.
  std::array<uint8_t, sk::kGuardFromEntry> before{};
  before[0] = o.ret ? sk::kReturnFar : sk::kNop;
  std::copy(kSignature.begin(), kSignature.end(), before.begin() + 1);
  p.code().Place(before);
  // Offsets of the jump bytes from the entry: 0x10 + 5 = 0x15, and with /TWICE also 0x30 + 5 =
  // 0x35.
  std::vector<uint16_t> jumps{sk::kFirstPattern + sk::kPatternBytes};
  if (o.twice) jumps.push_back(sk::kSecondPattern + sk::kPatternBytes);
  // The handler needs its own address, which is known only once Bind returns. The shared pointer
  // is filled in below, before the vector can lead here.
  auto at = std::make_shared<FarPtr>();
  const FarPtr entry = p.code().Bind("SK timer", [jumps, at](Machine& m) {
    Memory& mem = m.memory();
    const FarPtr a = *at;
    // One byte that is not a short jump is enough to count the tick as blocked, so with /TWICE
    // both copies must be patched.
    const bool blocked = std::any_of(jumps.begin(), jumps.end(), [&](uint16_t at) {
      return mem.ReadByte(a + at) != sk::kJumpShort;
    });
    const FarPtr counter = a + (blocked ? sk::kBlockedTicks : sk::kPassedTicks);
    mem.WriteWord(counter, static_cast<uint16_t>(mem.ReadWord(counter) + 1));
    // A jump, not a call: the previous handler finds the interrupt's stack frame untouched and
    // returns straight to the interrupted code.
    m.cpu().JumpFar(mem.ReadFarPtr(a + sk::kPreviousHandler));
  });
  *at = entry;
  // Zero filling also starts both tick counters at 0, since they lie inside the body.
  std::vector<uint8_t> body(sk::kEnd - kStubBytes, 0);
  auto place_sequence = [&](uint16_t at) {
    // For the first pattern the index is 0x10 - 7 = 9: the sequence fills 9 to 13, the jump byte
    // is 14 and its displacement 15.
    std::copy(kSequence.begin(), kSequence.end(), body.begin() + (at - kStubBytes));
    body[at - kStubBytes + sk::kPatternBytes] = o.no_jump ? sk::kJumpIfNotEqual : sk::kJumpIfEqual;
    body[at - kStubBytes + sk::kPatternBytes + 1] = sk::kJumpDisplacement;
  };
  place_sequence(sk::kFirstPattern);
  if (o.twice) place_sequence(sk::kSecondPattern);
  p.code().Place(body);
  // Must follow Place(body), whose zeros cover this slot, and precede SetVector, because the first
  // tick already chains through it.
  p.memory().WriteFarPtr(entry + sk::kPreviousHandler, previous);

  dos.SetVector(vec::kTimerIrq, entry);
  dos.PrintLine("SK resident, timer entry at " + entry.ToString());
  // DOS takes the resident size in DX, in paragraphs of 16 bytes.
  const uint16_t keep = static_cast<uint16_t>((dos::psp::kCodeStart + kCodeBytes) / 16);
  dos.r().dx = keep;
  dos.Int21(uint16_t{dos::fn::kKeepProcess} << 8);
}

}  // namespace

dos::ProgramInfo SideKickLookalikeProgram() {
  return MakeZProgram("SK.COM", SideKickLookalike, kCodeBytes);
}

}  // namespace pc::shell
