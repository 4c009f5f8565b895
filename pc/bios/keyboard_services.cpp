#include "pc/bios/keyboard_services.h"

#include "pc/bios/bios_data_area.h"
#include "pc/board.h"
#include "pc/devices/pic8259.h"
#include "pc/machine.h"

namespace pc {

void KeyboardServices::Install(CodeArea& code) {
  const FarPtr irq = code.Bind("INT 09h keyboard", [this](Machine&) { KeyboardIrq(); });
  const FarPtr call = code.Bind("INT 16h keyboard", [this](Machine&) { KeyboardCall(); });
  m_.memory().WriteFarPtr(FarPtr(0, vec::kKeyboardIrq * 4), irq);
  m_.memory().WriteFarPtr(FarPtr(0, vec::kKeyboard * 4), call);
}

void KeyboardServices::InitDataArea() {
  Memory& mem = m_.memory();
  mem.WriteWord(bda::At(bda::kKeyboardHead), bda::kKeyboardBuffer);
  mem.WriteWord(bda::At(bda::kKeyboardTail), bda::kKeyboardBuffer);
  mem.WriteWord(bda::At(bda::kKeyboardBufferStart), bda::kKeyboardBuffer);
  mem.WriteWord(bda::At(bda::kKeyboardBufferLimit), bda::kKeyboardBufferEnd);
  mem.WriteByte(bda::At(bda::kShiftFlags), 0);
  mem.WriteByte(bda::At(bda::kShiftFlags2), 0);
}

bool KeyboardServices::StoreKey(uint16_t) { return false; }

void KeyboardServices::KeyboardIrq() {
  Cpu& cpu = m_.cpu();
  cpu.In(port::kKeyboardData);
  cpu.Out(port::kPicCommand, pic::kEoi);
}

void KeyboardServices::KeyboardCall() {}

}  // namespace pc
