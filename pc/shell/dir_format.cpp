/*
 * Builds the text lines of a directory listing as strings and prints nothing itself. DirLayoutFor
 * picks the layout from the DOS version, and the caller passes it on to the entry, count and
 * free-space lines so that their number columns agree. Padding never cuts: a text wider than its
 * column pushes the rest of the line to the right.
 */
#include "pc/shell/dir_format.h"

#include <cstdio>

#include "pc/dos/file_system.h"

namespace pc::shell {

namespace {
constexpr int kYearShift = 9;
constexpr int kMonthShift = 5;
constexpr uint16_t kMonthMask = 0x0F;
constexpr uint16_t kDayMask = 0x1F;
constexpr int kHourShift = 11;
constexpr int kMinuteShift = 5;
constexpr uint16_t kMinuteMask = 0x3F;
constexpr int kFirstYear = 1980;
constexpr int kNoon = 12;
constexpr uint8_t kFirstGroupedVersion = 6;
constexpr size_t kDigitGroup = 3;
constexpr int kClassicSizeWidth = 13;
constexpr int kGroupedSizeWidth = 14;
constexpr int kTotalWidth = 14;
constexpr int kClassicFreeWidth = 31;
constexpr int kGroupedFreeWidth = 32;
constexpr int kWordBits = 16;
constexpr uint32_t kLowWord = 0xFFFF;

std::string Padded(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}
}  // namespace

DirLayout DirLayoutFor(uint16_t dos_version) {
  // The major version is the high byte: 0616h gives 6 and grouped digits, 0500h gives 5 and the
  // classic layout.
  return (dos_version >> 8) >= kFirstGroupedVersion ? DirLayout::kGroupedDigits
                                                    : DirLayout::kClassic;
}

std::string GroupedDigits(uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits still to come are a multiple of three: 1234567 gets one
    // before the 2 and one before the 5. The test on i keeps 123456 from starting with a comma.
    if (i > 0 && (digits.size() - i) % kDigitGroup == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

namespace {
std::string Number(uint64_t value, DirLayout layout) {
  return layout == DirLayout::kGroupedDigits ? GroupedDigits(value) : std::to_string(value);
}
std::string RightAligned(const std::string& text, int width) {
  return text.size() >= static_cast<size_t>(width)
             ? text
             : std::string(static_cast<size_t>(width) - text.size(), ' ') + text;
}
}  // namespace

std::string FormatDosDate(uint16_t date) {
  char text[16];
  // 1CBFh holds year 14, month 5 and day 31 from the top bits down, shown as 05-31-94.
  std::snprintf(text, sizeof text, "%02u-%02u-%02u", (date >> kMonthShift) & kMonthMask,
                date & kDayMask, static_cast<unsigned>((kFirstYear + (date >> kYearShift)) % 100));
  return text;
}

std::string FormatDosTime(uint16_t time) {
  const int hour = time >> kHourShift;
  const int minute = (time >> kMinuteShift) & kMinuteMask;
  // Hours 0 and 12 both show as 12, so 0 is 12a and 12 is 12p, while 13 becomes 1p.
  const int shown = hour % kNoon == 0 ? kNoon : hour % kNoon;
  char text[16];
  std::snprintf(text, sizeof text, "%2d:%02d%c", shown, minute, hour < kNoon ? 'a' : 'p');
  return text;
}

std::string DirLine(const FoundFile& entry, DirLayout layout) {
  std::string name = entry.name;
  std::string ext;
  // These two names start with a dot and would otherwise split into an empty name.
  if (name != "." && name != "..") {
    if (const size_t dot = name.find('.'); dot != std::string::npos) {
      ext = name.substr(dot + 1);
      name.resize(dot);
    }
  }
  const bool grouped = layout == DirLayout::kGroupedDigits;
  std::string size;
  if (entry.attributes & dos::attr::kDirectory) {
    // Each form is as wide as the size column it replaces, 14 or 13 characters, so the dates line
    // up.
    size = grouped ? "   <DIR>      " : "    <DIR>    ";
  } else {
    size =
        RightAligned(Number(entry.size, layout), grouped ? kGroupedSizeWidth : kClassicSizeWidth);
  }
  return Padded(name, 8) + " " + Padded(ext, 3) + size + " " + FormatDosDate(entry.date) + "  " +
         FormatDosTime(entry.time);
}

std::string WideCell(const FoundFile& entry) {
  const bool dir = (entry.attributes & dos::attr::kDirectory) != 0;
  return Padded(dir ? "[" + entry.name + "]" : entry.name, kWideCellWidth);
}

std::string FileCountLine(uint32_t count, uint64_t bytes, DirLayout layout) {
  char text[32];
  std::snprintf(text, sizeof text, "%9u file(s) ", count);
  return text + RightAligned(Number(bytes, layout), kTotalWidth) + " bytes";
}

std::string BytesFreeLine(uint64_t bytes, DirLayout layout) {
  const int width = layout == DirLayout::kGroupedDigits ? kGroupedFreeWidth : kClassicFreeWidth;
  return RightAligned(Number(bytes, layout), width) + " bytes free";
}

std::string SerialLine(uint32_t serial) {
  char text[48];
  std::snprintf(text, sizeof text, " Volume Serial Number is %04X-%04X", serial >> kWordBits,
                serial & kLowWord);
  return text;
}

}  // namespace pc::shell
