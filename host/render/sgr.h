// Select Graphic Rendition: the escape sequence that sets a terminal's colours and
// attributes, written as the difference from what the terminal has now.
#pragma once

#include <optional>
#include <string>

#include "host/render/cell_style.h"

namespace pc::render {

enum class ColourDepth : uint8_t {
  k16,         // SGR 30-37/90-97 and 40-47/100-107; the terminal's own palette
  kTrueColour  // SGR 38;2 and 48;2 with the CGA palette's exact values
};

inline constexpr char kEsc = '\x1b';
inline constexpr std::string_view kCsi = "\x1b[";

// Appends the shortest SGR we make that takes the terminal from `from` to `to`; nothing
// when they are equal. An unknown `from` starts with a reset.
void AppendSgr(const std::optional<CellStyle>& from, const CellStyle& to, ColourDepth depth,
               std::string& out);

void AppendDecimal(unsigned value, std::string& out);

}  // namespace pc::render
