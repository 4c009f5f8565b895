// How DIR lays out what it lists: one line per entry ("NAME     EXT      size date
// time", or <DIR> in place of the size), the wide and bare forms, and the totals. DOS 6
// groups the digits of sizes in threes and widens the size column for the commas.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pc/shell/dos_client.h"

namespace pc::shell {

enum class DirLayout : uint8_t { kClassic, kGroupedDigits };
DirLayout DirLayoutFor(uint16_t dos_version);

// "05-31-94" and " 6:22a" from the packed DOS date and time.
std::string FormatDosDate(uint16_t date);
std::string FormatDosTime(uint16_t time);
// "1,234,567".
std::string GroupedDigits(uint64_t value);

std::string DirLine(const FoundFile& entry, DirLayout layout = DirLayout::kClassic);
// One cell of DIR /W: "NAME.EXT" or "[NAME]" for a directory, padded to the column.
std::string WideCell(const FoundFile& entry);
// Five cells fill an 80-column line without reaching its last column.
inline constexpr int kWideCellWidth = 15;

std::string FileCountLine(uint32_t count, uint64_t bytes, DirLayout layout = DirLayout::kClassic);
std::string BytesFreeLine(uint64_t bytes, DirLayout layout = DirLayout::kClassic);
// " Volume Serial Number is 1A2B-3C4D".
std::string SerialLine(uint32_t serial);

}  // namespace pc::shell
