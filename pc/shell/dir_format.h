// How DIR lays out what it lists: one line per entry ("NAME     EXT      size date
// time", or <DIR> in place of the size), the wide form, and the totals.
#pragma once

#include <cstdint>
#include <string>

#include "pc/shell/dos_client.h"

namespace pc::shell {

// "05-31-94" and " 6:22a" from the packed DOS date and time.
std::string FormatDosDate(uint16_t date);
std::string FormatDosTime(uint16_t time);

std::string DirLine(const FoundFile& entry);
// One cell of DIR /W: "NAME.EXT" or "[NAME]" for a directory, padded to the column.
std::string WideCell(const FoundFile& entry);
// Five cells fill an 80-column line without reaching its last column.
inline constexpr int kWideCellWidth = 15;

std::string FileCountLine(uint32_t count, uint64_t bytes);
std::string BytesFreeLine(uint64_t bytes);

}  // namespace pc::shell
