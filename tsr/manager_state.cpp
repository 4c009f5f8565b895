/*
 * Sets up the block of PC memory that the interrupt handlers share and gives access to parts of
 * it. The constructor allocates the block, ties the named fields to offsets in it, gives it its
 * load values and then binds the handlers. Two helpers serve other parts of the manager: one puts
 * heap pointers in a form that can be compared, the other turns a C++ popup body into a routine
 * that PC code can far-call.
 */
#include "pc/cpu/cpu.h"
#include "pc/dos/dos_program.h"
#include "pc/machine.h"
#include "pc/runtime/runtime.h"
#include "tsr/tsr_manager.h"

namespace pc::tsr {

namespace {
constexpr uint16_t kFarPtrSize = 4;
constexpr uint16_t kSegmentSpan = 0x1000;  // paragraphs in 64 KiB
constexpr uint16_t kRetfImm = 0xCA;
constexpr uint16_t kArgumentBytes = 4;  // the register block's far address
}  // namespace

// An offset of 0 stands for 64 KiB past the segment, so 2000:0000 becomes 3000:0000. Otherwise
// whole paragraphs move into the segment: 2000:0123 becomes 2012:0003. GoResident subtracts two
// such results to get the size of the free list.
FarPtr NormaliseHeapPointer(FarPtr p) {
  if (p.offset() == 0) return FarPtr(static_cast<uint16_t>(p.segment() + kSegmentSpan), 0);
  return FarPtr(static_cast<uint16_t>(p.segment() + p.offset() / 16),
                static_cast<uint16_t>(p.offset() % 16));
}

TsrManager::TsrManager(runtime::Runtime& runtime, VectorSlots& slots)
    : rt_(runtime),
      machine_(runtime.machine()),
      cpu_(machine_.cpu()),
      mem_(machine_.memory()),
      slots_(slots),
      base_(runtime.AllocateStatic(state::kSize)),
      BusyWord(mem(), At(state::kBusyWord)),
      RequestCountdown(mem(), At(state::kRequestCountdown)),
      CountdownStart(mem(), At(state::kCountdownStart)),
      RequestedPopup(mem(), At(state::kRequestedPopup)),
      PopupsEnabled(mem(), At(state::kPopupsEnabled)),
      SwitchDosContext(mem(), At(state::kSwitchDosContext)),
      DosContextActive(mem(), At(state::kDosContextActive)),
      PopupCritErrSeen(mem(), At(state::kPopupCritErrSeen)),
      PopupCritErrCode(mem(), At(state::kPopupCritErrCode)),
      Dos3OrLater(mem(), At(state::kDos3OrLater)),
      EnhancedKeyboard(mem(), At(state::kEnhancedKeyboard)),
      OwnPsp(mem(), At(state::kOwnPsp)),
      InDosPtr(mem(), At(state::kInDosPtr)),
      CritErrPtr(mem(), At(state::kCritErrPtr)),
      OwnDta(mem(), At(state::kOwnDta)),
      ModuleRegistered(mem(), At(state::kModuleRegistered)) {
  ClearState();
  BindHandlers();
}

// The values at load.
void TsrManager::ClearState() {
  // The zero fill covers the whole block, saved vectors and module record included, so the
  // non-zero values must be written after it.
  const std::vector<uint8_t> zeros(state::kSize, 0);
  mem().WriteBlock(base_, zeros);
  CountdownStart = kCountdownTicks;
  Dos3OrLater = 1;
  mem().WriteWord(At(state::kDataSeg), base_.segment());
  mem().WriteBlock(At(state::kSideKickPattern), kSideKickPattern);
}

// Example: k08 has value 2, so its pointer lies at 20h + 2 * 4 = 28h.
FarPtr TsrManager::PreviousHandler(Previous v) const {
  return mem().ReadFarPtr(
      At(static_cast<uint16_t>(state::kPrevious + static_cast<uint8_t>(v) * kFarPtrSize)));
}

FarPtr TsrManager::BindPopupProcedure(std::string name, PopupProcedure body) {
  const FarPtr at = rt_.process().code().Bind(
      std::move(name),
      [body = std::move(body)](Machine& m) {
        // The argument lies above the return address.
        const FarPtr block = m.memory().ReadFarPtr(FarPtr(m.regs().ss, m.regs().sp) + 4);
        body(block);
      },
      NativeReturn::kNone);
  // The procedure releases its argument as it returns: RETF 4 after the stub.
  const FarPtr ret = at + kStubLength;
  // The stub is bound without a return of its own, so execution runs on into these bytes, CA 04
  // 00. They drop 8 bytes in all: the return address and the argument.
  mem().Poke(ret.Linear(), kRetfImm);
  mem().PokeWord((ret + 1).Linear(), kArgumentBytes);
  return at;
}

}  // namespace pc::tsr
