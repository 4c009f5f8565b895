/*
 * Keeps each counter as a divisor and a load time, and works out counts and the speaker level from
 * the clock when asked. A control word sets a channel's mode and byte order and stops it;
 * WriteCounter gathers the divisor, and Loaded starts the count once the value is whole. Channel 0
 * also has a next event time, and Service must be called with the current time to fire it.
 */
#include "pc/devices/pit8253.h"

#include "pc/notes.h"

namespace pc {

namespace {
constexpr int kChannelShift = 6;
constexpr uint8_t kAccessShift = 4;
constexpr uint8_t kAccessMask = 0x03;
constexpr uint8_t kModeMask = 0x07;
constexpr uint8_t kBcd = 0x01;
constexpr uint8_t kModeHardwareOneShot = 1;
constexpr uint8_t kModeHardwareStrobe = 5;
constexpr uint8_t kLastMode = 5;  // 6 and 7 are 2 and 3 again
constexpr uint8_t kModeAlias = 4;
constexpr PitTicks kNever = ~PitTicks{0};
}  // namespace

void Pit8253::Note(const std::string& text) {
  if (notes_ != nullptr) notes_->Note("timer: " + text);
}

void Pit8253::WriteControl(uint8_t value) {
  const int channel = value >> kChannelShift;
  if (channel >= kChannels) {
    Note("the read-back command is an 8254's; this 8253 ignores it");
    return;
  }
  Channel& c = ch_[channel];
  const auto access = static_cast<Access>((value >> kAccessShift) & kAccessMask);
  if (access == Access::kLatch) {
    c.latch = CurrentCount(channel);
    c.latched = true;
    // The next low-then-high read starts with the low byte of the latched count; mode and counting
    // go on undisturbed.
    c.read_next = Byte::kLow;
    return;
  }
  c.access = access;
  c.mode = (value >> 1) & kModeMask;
  // Mode 6 becomes 2 and 7 becomes 3, so later tests need to know only 0 to 5.
  if (c.mode > kLastMode) c.mode -= kModeAlias;
  if (value & kBcd) Note("BCD counting is not modelled; counts are binary");
  if (c.mode == kModeHardwareOneShot || c.mode == kModeHardwareStrobe) {
    Note("modes 1 and 5 start on a gate edge, which is not modelled; they count from the load");
  }
  c.write_next = Byte::kLow;
  // The channel waits for a new count, and a period already running on channel 0 raises no further
  // interrupt.
  c.counting = false;
  if (channel == 0) next_irq_ = kNever;
  if (channel == 2 && on_channel2_) on_channel2_();
}

void Pit8253::WriteCounter(int channel, uint8_t value) {
  Channel& c = ch_[channel];
  switch (c.access) {
    case Access::kLowOnly:
      c.reload = value;
      Loaded(channel);
      break;
    case Access::kHighOnly:
      c.reload = static_cast<uint16_t>(value << 8);
      Loaded(channel);
      break;
    case Access::kLowThenHigh:
    // WriteControl returns before storing kLatch as an access, so this label only completes the
    // switch.
    case Access::kLatch:
      // Writing 9Ch and then 2Eh gives 2E9Ch, a divisor of 11932; counting restarts at the second
      // byte.
      if (c.write_next == Byte::kLow) {
        c.reload = static_cast<uint16_t>((c.reload & 0xFF00) | value);
        c.write_next = Byte::kHigh;
      } else {
        c.reload = static_cast<uint16_t>((c.reload & 0x00FF) | (value << 8));
        c.write_next = Byte::kLow;
        Loaded(channel);
      }
  }
}

void Pit8253::Loaded(int channel) {
  Channel& c = ch_[channel];
  c.counting = true;
  c.load_time = clock_.now();
  if (channel == 0) next_irq_ = c.load_time + c.Period();
  if (channel == 2 && on_channel2_) on_channel2_();
}

uint16_t Pit8253::CurrentCount(int channel) const {
  const Channel& c = ch_[channel];
  if (!c.counting) return c.reload;
  const PitTicks elapsed = clock_.now() - c.load_time;
  const uint32_t period = c.Period();
  if (c.mode == kModeSquareWave) {
    // Mode 3 counts down by two, twice a period.
    const uint32_t half = period / 2 == 0 ? 1 : period / 2;
    return static_cast<uint16_t>(period - 2 * (elapsed % half));
  }
  // A full period of 65536 wraps to 0 in 16 bits.
  return static_cast<uint16_t>(period - elapsed % period);
}

uint8_t Pit8253::ReadCounter(int channel) {
  Channel& c = ch_[channel];
  const uint16_t value = c.latched ? c.latch : CurrentCount(channel);
  bool want_high = c.access == Access::kHighOnly;
  bool done = true;  // the latch holds until the whole count was read
  if (c.access == Access::kLowThenHigh) {
    want_high = c.read_next == Byte::kHigh;
    c.read_next = want_high ? Byte::kLow : Byte::kHigh;
    done = want_high;
  }
  if (c.latched && done) c.latched = false;
  return static_cast<uint8_t>(want_high ? value >> 8 : value);
}

bool Pit8253::Channel2Output() const {
  const Channel& c = ch_[2];
  if (!c.counting || !gate2_) return true;
  const PitTicks elapsed = clock_.now() - c.load_time;
  return (elapsed % c.Period()) < c.Period() / 2;
}

void Pit8253::Service(PitTicks now) {
  while (next_irq_ <= now) {
    const Channel& c = ch_[0];
    if (c.mode == kModeRateGenerator || c.mode == kModeSquareWave) {
      // Advances from the due time, not from now, so the phase holds and a late call fires once
      // for each missed period. Done before the callback, so a listener that reprograms the
      // channel is not overwritten.
      next_irq_ += c.Period();
    } else {
      next_irq_ = kNever;  // one-shot modes fire once per load
    }
    if (on_channel0_) on_channel0_();
  }
}

}  // namespace pc
