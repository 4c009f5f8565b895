// Running a popup inside the interrupted program: the register block on the interrupted
// stack, the popup's own stack, the program's own DOS context for a popup that uses DOS,
// and the way back, in order or early through AbortPopup.
#include "pc/cpu/cpu.h"
#include "pc/dos/dos_data_layout.h"
#include "pc/machine.h"
#include "pc/runtime/runtime.h"
#include "tsr/tsr_manager.h"

namespace pc::tsr {

using runtime::DosRegisters;

namespace {
constexpr uint16_t kProcedureBelowBlock = 4;  // its far address, just below the block
constexpr uint16_t kArgumentBytes = 4;
constexpr uint8_t kCritErrSet = 0xFF;
constexpr uint8_t kCritErrClear = 0x00;
constexpr uint8_t kAnswerFail = 3;
constexpr uint8_t kAnswerIgnore = 0;
constexpr uint8_t kWriteProtectCode = 0x0D;  // reported for critical-error code 0
constexpr uint8_t kBreakGet = 0x00;
constexpr uint8_t kBreakSet = 0x01;
constexpr uint8_t kCtrlBreakVector = 0x1B;
constexpr uint8_t kCoprocessorVector = 0x75;
constexpr uint16_t kFarPtrSize = 4;
// The vectors a DOS context replaces, in the order they are kept and put back.
constexpr uint8_t kContextVectors[] = {0x02, kCtrlBreakVector, dos::dosvec::kCtrlC,
                                       dos::dosvec::kCriticalError, kCoprocessorVector};
}  // namespace

void TsrManager::SetAbortContext(uint16_t resume_point) {
  const Registers& r = cpu().r;
  const FarPtr ctx = AbortContextAt();
  mem().WriteWord(ctx, r.ss);
  mem().WriteWord(ctx + 2, r.sp);
  mem().WriteWord(ctx + 4, resume_point);
}

void TsrManager::SetCritErrByteUnderDos2(uint8_t value) {
  if (Dos3OrLater == 0) mem().WriteByte(CritErrPtr, value);
}

void TsrManager::StartPopup() {
  Cpu& c = cpu();
  Registers& r = c.r;
  Memory& m = mem();
  RequestCountdown = 0;
  const uint8_t n = RequestedPopup;
  for (const uint16_t word : {r.flags, r.es, r.ds, r.di, r.si, r.bp, r.dx, r.cx, r.bx, r.ax}) {
    c.Push(word);
  }
  const FarPtr block(r.ss, r.sp);
  const FarPtr procedure = m.ReadFarPtr(PopupEntry(n) + popup_entry::kProcedure);
  c.Push(procedure.segment());
  c.Push(procedure.offset());
  const FarPtr stack = m.ReadFarPtr(PopupEntry(n) + popup_entry::kStack);
  r.ss = stack.segment();
  r.sp = stack.offset();
  c.Sti();
  c.Push(block.segment());
  c.Push(block.offset());
  c.Push(static_cast<uint16_t>(n - 1));
  c.Cli();
  const FarPtr ctx = AbortContextAt();
  for (uint16_t i = 0; i < 3; ++i) c.Push(m.ReadWord(ctx + static_cast<uint16_t>(i * 2)));
  c.Push(block.segment());
  c.Push(block.offset());
  if (SwitchDosContext == 1) {
    CallInDosContext();
  } else {
    SetAbortContext(resume::kPlainTail);
    c.Sti();
    CallProcedure(m.ReadFarPtr(
        FarPtr(block.segment(), static_cast<uint16_t>(block.offset() - kProcedureBelowBlock))));
  }
  PlainTail();
}

// The far call of the procedure, and the place AbortPopup comes back to: the stack as
// the abort context names it, less the argument.
bool TsrManager::CallProcedure(FarPtr procedure) {
  Cpu& c = cpu();
  Registers& r = c.r;
  const uint16_t cs = r.cs;
  const uint16_t ip = r.ip;
  const uint16_t ss = r.ss;
  const uint16_t sp = r.sp;
  try {
    c.CallFar(procedure, kArgumentBytes);
    return true;
  } catch (const PopupAbort& abort) {
    if (abort.manager != this || abort.ss != ss || abort.sp != sp) throw;
    r.cs = cs;
    r.ip = ip;
    r.ss = ss;
    r.sp = static_cast<uint16_t>(sp + kArgumentBytes);
    c.Sti();
    return false;
  }
}

void TsrManager::PlainTail() {
  Cpu& c = cpu();
  Registers& r = c.r;
  c.Cli();
  const FarPtr ctx = AbortContextAt();
  for (int i = 2; i >= 0; --i) mem().WriteWord(ctx + static_cast<uint16_t>(i * 2), c.Pop());
  const uint16_t entry_index = c.Pop();
  SetPopupState(static_cast<uint8_t>(entry_index + 1), 0);
  const uint16_t block = c.Pop();
  const uint16_t interrupted_ss = c.Pop();
  r.ss = interrupted_ss;
  r.sp = block;
  r.ax = c.Pop();
  r.bx = c.Pop();
  r.cx = c.Pop();
  r.dx = c.Pop();
  r.bp = c.Pop();
  r.si = c.Pop();
  r.di = c.Pop();
  r.ds = c.Pop();
  r.es = c.Pop();
  r.SetFlags(c.Pop());
}

void TsrManager::CallInDosContext() {
  Cpu& c = cpu();
  Memory& m = mem();
  BusyWord = static_cast<uint16_t>(BusyWord | busy::kDosSwitch);
  DosContextActive = 1;
  c.Sti();
  // The argument (the block's address) is on top of the stack; the procedure lies below
  // the block.
  const FarPtr block = m.ReadFarPtr(c.StackTop());
  const FarPtr procedure = m.ReadFarPtr(
      FarPtr(block.segment(), static_cast<uint16_t>(block.offset() - kProcedureBelowBlock)));
  m.WriteWord(At(state::kSavePlainTail), resume::kPlainTail);
  m.WriteFarPtr(At(state::kSaveProcedure), procedure);

  const DosRegisters brk = rt_.Dos({.ax = DosRegisters::Function(dos::fn::kBreakFlag, kBreakGet)});
  m.WriteByte(At(state::kSaveBreakState), static_cast<uint8_t>(brk.dx));
  rt_.Dos({.ax = DosRegisters::Function(dos::fn::kBreakFlag, kBreakSet), .dx = 0});

  for (size_t i = 0; i < std::size(kContextVectors); ++i) {
    m.WriteFarPtr(At(static_cast<uint16_t>(state::kSaveVectors + i * kFarPtrSize)),
                  GetVectorThroughDos(rt_, kContextVectors[i]));
  }
  SetVectorThroughDos(rt_, kCtrlBreakVector, entries_.null_handler);
  SetVectorThroughDos(rt_, dos::dosvec::kCtrlC, entries_.null_handler);
  SetVectorThroughDos(rt_, dos::dosvec::kCriticalError, entries_.crit_err_recorder);
  SetVectorThroughDos(rt_, 0x02, PreviousHandler(Previous::k02));
  SetVectorThroughDos(rt_, kCoprocessorVector, PreviousHandler(Previous::k75));

  const DosRegisters dta = rt_.Dos({.ax = DosRegisters::Function(dos::fn::kGetDta)});
  m.WriteFarPtr(At(state::kSaveDta), FarPtr(dta.es, dta.bx));
  const FarPtr own_dta = OwnDta;
  rt_.Dos({.ax = DosRegisters::Function(dos::fn::kSetDta),
           .dx = own_dta.offset(),
           .ds = own_dta.segment()});

  // DOS 2.x serves 50h and 51h from inside another call only while it believes a
  // critical error is being handled.
  SetCritErrByteUnderDos2(kCritErrSet);
  const DosRegisters psp = rt_.Dos({.ax = DosRegisters::Function(dos::fn::kGetPsp)});
  m.WriteWord(At(state::kSavePsp), psp.bx);
  rt_.Dos({.ax = DosRegisters::Function(dos::fn::kSetPsp), .bx = OwnPsp});
  SetCritErrByteUnderDos2(kCritErrClear);

  SetAbortContext(resume::kDosTail);
  BusyWord = static_cast<uint16_t>(BusyWord & ~busy::kDosSwitch);
  // AbortPopup resumes at the DOS tail itself, after the bit would have been set.
  if (CallProcedure(procedure)) BusyWord = static_cast<uint16_t>(BusyWord | busy::kDosSwitch);
  DosTail();
}

void TsrManager::DosTail() {
  Memory& m = mem();
  SetCritErrByteUnderDos2(kCritErrSet);
  rt_.Dos({.ax = DosRegisters::Function(dos::fn::kSetPsp), .bx = m.ReadWord(At(state::kSavePsp))});
  SetCritErrByteUnderDos2(kCritErrClear);
  const FarPtr dta = m.ReadFarPtr(At(state::kSaveDta));
  rt_.Dos(
      {.ax = DosRegisters::Function(dos::fn::kSetDta), .dx = dta.offset(), .ds = dta.segment()});
  for (size_t i = 0; i < std::size(kContextVectors); ++i) {
    SetVectorThroughDos(
        rt_, kContextVectors[i],
        m.ReadFarPtr(At(static_cast<uint16_t>(state::kSaveVectors + i * kFarPtrSize))));
  }
  rt_.Dos({.ax = DosRegisters::Function(dos::fn::kBreakFlag, kBreakSet),
           .dx = m.ReadByte(At(state::kSaveBreakState))});
  PopupCritErrSeen = 0;
  DosContextActive = 0;
  BusyWord = static_cast<uint16_t>(BusyWord & ~busy::kDosSwitch);
}

void TsrManager::CritErrRecorder() {
  Registers& r = cpu().r;
  PopupCritErrSeen = 1;
  PopupCritErrCode = Registers::Lo(r.di);
  r.set_al(Dos3OrLater == 1 ? kAnswerFail : kAnswerIgnore);
}

uint16_t TsrManager::PopupIoResult() {
  const uint8_t low = static_cast<uint8_t>(rt_.IoResult());
  uint8_t high = 0;
  if (PopupCritErrSeen == 1) {
    const uint8_t code = PopupCritErrCode;
    high = code != 0 ? code : kWriteProtectCode;
    PopupCritErrCode = 0;
    PopupCritErrSeen = 0;
  }
  return static_cast<uint16_t>((high << 8) | low);
}

void TsrManager::AbortPopup() {
  cpu().Cli();
  const FarPtr ctx = AbortContextAt();
  throw PopupAbort{this, mem().ReadWord(ctx), mem().ReadWord(ctx + 2)};
}

}  // namespace pc::tsr
