#include "pc/bios/bios.h"

#include <array>
#include <cstring>

#include "pc/bios/bios_data_area.h"
#include "pc/bios/keyboard_services.h"
#include "pc/bios/parameter_tables.h"
#include "pc/bios/video_services.h"
#include "pc/board.h"
#include "pc/devices/pic8259.h"
#include "pc/fault.h"
#include "pc/machine.h"

namespace pc {

namespace {

constexpr uint16_t kVectorCount = 256;
constexpr uint8_t kPicIcw1 = pic::kIcw1 | pic::kIcw1Single | pic::kIcw1NeedsIcw4;
constexpr uint8_t kPicIcw4Intel86 = 0x01;
constexpr uint8_t kPicMaskTimerAndKeyboard = 0xFC;  // IRQ0 and IRQ1 open
constexpr uint8_t kPitChannel0SquareWave = 0x36;    // channel 0, low then high, mode 3
constexpr uint8_t kPitChannel2SquareWave = 0xB6;
constexpr uint16_t kBellDivisor = 0x0533;  // 896 Hz
constexpr PitTicks kBellTime = TicksFromMilliseconds(250);

constexpr uint16_t kEquipmentFloppy = 0x0001;
constexpr uint16_t kEquipmentVideoColor80 = 0x0020;
constexpr uint16_t kEquipmentVideoMono = 0x0030;
constexpr uint8_t kEnhancedKeyboardInstalled = 0x10;

constexpr char kRomDate[] = "12/22/86";

}  // namespace

Bios::Bios(Machine& machine)
    : m_(machine),
      code_(machine, rom::kCodeArea, rom::kCodeAreaSize),
      keyboard_(std::make_unique<KeyboardServices>(machine)),
      video_(std::make_unique<VideoServices>(machine)) {}

Bios::~Bios() = default;

std::unique_ptr<Firmware> MakeFirmware(Machine& machine) {
  return std::make_unique<Bios>(machine);
}

Bios& BiosOf(Machine& machine) {
  auto* bios = dynamic_cast<Bios*>(&machine.firmware());
  if (!bios) Fault("a BIOS service was called on a machine whose ROM is not the BIOS");
  return *bios;
}

// At a restart as at power-on: the ROM's routines are bound anew, the vectors and the
// data area set up again. A warm start (1234h at 0040h:0072h, left there for whoever
// looks) skips the memory test, which this BIOS does not make anyway, so RAM is kept as
// it is in both cases and the flag only stays for programs to read.
void Bios::PowerOnSelfTest() {
  code_.Clear();
  WriteRomIdentification();
  InstallVectors();
  InitDataArea();
  ProgramDevices();
  InitClock(m_);
  video_->InitialModeSet();
}

void Bios::WriteRomIdentification() {
  Memory& mem = m_.memory();
  mem.Poke(rom::kModelByte.Linear(), rom::kModelAt);
  mem.PokeBlock(rom::kDate.Linear(),
                std::span(reinterpret_cast<const uint8_t*>(kRomDate), std::strlen(kRomDate)));
  const char* id = nullptr;
  FarPtr where;
  if (m_.config().rom == RomType::kCompaq) {
    id = "COMPAQ";
    where = rom::kCompaqId;
  } else if (m_.config().rom == RomType::kZenith) {
    id = "Zenith";
    where = rom::kZenithId;
  }
  if (id != nullptr) {
    mem.PokeBlock(where.Linear(), std::span(reinterpret_cast<const uint8_t*>(id), std::strlen(id)));
  }
}

void Bios::InstallVectors() {
  Memory& mem = m_.memory();
  const std::array<uint8_t, 1> iret{opcode::kIret};
  dummy_iret_ = code_.Place(iret);
  // The reset vector jumps to the start-up, which restarts the PC.
  const FarPtr start_up = code_.Bind(
      "start-up", [](Machine&) { throw Restart(); }, NativeReturn::kNone);
  const std::array<uint8_t, 5> reset_jump{opcode::kJmpFar, static_cast<uint8_t>(start_up.offset()),
                                          static_cast<uint8_t>(start_up.offset() >> 8),
                                          static_cast<uint8_t>(start_up.segment()),
                                          static_cast<uint8_t>(start_up.segment() >> 8)};
  mem.PokeBlock(rom::kResetVector.Linear(), reset_jump);
  // Every vector at the dummy IRET, the table written as one block.
  std::array<uint8_t, kVectorCount * kVectorSize> table;
  for (size_t at = 0; at < table.size(); at += kVectorSize) {
    table[at] = static_cast<uint8_t>(dummy_iret_.offset());
    table[at + 1] = static_cast<uint8_t>(dummy_iret_.offset() >> 8);
    table[at + 2] = static_cast<uint8_t>(dummy_iret_.segment());
    table[at + 3] = static_cast<uint8_t>(dummy_iret_.segment() >> 8);
  }
  mem.WriteBlock(VectorAddress(0), table);
  // Table pointers, not code: the fonts' come with the video BIOS.
  for (uint8_t v : {vec::kGraphicsChars, vec::kEgaFont}) {
    mem.WriteFarPtr(VectorAddress(v), FarPtr());
  }
  auto set = [&](uint8_t v, FarPtr at) { mem.WriteFarPtr(VectorAddress(v), at); };
  set(vec::kVideoParams, PlaceVideoParameterTable(code_));
  set(vec::kDisketteParams, PlaceDisketteParameterTable(code_));

  InstallTimerServices(m_, code_);
  keyboard_->Install(code_);
  video_->Install(code_);
  InstallDiskServices(m_, code_);
  print_screen_ = InstallPrintScreen(m_, code_);

  set(vec::kEquipment, code_.Bind("INT 11h equipment", [](Machine& m) {
    m.regs().ax = m.memory().ReadWord(bda::At(bda::kEquipment));
  }));
  set(vec::kMemorySize, code_.Bind("INT 12h memory size", [](Machine& m) {
    m.regs().ax = m.memory().ReadWord(bda::At(bda::kMemorySizeKb));
  }));
  InstallSerialPrinterServices(m_, code_);
  InstallSystemServices(m_, code_);
  InstallClockServices(m_, code_);
  set(vec::kBootstrap,
      code_.Bind(
          "INT 19h bootstrap", [](Machine& m) { BiosOf(m).Bootstrap(); }, NativeReturn::kNone));
  // INT 1Bh (Ctrl-Break) and INT 1Ch (user tick) stay at the dummy IRET.

  // The return stub native callers push: reaching it through Step means that control came
  // back to a native caller that is no longer waiting for it.
  if (return_stub_) m_.natives().Release(*return_stub_);
  return_stub_ = m_.BindNative(
      Cpu::kReturnStub, "return to native caller",
      [](Machine& m) {
        Fault("control returned to a native caller that is no longer waiting; " +
              m.regs().ToString());
      },
      NativeReturn::kNone);
}

void Bios::InitDataArea() {
  Memory& mem = m_.memory();
  const bool mono =
      m_.config().adapter == AdapterType::kMda || m_.config().adapter == AdapterType::kEgaMono;
  mem.WriteWord(bda::At(bda::kEquipment),
                kEquipmentFloppy | (mono ? kEquipmentVideoMono : kEquipmentVideoColor80));
  mem.WriteWord(bda::At(bda::kMemorySizeKb), m_.config().memory_kb);
  mem.WriteByte(bda::At(bda::kBreakFlag), 0);
  mem.WriteByte(bda::At(bda::kKeyboardFlags3), kEnhancedKeyboardInstalled);
  mem.WriteByte(bda::At(bda::kPrintScreenStatus), 0);
  InitSerialPrinterData(m_);
  keyboard_->InitDataArea();
}

void Bios::ProgramDevices() {
  Cpu& cpu = m_.cpu();
  cpu.Out(port::kPicCommand, kPicIcw1);
  cpu.Out(port::kPicData, 0x08);  // ICW2: IRQ0..7 at vectors 08h..0Fh
  cpu.Out(port::kPicData, kPicIcw4Intel86);
  cpu.Out(port::kPicData, kPicMaskTimerAndKeyboard);
  cpu.Out(port::kPitControl, kPitChannel0SquareWave);
  cpu.Out(port::kPitCounter0, 0);  // 0 counts 65536
  cpu.Out(port::kPitCounter0, 0);
}

void Bios::Beep() {
  Beep(kBellDivisor, kBellTime);
}

void Bios::Beep(uint16_t divisor, PitTicks duration) {
  Cpu& cpu = m_.cpu();
  m_.speaker().SetSource(SoundKind::kBeep);
  cpu.Out(port::kPitControl, kPitChannel2SquareWave);
  cpu.Out(port::kPitCounter2, static_cast<uint8_t>(divisor));
  cpu.Out(port::kPitCounter2, static_cast<uint8_t>(divisor >> 8));
  const uint8_t saved = cpu.In(port::kSystemControl);
  cpu.Out(port::kSystemControl, saved | system_control::kTimer2Gate | system_control::kSpeakerData);
  cpu.WaitUntil(m_.now() + duration);
  cpu.Out(port::kSystemControl, saved & static_cast<uint8_t>(~(system_control::kTimer2Gate |
                                                               system_control::kSpeakerData)));
  m_.speaker().SetSource(SoundKind::kTone);
}

void Bios::Bootstrap() {
  Cpu& cpu = m_.cpu();
  cpu.Sti();
  if (m_.config().boot) m_.config().boot(m_);
  // No operating system, or it came back: wait for interrupts for ever.
  cpu.Sti();
  for (;;) cpu.WaitForInterrupt();
}

}  // namespace pc
