// How a machine is built: chosen once, before power-on.
#pragma once

#include <cstdint>
#include <optional>

#include "pc/clock.h"
#include "pc/cpu/native.h"
#include "pc/video/video_adapter.h"

namespace pc {

enum class RomType : uint8_t { kPlain, kCompaq, kZenith };

struct MachineConfig {
  AdapterType adapter = AdapterType::kVga;
  // The VGA drives an analogue monochrome display: it starts in mode 7, and its BIOS sums
  // the colours it loads to grays.
  bool vga_mono_display = false;
  RomType rom = RomType::kPlain;
  uint16_t memory_kb = 640;
  // The CPU clock: instructions cost 8086 clocks at this rate.
  uint64_t cpu_hz = kDefaultCpuHz;
  // Trace topics (pc/cpu/trace.h) switched on from the start, beside any the environment
  // variable names.
  unsigned trace_topics = 0;
  // The local time the real-time clock shows at power-on; without one it starts at
  // midnight, 1 January 1980, so runs are the same every time.
  std::optional<CalendarTime> clock_start = std::nullopt;
  // How long an INT 13h disk call keeps the BIOS busy (interrupts enabled meanwhile).
  PitTicks disk_call_time = TicksFromMilliseconds(15);
  // A TopView-compatible multitasker answers INT 10h FEh with this shadow segment.
  bool multitasker = false;
  uint16_t shadow_segment = 0;
  // Run by the BIOS bootstrap (INT 19h) on the machine thread; empty means no operating
  // system: the BIOS then waits for interrupts forever.
  NativeFn boot = {};
};

}  // namespace pc
