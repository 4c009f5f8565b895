// MODE: the display's mode and rows.
//
//   MODE                      the current mode, columns, rows and page
//   MODE CO80 | CO40 | BW80 | BW40 | MONO     INT 10h 00h with mode 3, 1, 2, 0 or 7
//   MODE 80 | 40              80 or 40 columns, colour or black and white as now
//   MODE CON LINES=25|43|50 [COLS=40|80]     the mode again with that many rows; COLS
//                             alone keeps the rows
//   MODE 25 | 43 | 50         the same as MODE CON LINES=n
//   MODE CO80,43 (any display above, then 25, 43 or 50)   the mode and the rows at once
//
// 43 rows are the 8x8 font (INT 10h 1112h) on 350 lines, 50 rows the same font on 400
// lines. The EGA has 350 lines only, so 43 rows; the VGA chooses its lines before the mode
// set (INT 10h 12h BL = 30h), so both, and any other mode set puts it back to 400 lines.
// The MDA, CGA and MCGA keep 25 rows. The row counts came with DOS 4.0; before it they are
// invalid parameters. A mode or row count the display lacks is refused with
// "Function not supported on this computer" and exit code 1, before anything on the
// screen changes.
#include <string>

#include "pc/bios/bios_data_area.h"
#include "pc/bios/video_services.h"
#include "pc/shell/display.h"
#include "pc/shell/programs/program_support.h"
#include "pc/shell/programs/z_programs.h"

namespace pc::shell {

namespace {

constexpr uint8_t kBw40 = 0x00;
constexpr uint8_t kCo40 = 0x01;
constexpr uint8_t kBw80 = 0x02;
constexpr uint8_t kCo80 = 0x03;
constexpr uint16_t kLoad8x8Font = 0x1112;
constexpr uint8_t kFontBlock0 = 0x00;
constexpr uint8_t kSelectScanLines = 0x30;  // BL of INT 10h 12h
constexpr uint8_t kLines350 = 0x01;
constexpr uint8_t kLines400 = 0x02;
constexpr uint8_t kDosWithRows = 4;
constexpr uint32_t kRows25 = 25;
constexpr uint32_t kRows43 = 43;
constexpr uint32_t kRows50 = 50;
constexpr uint32_t kMaxNumber = 0xFFFF;
constexpr uint32_t kCols40 = 40;
constexpr uint32_t kCols80 = 80;
constexpr uint8_t kFailed = 1;

struct Request {
  std::optional<uint8_t> mode;
  std::optional<uint32_t> rows;
  std::string what;  // as the user named it, for messages
};

bool IsRowCount(const std::string& word) {
  return word == "25" || word == "43" || word == "50";
}

bool IsBlackAndWhite(uint8_t mode) {
  return mode == kBw40 || mode == kBw80;
}

class Mode {
 public:
  explicit Mode(dos::Process& p) : dos_(ClientFor(p)), args_(UpperArguments(p)) {}

  void Run() {
    const VideoState now = ReadVideoState(dos_);
    if (args_.empty()) {
      ShowState(now);
      return;
    }
    const auto request = Parse(now);
    if (!request) ExitProgram(dos_, kFailed);
    const DisplayKind kind = DetectDisplay(dos_);
    uint8_t mode = request->mode.value_or(now.mode);
    if (!IsTextMode(mode))
      mode =
          kind == DisplayKind::kMonochrome || kind == DisplayKind::kEgaMono ? kMonoTextMode : kCo80;
    if (!DisplayHasMode(kind, mode)) Refuse(request->what);
    const uint32_t rows = request->rows.value_or(kRows25);
    const bool ega = kind == DisplayKind::kEgaColor || kind == DisplayKind::kEgaMono;
    const bool vga = kind == DisplayKind::kVga;
    const bool fits =
        rows == kRows25 || (rows == kRows43 && (ega || vga)) || (rows == kRows50 && vga);
    if (!fits) Refuse(request->what);
    if (vga) {
      dos_.r().set_ah(video_function::kAlternateSelect);
      dos_.r().set_al(rows == kRows43 ? kLines350 : kLines400);
      dos_.r().set_bl(kSelectScanLines);
      dos_.Int(vec::kVideo);
    }
    SetVideoMode(dos_, mode);
    if (rows != kRows25) {
      dos_.r().ax = kLoad8x8Font;
      dos_.r().set_bl(kFontBlock0);
      dos_.Int(vec::kVideo);
    }
  }

