// What the manager learns from DOS and the BIOS at start-up, and its two start-up errors.
#include "pc/bios/bios_data_area.h"
#include "pc/cpu/cpu.h"
#include "pc/dos/dos_data_layout.h"
#include "pc/machine.h"
#include "pc/runtime/runtime.h"
#include "tsr/tsr_manager.h"

namespace pc::tsr {

using runtime::DosRegisters;

namespace {
constexpr uint16_t kTestKey = 0xFFFF;
constexpr uint8_t kStoreKey = 0x05;
constexpr uint8_t kCheckEnhanced = 0x11;
constexpr uint8_t kReadEnhanced = 0x10;
constexpr uint8_t kCoprocessorVector = 0x75;

constexpr uint16_t kVersion2 = 0x0200;
constexpr uint16_t kVersion3 = 0x0300;
// Versions are held as major byte, then minor byte, in binary: 3.10 is 030Ah and 3.99 is 0363h.
constexpr uint16_t kVersion3_10 = 0x030A;
constexpr uint16_t kVersion3_99 = 0x0363;
constexpr uint16_t kVersion4 = 0x0400;
constexpr uint16_t kDos300InDosOffset = 0x019C;
constexpr uint16_t kDos300OtherDistance = 0x01AA;

// The vectors whose handlers the manager chains to, in the order of `Previous`.
constexpr uint8_t kPreviousVectors[] = {vec::kNmi,
                                        vec::kPrintScreen,
                                        vec::kTimerIrq,
                                        vec::kKeyboardIrq,
                                        vec::kVideo,
                                        vec::kDisk,
                                        vec::kSerial,
                                        vec::kKeyboard,
                                        vec::kPrinter,
                                        dos::dosvec::kAbsoluteRead,
                                        dos::dosvec::kAbsoluteWrite,
                                        dos::dosvec::kIdle,
                                        kCoprocessorVector};
// This checks the count only. The order must be kept by hand, because PreviousHandler finds an
// entry by its `Previous` value while ProbeDos fills the table by position.
static_assert(std::size(kPreviousVectors) == static_cast<size_t>(Previous::kCount));

// Only the offset changes, modulo 64 KiB; the segment is kept.
FarPtr WithOffsetMinus(FarPtr p, uint16_t distance) {
  return FarPtr(p.segment(), static_cast<uint16_t>(p.offset() - distance));
}
}  // namespace

// Must run before the manager hooks its vectors: the handlers saved here are the ones it chains
// to, and after hooking it would save its own. Returns false only below DOS 2.00, before
// CritErrPtr is assigned, and InstallManager then ends the program.
bool TsrManager::ProbeDos() {
  Cpu& c = cpu();
  Registers& r = c.r;
  Memory& m = mem();
  DosContextActive = 0;
  const DosRegisters dta = rt_.Dos({.ax = DosRegisters::Function(dos::fn::kGetDta)});
  OwnDta = FarPtr(dta.es, dta.bx);
  OwnPsp = rt_.PrefixSeg;

  // The keyboard test: an enhanced BIOS hands back the key just stored through 11h.
  const Registers saved = r;
  r.set_ah(kStoreKey);
  r.cx = kTestKey;
  c.Interrupt(vec::kKeyboard);
  r.set_ah(kCheckEnhanced);
  c.Interrupt(vec::kKeyboard);
  // Function 11h only looks at the key, so 10h must take it out of the buffer, or the next reader
  // would receive it.
  if (r.ax == kTestKey) {
    r.set_ah(kReadEnhanced);
    c.Interrupt(vec::kKeyboard);
    EnhancedKeyboard = 1;
  }
  // The interrupts ran on the live registers, so the caller's values go back.
  r = saved;

  for (size_t i = 0; i < std::size(kPreviousVectors); ++i) {
    m.WriteFarPtr(At(static_cast<uint16_t>(state::kPrevious + i * 4)),
                  GetVectorThroughDos(rt_, kPreviousVectors[i]));
  }
  const DosRegisters version = rt_.Dos({.ax = DosRegisters::Function(dos::fn::kVersion)});
  // DOS returns the major number in AL and the minor in AH. Swapping them lets versions compare as
  // plain numbers: 3.30 arrives as AL=3, AH=30 and becomes 031Eh.
  DosVersion = static_cast<uint16_t>((version.al() << 8) | version.ah());
  const DosRegisters in_dos = rt_.Dos({.ax = DosRegisters::Function(dos::fn::kInDosAddress)});
  InDosPtr = FarPtr(in_dos.es, in_dos.bx);
  const FarPtr in_dos_ptr = InDosPtr;

  if (DosVersion < kVersion2) return false;
  if (DosVersion < kVersion3) {
    Dos3OrLater = 0;
    CritErrPtr = FarPtr(in_dos_ptr.segment(), static_cast<uint16_t>(in_dos_ptr.offset() + 1));
  } else if (DosVersion == kVersion3) {
    // In 3.00 the distance depends on where InDOS lies: at offset 019Ch the byte is at 019Bh,
    // otherwise it is 01AAh lower.
    CritErrPtr = in_dos_ptr.offset() == kDos300InDosOffset
                     ? WithOffsetMinus(in_dos_ptr, 1)
                     : WithOffsetMinus(in_dos_ptr, kDos300OtherDistance);
  } else if ((DosVersion >= kVersion3_10 && DosVersion <= kVersion3_99) ||
             DosVersion >= kVersion4) {
    // DOS 4.00 and later keep the critical-error byte just before InDOS, as 3.10 does.
    CritErrPtr = WithOffsetMinus(in_dos_ptr, 1);
  } else {
    // Reached by 3.01 to 3.09 and by minors above 99. Both pointers then name the same byte, so
    // Dispatch tests InDOS twice.
    CritErrPtr = in_dos_ptr;
  }
  return true;
}

// InstallManager has no return after calling this, so it relies on Halt to end the program, here
// with exit code 1.
void TsrManager::InstallError(bool version) {
  rt_.Output.WriteLn(version ? "Unsupported version of DOS" : "Unable to install TSR manager");
  rt_.Halt(1);
}

}  // namespace pc::tsr
