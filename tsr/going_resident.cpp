// Staying resident with the part of the block the program uses, removing a resident copy,
// and the manager's exit procedure, which decides at every termination whether a removal
// is due.
#include <bitset>

#include "pc/cpu/cpu.h"
#include "pc/dos/dos_data_layout.h"
#include "pc/machine.h"
#include "pc/runtime/runtime.h"
#include "tsr/tsr_manager.h"

namespace pc::tsr {

using runtime::DosRegisters;

namespace {
constexpr uint16_t kSegmentSpan = 0x1000;
constexpr uint16_t kHandleCount = 20;

uint32_t Linear(FarPtr p) {
  return p.Linear().value();
}
}  // namespace

uint16_t TsrManager::ResidentSize() const {
  return static_cast<uint16_t>(rt_.HeapTop.segment() - rt_.PrefixSeg + 1);
}

bool TsrManager::GoResident(uint16_t paragraphs, uint8_t exit_code) {
  Memory& m = mem();
  if (SideKickFound != 0) return false;
  const uint16_t psp = rt_.PrefixSeg;
  const uint16_t block_size =
      static_cast<uint16_t>(m.ReadWord(FarPtr(psp, dos::psp::kMemoryTop)) - psp);
  if (ResidentSize() > paragraphs) return false;
  if (paragraphs > block_size) return false;
  const uint16_t list_size = static_cast<uint16_t>(Linear(InitialFreeListEnd) -
                                                   Linear(NormaliseHeapPointer(rt_.FreeListPtr)));
  const FarPtr remembered = rt_.FreeListPtr;
  const uint16_t new_segment = static_cast<uint16_t>(psp + paragraphs - kSegmentSpan);
  const FarPtr moved(new_segment, list_size == 0 ? 0 : rt_.FreeListPtr.offset());
  if (list_size != 0) {
    // Copied through a buffer, so overlapping areas move correctly.
    std::vector<uint8_t> list(list_size);
    m.ReadBlock(rt_.FreeListPtr, list);
    m.WriteBlock(moved, list);
  }
  rt_.FreeListPtr = moved;
  ResidentFlag = 1;
  rt_.RestoreVectors();
  rt_.Keep(exit_code, paragraphs);
  rt_.FreeListPtr = remembered;
  ResidentFlag = 0;
  return false;
}

bool TsrManager::RemoveResident() {
  bool result = true;
  std::bitset<256> seen;
  for (uint8_t slot = VectorSlots::kLastSlot; slot >= VectorSlots::kFirstSlot; --slot) {
    const VectorSlot& s = slots_.Slot(slot);
    if (s.Active != 1) continue;
    if (GetVectorThroughDos(rt_, s.Vector) != s.NewVector && !seen.test(s.Vector)) result = false;
    seen.set(s.Vector);
  }
  if (!result) return false;
  DisablePopups();
  ManagerInstalled = 0;
  slots_.UnhookAllVectors();
  UnlinkModule();
  for (uint16_t handle = 0; handle < kHandleCount; ++handle) {
    rt_.Dos({.ax = DosRegisters::Function(dos::fn::kClose), .bx = handle});
  }
  const uint16_t psp = rt_.PrefixSeg;
  const uint16_t environment = mem().ReadWord(FarPtr(psp, dos::psp::kEnvironment));
  rt_.Dos({.ax = DosRegisters::Function(dos::fn::kFree), .es = environment});
  rt_.Dos({.ax = DosRegisters::Function(dos::fn::kFree), .es = psp});
  return true;
}

void TsrManager::ManagerExitProc() {
  // The saved link is put back by the exit procedure's own frame (ExitProcedure).
  UnlinkModule();
  DisablePopups();
  if (ResidentFlag == 0) return;
  // The resident copy is ending from inside a popup. Whether or not it could remove
  // itself, the termination goes no further: the interrupted program must not be ended
  // in its place, so it resumes as if the popup had returned. A refused removal leaves
  // the copy resident with its popups disabled.
  RemoveResident();
  if (mem().ReadWord(AbortContextAt() + 4) != resume::kNone) AbortPopup();
}

}  // namespace pc::tsr
