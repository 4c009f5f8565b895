// INT 05h: prints the active text page to the printer log, one line per row, with the
// status byte at 0050h:0000h saying that a print is in progress. Printing takes time with
// interrupts enabled, as a real printer port does.
#include <string>

#include "pc/bios/bios.h"
#include "pc/bios/bios_data_area.h"
#include "pc/bios/video_modes.h"
#include "pc/machine.h"

namespace pc {

namespace {
constexpr uint8_t kIdle = 0x00;
constexpr uint8_t kInProgress = 0x01;
constexpr PitTicks kTimePerCharacter = TicksFromMicroseconds(200);
}  // namespace

FarPtr InstallPrintScreen(Machine& m, CodeArea& code) {
  const FarPtr handler = code.Bind("INT 05h print screen", [](Machine& m) {
    Memory& mem = m.memory();
    Cpu& cpu = m.cpu();
    const FarPtr status = bda::At(bda::kPrintScreenStatus);
    if (mem.ReadByte(status) == kInProgress) return;
    mem.WriteByte(status, kInProgress);
    cpu.Sti();
    const uint8_t mode = mem.ReadByte(bda::At(bda::kVideoMode));
    const int cols = mem.ReadWord(bda::At(bda::kColumns));
    const uint8_t last_row = mem.ReadByte(bda::At(bda::kRowsMinusOne));
    const int rows = last_row == 0 ? 25 : last_row + 1;
    const uint16_t segment =
        mode == video::kMonoTextMode ? video::kMonoTextSegment : video::kColorTextSegment;
    const uint16_t page_offset = mem.ReadWord(bda::At(bda::kPageOffset));
    for (int row = 0; row < rows; ++row) {
      std::string line;
      for (int col = 0; col < cols; ++col) {
        const auto offset = static_cast<uint16_t>(page_offset + (row * cols + col) * 2);
        line.push_back(static_cast<char>(mem.ReadByte(FarPtr(segment, offset))));
      }
      while (!line.empty() && (line.back() == ' ' || line.back() == '\0')) line.pop_back();
      BiosOf(m).printer_log().push_back(line);
      cpu.WaitUntil(m.now() + kTimePerCharacter * static_cast<PitTicks>(cols));
    }
    cpu.Cli();
    mem.WriteByte(status, kIdle);
  });
  m.memory().WriteFarPtr(VectorAddress(vec::kPrintScreen), handler);
  return handler;
}

}  // namespace pc
