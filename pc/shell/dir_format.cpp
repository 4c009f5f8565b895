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

std::string Padded(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}
}  // namespace

std::string FormatDosDate(uint16_t date) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u-%02u-%02u", (date >> kMonthShift) & kMonthMask,
                date & kDayMask, static_cast<unsigned>((kFirstYear + (date >> kYearShift)) % 100));
  return text;
}

std::string FormatDosTime(uint16_t time) {
  const int hour = time >> kHourShift;
  const int minute = (time >> kMinuteShift) & kMinuteMask;
  const int shown = hour % kNoon == 0 ? kNoon : hour % kNoon;
  char text[16];
  std::snprintf(text, sizeof text, "%2d:%02d%c", shown, minute, hour < kNoon ? 'a' : 'p');
  return text;
}

std::string DirLine(const FoundFile& entry) {
  std::string name = entry.name;
  std::string ext;
  if (name != "." && name != "..") {
    if (const size_t dot = name.find('.'); dot != std::string::npos) {
      ext = name.substr(dot + 1);
      name.resize(dot);
    }
  }
  char size[24];
  if (entry.attributes & dos::attr::kDirectory) {
    std::snprintf(size, sizeof size, "%-13s", "    <DIR>");
  } else {
    std::snprintf(size, sizeof size, "%13lu", static_cast<unsigned long>(entry.size));
  }
  return Padded(name, 8) + " " + Padded(ext, 3) + size + " " + FormatDosDate(entry.date) + "  " +
         FormatDosTime(entry.time);
}

std::string WideCell(const FoundFile& entry) {
  const bool dir = (entry.attributes & dos::attr::kDirectory) != 0;
  return Padded(dir ? "[" + entry.name + "]" : entry.name, kWideCellWidth);
}

std::string FileCountLine(uint32_t count, uint64_t bytes) {
  char text[64];
  std::snprintf(text, sizeof text, "%9u file(s) %14llu bytes", count,
                static_cast<unsigned long long>(bytes));
  return text;
}

std::string BytesFreeLine(uint64_t bytes) {
  char text[64];
  std::snprintf(text, sizeof text, "%31llu bytes free", static_cast<unsigned long long>(bytes));
  return text;
}

}  // namespace pc::shell