 private:
  void ShowState(const VideoState& s) {
    dos_.PrintLine("Video mode " + std::to_string(s.mode) + ", " + std::to_string(s.cols) +
                   " columns, " + std::to_string(s.rows) + " lines, page " +
                   std::to_string(s.page));
  }

  [[noreturn]] void Refuse(const std::string& what) {
    dos_.PrintLine("Function not supported on this computer - " + what);
    ExitProgram(dos_, kFailed);
  }

  // A row count given before DOS 4.0, which had none.
  void RowsKnown(const std::string& word) {
    if ((dos_.Version() >> 8) < kDosWithRows) Invalid(word);
  }

  [[noreturn]] void Invalid(const std::string& word) {
    dos_.PrintLine("Invalid parameter - " + word);
    ExitProgram(dos_, kFailed);
  }

  std::optional<Request> Parse(const VideoState& now) {
    Request q;
    const std::string& first = args_[0];
    q.what = first;
    if (first == "CO80") q.mode = kCo80;
    if (first == "CO40") q.mode = kCo40;
    if (first == "BW80") q.mode = kBw80;
    if (first == "BW40") q.mode = kBw40;
    if (first == "MONO") q.mode = kMonoTextMode;
    if (first == "80") q.mode = IsBlackAndWhite(now.mode) ? kBw80 : kCo80;
    if (first == "40") q.mode = IsBlackAndWhite(now.mode) ? kBw40 : kCo40;
    if (IsRowCount(first)) {
      RowsKnown(first);
      q.rows = ParseNumber(first, kMaxNumber);
    }
    if (q.mode || q.rows) {
      if (q.mode && args_.size() == 2 && IsRowCount(args_[1])) {
        RowsKnown(args_[1]);
        q.rows = ParseNumber(args_[1], kMaxNumber);
        q.what = first + "," + args_[1];
        return q;
      }
      if (args_.size() > 1) Invalid(args_[1]);
      return q;
    }
    if (first != "CON" && first != "CON:") Invalid(first);
    bool rows_given = false;
    // CON LINES=n COLS=n: the '=' separates words like a blank.
    for (size_t i = 1; i < args_.size(); i += 2) {
      const std::string& key = args_[i];
      if ((key != "LINES" && key != "COLS") || i + 1 >= args_.size()) Invalid(key);
      const auto value = ParseNumber(args_[i + 1], kMaxNumber);
      if (!value) Invalid(key + "=" + args_[i + 1]);
      if (key == "LINES") {
        RowsKnown(key + "=" + args_[i + 1]);
        rows_given = true;
        if (*value != kRows25 && *value != kRows43 && *value != kRows50) {
          Invalid(key + "=" + args_[i + 1]);
        }
        q.rows = *value;
      } else {
        if (*value != kCols40 && *value != kCols80) Invalid(key + "=" + args_[i + 1]);
        const bool bw = IsBlackAndWhite(now.mode);
        q.mode = *value == kCols80 ? (bw ? kBw80 : kCo80) : (bw ? kBw40 : kCo40);
      }
      q.what = key + "=" + args_[i + 1];
    }
    if (!q.mode && !q.rows) Invalid(first);
    // COLS alone keeps the rows there are.
    if (!rows_given &&
        (now.rows == static_cast<int>(kRows43) || now.rows == static_cast<int>(kRows50))) {
      q.rows = static_cast<uint32_t>(now.rows);
    }
    return q;
  }

  DosClient dos_;
  std::vector<std::string> args_;
};

}  // namespace

dos::ProgramInfo ModeProgram() {
  return MakeZProgram("MODE.COM", [](dos::Process& p) { Mode(p).Run(); });
}

}  // namespace pc::shell
