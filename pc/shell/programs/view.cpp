// VIEW file: a full-screen text viewer. It reads the whole file through DOS first, then draws
// straight into the video memory of the page shown and waits for keys with INT 16h 00h,
// so while it waits DOS is idle (InDOS 0) and only the keyboard BIOS is in use.
//
// Keys: Up and Down move a line, PgUp and PgDn a screenful, Home and End go to the ends,
// Esc quits. The screen and the cursor are put back as they were.
#include <algorithm>
#include <string>
#include <vector>

#include "pc/bios/bios_data_area.h"
#include "pc/memory.h"
#include "pc/shell/display.h"
#include "pc/shell/programs/program_support.h"
#include "pc/shell/programs/z_programs.h"

namespace pc::shell {

namespace {

constexpr uint8_t kReadKey = 0x00;
constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kTab = 0x09;
constexpr uint8_t kEndOfFile = 0x1A;
constexpr int kTabStop = 8;
constexpr uint16_t kHiddenCursor = 0x2000;
constexpr uint8_t kTextAttribute = 0x07;
constexpr uint8_t kStatusAttribute = 0x70;
constexpr uint8_t kFailed = 1;

namespace scan {
constexpr uint8_t kHome = 0x47;
constexpr uint8_t kUp = 0x48;
constexpr uint8_t kPageUp = 0x49;
constexpr uint8_t kEnd = 0x4F;
constexpr uint8_t kDown = 0x50;
constexpr uint8_t kPageDown = 0x51;
}  // namespace scan

std::vector<std::string> SplitLines(const std::vector<uint8_t>& bytes) {
  std::vector<std::string> lines(1);
  for (uint8_t b : bytes) {
    if (b == kEndOfFile) break;
    if (b == '\n') {
      lines.emplace_back();
    } else if (b == kTab) {
      do {
        lines.back().push_back(' ');
      } while (lines.back().size() % kTabStop != 0);
    } else if (b != '\r') {
      lines.back().push_back(static_cast<char>(b));
    }
  }
  if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  return lines;
}

class Viewer {
 public:
  Viewer(DosClient& dos, std::string name, std::vector<std::string> lines, const VideoState& s)
      : dos_(dos), name_(std::move(name)), lines_(std::move(lines)), s_(s) {}

  void Run() {
    const FarPtr screen(s_.TextSegment(), 0);
    const uint32_t bytes = static_cast<uint32_t>(s_.rows) * s_.cols * 2;
    const std::vector<uint8_t> saved = dos_.memory().ReadBytes(screen, bytes);
    const auto [position, shape] = GetCursor(dos_, s_.page);
    SetCursorShape(dos_, kHiddenCursor);
    for (;;) {
      Draw();
      dos_.r().set_ah(kReadKey);
      const uint16_t key = dos_.Int(vec::kKeyboard).ax;
      if (Registers::Lo(key) == kEscape) break;
      Move(Registers::Hi(key));
    }
    dos_.memory().WriteBlock(screen, saved);
    SetCursorShape(dos_, shape);
    SetCursor(dos_, s_.page, Registers::Hi(position), Registers::Lo(position));
  }

 private:
  int TextRows() const { return std::max(1, s_.rows - 1); }
  int LastTop() const { return std::max(0, static_cast<int>(lines_.size()) - TextRows()); }

  void Move(uint8_t scan_code) {
    switch (scan_code) {
      case scan::kUp:
        --top_;
        break;
      case scan::kDown:
        ++top_;
        break;
      case scan::kPageUp:
        top_ -= TextRows();
        break;
      case scan::kPageDown:
        top_ += TextRows();
        break;
      case scan::kHome:
        top_ = 0;
        break;
      case scan::kEnd:
        top_ = LastTop();
        break;
      default:
        break;
    }
    top_ = std::clamp(top_, 0, LastTop());
  }

  void Row(std::vector<uint8_t>& cells, int row, const std::string& text, uint8_t attribute) {
    for (int col = 0; col < s_.cols; ++col) {
      const size_t at = (static_cast<size_t>(row) * s_.cols + col) * 2;
      cells[at] = col < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[col]) : ' ';
      cells[at + 1] = attribute;
    }
  }

  void Draw() {
    std::vector<uint8_t> cells(static_cast<size_t>(s_.rows) * s_.cols * 2);
    for (int row = 0; row < TextRows(); ++row) {
      const size_t line = static_cast<size_t>(top_ + row);
      Row(cells, row, line < lines_.size() ? lines_[line] : "", kTextAttribute);
    }
    const int last = std::min(static_cast<int>(lines_.size()), top_ + TextRows());
    const std::string status = " " + name_ + "   lines " + std::to_string(top_ + 1) + "-" +
                               std::to_string(last) + " of " + std::to_string(lines_.size()) +
                               "   Esc quits";
    Row(cells, s_.rows - 1, status, kStatusAttribute);
    dos_.memory().WriteBlock(FarPtr(s_.TextSegment(), 0), cells);
  }

  DosClient& dos_;
  std::string name_;
  std::vector<std::string> lines_;
  VideoState s_;
  int top_ = 0;
};

void View(dos::Process& p) {
  DosClient dos = ClientFor(p);
  const auto args = UpperArguments(p);
  if (args.empty()) {
    dos.PrintLine("Required parameter missing");
    ExitProgram(dos, kFailed);
  }
  const VideoState s = ReadVideoState(dos);
  if (!IsTextMode(s.mode)) {
    dos.PrintLine("VIEW needs a text mode");
    ExitProgram(dos, kFailed);
  }
  const auto file = dos.Open(args[0], open_mode::kRead);
  if (!file.ok()) {
    dos.PrintLine("File not found - " + args[0]);
    ExitProgram(dos, kFailed);
  }
  // The whole file, however long: it is read a buffer at a time.
  const auto text = ReadToEnd(dos, file.value);
  dos.Close(file.value);
  if (!text.ok()) {
    dos.PrintLine("Read fault reading " + args[0]);
    ExitProgram(dos, kFailed);
  }
  Viewer(dos, args[0], SplitLines(text.value), s).Run();
}

}  // namespace

dos::ProgramInfo ViewProgram() {
  return MakeZProgram("VIEW.COM", View);
}

}  // namespace pc::shell
