#include "pc/machine.h"

#include <algorithm>
#include <array>

#include "pc/board.h"
#include "pc/fault.h"

namespace pc {

namespace {
constexpr PitTicks kNever = ~PitTicks{0};
constexpr uint32_t kConventionalTop = 0xA0000;
constexpr uint32_t kVideoWindow = uint32_t{video_memory::kGraphicsSegment} << 4;
constexpr uint32_t kVideoWindowSize = 0x20000;
constexpr uint32_t kGraphicsWindowSize = 0x10000;
constexpr uint32_t kMonoText = uint32_t{video_memory::kMonoTextSegment} << 4;
constexpr uint32_t kColorText = uint32_t{video_memory::kColorTextSegment} << 4;
constexpr uint32_t kMonoTextSize = 0x1000;
constexpr uint32_t kColorWindowSize = 0x8000;
constexpr uint32_t kSystemRom = 0xF0000;
constexpr uint32_t kSystemRomSize = 0x10000;
constexpr FarPtr kBiosStack{0x0030, 0x0100};
}  // namespace

Machine::Machine(MachineConfig config, FirmwareMaker make_firmware)
    : config_(std::move(config)),
      memory_(clock_),
      cpu_(*this),
      pit_(clock_),
      keyboard_(clock_),
      speaker_(clock_),
      rtc_(clock_),
      video_(config_.adapter, clock_, memory_),
      firmware_(make_firmware(*this)) {
  clock_.SetCpuHz(config_.cpu_hz);
  cpu_.trace().Enable(cpu_.trace().topics() | config_.trace_topics);
  WireBoard(*this);
  // The battery kept the clock running before the machine was switched on.
  rtc_.Start(config_.clock_start.value_or(CalendarTime{}));
}

Machine::~Machine() = default;

uint16_t Machine::BindNative(FarPtr at, std::string name, NativeFn fn, NativeReturn ret) {
  const uint16_t index = natives_.Add(std::move(name), std::move(fn), at.Linear());
  std::array<uint8_t, kStubLength + 3> bytes{kStubOpcode, kStubOpcode2, static_cast<uint8_t>(index),
                                             static_cast<uint8_t>(index >> 8)};
  size_t length = kStubLength;
  switch (ret) {
    case NativeReturn::kIret:
      bytes[length++] = opcode::kIret;
      break;
    case NativeReturn::kRetf:
      bytes[length++] = opcode::kRetf;
      break;
    case NativeReturn::kRetf2:
      bytes[length++] = opcode::kRetfImm;
      bytes[length++] = 2;
      bytes[length++] = 0;
      break;
    case NativeReturn::kNone:
      break;
  }
  memory_.PokeBlock(at.Linear(), std::span(bytes.data(), length));
  return index;
}

void Machine::PowerOnReset() {
  const uint32_t ram_top = std::min<uint32_t>(uint32_t{config_.memory_kb} * 1024, kConventionalTop);
  memory_.SetKind(LinearAddress(0), kAddressSpaceSize, PageKind::kUnmapped);
  memory_.SetKind(LinearAddress(0), ram_top, PageKind::kRam);
  memory_.SetKind(LinearAddress(kSystemRom), kSystemRomSize, PageKind::kRom);
  // The adapter's memory: only what the card has answers on the bus.
  switch (config_.adapter) {
    case AdapterType::kMda:
      memory_.SetKind(LinearAddress(kMonoText), kMonoTextSize, PageKind::kVideo);
      break;
    case AdapterType::kCga:
      memory_.SetKind(LinearAddress(kColorText), video_.MemorySize(), PageKind::kVideo);
      break;
    case AdapterType::kMcga:
      memory_.SetKind(LinearAddress(kVideoWindow), kGraphicsWindowSize, PageKind::kRam);
      memory_.SetKind(LinearAddress(kColorText), kColorWindowSize, PageKind::kVideo);
      break;
    default:
      memory_.SetKind(LinearAddress(kVideoWindow), kGraphicsWindowSize, PageKind::kRam);
      memory_.SetKind(LinearAddress(kMonoText), kVideoWindowSize - kGraphicsWindowSize,
                      PageKind::kVideo);
  }
  cpu_.r = Registers{};
  cpu_.r.cs = rom::kResetVector.segment();
  cpu_.r.ip = rom::kResetVector.offset();
  cpu_.r.ss = kBiosStack.segment();
  cpu_.r.sp = kBiosStack.offset();
  firmware_->PowerOnSelfTest();
  cpu_.Sti();
  Reschedule();
}

// A restart runs the reset and the self test again with memory as it is (a warm start
// keeps RAM; the BIOS sets up its vectors and data anew) and boots again. The operating
// system of the run before stays until the bootstrap replaces it, so the new one can take
// over what a restart keeps (DOS: the date and time); nothing can reach it meanwhile, as
// the self test has put every vector back to the ROM.
void Machine::Boot() {
  for (;;) {
    try {
      cpu_.Interrupt(rom::kBootstrapVector);
      return;
    } catch (const Restart&) {
      if (os_) os_->OnRestart();
      PowerOnReset();
    }
  }
}

void Machine::Reschedule() {
  next_event_ = std::min({pit_.NextEvent(), keyboard_.NextEvent(), pause_at_, time_limit_});
}

void Machine::ServiceEvents() {
  const PitTicks t = clock_.now();
  if (t >= time_limit_) {
    time_limit_ = kNever;
    Reschedule();
    Fault("virtual time limit reached at " + std::to_string(t) + " ticks; " + cpu_.r.ToString());
  }
  pit_.Service(t);
  keyboard_.Service(t);
  if (t >= pause_at_) {
    pause_at_ = kNever;
    Reschedule();
    if (pause_hook_) {
      auto hook = pause_hook_;  // the hook may replace itself
      hook();
    }
  }
  Reschedule();
}

void Machine::SetPausePoint(PitTicks when, std::function<void()> hook) {
  pause_at_ = when;
  pause_hook_ = std::move(hook);
  Reschedule();
}

void Machine::ClearPausePoint() {
  pause_at_ = kNever;
  pause_hook_ = nullptr;
  Reschedule();
}

void Machine::SetTimeLimit(PitTicks when) {
  time_limit_ = when;
  Reschedule();
}

}  // namespace pc
