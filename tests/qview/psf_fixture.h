// Fonts made in the test: every glyph a pattern of its own, so that a renderer that picks
// the wrong glyph, row or bit shows it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc::qview::testing {

// Row y of glyph g: distinct for every glyph and row of a 16-line font.
inline uint8_t PatternRow(size_t glyph, int y) {
  return static_cast<uint8_t>(glyph * 7 + static_cast<size_t>(y) * 29 + 1);
}

// A PSF1 font of 8 x `height` pixels and 256 glyphs; `table`, when not empty, lists one
// code point per glyph (PSF1's Unicode table, each entry closed by FFFFh).
inline std::vector<uint8_t> MakePsf1(int height, const std::vector<char32_t>& table = {}) {
  std::vector<uint8_t> f = {0x36, 0x04, static_cast<uint8_t>(table.empty() ? 0x00 : 0x02),
                            static_cast<uint8_t>(height)};
  for (size_t g = 0; g < 256; ++g) {
    for (int y = 0; y < height; ++y) f.push_back(PatternRow(g, y));
  }
  for (const char32_t cp : table) {
    f.push_back(static_cast<uint8_t>(cp));
    f.push_back(static_cast<uint8_t>(cp >> 8));
    f.push_back(0xFF);
    f.push_back(0xFF);
  }
  return f;
}

inline void PutLe32(std::vector<uint8_t>& f, uint32_t v) {
  for (int i = 0; i < 4; ++i) f.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A PSF2 font of `width` x `height` pixels and `glyphs` glyphs. Each row is `row_bytes`
// long: the pattern byte, then FFh bytes. `table_utf8`, when not empty, is the raw
// Unicode table.
inline std::vector<uint8_t> MakePsf2(int width, int height, uint32_t glyphs,
                                     const std::string& table_utf8 = {}) {
  const uint32_t row_bytes = static_cast<uint32_t>(width + 7) / 8;
  std::vector<uint8_t> f = {0x72, 0xB5, 0x4A, 0x86};
  PutLe32(f, 0);   // version
  PutLe32(f, 32);  // header size
  PutLe32(f, table_utf8.empty() ? 0 : 1);
  PutLe32(f, glyphs);
  PutLe32(f, row_bytes * static_cast<uint32_t>(height));
  PutLe32(f, static_cast<uint32_t>(height));
  PutLe32(f, static_cast<uint32_t>(width));
  for (size_t g = 0; g < glyphs; ++g) {
    for (int y = 0; y < height; ++y) {
      f.push_back(PatternRow(g, y));
      for (uint32_t extra = 1; extra < row_bytes; ++extra) f.push_back(0xFF);
    }
  }
  f.insert(f.end(), table_utf8.begin(), table_utf8.end());
  return f;
}

}  // namespace pc::qview::testing
