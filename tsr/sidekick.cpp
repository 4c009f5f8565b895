// Recognising SideKick by the bytes around its timer entry, and patching its timer
// handler so that it lets other resident programs pop up.
#include "pc/bios/bios_data_area.h"
#include "pc/cpu/cpu.h"
#include "pc/machine.h"
#include "pc/runtime/runtime.h"
#include "tsr/tsr_manager.h"

namespace pc::tsr {

namespace {
constexpr uint16_t kMarkDistance = 4;   // "SKBI" in the four bytes before the entry
constexpr uint16_t kGuardDistance = 5;  // a RETF there means the letters are data
constexpr uint8_t kRetf = 0xCB;
constexpr int kScanSteps = 101;
constexpr uint8_t kJumpIfEqual = 0x74;
constexpr uint8_t kJumpShort = 0xEB;

FarPtr AtOffset(FarPtr base, int delta) {
  return FarPtr(base.segment(), static_cast<uint16_t>(base.offset() + delta));
}
}  // namespace

void TsrManager::CheckSideKick() {
  Memory& m = mem();
  const FarPtr entry = GetVectorThroughDos(rt_, vec::kTimerIrq);
  bool marked = true;
  for (uint16_t i = 0; i < kMarkDistance; ++i) {
    if (m.ReadByte(AtOffset(entry, i - kMarkDistance)) != kSideKickMark[i]) marked = false;
  }
  SideKickFound = marked && m.ReadByte(AtOffset(entry, -kGuardDistance)) != kRetf ? 1 : 0;
  if (SideKickFound == 0) return;

  FarPtr p = entry;
  for (int step = 0; step < kScanSteps; ++step) {
    bool match = true;
    for (size_t i = 0; i < std::size(kSideKickPattern); ++i) {
      if (m.ReadByte(AtOffset(p, static_cast<int>(i))) != kSideKickPattern[i]) match = false;
    }
    if (match) {
      p = AtOffset(p, static_cast<int>(std::size(kSideKickPattern)));
      const uint8_t jump = m.ReadByte(p);
      if (jump == kJumpIfEqual || jump == kJumpShort) {
        // SideKick's timer code is live: the byte is changed with interrupts off.
        Registers& r = cpu().r;
        const bool interrupts = r.interrupts_enabled();
        cpu().Cli();
        m.WriteByte(p, kJumpShort);
        r.SetFlag(flag::kInterrupt, interrupts);
        SideKickFound = 0;
      }
    }
    p = AtOffset(p, 1);
  }
}

}  // namespace pc::tsr
