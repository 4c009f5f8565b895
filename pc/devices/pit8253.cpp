#include "pc/devices/pit8253.h"

namespace pc {

namespace {
constexpr int kChannelShift = 6;
constexpr uint8_t kAccessShift = 4;
constexpr uint8_t kAccessMask = 0x03;
constexpr uint8_t kModeMask = 0x07;
constexpr uint8_t kAccessLatch = 0;
constexpr uint8_t kAccessLow = 1;
constexpr uint8_t kAccessHigh = 2;
constexpr PitTicks kNever = ~PitTicks{0};
}  // namespace

void Pit8253::WriteControl(uint8_t value) {
  const int channel = value >> kChannelShift;
  if (channel >= kChannels) return;  // read-back command: an 8254 feature
  Channel& c = ch_[channel];
  const uint8_t access = (value >> kAccessShift) & kAccessMask;
  if (access == kAccessLatch) {
    c.latch = CurrentCount(channel);
    c.latched = true;
    c.read_high_next = false;
    return;
  }
  c.access = access;
  c.mode = (value >> 1) & kModeMask;
  if (c.mode > 5) c.mode -= 4;  // modes 6 and 7 are 2 and 3
  c.high_next = false;
  c.counting = false;
  if (channel == 0) next_irq_ = kNever;
  if (channel == 2 && on_channel2_) on_channel2_();
}

void Pit8253::WriteCounter(int channel, uint8_t value) {
  Channel& c = ch_[channel];
  switch (c.access) {
    case kAccessLow:
      c.reload = value;
      Loaded(channel);
      break;
    case kAccessHigh:
      c.reload = static_cast<uint16_t>(value << 8);
      Loaded(channel);
      break;
    default:
      if (!c.high_next) {
        c.reload = static_cast<uint16_t>((c.reload & 0xFF00) | value);
        c.high_next = true;
      } else {
        c.reload = static_cast<uint16_t>((c.reload & 0x00FF) | (value << 8));
        c.high_next = false;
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
  return static_cast<uint16_t>(period - elapsed % period);
}

uint8_t Pit8253::ReadCounter(int channel) {
  Channel& c = ch_[channel];
  const uint16_t value = c.latched ? c.latch : CurrentCount(channel);
  const bool want_high = c.access == kAccessHigh || (c.access != kAccessLow && c.read_high_next);
  if (c.access != kAccessLow && c.access != kAccessHigh) c.read_high_next = !c.read_high_next;
  if (c.latched && (c.access != 3 || !c.read_high_next)) c.latched = false;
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
      next_irq_ += c.Period();
    } else {
      next_irq_ = kNever;  // one-shot modes fire once per load
    }
    if (on_channel0_) on_channel0_();
  }
}

}  // namespace pc
