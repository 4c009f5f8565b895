/*
 * Turns a change of cell style into one escape sequence appended to the caller's string. AppendSgr
 * compares the old and new styles and hands each differing attribute or colour to a ParameterList,
 * which writes straight into that string. The list opens the sequence at its first parameter and
 * closes it in its destructor, so an unused list leaves the string untouched.
 */
#include "host/render/sgr.h"

#include <string_view>

namespace pc::render {

namespace {

namespace sgr {
constexpr unsigned kReset = 0;
constexpr unsigned kBold = 1;
constexpr unsigned kUnderline = 4;
constexpr unsigned kBlink = 5;
constexpr unsigned kNormalIntensity = 22;
constexpr unsigned kNoUnderline = 24;
constexpr unsigned kNoBlink = 25;
constexpr unsigned kForeground = 30;
constexpr unsigned kBackground = 40;
constexpr unsigned kBrightForeground = 90;
constexpr unsigned kBrightBackground = 100;
constexpr std::string_view kForegroundRgb = "38;2;";
constexpr std::string_view kBackgroundRgb = "48;2;";
}  // namespace sgr

// The terminal's eight colours run red, green, blue in bits 0..2; the PC's run blue,
// green, red.
unsigned AnsiColour(uint8_t index) {
  // Swaps bits 0 and 2 and drops the brightness bit: PC blue 1 becomes 4, red 4 becomes 1.
  return ((index & 1u) << 2) | (index & 2u) | ((index >> 2) & 1u);
}

class ParameterList {
 public:
  explicit ParameterList(std::string& out) : out_(out) {}
  // The sequence is unfinished until the list is destroyed, so nothing else may be appended to the
  // string during its lifetime.
  ~ParameterList() {
    if (any_) out_.push_back('m');
  }
  ParameterList(const ParameterList&) = delete;
  ParameterList& operator=(const ParameterList&) = delete;

  void Add(unsigned value) {
    Separate();
    AppendDecimal(value, out_);
  }
  void AddRgb(std::string_view prefix, const palette::Rgb& c) {
    Separate();
    out_.append(prefix);
    AppendDecimal(c.r, out_);
    out_.push_back(';');
    AppendDecimal(c.g, out_);
    out_.push_back(';');
    AppendDecimal(c.b, out_);
  }

 private:
  void Separate() {
    if (any_) {
      out_.push_back(';');
    } else {
      out_.append(kCsi);
      any_ = true;
    }
  }
  std::string& out_;
  bool any_ = false;
};

void AddColour(ParameterList& list, uint8_t index, bool background, ColourDepth depth) {
  if (depth == ColourDepth::kTrueColour) {
    list.AddRgb(background ? sgr::kBackgroundRgb : sgr::kForegroundRgb, palette::kCga[index]);
    return;
  }
  const bool bright = (index & palette::kBright) != 0;
  const unsigned base = background ? (bright ? sgr::kBrightBackground : sgr::kBackground)
                                   : (bright ? sgr::kBrightForeground : sgr::kForeground);
  // Index 9 as a foreground in the 16-colour depth gives 90 + 4 = 94.
  list.Add(base + AnsiColour(index));
}

}  // namespace

void AppendDecimal(unsigned value, std::string& out) {
  // Ten digits hold the largest 32-bit value, 4294967295.
  char digits[10];
  int n = 0;
  // The body runs before the test so that 0 still yields one digit.
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) out.push_back(digits[--n]);
}

void AppendSgr(const std::optional<CellStyle>& from, const CellStyle& to, ColourDepth depth,
               std::string& out) {
  if (from && *from == to) return;
  ParameterList list(out);
  // After a reset nothing is on (as in a default style), and the colours are the
  // terminal's defaults, which are not palette entries: both colours are always sent.
  const CellStyle was = from.value_or(CellStyle{});
  const bool known = from.has_value();
  // The reset must come first, since it would cancel any parameter sent before it. From an unknown
  // state, bold colour 7 on 0 gives 0;1;37;40 in the 16-colour depth.
  if (!known) list.Add(sgr::kReset);
  if (to.bold != was.bold) {
    list.Add(to.bold ? sgr::kBold : sgr::kNormalIntensity);
  }
  if (to.underline != was.underline) {
    list.Add(to.underline ? sgr::kUnderline : sgr::kNoUnderline);
  }
  if (to.blink != was.blink) {
    list.Add(to.blink ? sgr::kBlink : sgr::kNoBlink);
  }
  if (!known || to.fg != was.fg) AddColour(list, to.fg, false, depth);
  if (!known || to.bg != was.bg) AddColour(list, to.bg, true, depth);
}

}  // namespace pc::render
