// PAGE: shows another display page.
//
//   PAGE        tells which page is shown
//   PAGE n      INT 10h 05h with page n (0-7). A page other than 0 that was not shown yet
//               is cleared and gets "Page n" on its top row, with the cursor below it, so
//               that the prompt comes back on the page now shown. A page the mode does not
//               have is refused (exit code 1).
#include <string>
#include <vector>

#include "pc/bios/bios_data_area.h"
#include "pc/memory.h"
#include "pc/shell/display.h"
#include "pc/shell/programs/program_support.h"
#include "pc/shell/programs/z_programs.h"

namespace pc::shell {

namespace {

constexpr uint8_t kSelectPage = 0x05;
constexpr uint32_t kLastPage = 7;
constexpr uint16_t kBlankCell = 0x0720;
constexpr uint8_t kHeadingAttribute = 0x0F;
constexpr uint8_t kFailed = 1;

void WriteHeading(DosClient& dos, const VideoState& s, const std::string& text) {
  std::vector<uint8_t> cells(static_cast<size_t>(s.rows) * s.cols * 2);
  for (size_t i = 0; i < cells.size(); i += 2) {
    cells[i] = static_cast<uint8_t>(kBlankCell);
    cells[i + 1] = static_cast<uint8_t>(kBlankCell >> 8);
  }
  for (size_t i = 0; i < text.size() && i < s.cols; ++i) {
    cells[i * 2] = static_cast<uint8_t>(text[i]);
    cells[i * 2 + 1] = kHeadingAttribute;
  }
  dos.memory().WriteBlock(FarPtr(s.TextSegment(), 0), cells);
}

void Page(dos::Process& p) {
  DosClient dos = ClientFor(p);
  const auto args = UpperArguments(p);
  const VideoState before = ReadVideoState(dos);
  if (args.empty()) {
    dos.PrintLine("Page " + std::to_string(before.page) + " is shown");
    return;
  }
  const auto page = ParseNumber(args[0], kLastPage);
  if (!page || args.size() > 1) {
    dos.PrintLine("Invalid parameter - " + (page ? args[1] : args[0]));
    ExitProgram(dos, kFailed);
  }
  dos.r().ax = static_cast<uint16_t>((kSelectPage << 8) | *page);
  dos.Int(vec::kVideo);
  const VideoState after = ReadVideoState(dos);
  if (after.page != *page) {
    dos.PrintLine("Page " + std::to_string(*page) + " is not available in this mode");
    ExitProgram(dos, kFailed);
  }
  if (*page != 0 && *page != before.page && IsTextMode(after.mode)) {
    WriteHeading(dos, after, "Page " + std::to_string(*page));
    SetCursor(dos, after.page, 1, 0);
  }
}

}  // namespace

dos::ProgramInfo PageProgram() {
  return MakeZProgram("PAGE.COM", Page);
}

}  // namespace pc::shell
