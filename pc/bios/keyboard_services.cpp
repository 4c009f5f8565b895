/*
 * Hooks up both keyboard handlers and answers INT 16h from the key ring that the INT 09h side
 * fills. KeyboardCall picks the function by AH: reads wait in WaitForKey and remove a word through
 * TakeKey, checks only look through PeekKey. Both translate the stored word on the way out, so one
 * ring serves the old and the enhanced functions. The helpers for the state bytes are shared with
 * the interrupt side.
 */
#include "pc/bios/keyboard_services.h"

#include "pc/bios/bios.h"
#include "pc/bios/bios_data_area.h"
#include "pc/bios/keyboard_flags.h"
#include "pc/bios/keyboard_translation.h"
#include "pc/machine.h"

namespace pc {

namespace {
// The keyboard's complaint about a full buffer: a short high beep, not the bell.
constexpr uint16_t kFullBufferBeepDivisor = 678;  // about 1760 Hz
constexpr PitTicks kFullBufferBeepTime = TicksFromMilliseconds(62);

constexpr uint8_t kStoredKey = 0x00;
constexpr uint8_t kBufferFull = 0x01;
}  // namespace

KeyboardServices::KeyboardServices(Machine& machine) : m_(machine), buffer_(machine.memory()) {}

void KeyboardServices::Install(CodeArea& code) {
  // Both bindings capture this object's address, so it must stay in place for as long as the
  // handlers can be called.
  const FarPtr irq = code.Bind("INT 09h keyboard", [this](Machine&) { KeyboardIrq(); });
  const FarPtr call = code.Bind("INT 16h keyboard", [this](Machine&) { KeyboardCall(); });
  m_.memory().WriteFarPtr(VectorAddress(vec::kKeyboardIrq), irq);
  m_.memory().WriteFarPtr(VectorAddress(vec::kKeyboard), call);
}

void KeyboardServices::InitDataArea() {
  buffer_.Reset();
  WriteBda(bda::kShiftFlags, 0);
  WriteBda(bda::kShiftFlags2, 0);
  WriteBda(bda::kAltKeypad, 0);
}

void KeyboardServices::FullBufferBeep() {
  BiosOf(m_).Beep(kFullBufferBeepDivisor, kFullBufferBeepTime);
}

uint8_t KeyboardServices::ReadBda(uint16_t offset) {
  return m_.memory().ReadByte(bda::At(offset));
}

void KeyboardServices::WriteBda(uint16_t offset, uint8_t value) {
  m_.memory().WriteByte(bda::At(offset), value);
}

void KeyboardServices::UpdateBda(uint16_t offset, uint8_t set, uint8_t clear) {
  // Clearing comes before setting, so a bit named in both ends up set. For example, 05h with set
  // 02h and clear 01h gives 06h.
  WriteBda(offset, static_cast<uint8_t>((ReadBda(offset) & ~clear) | set));
}

void KeyboardServices::KeyboardCall() {
  Registers& r = m_.regs();
  switch (r.ah()) {
    case keyboard_fn::kReadKey:
    case keyboard_fn::kReadEnhancedKey:
      r.ax = WaitForKey(r.ah() == keyboard_fn::kReadEnhancedKey);
      break;
    case keyboard_fn::kCheckKey:
    case keyboard_fn::kCheckEnhancedKey: {
      const auto key = PeekKey(r.ah() == keyboard_fn::kCheckEnhancedKey);
      if (key) r.ax = *key;
      // Zero set tells the caller that no key waits; AX then keeps its old value.
      m_.cpu().SetCallerFlag(flag::kZero, !key);
      break;
    }
    case keyboard_fn::kShiftFlags:
      r.set_al(ReadBda(bda::kShiftFlags));
      break;
    case keyboard_fn::kStoreKey:
      r.set_al(buffer_.Put(r.cx) ? kStoredKey : kBufferFull);
      break;
    case keyboard_fn::kEnhancedShiftFlags: {
      // AH: left Ctrl, left Alt, right Ctrl, right Alt, then Scroll, Num and Caps Lock
      // held down, and SysReq held down in bit 7.
      constexpr uint8_t kLeftKeys = key_down::kLeftCtrl | key_down::kLeftAlt;
      constexpr uint8_t kRightKeys = keyboard_status::kRightCtrl | keyboard_status::kRightAlt;
      constexpr uint8_t kLocksDown =
          key_down::kScrollLock | key_down::kNumLock | key_down::kCapsLock;
      constexpr uint8_t kSysReqDown = 0x80;
      const uint8_t down = ReadBda(bda::kShiftFlags2);
      const uint8_t status = ReadBda(bda::kKeyboardFlags3);
      // The three masks share no bits, so both bytes merge without shifting. SysReq is 04h in its
      // own byte, the same bit as right Ctrl, and so moves to bit 7: left Ctrl, SysReq and right
      // Ctrl together give 85h.
      uint8_t ah = static_cast<uint8_t>((down & (kLeftKeys | kLocksDown)) | (status & kRightKeys));
      if (down & key_down::kSysReq) ah |= kSysReqDown;
      r.set_al(ReadBda(bda::kShiftFlags));
      r.set_ah(ah);
      break;
    }
    default:
      break;  // functions this BIOS lacks leave every register as it was
  }
}

uint16_t KeyboardServices::WaitForKey(bool enhanced) {
  Cpu& cpu = m_.cpu();
  // INT enters with interrupts off; left so, INT 09h could not store the key this loop waits for.
  cpu.Sti();
  for (;;) {
    if (const auto key = TakeKey(enhanced)) return *key;
    // Another interrupt, such as the timer, may end the wait, so the ring is checked again each
    // time.
    cpu.WaitForInterrupt();
  }
}

std::optional<uint16_t> KeyboardServices::TakeKey(bool enhanced) {
  while (const auto stored = buffer_.Front()) {
    // The word goes before it is translated, so one the older functions may not see is lost and
    // the next is tried.
    buffer_.DropFront();
    if (enhanced) return EnhancedKeyWord(*stored);
    if (const auto key = CompatibleKeyWord(*stored)) return key;
  }
  return std::nullopt;
}

std::optional<uint16_t> KeyboardServices::PeekKey(bool enhanced) {
  while (const auto stored = buffer_.Front()) {
    if (enhanced) return EnhancedKeyWord(*stored);
    if (const auto key = CompatibleKeyWord(*stored)) return key;
    // Only a word hidden from the caller is removed here; left at the front, it would block the
    // visible keys behind it.
    buffer_.DropFront();
  }
  return std::nullopt;
}

}  // namespace pc
