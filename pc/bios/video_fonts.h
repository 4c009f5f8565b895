// The character fonts of the video BIOS ROM: 8x8, 8x14 and 8x16 glyphs in code page 437
// order (rom_font_glyphs.h), at the places INT 10h 1130h hands out and INT 1Fh and 43h
// point at; the graphics modes draw their characters from them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "pc/address.h"
#include "pc/video/video_adapter.h"

namespace pc {
class Memory;
}

namespace pc::video {

// The tables in the order that INT 10h 1130h numbers them in BH, from 2 on.
enum class FontTable : uint8_t {
  k8x14 = 2,
  k8x8 = 3,
  k8x8Upper = 4,  // characters 80h..FFh of the 8x8 font
  k9x14Replacements = 5,
  k8x16 = 6,
  k9x16Replacements = 7,
};

inline constexpr uint8_t kFirstRomFontSelector = 2;
inline constexpr uint8_t kLastRomFontSelector = 7;

class FontRom {
 public:
  // Writes the adapter's video ROM: at C000h with its option ROM header on the EGA and VGA,
  // in the system ROM on the MCGA; the MDA and CGA have none.
  static FontRom Install(Memory& memory, AdapterType adapter);

  // Where a table lies, if the adapter has it.
  std::optional<FarPtr> Table(FontTable table) const;
  // The table for a character cell height (8, 14 or 16 lines), if there is one.
  std::optional<FarPtr> ForHeight(int char_height) const;

 private:
  static constexpr size_t kTableCount = kLastRomFontSelector - kFirstRomFontSelector + 1;
  std::array<std::optional<FarPtr>, kTableCount> tables_{};
};

}  // namespace pc::video
