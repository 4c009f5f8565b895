// Native routines: C++ functions bound to far addresses in PC memory. The stub at the
// address is 0Fh FFh followed by the routine's 16-bit index. 0Fh is POP CS on the 8086 and
// 0Fh FFh an invalid opcode on every later CPU, so no real program contains it; the
// interpreter takes it as the escape into the routine. The bytes after the stub are
// ordinary return instructions (IRET, RETF, RETF 2) that run when the routine returns
// without sending control elsewhere.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "pc/address.h"
#include "pc/cpu/opcodes.h"

namespace pc {

class Machine;
using NativeFn = std::function<void(Machine&)>;

inline constexpr uint8_t kStubOpcode = 0x0F;
inline constexpr uint8_t kStubOpcode2 = 0xFF;
inline constexpr uint16_t kStubLength = 4;

// How a bound routine's stub ends: the bytes placed after it.
enum class NativeReturn : uint8_t {
  kIret,   // CFh: an interrupt handler
  kRetf,   // CBh: a far procedure
  kRetf2,  // CAh 02h 00h: an interrupt handler that leaves the flags on the stack
  kNone,   // nothing: the routine always sends control elsewhere
};

struct NativeRoutine {
  std::string name;
  NativeFn fn;
  LinearAddress at;       // where its stub was written; a stub found anywhere else is stale
  bool released = false;  // its program's code is gone: the stub faults
  int running = 0;        // calls in progress; the function is kept alive until they end
};

class NativeTable {
 public:
  // Room for the routines a booted PC with a program running usually has, so that binding
  // them grows the index once rather than step by step.
  NativeTable() { by_index_.reserve(kUsualRoutineCount); }
  // Reuses the slot of a released routine when there is one, so that programs can be
  // loaded and ended without limit.
  uint16_t Add(std::string name, NativeFn fn, LinearAddress at = LinearAddress());
  NativeRoutine* Find(uint16_t index) {
    return index < by_index_.size() ? by_index_[index] : nullptr;
  }
  // A call of the routine ended (normally or by an exception passing through it).
  void Finished(uint16_t index) { Finished(*by_index_[index], index); }
  void Finished(NativeRoutine& routine, uint16_t index) {
    if (--routine.running == 0 && routine.released) Recycle(routine, index);
  }
  size_t size() const { return routines_.size(); }
  // Drops a routine whose code is gone (its program ended); its stub then faults. A routine
  // released while it runs (a resident program removing itself) keeps its function until
  // that call has ended, and only then is its slot reused.
  void Release(uint16_t index);

 private:
  static constexpr size_t kUsualRoutineCount = 128;
  // A deque keeps every routine at its place while others are added, so a routine that
  // binds new ones (a program being loaded from inside a DOS call) is never moved under
  // its own feet.
  std::deque<NativeRoutine> routines_;
  // The same routines by index, for the lookup every stub makes.
  std::vector<NativeRoutine*> by_index_;
  std::vector<uint16_t> released_;

  // Frees the slot of a released routine whose last call has ended.
  void Recycle(NativeRoutine& routine, uint16_t index);
};

// A run of PC memory that holds one program's stubs, filled from the bottom.
class CodeArea {
 public:
  CodeArea(Machine& machine, FarPtr base, uint16_t size);

  FarPtr Bind(std::string name, NativeFn fn, NativeReturn ret = NativeReturn::kIret);
  // Raw bytes (a lone IRET, a jump); returns where they were placed.
  FarPtr Place(std::span<const uint8_t> bytes);
  FarPtr base() const { return base_; }
  // Releases every routine bound here, for a program whose memory is freed.
  void ReleaseAll();
  // Releases everything and fills the area from its bottom again (the ROM at a restart).
  void Clear() {
    ReleaseAll();
    used_ = 0;
  }
  uint16_t used() const { return used_; }

 private:
  FarPtr Reserve(uint16_t length);

  Machine& machine_;
  FarPtr base_;
  uint16_t size_;
  uint16_t used_ = 0;
  std::vector<uint16_t> bound_;
};

}  // namespace pc
