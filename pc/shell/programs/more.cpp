// MORE: shows its standard input a screenful at a time.
//
//   command | MORE     or     MORE < file
//
// After each screenful less one row it writes "-- More --" and waits for a key through the
// keyboard BIOS (standard input is the text, not the keyboard). Lines longer than the
// screen count as the rows they take; tabs go to the next multiple of eight.
#include <algorithm>
#include <string>

#include "pc/bios/bios_data_area.h"
#include "pc/shell/display.h"
#include "pc/shell/programs/program_support.h"
#include "pc/shell/programs/z_programs.h"

namespace pc::shell {

namespace {

constexpr uint8_t kReadKey = 0x00;
constexpr uint8_t kCtrlC = 0x03;
constexpr uint8_t kTab = 0x09;
constexpr int kTabStop = 8;
constexpr uint8_t kFailed = 1;

int RowsTaken(const std::string& line, int cols) {
  int width = 0;
  for (char c : line) width = c == kTab ? (width / kTabStop + 1) * kTabStop : width + 1;
  return width == 0 ? 1 : (width + cols - 1) / cols;
}

void More(dos::Process& p) {
  DosClient dos = ClientFor(p);
  const auto input = ReadToEnd(dos, handle::kStdin);
  if (!input.ok()) ExitProgram(dos, kFailed);
  const VideoState s = ReadVideoState(dos);
  const int page_rows = std::max(1, s.rows - 1);
  int used = 0;
  for (const std::string& line : TextLines(input.value)) {
    const int rows = RowsTaken(line, s.cols);
    if (used > 0 && used + rows > page_rows) {
      dos.Print("-- More --");
      dos.r().set_ah(kReadKey);
      const uint8_t key = Registers::Lo(dos.Int(vec::kKeyboard).ax);
      dos.Print("\r\n");
      if (key == kCtrlC) {
        dos.Print("^C\r\n");
        ExitProgram(dos, kFailed);
      }
      used = 0;
    }
    dos.PrintLine(line);
    used += rows;
  }
}

}  // namespace

dos::ProgramInfo MoreProgram() {
  return MakeZProgram("MORE.COM", More);
}

}  // namespace pc::shell
