// INT 09h: one scan code from the keyboard interface per interrupt. Shift and lock keys
// change the state bytes at 0040h:0017h, 0018h and 0096h; other make codes become key
// words through the translation tables; Ctrl-Break, Print Screen and Alt + keypad entry
// are handled on the way. Break codes of ordinary keys are ignored.
#include "pc/bios/bios_data_area.h"
#include "pc/bios/keyboard_flags.h"
#include "pc/bios/keyboard_services.h"
#include "pc/bios/keyboard_translation.h"
#include "pc/board.h"
#include "pc/devices/pic8259.h"
#include "pc/firmware.h"
#include "pc/machine.h"

namespace pc {

namespace {
constexpr uint8_t kDecimalBase = 10;
}

void KeyboardServices::KeyboardIrq() {
  Cpu& cpu = m_.cpu();
  const uint8_t code = cpu.In(port::kKeyboardData);
  // The PC/XT's acknowledge pulse, right after the read so that it can only ever clear
  // the byte just taken.
  const uint8_t control = cpu.In(port::kSystemControl);
  cpu.Out(port::kSystemControl, control | system_control::kKeyboardAck);
  cpu.Out(port::kSystemControl, control);

  bool eoi_sent = false;
  HandleCode(code, eoi_sent);
  EndOfInterrupt(eoi_sent);
}

void KeyboardServices::EndOfInterrupt(bool& eoi_sent) {
  if (eoi_sent) return;
  m_.cpu().Out(port::kPicCommand, pic::kEoi);
  eoi_sent = true;
}

void KeyboardServices::HandleCode(uint8_t code, bool& eoi_sent) {
  switch (code) {
    case scan::kExtendedPrefix:
      UpdateBda(bda::kKeyboardFlags3, keyboard_status::kE0Prefix, keyboard_status::kE1Prefix);
      return;
    case scan::kPausePrefix:
      UpdateBda(bda::kKeyboardFlags3, keyboard_status::kE1Prefix, keyboard_status::kE0Prefix);
      return;
    case scan::kOverrun:
    case scan::kOverrunSet1:
    case scan::kAcknowledge:
    case scan::kResend:
      return;
    default:
      break;
  }
  const uint8_t status = ReadBda(bda::kKeyboardFlags3);
  const bool extended = status & keyboard_status::kE0Prefix;
  const uint8_t scan_code = code & scan::kCodeMask;
  const bool release = code & scan::kReleaseBit;
  if (status & keyboard_status::kE1Prefix) {
    // Pause sends E1h 1Dh 45h E1h 9Dh C5h; the Ctrl code inside is not the Ctrl key. This
    // BIOS does not stop the machine for Pause.
    if (scan_code != scan::kLeftCtrl) {
      UpdateBda(bda::kKeyboardFlags3, 0, keyboard_status::kE1Prefix);
    }
    return;
  }
  UpdateBda(bda::kKeyboardFlags3, 0, keyboard_status::kE0Prefix);
  // The enhanced keyboard wraps its grey keys in E0h-prefixed Shift codes of its own,
  // which are not the Shift keys.
  if (extended && (scan_code == scan::kLeftShift || scan_code == scan::kRightShift)) return;
  if (HandleShiftKey(scan_code, extended, release)) {
    if (release && scan_code == scan::kLeftAlt && !(ReadBda(bda::kShiftFlags) & shift_flag::kAlt)) {
      ReleaseAlt(eoi_sent);
    }
    return;
  }
  if (release) return;
  HandleMake(scan_code, extended, eoi_sent);
}

bool KeyboardServices::HandleShiftKey(uint8_t scan_code, bool extended, bool release) {
  const uint8_t shift = ReadBda(bda::kShiftFlags);
  const auto press = [&](uint8_t shift_bit) {
    UpdateBda(bda::kShiftFlags, release ? 0 : shift_bit, release ? shift_bit : 0);
  };
  // Lock keys toggle on their first make only; a held key repeats without effect.
  const auto toggle = [&](uint8_t down_bit, uint8_t shift_bit) {
    if (release) {
      UpdateBda(bda::kShiftFlags2, 0, down_bit);
    } else if (!(ReadBda(bda::kShiftFlags2) & down_bit)) {
      UpdateBda(bda::kShiftFlags2, down_bit, 0);
      WriteBda(bda::kShiftFlags, shift ^ shift_bit);
    }
  };
  // Ctrl and Alt have a left and a right key behind one shift bit.
  const auto press_pair = [&](uint16_t own_offset, uint8_t own_bit, uint16_t other_offset,
                              uint8_t other_bit, uint8_t shift_bit) {
    UpdateBda(own_offset, release ? 0 : own_bit, release ? own_bit : 0);
    const bool other_down = ReadBda(other_offset) & other_bit;
    if (!release || !other_down) press(shift_bit);
  };

  switch (scan_code) {
    case scan::kLeftShift:
      press(shift_flag::kLeftShift);
      return true;
    case scan::kRightShift:
      press(shift_flag::kRightShift);
      return true;
    case scan::kLeftCtrl:
      if (extended) {
        press_pair(bda::kKeyboardFlags3, keyboard_status::kRightCtrl, bda::kShiftFlags2,
                   key_down::kLeftCtrl, shift_flag::kCtrl);
      } else {
        press_pair(bda::kShiftFlags2, key_down::kLeftCtrl, bda::kKeyboardFlags3,
                   keyboard_status::kRightCtrl, shift_flag::kCtrl);
      }
      return true;
    case scan::kLeftAlt:
      if (extended) {
        press_pair(bda::kKeyboardFlags3, keyboard_status::kRightAlt, bda::kShiftFlags2,
                   key_down::kLeftAlt, shift_flag::kAlt);
      } else {
        press_pair(bda::kShiftFlags2, key_down::kLeftAlt, bda::kKeyboardFlags3,
                   keyboard_status::kRightAlt, shift_flag::kAlt);
      }
      return true;
    case scan::kCapsLock:
      toggle(key_down::kCapsLock, shift_flag::kCapsLock);
      return true;
    case scan::kNumLock:
      // Ctrl + Num Lock is the old keyboard's Pause, which this BIOS ignores.
      if (!(shift & shift_flag::kCtrl) || release) toggle(key_down::kNumLock, shift_flag::kNumLock);
      return true;
    case scan::kScrollLock:
      if (extended) return release;  // the Break key: a make is handled with the other keys
      if ((shift & shift_flag::kCtrl) && !release) return false;  // Ctrl-Break
      toggle(key_down::kScrollLock, shift_flag::kScrollLock);
      return true;
    case scan::kInsert: {
      if (release) {
        UpdateBda(bda::kShiftFlags2, 0, key_down::kInsert);
        return true;
      }
      // Ins is a toggle only when it acts as Ins: not under Ctrl or Alt, and the keypad's
      // 0 not while it types a digit.
      if (shift & (shift_flag::kCtrl | shift_flag::kAlt)) return false;
      const bool digit = !extended && (((shift & shift_flag::kNumLock) != 0) !=
                                       ((shift & shift_flag::kEitherShift) != 0));
      if (digit) return false;
      if (ReadBda(bda::kShiftFlags2) & key_down::kInsert) return true;  // held: no repeat
      UpdateBda(bda::kShiftFlags2, key_down::kInsert, 0);
      WriteBda(bda::kShiftFlags, shift ^ shift_flag::kInsert);
      return false;  // and it stores its key word as well
    }
    default:
      return false;
  }
}

void KeyboardServices::ReleaseAlt(bool& eoi_sent) {
  // Alt + keypad digits typed a character code; it is delivered when Alt comes up.
  const uint8_t ch = ReadBda(bda::kAltKeypad);
  if (ch == 0) return;
  WriteBda(bda::kAltKeypad, 0);
  StoreFromInterrupt(ch, eoi_sent);
}

void KeyboardServices::HandleMake(uint8_t scan_code, bool extended, bool& eoi_sent) {
  const uint8_t shift = ReadBda(bda::kShiftFlags);
  const bool ctrl = shift & shift_flag::kCtrl;
  const bool alt = shift & shift_flag::kAlt;

  if (scan_code == scan::kScrollLock && ctrl) {
    CtrlBreak(eoi_sent);
    return;
  }
  if (scan_code == scan::kKeypadStar) {
    const bool old_keyboard = !(ReadBda(bda::kKeyboardFlags3) & keyboard_status::kEnhanced);
    const bool print_key = extended || (old_keyboard && (shift & shift_flag::kEitherShift));
    if (print_key && alt) return;  // SysReq, which nothing here serves
    if (print_key && ctrl) {
      StoreFromInterrupt(key_word::kCtrlPrintScreen, eoi_sent);
      return;
    }
    if (print_key) {
      PrintScreen(eoi_sent);
      return;
    }
  }
  if (scan_code == scan::kDelete && ctrl && alt) {
    // The reset keys: a warm start, through the reset vector as the PC's BIOS jumps there.
    m_.memory().WriteWord(bda::At(bda::kResetFlag), bda::kWarmStartFlag);
    m_.cpu().JumpFar(rom::kResetVector);
    return;
  }
  if (alt) {
    if (!extended) {
      if (const auto digit = KeypadDigit(scan_code)) {
        WriteBda(bda::kAltKeypad,
                 static_cast<uint8_t>(ReadBda(bda::kAltKeypad) * kDecimalBase + *digit));
        return;
      }
    }
    WriteBda(bda::kAltKeypad, 0);
  }
  if (const auto word = TranslateMakeCode(scan_code, extended, shift)) {
    StoreFromInterrupt(*word, eoi_sent);
  }
}

void KeyboardServices::CtrlBreak(bool& eoi_sent) {
  buffer_.Clear();
  UpdateBda(bda::kBreakFlag, break_flag::kCtrlBreak, 0);
  m_.cpu().Interrupt(vec::kCtrlBreak);
  StoreFromInterrupt(kCtrlBreakKeyWord, eoi_sent);
}

void KeyboardServices::PrintScreen(bool& eoi_sent) {
  // Printing takes long with interrupts enabled: let the controller pass them first.
  EndOfInterrupt(eoi_sent);
  m_.cpu().Interrupt(vec::kPrintScreen);
}

void KeyboardServices::StoreFromInterrupt(uint16_t key_word, bool& eoi_sent) {
  if (buffer_.Put(key_word)) return;
  // The key is lost. The beep takes a while; the controller need not wait for it.
  EndOfInterrupt(eoi_sent);
  FullBufferBeep();
}

}  // namespace pc
